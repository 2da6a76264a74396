import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "InputFader"
    when: windowShown
    visible: true
    width: 400
    height: 300

    // An owner like the music input panel: two strips share one gain model, one source
    // choice is exclusive, and every signal is logged in order.
    Component {
        id: ownerComponent
        Item {
            id: owner
            property real gain: -3
            property bool writeBack: true
            property int chosen: -1
            property var log: []
            property alias first: first
            property alias second: second
            width: 240
            height: 260

            function record(strip, what, v) {
                owner.log.push(v === undefined ? strip + ":" + what : strip + ":" + what + ":" + v)
            }

            InputFader {
                id: first
                x: 10
                y: 10
                sourceText: "INPUT1"
                value: owner.gain
                active: owner.chosen === 0
                onValueEdited: (v) => {
                    owner.record("a", "value", v)
                    if (owner.writeBack)
                        owner.gain = v
                }
                onActivated: owner.record("a", "activated")
                onSourceRequested: {
                    owner.record("a", "source")
                    owner.chosen = 0
                }
            }

            InputFader {
                id: second
                x: 120
                y: 10
                label: "OPT"
                value: owner.gain
                active: owner.chosen === 1
                onValueEdited: (v) => {
                    owner.record("b", "value", v)
                    if (owner.writeBack)
                        owner.gain = v
                }
                onActivated: owner.record("b", "activated")
                onSourceRequested: {
                    owner.record("b", "source")
                    owner.chosen = 1
                }
            }
        }
    }

    function makeOwner(gain) {
        const owner = createTemporaryObject(ownerComponent, testCase, { gain: gain === undefined ? -3 : gain })
        verify(owner)
        // Park the pointer away from both strips so no earlier position hovers them.
        TestEvents.move(owner, owner.width - 1, owner.height - 1)
        Frames.waitForFrame(owner)
        return owner
    }

    function part(strip, name) {
        const item = findChild(strip, name)
        verify(item, name)
        return item
    }

    function test_readout_data() {
        return [
            { tag: "bottom", value: -12, text: "-\u221E", unit: false },
            { tag: "within a tenth of the bottom", value: -11.9, text: "-\u221E", unit: false },
            { tag: "below range", value: -40, text: "-\u221E", unit: false },
            { tag: "half above bottom", value: -11.5, text: "-12", unit: true },
            { tag: "zero", value: 0, text: "0", unit: true },
            { tag: "half up", value: 0.5, text: "1", unit: true },
            { tag: "negative half away from zero", value: -0.5, text: "-1", unit: true },
            { tag: "small negative is not -0", value: -0.4, text: "0", unit: true },
            { tag: "negative zero", value: -0, text: "0", unit: true },
            { tag: "two and a half", value: 2.5, text: "3", unit: true },
            { tag: "minus two and a half", value: -2.5, text: "-3", unit: true },
            { tag: "fine value", value: -5.800000000000001, text: "-6", unit: true },
            { tag: "top has no plus", value: 12, text: "12", unit: true },
            { tag: "above range unchanged", value: 15, text: "15", unit: true },
        ]
    }

    function test_readout(data) {
        const owner = makeOwner(data.value)
        compare(part(owner.first, "numberText").text, data.text)
        compare(part(owner.first, "unitText").visible, data.unit)
        compare(part(owner.first, "unitText").text, "dB")
    }

    function test_readoutFollowsFrom() {
        const owner = makeOwner(-59.95)
        owner.first.from = -60
        compare(part(owner.first, "numberText").text, "-\u221E")
        owner.first.from = -80
        compare(part(owner.first, "numberText").text, "-60")
    }

    function test_unitStandsBesideNumber() {
        const owner = makeOwner(-3)
        const number = part(owner.first, "numberText")
        const unit = part(owner.first, "unitText")
        compare(unit.x, number.x + number.width + 3)
        compare(unit.y + unit.baselineOffset, number.y + number.baselineOffset)
        // With the unit hidden the number alone is centred in the readout.
        owner.gain = -12
        const readout = part(owner.first, "readout")
        tryVerify(() => Math.abs(number.mapToItem(readout, 0, 0).x + number.width / 2 - readout.width / 2) <= 0.5)
    }

    function test_sourceKeyText() {
        const owner = makeOwner()
        compare(part(owner.first, "sourceKey").text, "INPUT1")
        compare(part(owner.second, "sourceKey").text, "OPT")
        owner.second.label = ""
        owner.second.label = "INPUT"
        owner.first.sourceText = ""
        compare(part(owner.first, "sourceKey").text, "INPUT")
    }

    function geometry(strip) {
        const key = part(strip, "sourceKey")
        const header = part(strip, "headerText")
        const fader = part(strip, "inputFader")
        const readout = part(strip, "readout")
        return { key: key, header: header, fader: fader, readout: readout }
    }

    function test_layout_data() {
        return [
            { tag: "source key", key: true, header: true, keyShown: true, headerShown: false, faderY: 37, readoutY: 201 },
            { tag: "header text", key: false, header: true, keyShown: false, headerShown: true, faderY: 37, readoutY: 201 },
            { tag: "no header", key: true, header: false, keyShown: false, headerShown: false, faderY: 8, readoutY: 172 },
            { tag: "no header no key", key: false, header: false, keyShown: false, headerShown: false, faderY: 8, readoutY: 172 },
        ]
    }

    function test_layout(data) {
        const owner = makeOwner()
        const strip = owner.first
        strip.sourceButtonVisible = data.key
        strip.headerVisible = data.header
        compare(strip.implicitWidth, 76)
        compare(strip.implicitHeight, 238)
        const g = geometry(strip)
        tryVerify(() => !isPolishScheduled(g.fader.parent), 1000, "layout settled")
        compare(g.key.visible, data.keyShown)
        compare(g.header.visible, data.headerShown)
        compare(g.fader.y, data.faderY)
        compare(g.fader.height, 160)
        compare(g.fader.width, 48)
        compare(g.fader.x, 14)
        compare(g.readout.y, data.readoutY)
        compare(g.readout.width, 58)
        compare(g.readout.height, 23)
        compare(g.readout.x, 9)
        if (data.keyShown) {
            compare(g.key.y, 0)
            compare(g.key.width, 58)
            compare(g.key.height, 25)
            compare(g.key.x, 9)
        }
        if (data.headerShown) {
            compare(g.header.y, 0)
            compare(g.header.height, 25)
            compare(g.header.text, "INPUT")
            fuzzyCompare(g.header.x + g.header.width / 2, 38, 0.5)
        }
    }

    function test_faderSettings() {
        const owner = makeOwner(4)
        owner.first.from = -20
        owner.first.to = 6
        owner.first.accentColor = Theme.amber
        owner.first.selected = true
        const fader = part(owner.first, "inputFader")
        compare(fader.value, 4)
        compare(fader.from, -20)
        compare(fader.to, 6)
        compare(fader.step, 0.5)
        compare(fader.defaultValue, 0)
        compare(fader.accentColor, Theme.amber)
        verify(fader.selected)
    }

    function test_keys_data() {
        return [
            { tag: "up", gain: -3, key: Qt.Key_Up, log: ["a:activated", "a:value:-2.5"] },
            { tag: "right", gain: -3, key: Qt.Key_Right, log: ["a:activated", "a:value:-2.5"] },
            { tag: "down", gain: -3, key: Qt.Key_Down, log: ["a:activated", "a:value:-3.5"] },
            // The fader's fine step is reported unrounded, exactly as the fader computes it.
            { tag: "shift up", gain: -3, key: Qt.Key_Up, shift: true, log: ["a:activated", "a:value:" + (-29 * 0.1)] },
            { tag: "home", gain: -3, key: Qt.Key_Home, log: ["a:activated", "a:value:0"] },
            { tag: "home at zero", gain: 0, key: Qt.Key_Home, log: ["a:activated", "a:value:0"] },
            { tag: "up at top", gain: 12, key: Qt.Key_Up, log: ["a:activated"] },
        ]
    }

    function test_keys(data) {
        const owner = makeOwner(data.gain)
        part(owner.first, "inputFader").forceActiveFocus()
        keyClick(data.key, data.shift ? Qt.ShiftModifier : Qt.NoModifier)
        compare(owner.log, data.log)
    }

    function test_doubleClickAtZero() {
        const owner = makeOwner(0)
        const fader = part(owner.first, "inputFader")
        TestEvents.doubleClick(fader, 24, 80)
        const values = owner.log.filter((e) => e.indexOf(":value:") >= 0)
        compare(values, ["a:value:0"])
        compare(owner.log[0], "a:activated")
    }

    function test_wheel() {
        const owner = makeOwner(-3)
        const fader = part(owner.first, "inputFader")
        TestEvents.wheel(fader, 24, 80, 120)
        TestEvents.wheel(fader, 24, 80, -120, 0, Qt.ShiftModifier)
        compare(owner.log, ["a:activated", "a:value:-2.5", "a:activated", "a:value:-2.6"])
    }

    function test_dragOnOneStripMovesBothReadouts() {
        const owner = makeOwner(0)
        const fader = part(owner.first, "inputFader")
        const otherFader = part(owner.second, "inputFader")
        TestEvents.press(fader, 24, 100)
        // A relative drag: 126 px of cap travel covers the 24 dB range.
        TestEvents.move(fader, 24, 100 - 126 / 4)
        TestEvents.release(fader, 24, 100 - 126 / 4)
        compare(owner.log[0], "a:activated")
        verify(owner.log.length >= 2)
        for (const entry of owner.log)
            verify(entry.startsWith("a:"), entry)
        tryVerify(() => owner.gain > 4 && owner.gain <= 6, 1000, "gain " + owner.gain)
        const text = owner.first.wholeDb(owner.gain)
        compare(part(owner.first, "numberText").text, text)
        compare(part(owner.second, "numberText").text, text)
        // The other strip's cap glides to the written value.
        tryCompare(otherFader, "previewValue", owner.gain)
    }

    function test_readoutShowsModelNotPreview() {
        const owner = makeOwner(-3)
        owner.writeBack = false
        part(owner.first, "inputFader").forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(owner.log, ["a:activated", "a:value:-2.5"])
        compare(part(owner.first, "inputFader").previewValue, -2.5)
        compare(part(owner.first, "numberText").text, "-3")
    }

    function test_sourceKey() {
        const owner = makeOwner()
        const key = part(owner.first, "sourceKey")
        verify(!key.checked)
        TestEvents.click(key, 29, 12)
        compare(owner.log, ["a:source"])
        verify(key.checked)
        verify(!part(owner.second, "sourceKey").checked)
        // Clicking the chosen source asks again; the strip changes nothing itself.
        TestEvents.click(key, 29, 12)
        compare(owner.log, ["a:source", "a:source"])
        verify(key.checked)
        verify(key.activeFocus)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(owner.log.length, 4)
        owner.first.active = false
        verify(!key.checked)
    }

    function test_mixerSelectFollowsStrip() {
        const owner = makeOwner()
        const key = part(owner.first, "sourceKey")
        verify(!key.mixerSelect)
        owner.first.sourceButtonMixerSelect = true
        verify(key.mixerSelect)
        verify(key.compact)
    }

    function expectHighlight(strip, on) {
        const accent = strip.accentColor
        const readout = part(strip, "readout")
        compare(readout.color, on ? "#081013" : "#05080a")
        tryVerify(() => Qt.colorEqual(readout.border.color, on ? accent : "#020304"), 1000, "readout border")
        tryVerify(() => Qt.colorEqual(part(strip, "unitText").color, on ? Theme.textSoft : Theme.textDim), 1000, "unit")
        tryVerify(() => Qt.colorEqual(part(strip, "headerText").color, on ? accent : Theme.textDim), 1000, "header")
        compare(part(strip, "sourceKey").contextHighlighted, on)
        compare(part(strip, "numberText").color, Theme.amber)
    }

    function test_highlightFollowsFaderFocus() {
        const owner = makeOwner()
        owner.first.accentColor = Theme.blue
        expectHighlight(owner.first, false)
        const fader = part(owner.first, "inputFader")
        TestEvents.press(fader, 24, 80)
        verify(fader.activeFocus)
        expectHighlight(owner.first, true)
        TestEvents.release(fader, 24, 80)
        expectHighlight(owner.first, true)
        // Pressing the key moves the focus there and the strip's highlight ends.
        TestEvents.click(part(owner.first, "sourceKey"), 29, 12)
        expectHighlight(owner.first, false)
    }

    function test_onlyTheFocusedStripIsHighlighted() {
        const owner = makeOwner()
        owner.first.selected = true
        part(owner.second, "inputFader").forceActiveFocus()
        expectHighlight(owner.second, true)
        expectHighlight(owner.first, false)
    }

    function test_inertParts() {
        const owner = makeOwner()
        owner.first.sourceButtonVisible = false
        const readout = part(owner.first, "readout")
        TestEvents.click(readout, 29, 12)
        TestEvents.click(part(owner.first, "headerText"), 2, 12)
        TestEvents.click(owner.first, 4, 100)
        TestEvents.click(owner.first, 38, 232)
        compare(owner.log, [])
        verify(!part(owner.first, "inputFader").activeFocus)
    }

    function test_tabOrder() {
        const owner = makeOwner()
        part(owner.first, "sourceKey").forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(part(owner.first, "inputFader").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(part(owner.second, "sourceKey").activeFocus)
        // Focus by Tab highlights without an activation.
        compare(owner.log, [])
    }

    function test_ownerTextIsPlain() {
        const owner = makeOwner()
        owner.first.sourceButtonVisible = false
        owner.first.label = "<b>IN</b>"
        compare(part(owner.first, "headerText").textFormat, Text.PlainText)
        compare(part(owner.first, "headerText").text, "<b>IN</b>")
    }
}
