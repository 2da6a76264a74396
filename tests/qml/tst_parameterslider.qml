import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "ParameterSlider"
    when: windowShown
    visible: true
    width: 320
    height: 120

    // An owner like the tone panel: binds `value` to its model and writes the model back
    // unless told not to. Keys and wheel events that pass the slider are counted here.
    Component {
        id: ownerComponent
        Item {
            id: owner
            property real model: 0
            property bool writeBack: true
            property var edits: []
            property int keysReachingParent: 0
            property int wheelsReachingParent: 0
            property alias slider: slider
            width: 300
            height: 60
            Keys.onPressed: (event) => {
                if (event.key !== Qt.Key_Shift && event.key !== Qt.Key_Control)
                    owner.keysReachingParent++
                event.accepted = true
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                onWheel: (wheel) => { owner.wheelsReachingParent++ }
            }
            ParameterSlider {
                id: slider
                x: 10
                y: 10
                value: owner.model
                onValueEdited: (newValue) => {
                    owner.edits.push(newValue)
                    if (owner.writeBack)
                        owner.model = newValue
                }
            }
        }
    }

    readonly property var toneLevel: ({ from: -12, to: 12, step: 0.1, decimals: 1, unit: "dB" })
    readonly property var floorLevel: ({ from: -80, to: 0, step: 1, decimals: 0, unit: "dB" })
    readonly property var corner: ({ from: 20, to: 20000, step: 5, decimals: 0, unit: "Hz", logarithmic: true })
    readonly property var toneCentre: ({ from: 80, to: 8000, step: 10, decimals: 0, unit: "Hz", logarithmic: true })

    function makeOwner(config, model) {
        const owner = createTemporaryObject(ownerComponent, testCase, { model: model })
        verify(owner)
        // Park the pointer on the owner, away from the control, so no earlier position hovers it.
        TestEvents.move(owner, 1, owner.height - 1)
        for (const name in config)
            owner.slider[name] = config[name]
        Frames.waitForFrame(owner)
        return owner
    }

    function part(owner, name) {
        const item = findChild(owner.slider, name)
        verify(item, name)
        return item
    }

    // x in the slider's own coordinates for a fraction of the track width.
    function trackX(owner, n) {
        const track = part(owner, "track")
        return track.x + n * track.width
    }

    function test_layoutAtImplicitSize() {
        const owner = makeOwner(toneLevel, 0)
        compare(owner.slider.width, 250)
        compare(owner.slider.height, 32)
        const track = part(owner, "track")
        compare(track.x, 82)
        compare(track.width, 88)
        const readout = part(owner, "readout")
        compare(readout.x, 250 - 72)
        compare(readout.height, 25)
        const pointer = part(owner, "pointer")
        compare(pointer.x, 82)
        compare(pointer.width, 168)
        compare(pointer.height, 32)
    }

    function test_narrowCard() {
        const owner = makeOwner({ captionWidth: 28, readoutWidth: 56, controlGap: 5, trackGap: 4 }, 0)
        owner.slider.width = 184
        compare(part(owner, "track").x, 32)
        compare(part(owner, "track").width, 184 - 28 - 4 - 5 - 56)
    }

    function test_mapping_data() {
        return [
            { tag: "linear middle", config: toneLevel, value: 0, norm: 0.5 },
            { tag: "linear below range", config: toneLevel, value: -18, norm: -0.25 },
            { tag: "linear above range", config: toneLevel, value: 18, norm: 1.25 },
            { tag: "log bottom", config: corner, value: 20, norm: 0 },
            { tag: "log below range", config: corner, value: 10, norm: 0 },
            { tag: "log top", config: corner, value: 20000, norm: 1 },
            { tag: "log above range", config: corner, value: 200000, norm: 4 / 3 },
            { tag: "log middle", config: corner, value: Math.sqrt(20 * 20000), norm: 0.5 },
        ]
    }

    function test_mapping(data) {
        const owner = makeOwner(data.config, data.value)
        fuzzyCompare(owner.slider.valueToNorm(data.value), data.norm, 1e-9)
        // Drawing uses the norm unclamped.
        const track = part(owner, "track")
        fuzzyCompare(part(owner, "handle").x, 2 + (track.width - 15) * data.norm, 1e-6)
        fuzzyCompare(part(owner, "glow").x, (track.width - 16) * data.norm - 3, 1e-6)
        fuzzyCompare(part(owner, "fill").width, Math.max(2, (track.width - 4) * data.norm), 1e-6)
    }

    function test_normToValue_data() {
        return [
            { tag: "log corner middle", config: corner, n: 0.5, value: 632.4555 },
            { tag: "log centre middle", config: toneCentre, n: 0.5, value: 800 },
            { tag: "linear middle", config: toneLevel, n: 0.5, value: 0 },
            { tag: "clamped low", config: toneLevel, n: -1, value: -12 },
            { tag: "clamped high", config: corner, n: 3, value: 20000 },
        ]
    }

    function test_normToValue(data) {
        const owner = makeOwner(data.config, 0)
        fuzzyCompare(owner.slider.normToValue(data.n), data.value, 1e-4)
    }

    function test_zeroDrawsFillToMiddle() {
        const owner = makeOwner(toneLevel, 0)
        compare(part(owner, "fill").x, 2)
        compare(part(owner, "fill").width, 42)
    }

    function test_quantize_data() {
        return [
            { tag: "double below half", config: toneLevel, v: 0.35, fine: false, result: 0.3 },
            { tag: "residue", config: toneLevel, v: 3 * 0.1, fine: false, result: 0.3 },
            { tag: "negative half up", config: floorLevel, v: -69.5, fine: false, result: -69 },
            { tag: "positive half up", config: floorLevel, v: -2.5, fine: false, result: -2 },
            { tag: "bound off grid", config: { from: 20, to: 20000, step: 15, decimals: 0 }, v: 20003, fine: false, result: 20000 },
            { tag: "near bound on grid", config: { from: 20, to: 20000, step: 15, decimals: 0 }, v: 19999, fine: false, result: 19995 },
            { tag: "fine", config: corner, v: 20.4, fine: true, result: 20.5 },
        ]
    }

    function test_quantize(data) {
        const owner = makeOwner(data.config, 0)
        compare(owner.slider.quantize(data.v, data.fine), data.result)
    }

    function test_display_data() {
        return [
            { tag: "kilo", config: corner, v: 1000, text: "1.00k" },
            { tag: "kilo digits chosen before rounding", config: corner, v: 9996, text: "10.00k" },
            { tag: "ten kilo", config: corner, v: 10000, text: "10.0k" },
            { tag: "top", config: corner, v: 20000, text: "20.0k" },
            { tag: "just below kilo", config: corner, v: 999.5, text: "1000" },
            { tag: "fine hz", config: corner, v: 20.5, text: "21" },
            { tag: "other unit never kilo", config: { unit: "hz", decimals: 0 }, v: 5000, text: "5000" },
            { tag: "ms", config: { unit: "ms", decimals: 0 }, v: 12, text: "12" },
            { tag: "negative shows as zero", config: toneLevel, v: -0.04, text: "-0.0" },
            { tag: "negative zero", config: toneLevel, v: -0, text: "0.0" },
            { tag: "outside range shown unchanged", config: toneLevel, v: 15.25, text: "15.3" },
        ]
    }

    function test_display(data) {
        const owner = makeOwner(data.config, data.v)
        compare(owner.slider.display(data.v), data.text)
        compare(part(owner, "numberText").text, data.text)
        compare(part(owner, "unitText").text, data.config.unit)
    }

    function test_pointer_data() {
        return [
            { tag: "log half step 5", config: corner, n: 0.5, edit: 630 },
            { tag: "log half step 1", config: Object.assign({}, corner, { step: 1 }), n: 0.5, edit: 632 },
            { tag: "log centre half", config: toneCentre, n: 0.5, edit: 800 },
            { tag: "linear half", config: toneLevel, n: 0.5, edit: 0 },
            { tag: "linear half-way rounding", config: floorLevel, n: 10.5 / 80, edit: -69 },
            { tag: "left end", config: toneLevel, n: 0, edit: -12 },
            { tag: "right end", config: toneLevel, n: 1, edit: 12 },
        ]
    }

    function test_pointer(data) {
        const owner = makeOwner(data.config, 0)
        TestEvents.press(owner.slider, trackX(owner, data.n), 16)
        compare(owner.edits, [data.edit])
        verify(owner.slider.dragging)
        verify(owner.slider.activeFocus)
        TestEvents.release(owner.slider, trackX(owner, data.n), 16)
        verify(!owner.slider.dragging)
        compare(owner.edits, [data.edit])
    }

    // Right of the track: a press in the gap sends the top of the range; the readout only
    // shows the value, so a press, a drag or a double click on it sends nothing (it still
    // takes the focus, so a key clicked before lets go of the keyboard).
    function test_pressRightOfTheTrack_data() {
        return [
            { tag: "gap", x: (t, r) => t.x + t.width + 4, y: 16, edits: [12] },
            { tag: "gap next to the readout", x: (t, r) => r.x - 0.5, y: 16, edits: [12] },
            { tag: "readout left edge", x: (t, r) => r.x, y: 16, edits: [] },
            { tag: "readout number", x: (t, r) => r.x + r.width / 2, y: 16, edits: [] },
            { tag: "readout column above the box", x: (t, r) => r.x + r.width - 10, y: 2, edits: [] },
        ]
    }

    function test_pressRightOfTheTrack(data) {
        const owner = makeOwner(corner, 200)
        const x = data.x(part(owner, "track"), part(owner, "readout"))
        TestEvents.press(owner.slider, x, data.y)
        compare(owner.slider.dragging, data.edits.length > 0)
        verify(owner.slider.activeFocus)
        // A drag from the press onto the track.
        TestEvents.move(owner.slider, trackX(owner, 0.5), 16)
        TestEvents.release(owner.slider, trackX(owner, 0.5), 16)
        compare(owner.edits, data.edits.length > 0 ? [20000, 630] : [])
        TestEvents.doubleClick(owner.slider, x, data.y)
        compare(owner.edits.length, data.edits.length > 0 ? 5 : 0)
        compare(owner.model, data.edits.length > 0 ? owner.slider.defaultValue : 200)
        verify(!owner.slider.dragging)
    }

    // A press on the track dragged onto the readout still follows the pointer to the top.
    function test_dragFromTheTrackOntoTheReadout() {
        const owner = makeOwner(toneLevel, 0)
        TestEvents.press(owner.slider, trackX(owner, 0.5), 16)
        TestEvents.move(owner.slider, part(owner, "readout").x + 20, 16)
        TestEvents.release(owner.slider, part(owner, "readout").x + 20, 16)
        compare(owner.edits, [0, 12])
    }

    function test_pressOnCaptionDoesNothing() {
        const owner = makeOwner(toneLevel, 0)
        TestEvents.click(owner.slider, 20, 16)
        compare(owner.edits, [])
        verify(!owner.slider.activeFocus)
    }

    function test_dragFollowsPointerEveryMove() {
        const owner = makeOwner(toneLevel, 0)
        owner.writeBack = false
        TestEvents.press(owner.slider, trackX(owner, 0.5), 16)
        TestEvents.move(owner.slider, trackX(owner, 0.75), 16)
        TestEvents.move(owner.slider, trackX(owner, 0.75) + 0.1, 16, Qt.ShiftModifier)
        TestEvents.move(owner.slider, 10, 40)
        TestEvents.move(owner.slider, 260, -30)
        TestEvents.release(owner.slider, 260, -30)
        // Shift has no effect on pointer positioning; a move within one grid cell repeats.
        compare(owner.edits, [0, 6, 6, -12, 12])
        // Hover moves after the release send nothing.
        TestEvents.move(owner.slider, trackX(owner, 0.25), 16)
        compare(owner.edits.length, 5)
    }

    function test_doubleClick() {
        const owner = makeOwner(toneLevel, 3)
        owner.slider.defaultValue = 1.234
        TestEvents.doubleClick(owner.slider, trackX(owner, 0.25), 16)
        compare(owner.edits, [-6, -6, 1.234])
        verify(owner.slider.activeFocus)
    }

    function test_doubleClickWithDefaultBoundToValue() {
        const owner = makeOwner(toneLevel, 3)
        owner.slider.defaultValue = Qt.binding(() => owner.slider.value)
        owner.writeBack = false
        TestEvents.doubleClick(owner.slider, trackX(owner, 0.25), 16)
        compare(owner.edits, [-6, -6, 3])
    }

    function test_keys_data() {
        return [
            { tag: "up", config: toneLevel, start: 0, key: Qt.Key_Up, edits: [0.1] },
            { tag: "right", config: toneLevel, start: 0, key: Qt.Key_Right, edits: [0.1] },
            { tag: "down", config: toneLevel, start: 0, key: Qt.Key_Down, edits: [-0.1] },
            { tag: "left", config: toneLevel, start: 0, key: Qt.Key_Left, edits: [-0.1] },
            { tag: "shift up", config: toneLevel, start: 0, key: Qt.Key_Up, shift: true, edits: [0.01] },
            { tag: "off grid up", config: toneLevel, start: 1.23, key: Qt.Key_Up, edits: [1.3] },
            { tag: "off grid down", config: toneLevel, start: 1.23, key: Qt.Key_Down, edits: [1.1] },
            { tag: "up at top", config: toneLevel, start: 12, key: Qt.Key_Up, edits: [12] },
            { tag: "fine hz", config: corner, start: 20, key: Qt.Key_Up, shift: true, edits: [20.5] },
            { tag: "log steps in value units", config: corner, start: 19990, key: Qt.Key_Down, edits: [19985] },
            { tag: "home", config: toneLevel, start: 5, key: Qt.Key_Home, edits: [0] },
        ]
    }

    function test_keys(data) {
        const owner = makeOwner(data.config, data.start)
        owner.slider.forceActiveFocus()
        keyClick(data.key, data.shift ? Qt.ShiftModifier : Qt.NoModifier)
        compare(owner.edits, data.edits)
        compare(owner.keysReachingParent, 0)
    }

    function test_fineStepShowsRounded() {
        const owner = makeOwner(corner, 20)
        owner.slider.forceActiveFocus()
        keyClick(Qt.Key_Right, Qt.ShiftModifier)
        compare(owner.model, 20.5)
        compare(part(owner, "numberText").text, "21")
    }

    function test_repeatedStepsWithoutWriteBackRepeat() {
        const owner = makeOwner(toneLevel, 0)
        owner.writeBack = false
        owner.slider.forceActiveFocus()
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        compare(owner.edits, [0.1, 0.1])
    }

    function test_otherKeysPassOn() {
        const owner = makeOwner(toneLevel, 0)
        owner.slider.forceActiveFocus()
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_A)
        compare(owner.keysReachingParent, 2)
        compare(owner.edits, [])
    }

    function test_wheel_data() {
        return [
            { tag: "up", dy: 120, edits: [0.1] },
            { tag: "huge up is one step", dy: 1200, edits: [0.1] },
            { tag: "down", dy: -120, edits: [-0.1] },
            { tag: "horizontal steps down", dy: 0, dx: 120, edits: [-0.1] },
            { tag: "shift", dy: 120, shift: true, edits: [0.01] },
        ]
    }

    function test_wheel(data) {
        const owner = makeOwner(toneLevel, 0)
        TestEvents.wheel(owner.slider, trackX(owner, 0.9), 16, data.dy, 0, data.shift ? Qt.ShiftModifier : 0, data.dx || 0)
        compare(owner.edits, data.edits)
        verify(owner.slider.activeFocus)
        compare(owner.wheelsReachingParent, 0)
    }

    function test_notEditable() {
        const owner = makeOwner(toneLevel, 2)
        const slider = owner.slider
        slider.editable = false
        compare(slider.opacity, 0.58)
        verify(!slider.activeFocusOnTab)
        compare(part(owner, "pointer").cursorShape, Qt.ArrowCursor)
        TestEvents.move(slider, trackX(owner, 0.5), 16)
        verify(!slider.hovered)
        verify(!slider.highlighted)
        TestEvents.click(slider, trackX(owner, 0.5), 16)
        TestEvents.doubleClick(slider, trackX(owner, 0.5), 16)
        TestEvents.wheel(slider, trackX(owner, 0.5), 16, 120)
        compare(owner.wheelsReachingParent, 1)
        slider.forceActiveFocus()
        verify(!slider.highlighted)
        for (const key of [Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_A, Qt.Key_End])
            keyClick(key)
        compare(owner.keysReachingParent, 0)
        compare(owner.edits, [])
        compare(part(owner, "track").border.color, "#11191f")
    }

    function colorOf(item, border) {
        return border ? item.border.color : item.color
    }

    function expectLook(owner, highlighted) {
        const accent = owner.slider.accentColor
        const caption = part(owner, "caption")
        const track = part(owner, "track")
        tryVerify(() => Qt.colorEqual(caption.color, highlighted ? accent : Theme.textDim), 1000, "caption colour")
        compare(caption.font.weight, highlighted ? Font.DemiBold : Font.Medium)
        compare(caption.style, highlighted ? Text.Outline : Text.Normal)
        tryCompare(track, "height", highlighted ? 8 : 7)
        tryVerify(() => Qt.colorEqual(track.border.color, highlighted ? accent : "#11191F"), 1000, "track border")
        tryCompare(part(owner, "glow"), "opacity", highlighted ? 0.16 : 0.06)
        verify(Qt.colorEqual(part(owner, "handle").border.color, highlighted ? "#C7FFFB" : "#6DE8DF"))
        tryVerify(() => Qt.colorEqual(part(owner, "readout").border.color, highlighted ? accent : "#1B242B"), 1000, "readout border")
        tryVerify(() => Qt.colorEqual(part(owner, "unitText").color, highlighted ? Theme.textSoft : Theme.textDim), 1000, "unit colour")
        compare(part(owner, "numberText").color, Theme.amber)
    }

    function test_highlight() {
        const owner = makeOwner(Object.assign({ accentColor: Theme.amber }, toneLevel), 0)
        const slider = owner.slider
        expectLook(owner, false)
        // Hover over the readout highlights the whole control, like focus.
        TestEvents.move(slider, 240, 3)
        verify(slider.hovered)
        verify(slider.highlighted)
        expectLook(owner, true)
        TestEvents.move(slider, 20, 16)
        verify(!slider.hovered)
        expectLook(owner, false)
        slider.forceActiveFocus()
        expectLook(owner, true)
        owner.forceActiveFocus()
        expectLook(owner, false)
        TestEvents.press(slider, trackX(owner, 0.5), 16)
        owner.forceActiveFocus()
        verify(slider.dragging)
        verify(slider.highlighted)
        TestEvents.release(slider, trackX(owner, 0.5), 16)
        verify(!slider.dragging)
        // Qt 6.4 keeps the hover of a clicked area until the pointer enters it again.
        TestEvents.move(slider, trackX(owner, 0.6), 16)
        TestEvents.move(slider, 20, 16)
        verify(!slider.highlighted)
    }

    // A disabled slider keeps its plain look under the pointer and after losing focus.
    function test_disabledShowsNoHighlight_data() {
        return [
            { tag: "disabled, then hovered", disable: "before", state: "hover" },
            { tag: "hovered, then disabled", disable: "after", state: "hover" },
            { tag: "focused, then disabled", disable: "after", state: "focus" },
        ]
    }

    function test_disabledShowsNoHighlight(data) {
        const owner = makeOwner(Object.assign({ accentColor: Theme.amber }, toneLevel), 0)
        const slider = owner.slider
        if (data.disable === "before")
            slider.enabled = false
        if (data.state === "hover") {
            TestEvents.move(slider, 240, 3)
            TestEvents.move(slider, 241, 4)
        } else {
            slider.forceActiveFocus()
        }
        if (data.disable === "after")
            slider.enabled = false
        verify(!slider.hovered)
        verify(!slider.highlighted)
        expectLook(owner, false)
    }

    // Bounds or steps the owners never pass must still not produce NaN or infinities.
    function test_degenerateSettingsStayFinite_data() {
        return [
            { tag: "log from zero", config: { from: 0, to: 20000, step: 5, logarithmic: true } },
            { tag: "log from negative", config: { from: -10, to: 20000, step: 5, logarithmic: true } },
            { tag: "log to zero", config: { from: 20, to: 0, step: 5, logarithmic: true } },
            { tag: "log empty range", config: { from: 20, to: 20, step: 5, logarithmic: true } },
            { tag: "linear empty range", config: { from: 3, to: 3, step: 1 } },
            { tag: "zero step", config: { from: -12, to: 12, step: 0 } },
            { tag: "negative step", config: { from: -12, to: 12, step: -0.5 } },
        ]
    }

    function test_degenerateSettingsStayFinite(data) {
        const owner = makeOwner(data.config, 1)
        const slider = owner.slider
        for (const n of [0, 0.3, 0.5, 1])
            TestEvents.click(slider, trackX(owner, n), 16)
        TestEvents.wheel(slider, trackX(owner, 0.5), 16, 120)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        compare(owner.edits.length, 7)
        for (const v of owner.edits)
            verify(isFinite(v), "emitted " + v)
        for (const name of ["fill", "glow", "handle"]) {
            verify(isFinite(part(owner, name).x), name)
            verify(isFinite(part(owner, name).width), name)
        }
    }

    function test_ownerTextIsPlain() {
        const owner = makeOwner({ label: "<b>HPF</b>", unit: "<i>Hz</i>" }, 0)
        compare(part(owner, "caption").textFormat, Text.PlainText)
        compare(part(owner, "unitText").textFormat, Text.PlainText)
        compare(part(owner, "caption").elide, Text.ElideRight)
    }
}
