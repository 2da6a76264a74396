import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "MusicInputPanel"
    when: windowShown
    visible: true
    width: 600
    height: 330

    readonly property var gainPaths: ["music.input1GainDb", "music.input2GainDb", "music.bluetoothGainDb",
        "music.uDiskGainDb", "music.digitalGainDb", "music.digitalGainDb"]

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    Component {
        id: panelComponent
        MusicInputPanel {
            width: 557
            height: 304
        }
    }

    // An engine stand-in whose device state map may hold anything, for the values a real
    // readback cannot produce.
    Component {
        id: fakeEngineComponent
        QtObject {
            property var deviceState
            property var written: []
            function editDevicePath(path, value) { written.push([path, value]) }
        }
    }

    function makePanel(engine) {
        const panel = createTemporaryObject(panelComponent, testCase, { engine: engine })
        verify(panel)
        Frames.waitForFrame(panel)
        return panel
    }

    function makeHarness() {
        const harness = createTemporaryObject(harnessComponent, testCase)
        verify(harness)
        return harness
    }

    function strip(panel, i) {
        const item = findChild(panel, "strip" + i)
        verify(item, "strip " + i)
        return item
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function litKeys(panel) {
        const lit = []
        for (let i = 0; i < 6; ++i) {
            if (part(strip(panel, i), "sourceKey").checked)
                lit.push(i)
        }
        return lit
    }

    function test_stripsInIndexOrder() {
        const panel = makePanel(makeHarness().engine)
        const texts = ["INPUT1", "INPUT2", "BT", "UDISK", "OPTIC", "UAUDIO"]
        const labels = ["INPUT1 GAIN", "INPUT2 GAIN", "BT GAIN", "UDISK GAIN", "DIGITAL GAIN", "DIGITAL GAIN"]
        const accents = [Theme.blue, Theme.blue, Theme.accent, Theme.violet, Theme.amber, Theme.amber]
        compare(panel.sourceOptions, texts)
        let lastX = -1
        for (let i = 0; i < 6; ++i) {
            const s = strip(panel, i)
            compare(s.sourceText, texts[i])
            compare(s.label, labels[i])
            compare(s.accentColor, accents[i])
            compare(s.from, -12)
            compare(s.to, 12)
            verify(s.sourceButtonMixerSelect)
            compare(part(s, "sourceKey").text, texts[i])
            verify(s.x > lastX)
            lastX = s.x
        }
    }

    function test_startValuesBeforeReadback() {
        const panel = makePanel(makeHarness().engine)
        compare(panel.selectedSource, 0)
        compare(panel.selectedFader, 0)
        compare(litKeys(panel), [0])
        const expected = [-3, -3, -3, -4, -4, -4]
        for (let i = 0; i < 6; ++i)
            compare(strip(panel, i).value, expected[i], "strip " + i)
        compare(part(strip(panel, 3), "numberText").text, "-4")
    }

    // A real readback carries the source byte as it stands in memory.
    function test_readbackLightsSource_data() {
        return [
            { tag: "INPUT1", raw: 0, lit: 0 },
            { tag: "INPUT2", raw: 1, lit: 1 },
            { tag: "BT", raw: 2, lit: 2 },
            { tag: "UDISK", raw: 3, lit: 3 },
            { tag: "OPTIC", raw: 4, lit: 4 },
            { tag: "UAUDIO", raw: 5, lit: 5 },
            { tag: "six", raw: 6, lit: 0 },
            { tag: "255", raw: 255, lit: 0 },
        ]
    }

    function test_readbackLightsSource(data) {
        const harness = makeHarness()
        const panel = makePanel(harness.engine)
        harness.hydrate({ "14": data.raw })
        compare(panel.selectedSource, data.lit)
        compare(litKeys(panel), [data.lit])
        compare(harness.count, 0, "a readback sends nothing")
        // A panel made after the readback starts from the same source.
        compare(makePanel(harness.engine).selectedSource, data.lit)
    }

    function test_mapValues_data() {
        return [
            { tag: "no map", state: undefined, lit: 0 },
            { tag: "empty map", state: {}, lit: 0 },
            { tag: "no music group", state: { mic: {} }, lit: 0 },
            { tag: "null group", state: { music: null }, lit: 0 },
            { tag: "missing entry", state: { music: { source: "Digital" } }, lit: 0 },
            { tag: "null entry", state: { music: { sourceRaw: null } }, lit: 0 },
            { tag: "text not a number", state: { music: { sourceRaw: "optic" } }, lit: 0 },
            { tag: "numeric text", state: { music: { sourceRaw: "3" } }, lit: 3 },
            { tag: "minus one", state: { music: { sourceRaw: -1 } }, lit: 0 },
            { tag: "infinite", state: { music: { sourceRaw: Infinity } }, lit: 0 },
            { tag: "not a number", state: { music: { sourceRaw: NaN } }, lit: 0 },
            { tag: "half goes up", state: { music: { sourceRaw: 3.5 } }, lit: 4 },
            { tag: "below half goes down", state: { music: { sourceRaw: 4.49 } }, lit: 4 },
            { tag: "just above five", state: { music: { sourceRaw: 5.01 } }, lit: 0 },
            { tag: "four", state: { music: { sourceRaw: 4 } }, lit: 4 },
        ]
    }

    function test_mapValues(data) {
        const engine = createTemporaryObject(fakeEngineComponent, testCase, { deviceState: { music: { sourceRaw: 2 } } })
        const panel = makePanel(engine)
        compare(panel.selectedSource, 2)
        engine.deviceState = data.state
        compare(panel.sourceFromDevice(), data.lit)
        compare(panel.selectedSource, data.lit)
        compare(litKeys(panel), [data.lit])
        compare(engine.written.length, 0)
    }

    function test_chooseSourceWritesOnce() {
        const harness = makeHarness()
        const panel = makePanel(harness.engine)
        mouseClick(part(strip(panel, 5), "sourceKey"))
        compare(litKeys(panel), [5], "lit at once")
        compare(harness.valuesFor("music.sourceRaw"), [5])
        compare(harness.count, 1)
        mouseClick(part(strip(panel, 5), "sourceKey"))
        compare(harness.count, 1, "the lit key writes nothing")
        compare(harness.engine.deviceState.music, undefined, "the map waits for a readback")
        // The next readback lights whatever the processor reports.
        harness.hydrate({ "14": 2 })
        compare(litKeys(panel), [2])
        compare(harness.count, 1)
        mouseClick(part(strip(panel, 0), "sourceKey"))
        compare(harness.valuesFor("music.sourceRaw"), [5, 0])
    }

    function test_chooseSourceClamps_data() {
        return [
            { tag: "below", index: -3, lit: 0, writes: [] },
            { tag: "above", index: 9, lit: 5, writes: [5] },
            { tag: "numeric text", index: "3", lit: 3, writes: [3] },
            { tag: "in range", index: 4, lit: 4, writes: [4] },
        ]
    }

    function test_chooseSourceClamps(data) {
        const harness = makeHarness()
        const panel = makePanel(harness.engine)
        panel.chooseSource(data.index)
        compare(panel.selectedSource, data.lit)
        compare(harness.valuesFor("music.sourceRaw"), data.writes)
    }

    function test_eachFaderWritesItsPath_data() {
        const rows = []
        for (let i = 0; i < 6; ++i)
            rows.push({ tag: panelSourceName(i), index: i })
        return rows
    }

    function panelSourceName(i) {
        return ["INPUT1", "INPUT2", "BT", "UDISK", "OPTIC", "UAUDIO"][i]
    }

    function test_eachFaderWritesItsPath(data) {
        const harness = makeHarness()
        const panel = makePanel(harness.engine)
        const s = strip(panel, data.index)
        const fader = part(s, "inputFader")
        const start = s.value
        fader.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(harness.count, 1)
        compare(harness.edits[0].path, gainPaths[data.index])
        compare(harness.edits[0].value, start + 0.5)
        compare(s.value, start + 0.5)
        compare(panel.selectedFader, data.index)
        compare(panel.selectedSource, 0, "activating a fader leaves the source")
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        compare(harness.count, 2)
        fuzzyCompare(harness.edits[1].value, start + 0.6, 1e-9)
    }

    function test_digitalStripsMoveTogether() {
        const harness = makeHarness()
        const panel = makePanel(harness.engine)
        const optic = strip(panel, 4)
        const uaudio = strip(panel, 5)
        const fader = part(optic, "inputFader")
        TestEvents.press(fader, 24, 100)
        for (let i = 1; i <= 6; ++i)
            TestEvents.move(fader, 24, 100 - 6 * i)
        TestEvents.release(fader, 24, 64)
        verify(harness.count >= 2, "a drag makes several changes")
        for (let i = 0; i < harness.count; ++i)
            compare(harness.edits[i].path, "music.digitalGainDb")
        const written = harness.valuesFor("music.digitalGainDb")
        for (let i = 1; i < written.length; ++i)
            verify(written[i] !== written[i - 1], "one write per change")
        compare(harness.engine.digitalGain, written[written.length - 1])
        compare(uaudio.value, optic.value)
        compare(uaudio.value, harness.engine.digitalGain)
        compare(part(uaudio, "inputFader").value, harness.engine.digitalGain)
    }

    function test_engineLimitsApply() {
        const harness = makeHarness()
        const panel = makePanel(harness.engine)
        harness.engine.input1Gain = 9.5
        harness.clear()
        const s = strip(panel, 0)
        part(s, "inputFader").forceActiveFocus()
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        // The engine stops at 10 dB; the strip shows what it stored.
        compare(harness.valuesFor("music.input1GainDb"), [10])
        compare(s.value, 10)
    }

    function test_choosingKeepsFaderSelection() {
        const harness = makeHarness()
        const panel = makePanel(harness.engine)
        part(strip(panel, 3), "inputFader").forceActiveFocus()
        keyClick(Qt.Key_Home)
        compare(panel.selectedFader, 3)
        compare(harness.valuesFor("music.uDiskGainDb"), [0])
        mouseClick(part(strip(panel, 1), "sourceKey"))
        compare(panel.selectedFader, 3)
        compare(panel.selectedSource, 1)
        verify(strip(panel, 3).selected)
        verify(!strip(panel, 1).selected)
    }

    function test_layout_data() {
        return [
            { tag: "preferred", width: 557 },
            { tag: "minimum", width: 440 },
        ]
    }

    function test_layout(data) {
        const panel = makePanel(makeHarness().engine)
        panel.width = data.width
        const row = findChild(panel, "stripRow")
        tryVerify(() => !isPolishScheduled(row))
        compare(row.x, 12)
        compare(row.y, 45)
        compare(row.width, data.width - 24)
        compare(row.height, 304 - 45 - 10)
        let total = 0
        for (let i = 0; i < 6; ++i) {
            const s = strip(panel, i)
            compare(s.height, row.height)
            total += s.width
            if (i > 0)
                compare(s.x, strip(panel, i - 1).x + strip(panel, i - 1).width, "no space between strips")
            // Capsules end 224 px under the top of the row.
            const readout = part(s, "readout")
            compare(readout.mapToItem(row, 0, readout.height).y, 224)
        }
        fuzzyCompare(total, row.width, 0.01)
        const title = findChild(panel, "headerTitle")
        compare(title.text, "MUSIC INPUT")
        compare(title.x, 12)
        compare(findChild(panel, "headerRule").opacity, 0.78)
    }
}
