import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "rackLists.js" as RackLists

TestCase {
    id: testCase
    name: "RackFxSurface"
    when: windowShown
    visible: true
    width: 820
    height: 340

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    // The section workspace's part: the engine on an ancestor, the list bound over the map.
    Component {
        id: hostComponent
        Item {
            property var engine
            property string title: "Reverb"
            property alias panel: panel
            width: 780
            height: 304
            RackFaderPanel {
                id: panel
                anchors.fill: parent
                title: parent.title
                channels: RackLists.forTitle(title, parent.engine ? parent.engine.deviceState : undefined)
            }
        }
    }

    function makeRig(title) {
        const harness = createTemporaryObject(harnessComponent, testCase)
        verify(harness)
        const host = createTemporaryObject(hostComponent, testCase, { engine: harness.engine, title: title })
        verify(host)
        Frames.waitForFrame(host)
        // Park the pointer away from the card.
        TestEvents.move(host, 1, 1)
        return { harness: harness, host: host, panel: host.panel, engine: harness.engine }
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function knob(panel, i) {
        return part(part(part(panel, "knobRow"), "knobCell" + i), "knob")
    }

    function test_knobs_data() {
        return [
            { tag: "Reverb", title: "Reverb", rows: [["LEVEL", 0, 100, 1, 100, "%"], ["DECAY", 100, 5000, 5, 1575, "ms"], ["PRE", 0, 300, 1, 25, "ms"]] },
            { tag: "Echo", title: "Echo", rows: [["LEVEL", 0, 100, 1, 100, "%"], ["REPEAT", 0, 100, 1, 12, ""], ["DELAY", 0, 1000, 1, 400, "ms"]] },
        ]
    }

    function test_knobs(data) {
        const rig = makeRig(data.title)
        compare(part(rig.panel, "knobCells").count, 3)
        for (let i = 0; i < 3; ++i) {
            const k = knob(rig.panel, i)
            const r = data.rows[i]
            compare(k.title, r[0])
            compare(k.from, r[1])
            compare(k.to, r[2])
            compare(k.step, r[3])
            compare(k.value, r[4])
            compare(k.defaultValue, r[4])
            compare(k.unit, r[5])
            compare(k.decimals, 0)
            verify(k.premium)
            verify(!k.compact)
            compare(k.width, 92)
            compare(k.height, 118)
            compare(k.accentColor, Theme.accent)
            const cell = k.parent
            fuzzyCompare(k.x + k.width / 2, cell.width / 2, 0.5)
            verify(cell.width >= 88)
        }
        rig.panel.accentColor = Theme.violet
        compare(knob(rig.panel, 1).accentColor, Theme.violet)
    }

    function test_chips_data() {
        return [
            { tag: "reverb start values", title: "Reverb", v: [100, 1575, 25], time: "DECAY  1.58 s", pre: "PRE  25 ms", level: "WET  100%" },
            { tag: "reverb decay 2500", title: "Reverb", v: [100, 2500, 25], time: "DECAY  2.50 s", pre: "PRE  25 ms", level: "WET  100%" },
            { tag: "reverb decay 1250", title: "Reverb", v: [100, 1250, 0], time: "DECAY  1.25 s", pre: "PRE  0 ms", level: "WET  100%" },
            { tag: "reverb fine decay", title: "Reverb", v: [100, 1234.5, 0], time: "DECAY  1.23 s", pre: "PRE  0 ms", level: "WET  100%" },
            { tag: "reverb halves go up", title: "Reverb", v: [12.5, 1000, 24.5], time: "DECAY  1.00 s", pre: "PRE  25 ms", level: "WET  13%" },
            { tag: "reverb level 0", title: "Reverb", v: [0, 100, 300], time: "DECAY  0.10 s", pre: "PRE  300 ms", level: "WET  0%" },
            { tag: "echo start values", title: "Echo", v: [100, 12, 400], time: "DELAY  400 ms", level: "REP  12" },
            { tag: "echo halves go up", title: "Echo", v: [100, 12.5, 399.5], time: "DELAY  400 ms", level: "REP  13" },
        ]
    }

    function test_chips(data) {
        const rig = makeRig(data.title)
        rig.panel.fxVisual0 = data.v[0]
        rig.panel.fxVisual1 = data.v[1]
        rig.panel.fxVisual2 = data.v[2]
        const time = part(rig.panel, "timeChip")
        const pre = part(rig.panel, "preChip")
        const level = part(rig.panel, "levelChip")
        compare(time.text, data.time)
        compare(level.text, data.level)
        compare(pre.visible, data.title === "Reverb")
        if (data.pre !== undefined)
            compare(pre.text, data.pre)
        tryVerify(() => !isPolishScheduled(time.parent))
        compare(time.width, data.title === "Reverb" ? 88 : 92)
        compare(level.width, 70)
        compare(time.height, 23)
        compare(time.radius, 7)
        compare(time.color, Qt.color("#061014"))
        compare(time.border.color, Qt.color("#17333A"))
        compare(time.textColor, Theme.accent)
        compare(pre.color, Qt.color("#070D10"))
        compare(pre.border.color, Qt.color("#24333A"))
        compare(pre.textColor, Theme.textSoft)
        compare(level.color, Qt.color("#0D0B05"))
        compare(level.border.color, Qt.color("#392D10"))
        compare(level.textColor, Theme.amber)
        compare(part(rig.panel, "fieldTitle").text, data.title === "Reverb" ? "REVERB FIELD" : "ECHO FIELD")
        compare(part(rig.panel, "fieldSubtitle").text, "PARAMETER RESPONSE")
        // The chips end at the card's right inset.
        const card = part(rig.panel, "fieldCard")
        fuzzyCompare(level.mapToItem(card, level.width, 0).x, card.width - 12, 0.5)
    }

    function test_knobEditMovesFieldOnly() {
        const rig = makeRig("Reverb")
        const decay = knob(rig.panel, 1)
        decay.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(decay.value, 1580)
        compare(rig.panel.fxVisual1, 1580)
        compare(part(rig.panel, "timeChip").text, "DECAY  1.58 s")
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        compare(rig.panel.fxVisual1, 1580.5)
        compare(part(decay, "readout").text.indexOf("1581"), 0, "shown rounded")
        // A double click restores the read value, not a fixed default.
        rig.harness.hydrate()
        compare(rig.panel.fxVisual1, 1850)
        compare(knob(rig.panel, 1).value, 1850, "the knob is made again at the read value")
        knob(rig.panel, 1).forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(rig.panel.fxVisual1, 1855)
        mouseDoubleClickSequence(part(knob(rig.panel, 1), "knobBox"), 37, 37)
        compare(knob(rig.panel, 1).value, 1850)
        compare(rig.panel.fxVisual1, 1850)
        compare(part(rig.panel, "timeChip").text, "DECAY  1.85 s")
        compare(rig.harness.count, 0)
    }

    // Every gesture on every knob of both effect panels: no state edit at all.
    function test_noStateEdits_data() {
        return [{ tag: "Reverb", title: "Reverb" }, { tag: "Echo", title: "Echo" }]
    }

    function test_noStateEdits(data) {
        const rig = makeRig(data.title)
        rig.harness.hydrate()
        rig.harness.clear()
        const read = [rig.panel.fxVisual0, rig.panel.fxVisual1, rig.panel.fxVisual2]
        for (let i = 0; i < 3; ++i) {
            const k = knob(rig.panel, i)
            const box = part(k, "knobBox")
            k.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Right, Qt.ShiftModifier)
            keyClick(Qt.Key_Home)
            TestEvents.wheel(box, 37, 37, 120)
            TestEvents.wheel(box, 37, 37, -120, 0, Qt.ShiftModifier)
            TestEvents.press(box, 37, 37)
            TestEvents.move(box, 37, 20)
            TestEvents.move(box, 37, 5)
            TestEvents.release(box, 37, 5)
            verify(k.value !== read[i] || i === 0, "the knob moved")
            mouseDoubleClickSequence(box, 37, 37)
            TestEvents.press(box, 37, 37)
            TestEvents.move(box, 37, 60)
            TestEvents.release(box, 37, 60)
        }
        mouseClick(part(rig.panel, "fieldCard"))
        TestEvents.wheel(part(rig.panel, "fieldCard"), 100, 100, 120)
        compare(rig.harness.count, 0)
        // The next readback shows the device's values again.
        rig.harness.hydrate(data.title === "Reverb" ? { "116": 60 } : { "123": 60 })
        compare(rig.harness.count, 0)
        compare(knob(rig.panel, 0).value, 60)
        compare(rig.panel.fxVisual0, 60)
        compare([rig.panel.fxVisual1, rig.panel.fxVisual2], read.slice(1))
        compare(knob(rig.panel, 1).value, read[1])
    }

    function test_levelGatesTheStage() {
        const rig = makeRig("Reverb")
        const layer = part(rig.panel, "activeFieldVisual")
        compare(layer.opacity, 1)
        const level = knob(rig.panel, 0)
        level.forceActiveFocus()
        rig.panel.fxVisual0 = 0
        verify(!layer.visible, "hidden at once")
        verify(part(rig.panel, "fieldCard").visible)
        verify(part(rig.panel, "levelChip").visible)
        compare(part(rig.panel, "levelChip").text, "WET  0%")
        rig.panel.fxVisual0 = 1
        verify(layer.visible)
        tryVerify(() => Math.abs(layer.opacity - 0.3565) < 1e-6, 1000)
        rig.panel.fxVisual0 = 100
        tryCompare(layer, "opacity", 1, 1000)
        const line = part(layer, "centreLine")
        fuzzyCompare(line.width, layer.width * 0.84, 1e-6)
        fuzzyCompare(line.opacity, 0.055, 1e-6)
    }

    function test_cardGeometry() {
        const rig = makeRig("Echo")
        const slot = part(rig.panel, "fieldSlot")
        const card = part(rig.panel, "fieldCard")
        const content = part(rig.panel, "contentArea")
        const knobRow = part(rig.panel, "knobRow")
        tryVerify(() => !isPolishScheduled(knobRow.parent))
        compare(knobRow.width, 318)
        compare(knobRow.mapToItem(content, 0, 0).x, 14)
        compare(slot.mapToItem(content, 0, 0).x, 14 + 318 + 14)
        compare(slot.width, 780 - 28 - 318 - 14)
        compare(card.y, 4)
        compare(card.height, 220)
        compare(card.width, slot.width)
        compare(card.radius, 10)
        verify(card.clip)
        compare(card.mapToItem(content, 0, card.height).y, 234)
        compare(part(rig.panel, "fieldStage").height, 172)
        compare(part(card, "cardTopLine").height, 1)
        fuzzyCompare(part(card, "cardTopLine").opacity, 0.16, 1e-6)
        compare(part(rig.panel, "designCaption").text, "TIME DESIGN")
        compare(part(rig.panel, "headerTitle").text, "ECHO")
    }

    // Widths relative to the surface's minimum: the knob row at 288 px beside a field card
    // as wide as its header needs (at least 310 px), plus the three 14 px margins and gaps.
    function test_rowShares_data() {
        return [
            { tag: "reverb wide", title: "Reverb", width: 900, knobs: 318 },
            { tag: "reverb just fits", title: "Reverb", extra: 0, knobs: 288 },
            { tag: "reverb between", title: "Reverb", extra: 20, knobs: 308 },
            { tag: "reverb too narrow", title: "Reverb", width: 500, knobs: 288 },
            { tag: "echo just fits", title: "Echo", extra: 0, knobs: 288 },
            { tag: "echo wide", title: "Echo", width: 900, knobs: 318 },
        ]
    }

    function test_rowShares(data) {
        const rig = makeRig(data.title)
        const surface = part(rig.panel, "fxRow")
        const minimum = surface.implicitWidth
        const fieldMinimum = minimum - 3 * 14 - 288
        verify(fieldMinimum >= 310)
        compare(rig.panel.implicitWidth, minimum)
        const width = data.width !== undefined ? data.width : minimum + data.extra
        rig.host.width = width
        const knobRow = part(rig.panel, "knobRow")
        tryVerify(() => !isPolishScheduled(knobRow.parent))
        compare(knobRow.width, data.knobs)
        const slot = part(rig.panel, "fieldSlot")
        compare(slot.width, Math.max(fieldMinimum, width - 3 * 14 - data.knobs))
        // Every chip of the header lies inside the field card.
        const card = part(rig.panel, "fieldCard")
        for (const name of ["timeChip", "preChip", "levelChip"]) {
            const chip = part(card, name)
            if (!chip.visible)
                continue
            verify(chip.mapToItem(card, 0, 0).x + chip.width <= card.width - 12, name)
        }
        // What does not fit is cut at the panel's edge, never drawn over a neighbour.
        verify(surface.clip)
        compare(surface.width, width)
    }

    function test_cardHover() {
        const rig = makeRig("Reverb")
        const card = part(rig.panel, "fieldCard")
        compare(card.border.color, Qt.color("#18242B"))
        TestEvents.move(card, 50, 50)
        tryCompare(card.border, "color", Theme.accentSoft, 1000)
        const before = [rig.panel.fxVisual0, rig.panel.fxVisual1, rig.panel.fxVisual2]
        mouseClick(card, 80, 80)
        mouseDrag(card, 80, 80, 40, 20)
        compare([rig.panel.fxVisual0, rig.panel.fxVisual1, rig.panel.fxVisual2], before)
        TestEvents.move(rig.host, 1, 1)
        tryCompare(card.border, "color", Qt.color("#18242B"), 1000)
    }

    function test_shortListShowsOneKnobPerEntry() {
        const rig = makeRig("Echo")
        rig.panel.fxVisual1 = 40
        rig.panel.channels = RackLists.echo().slice(0, 2)
        compare(part(rig.panel, "knobCells").count, 2)
        compare(rig.panel.fxVisual1, 40, "the visuals stay")
        compare(part(rig.panel, "levelChip").text, "REP  40")
    }
}
