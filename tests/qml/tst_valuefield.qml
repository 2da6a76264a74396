import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "ValueField"
    when: windowShown
    visible: true
    width: 300
    height: 200

    // An owner like the band inspector: binds `value` to its model and writes the model back
    // unless told not to. Keys and wheel events that pass the field are counted here.
    Component {
        id: ownerComponent
        Item {
            id: owner
            property real model: 0
            property bool writeBack: true
            property var edits: []
            property int keysReachingParent: 0
            property int wheelsReachingParent: 0
            property alias field: field
            width: 200
            height: 100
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
            ValueField {
                id: field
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

    // The four fields the inspectors place.
    readonly property var freqField: ({ title: "FREQ", from: 20, to: 20000, step: 5, decimals: 0, unit: "" })
    readonly property var hzField: ({ title: "FREQ", from: 20, to: 20000, step: 5, decimals: 0, unit: "Hz" })
    readonly property var qField: ({ title: "Q", from: 0.1, to: 30, step: 0.1, defaultValue: 1, decimals: 1, unit: "" })
    readonly property var gainField: ({ title: "GAIN", from: -24, to: 24, step: 0.1, defaultValue: 0, decimals: 1, unit: "" })

    function makeOwner(config, model) {
        const owner = createTemporaryObject(ownerComponent, testCase, { model: model })
        verify(owner)
        // Park the pointer on the owner, away from the control, so no earlier position hovers it.
        TestEvents.move(owner, 1, owner.height - 1)
        for (const name in config)
            owner.field[name] = config[name]
        Frames.waitForFrame(owner)
        return owner
    }

    function box(owner) {
        return findChild(owner.field, "valueBox")
    }

    function test_quantize_data() {
        return [
            { tag: "float residue", config: gainField, v: 0.30000000000000004, fine: false, result: 0.3 },
            { tag: "three tenths", config: gainField, v: 3 * 0.1, fine: false, result: 0.3 },
            { tag: "negative half toward zero", config: gainField, v: -0.05, fine: false, result: 0 },
            { tag: "half up", config: freqField, v: 1002.5, fine: false, result: 1005 },
            { tag: "negative half up", config: gainField, v: -0.25, fine: false, result: -0.2 },
            { tag: "grid from zero", config: freqField, v: 23, fine: false, result: 25 },
            { tag: "off-grid bottom reachable", config: qField, v: 0.1, fine: false, result: 0.1 },
            { tag: "below range", config: gainField, v: -30, fine: false, result: -24 },
            { tag: "above range", config: freqField, v: 20003, fine: false, result: 20000 },
            { tag: "fine", config: qField, v: 1.014, fine: true, result: 1.01 },
            { tag: "fine keeps three places", config: freqField, v: 1000.52, fine: true, result: 1000.5 },
        ]
    }

    function test_quantize(data) {
        const owner = makeOwner(data.config, 0)
        compare(owner.field.quantize(data.v, data.fine), data.result)
    }

    function test_formatted_data() {
        return [
            { tag: "hz below kilo", config: hzField, v: 999, text: "999" },
            { tag: "hz kilo", config: hzField, v: 1000, text: "1.00k" },
            { tag: "hz 1250", config: hzField, v: 1250, text: "1.25k" },
            { tag: "hz 9995", config: hzField, v: 9995, text: "9.99k" },
            { tag: "hz 9999", config: hzField, v: 9999, text: "10.00k" },
            { tag: "hz ten kilo", config: hzField, v: 10000, text: "10.0k" },
            { tag: "hz 12345", config: hzField, v: 12345, text: "12.3k" },
            { tag: "hz 20000", config: hzField, v: 20000, text: "20.0k" },
            { tag: "hz half below kilo", config: hzField, v: 999.5, text: "1000" },
            { tag: "hz fine value", config: hzField, v: 1000.5, text: "1.00k" },
            { tag: "no unit no kilo", config: freqField, v: 12345, text: "12345" },
            { tag: "no unit fine value", config: freqField, v: 1000.5, text: "1001" },
            { tag: "one decimal", config: gainField, v: 1.25, text: "1.3" },
            { tag: "negative shows as zero", config: gainField, v: -0.04, text: "-0.0" },
            { tag: "negative zero", config: gainField, v: -0, text: "0.0" },
            { tag: "q fine value", config: qField, v: 1.01, text: "1.0" },
        ]
    }

    function test_formatted(data) {
        const owner = makeOwner(data.config, data.v)
        compare(owner.field.formatted(data.v), data.text)
        compare(findChild(owner.field, "valueText").text, data.text)
        const unitText = findChild(owner.field, "unitText")
        compare(unitText.visible, data.config.unit !== "")
        compare(unitText.text, data.config.unit)
    }

    function test_keys_data() {
        return [
            { tag: "q up", config: qField, start: 1.0, key: Qt.Key_Up, edits: [1.1] },
            { tag: "q right", config: qField, start: 1.0, key: Qt.Key_Right, edits: [1.1] },
            { tag: "q shift up", config: qField, start: 1.0, key: Qt.Key_Up, shift: true, edits: [1.01] },
            { tag: "q down at bottom", config: qField, start: 0.1, key: Qt.Key_Down, edits: [0.1] },
            { tag: "q shift down at bottom", config: qField, start: 0.1, key: Qt.Key_Down, shift: true, edits: [0.1] },
            { tag: "gain left", config: gainField, start: 0, key: Qt.Key_Left, edits: [-0.1] },
            { tag: "gain up at top", config: gainField, start: 24, key: Qt.Key_Up, edits: [24] },
            { tag: "off grid up", config: freqField, start: 1003, key: Qt.Key_Up, edits: [1010] },
            { tag: "off grid down", config: freqField, start: 1003, key: Qt.Key_Down, edits: [1000] },
            { tag: "home", config: qField, start: 5, key: Qt.Key_Home, edits: [1] },
            { tag: "ctrl up", config: gainField, start: 0, key: Qt.Key_Up, ctrl: true, edits: [0.1] },
        ]
    }

    function test_keys(data) {
        const owner = makeOwner(data.config, data.start)
        owner.field.forceActiveFocus()
        const modifiers = (data.shift ? Qt.ShiftModifier : 0) | (data.ctrl ? Qt.ControlModifier : 0)
        keyClick(data.key, modifiers)
        compare(owner.edits, data.edits)
        compare(owner.keysReachingParent, 0)
    }

    function test_homeIsUnclampedAndRepeats() {
        const owner = makeOwner(gainField, 0)
        owner.field.defaultValue = 99.123
        owner.field.forceActiveFocus()
        keyClick(Qt.Key_Home)
        keyClick(Qt.Key_Home)
        compare(owner.edits, [99.123, 99.123])
    }

    function test_autoRepeatSteps() {
        const owner = makeOwner(gainField, 0)
        owner.field.forceActiveFocus()
        for (let i = 0; i < 3; ++i)
            keyPress(Qt.Key_Up)
        keyRelease(Qt.Key_Up)
        compare(owner.edits, [0.1, 0.2, 0.3])
    }

    function test_otherKeysPassOnAndNoFocusNoKeys() {
        const owner = makeOwner(gainField, 0)
        owner.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(owner.edits, [])
        owner.field.forceActiveFocus()
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_PageUp)
        keyClick(Qt.Key_A)
        compare(owner.edits, [])
        // The Up pressed while the owner held focus, then the three unhandled keys.
        compare(owner.keysReachingParent, 4)
    }

    function test_withoutWriteBackNothingMoves() {
        const owner = makeOwner(gainField, 2)
        owner.writeBack = false
        owner.field.forceActiveFocus()
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        compare(owner.edits, [2.1, 2.1])
        compare(findChild(owner.field, "valueText").text, "2.0")
    }

    function test_wheel_data() {
        return [
            { tag: "up", config: gainField, start: 0, dy: 120, edits: [0.1] },
            { tag: "big up is one step", config: gainField, start: 0, dy: 720, edits: [0.1] },
            { tag: "down", config: gainField, start: 0, dy: -120, edits: [-0.1] },
            { tag: "horizontal steps down", config: gainField, start: 0, dy: 0, dx: 120, edits: [-0.1] },
            { tag: "shift up", config: qField, start: 1, dy: 120, shift: true, edits: [1.01] },
            { tag: "up at top", config: freqField, start: 20000, dy: 120, edits: [20000] },
        ]
    }

    function test_wheel(data) {
        const owner = makeOwner(data.config, data.start)
        const b = box(owner)
        verify(!owner.field.activeFocus)
        TestEvents.wheel(b, b.width / 2, b.height / 2, data.dy, 0, data.shift ? Qt.ShiftModifier : 0, data.dx || 0)
        compare(owner.edits, data.edits)
        verify(owner.field.activeFocus)
        compare(owner.wheelsReachingParent, 0)
    }

    function test_wheelOverTitleIsNotTaken() {
        const owner = makeOwner(gainField, 0)
        const title = findChild(owner.field, "title")
        TestEvents.wheel(title, 2, 2, 120)
        compare(owner.edits, [])
        compare(owner.wheelsReachingParent, 1)
        verify(!owner.field.activeFocus)
    }

    function test_drag_data() {
        return [
            { tag: "off grid one px up", config: freqField, start: 1003, moves: [-1], edits: [1005] },
            { tag: "off grid one px down", config: freqField, start: 1003, moves: [1], edits: [1000] },
            { tag: "half step up", config: freqField, start: 1000, moves: [-2.5], edits: [1005] },
            { tag: "half step down", config: freqField, start: 1000, moves: [2.5], edits: [1000] },
            { tag: "just beyond half down", config: freqField, start: 1000, moves: [2.6], edits: [995] },
            { tag: "gain 50 px", config: gainField, start: 0, moves: [-50], edits: [1.0] },
            { tag: "gain 50 px shift", config: gainField, start: 0, moves: [-50], shift: true, edits: [0.31] },
            { tag: "shift one px freq", config: freqField, start: 1000, moves: [-1], shift: true, edits: [1000.5] },
            { tag: "measured from press", config: gainField, start: 0, moves: [-5, -10, 0], edits: [0.1, 0.2, 0] },
            { tag: "clamped at top", config: gainField, start: 23.9, moves: [-500], edits: [24] },
        ]
    }

    function test_drag(data) {
        const owner = makeOwner(data.config, data.start)
        const b = box(owner)
        const x = b.width / 2
        const y = b.height / 2
        TestEvents.press(b, x, y)
        compare(owner.edits, [])
        verify(owner.field.activeFocus)
        for (const dy of data.moves)
            TestEvents.move(b, x, y + dy, data.shift ? Qt.ShiftModifier : 0)
        TestEvents.release(b, x, y + data.moves[data.moves.length - 1])
        compare(owner.edits, data.edits)
    }

    function test_shiftDuringDragRescalesWholeDistance() {
        const owner = makeOwner(gainField, 0)
        const b = box(owner)
        TestEvents.press(b, 20, 15)
        TestEvents.move(b, 20, -35)
        TestEvents.move(b, 20, -35, Qt.ShiftModifier)
        TestEvents.move(b, 20, -35)
        TestEvents.release(b, 20, -35)
        compare(owner.edits, [1.0, 0.31, 1.0])
    }

    function test_dragOutsideBoxContinuesUntilRelease() {
        const owner = makeOwner(gainField, 0)
        const b = box(owner)
        TestEvents.press(b, 20, 15)
        TestEvents.move(b, 400, -85)
        TestEvents.release(b, 400, -85)
        TestEvents.move(b, 20, -200)
        compare(owner.edits, [2.0])
    }

    function test_pressReleaseHoverAndRightButtonEmitNothing() {
        const owner = makeOwner(gainField, 0)
        const b = box(owner)
        TestEvents.move(b, 10, 10)
        TestEvents.move(b, 10, 2)
        TestEvents.click(b, 20, 15)
        TestEvents.click(b, 20, 15, Qt.RightButton)
        compare(owner.edits, [])
    }

    function test_doubleClickEmitsDefault() {
        const owner = makeOwner(qField, 5)
        const b = box(owner)
        TestEvents.doubleClick(b, 20, 15)
        compare(owner.edits, [1])
        // The default is sent unchanged, neither snapped nor clamped.
        owner.field.defaultValue = 31.234
        wait(500)
        TestEvents.doubleClick(b, 20, 15)
        compare(owner.edits, [1, 31.234])
    }

    function test_fromAboveTo() {
        const owner = makeOwner({ from: 10, to: 5, step: 1, decimals: 0, defaultValue: 7 }, 7)
        owner.writeBack = false
        owner.field.forceActiveFocus()
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Home)
        compare(owner.edits, [10, 10, 7])
    }

    // A step that is not positive must never turn into NaN or an infinity in the owner's model.
    function test_degenerateStepStaysFinite_data() {
        return [
            { tag: "zero", step: 0 },
            { tag: "negative", step: -1 },
            { tag: "not a number", step: NaN },
            { tag: "infinite", step: Infinity },
        ]
    }

    function test_degenerateStepStaysFinite(data) {
        const owner = makeOwner({ from: -24, to: 24, step: data.step, decimals: 1 }, 1.25)
        owner.writeBack = false
        const b = box(owner)
        TestEvents.wheel(b, 20, 15, 120)
        keyClick(Qt.Key_Down, Qt.ShiftModifier)
        TestEvents.press(b, 20, 15)
        TestEvents.move(b, 20, 5)
        TestEvents.release(b, 20, 5)
        // A usable step still reports; a step that is not a number reports nothing at all.
        compare(owner.edits.length > 0, !isNaN(data.step))
        for (const v of owner.edits)
            verify(isFinite(v), "emitted " + v)
    }

    function test_nonFiniteDefaultIsNotSent() {
        const owner = makeOwner(gainField, 0)
        owner.field.defaultValue = NaN
        owner.field.forceActiveFocus()
        keyClick(Qt.Key_Home)
        compare(owner.edits, [])
    }

    function tryColor(item, name, expected) {
        tryVerify(() => Qt.colorEqual(name === "border" ? item.border.color : item.color, expected),
                  1000, name + " should become " + expected)
    }

    function test_look() {
        const owner = makeOwner(gainField, 0)
        const b = box(owner)
        compare(b.color, "#04070a")
        compare(b.border.color, "#11181e")
        TestEvents.move(b, 10, 10)
        compare(b.color, "#080d10")
        tryColor(b, "border", Theme.highlight)
        TestEvents.press(b, 10, 10)
        compare(b.color, "#0a0e11")
        tryColor(b, "border", Theme.focus)
        // Still pressed with the pointer outside the box.
        TestEvents.move(b, 10, 200)
        compare(b.color, "#0a0e11")
        TestEvents.release(b, 10, 200)
        compare(b.color, "#04070a")
        // Focus outranks hover.
        compare(b.border.color, Theme.focus)
        owner.forceActiveFocus()
        tryColor(b, "border", "#11181e")
        const valueText = findChild(owner.field, "valueText")
        compare(valueText.color, Theme.amber)
        compare(valueText.font.family, "Plus Jakarta Sans")
    }

    // A disabled field keeps its plain box under the pointer and after losing focus.
    function test_disabledShowsNoPointerLook_data() {
        return [
            { tag: "disabled, then hovered", disable: "before", state: "hover" },
            { tag: "hovered, then disabled", disable: "after", state: "hover" },
            { tag: "focused, then disabled", disable: "after", state: "focus" },
        ]
    }

    function test_disabledShowsNoPointerLook(data) {
        const owner = makeOwner(gainField, 0)
        const b = box(owner)
        if (data.disable === "before")
            owner.field.enabled = false
        if (data.state === "hover") {
            TestEvents.move(b, 10, 10)
            TestEvents.move(b, 11, 11)
        } else {
            owner.field.forceActiveFocus()
        }
        if (data.disable === "after")
            owner.field.enabled = false
        compare(b.color, "#04070a")
        tryColor(b, "border", "#11181e")
        wait(120)
        verify(Qt.colorEqual(b.border.color, "#11181e"), "border stays " + b.border.color)
    }

    function test_unitSitsOnValueBaseline() {
        const owner = makeOwner(hzField, 1250)
        const valueText = findChild(owner.field, "valueText")
        const unitText = findChild(owner.field, "unitText")
        tryCompare(unitText, "x", valueText.x + valueText.width + 4)
        compare(unitText.y + unitText.baselineOffset, valueText.y + valueText.baselineOffset)
    }

    function test_ownerTextIsPlain() {
        const owner = makeOwner({ title: "<b>FREQ</b>", unit: "<i>Hz</i>" }, 0)
        compare(findChild(owner.field, "title").textFormat, Text.PlainText)
        compare(findChild(owner.field, "unitText").textFormat, Text.PlainText)
    }
}
