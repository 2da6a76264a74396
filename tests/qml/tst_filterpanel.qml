import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "FilterPanel"
    when: windowShown
    visible: true
    width: 260
    height: 330

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    Component {
        id: panelComponent
        FilterPanel {
            width: 216
            height: 304
        }
    }

    function makeRig() {
        const harness = createTemporaryObject(harnessComponent, testCase)
        verify(harness)
        const panel = createTemporaryObject(panelComponent, testCase, { engine: harness.engine })
        verify(panel)
        Frames.waitForFrame(panel)
        return { harness: harness, panel: panel, engine: harness.engine }
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function test_controls() {
        const rig = makeRig()
        const lpf = part(rig.panel, "lpfSlider")
        const hpf = part(rig.panel, "hpfSlider")
        for (const s of [lpf, hpf]) {
            compare(s.from, 20)
            compare(s.to, 20000)
            verify(s.logarithmic)
            compare(s.decimals, 0)
            compare(s.unit, "Hz")
            compare(s.accentColor, Theme.accent)
            compare(s.captionWidth, 25)
            compare(s.readoutWidth, 56)
            compare(s.controlGap, 5)
            compare(s.trackGap, 5)
        }
        compare(lpf.label, "LPF")
        compare(lpf.step, 10)
        compare(lpf.defaultValue, 20000)
        compare(hpf.label, "HPF")
        compare(hpf.step, 5)
        compare(hpf.defaultValue, 20)
        compare(part(lpf, "numberText").text, "20.0k")
        compare(part(hpf, "numberText").text, "20")
        const lp = part(rig.panel, "lpTypeList")
        const hp = part(rig.panel, "hpTypeList")
        compare(lp.model, ["Bypass", "LP Bessel 12", "LP Butter 12", "LP Bessel 18", "LP Butter 18", "LP Bessel 24", "LP Butter 24", "LP LR 24"])
        compare(hp.model, ["Bypass", "HP Bessel 12", "HP Butter 12", "HP Bessel 18", "HP Butter 18", "HP Bessel 24", "HP Butter 24", "HP LR 24"])
        compare(lp.displayText, "LP Butter 12")
        compare(hp.displayText, "HP Butter 12")
        compare(lp.accentColor, Theme.amber)
    }

    function test_frequencySteps_data() {
        return [
            { tag: "lpf step", name: "lpfSlider", path: "eq.music.crossover.lpfHz", start: 5000, mods: Qt.NoModifier, key: Qt.Key_Up, value: 5010, text: "5.01k" },
            { tag: "lpf fine", name: "lpfSlider", path: "eq.music.crossover.lpfHz", start: 5000, mods: Qt.ShiftModifier, key: Qt.Key_Down, value: 4999, text: "5.00k" },
            { tag: "hpf step", name: "hpfSlider", path: "eq.music.crossover.hpfHz", start: 100, mods: Qt.NoModifier, key: Qt.Key_Up, value: 105, text: "105" },
            { tag: "hpf fine half hertz", name: "hpfSlider", path: "eq.music.crossover.hpfHz", start: 100, mods: Qt.ShiftModifier, key: Qt.Key_Up, value: 100.5, text: "101" },
            { tag: "lpf below hpf is allowed", name: "lpfSlider", path: "eq.music.crossover.lpfHz", start: 20, mods: Qt.NoModifier, key: Qt.Key_Up, value: 30, text: "30" },
        ]
    }

    function test_frequencySteps(data) {
        const rig = makeRig()
        rig.engine.hpfHz = 200
        if (data.name === "lpfSlider")
            rig.engine.lpfHz = data.start
        else
            rig.engine.hpfHz = data.start
        rig.harness.clear()
        const s = part(rig.panel, data.name)
        s.forceActiveFocus()
        keyClick(data.key, data.mods)
        compare(rig.harness.count, 1)
        compare(rig.harness.edits[0].path, data.path)
        fuzzyCompare(rig.harness.edits[0].value, data.value, 1e-9)
        compare(part(s, "numberText").text, data.text)
        // The Music band model carries the same edge.
        const model = rig.engine.musicEqBands
        fuzzyCompare(data.name === "lpfSlider" ? model.lpfHz : model.hpfHz, data.value, 1e-9)
    }

    function test_restoreValues_data() {
        return [
            { tag: "lpf", name: "lpfSlider", property: "lpfHz", path: "eq.music.crossover.lpfHz", moved: 8000, restored: 20000, text: "20.0k" },
            { tag: "hpf", name: "hpfSlider", property: "hpfHz", path: "eq.music.crossover.hpfHz", moved: 1000, restored: 20, text: "20" },
        ]
    }

    function test_restoreValues(data) {
        const rig = makeRig()
        const s = part(rig.panel, data.name)
        s.forceActiveFocus()
        keyClick(Qt.Key_Home)
        compare(rig.harness.count, 0, "at the restore value already")
        rig.engine[data.property] = data.moved
        compare(part(s, "numberText").text, data.moved >= 1000 ? (data.moved / 1000).toFixed(2) + "k" : String(data.moved))
        rig.harness.clear()
        keyClick(Qt.Key_Home)
        compare(rig.harness.valuesFor(data.path), [data.restored])
        compare(part(s, "numberText").text, data.text)
    }

    // A click on a readout changes nothing, so no edit reaches the controller (a high-pass
    // at 20 kHz would cut the music); a click in the gap before the readout sends the top of
    // the range. The window test watches the processor's side.
    function test_clickRightOfTheTrack_data() {
        return [
            { tag: "hpf readout", name: "hpfSlider", at: "readout", sent: [] },
            { tag: "lpf readout", name: "lpfSlider", at: "readout", sent: [] },
            { tag: "hpf gap", name: "hpfSlider", at: "gap", path: "eq.music.crossover.hpfHz", sent: [20000] },
            { tag: "lpf gap", name: "lpfSlider", at: "gap", path: "eq.music.crossover.lpfHz", sent: [20000] },
        ]
    }

    function test_clickRightOfTheTrack(data) {
        const rig = makeRig()
        rig.engine.lpfHz = 8000
        rig.harness.clear()
        const s = part(rig.panel, data.name)
        const track = part(s, "track")
        const readout = part(s, "readout")
        const x = data.at === "gap" ? (track.x + track.width + readout.x) / 2 : readout.x + readout.width / 2
        TestEvents.click(s, x, s.height / 2)
        verify(s.activeFocus)
        compare(rig.harness.count, data.sent.length)
        if (data.path)
            compare(rig.harness.valuesFor(data.path), data.sent)
        compare(part(s, "numberText").text, data.sent.length > 0 ? "20.0k" : (data.name === "lpfSlider" ? "8.00k" : "20"))
    }

    function test_pickType_data() {
        return [
            { tag: "high-pass bypass", list: "hpTypeList", index: 0, label: "Bypass", path: "eq.music.crossover.hpType", property: "hpType" },
            { tag: "high-pass LR", list: "hpTypeList", index: 7, label: "HP LR 24", path: "eq.music.crossover.hpType", property: "hpType" },
            { tag: "low-pass bessel 18", list: "lpTypeList", index: 3, label: "LP Bessel 18", path: "eq.music.crossover.lpType", property: "lpType" },
        ]
    }

    function test_pickType(data) {
        const rig = makeRig()
        rig.engine.hpfHz = 120
        rig.harness.clear()
        const combo = part(rig.panel, data.list)
        mouseClick(combo)
        verify(combo.popup.visible)
        const list = combo.popup.contentItem
        tryVerify(() => list.count === 8, 1000)
        list.positionViewAtIndex(data.index, ListView.Contain)
        tryVerify(() => list.itemAtIndex(data.index) !== null, 1000)
        mouseClick(list.itemAtIndex(data.index))
        tryVerify(() => !combo.popup.visible, 1000)
        compare(rig.harness.count, 1)
        compare(rig.harness.edits[0].path, data.path)
        compare(rig.harness.edits[0].value, data.label)
        compare(rig.engine[data.property], data.label)
        compare(rig.engine.hpfHz, 120, "the edge keeps its frequency")
        compare(rig.engine.lpfHz, 20000)
        // After a pick the list keeps following the engine's label.
        const other = data.property === "hpType" ? "HP Bessel 24" : "LP Butter 24"
        rig.engine[data.property] = other
        compare(combo.displayText, other)
        compare(combo.value, other)
    }

    function test_unknownLabelShowsBypass() {
        const rig = makeRig()
        rig.engine.lpType = "LP Weird 96"
        rig.harness.clear()
        const combo = part(rig.panel, "lpTypeList")
        compare(combo.displayText, "Bypass")
        compare(rig.harness.count, 0)
        compare(rig.engine.lpType, "LP Weird 96")
    }

    function test_readbackKeepsTypes() {
        const rig = makeRig()
        rig.engine.hpType = "HP LR 24"
        rig.harness.clear()
        rig.harness.hydrate()
        compare(rig.harness.count, 0)
        compare(part(rig.panel, "hpTypeList").displayText, "HP LR 24")
        // The fixture's Music edges: 80 Hz and 18 kHz.
        compare(part(part(rig.panel, "hpfSlider"), "numberText").text, "80")
        compare(part(part(rig.panel, "lpfSlider"), "numberText").text, "18.0k")
    }

    function test_layout() {
        const rig = makeRig()
        const names = ["lpfSlider", "lpTypeList", "edgeDivider", "hpfSlider", "hpTypeList"]
        const heights = [32, 30, 1, 32, 30]
        const first = part(rig.panel, names[0])
        tryVerify(() => !isPolishScheduled(first.parent))
        let y = 35 + 9
        for (let i = 0; i < names.length; ++i) {
            const item = part(rig.panel, names[i])
            if (names[i] === "edgeDivider")
                y += 2
            compare(item.mapToItem(rig.panel, 0, 0).y, y, names[i])
            compare(item.mapToItem(rig.panel, 0, 0).x, 10)
            compare(item.width, 216 - 20)
            compare(item.height, heights[i])
            y += heights[i] + 5
            if (names[i] === "edgeDivider")
                y += 2
        }
        compare(part(rig.panel, "edgeDivider").opacity, 0.45)
        compare(part(rig.panel, "headerTitle").text, "HPF / LPF")
        compare(part(rig.panel, "headerRule").opacity, 0.78)
    }
}
