import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "MusicTonePanel"
    when: windowShown
    visible: true
    width: 360
    height: 330

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    Component {
        id: panelComponent
        MusicTonePanel {
            width: 316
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

    function test_slidersAtEngineDefaults() {
        const rig = makeRig()
        const rows = [
            ["noiseGateSlider", "NOISE GATE", -70, -80, 0, 1, -70, 0, "dB", false, "-70"],
            ["bassSlider", "BASS", 0, -12, 12, 0.1, 0, 1, "dB", false, "0.0"],
            ["midSlider", "MID", 0, -12, 12, 0.1, 0, 1, "dB", false, "0.0"],
            ["midFreqSlider", "MID FREQ", 1000, 80, 8000, 10, 1000, 0, "Hz", true, "1.00k"],
            ["trebleSlider", "TREBLE", 0, -12, 12, 0.1, 0, 1, "dB", false, "0.0"],
        ]
        for (const r of rows) {
            const s = part(rig.panel, r[0])
            compare(s.label, r[1])
            compare(s.value, r[2], r[0])
            compare(s.from, r[3])
            compare(s.to, r[4])
            compare(s.step, r[5])
            compare(s.defaultValue, r[6])
            compare(s.decimals, r[7])
            compare(s.unit, r[8])
            compare(s.logarithmic, r[9])
            compare(s.accentColor, Theme.accent)
            compare(s.captionWidth, 76)
            compare(s.readoutWidth, 72)
            compare(part(s, "numberText").text, r[10])
        }
        compare(part(rig.panel, "keyControl").key, 0)
        compare(part(part(rig.panel, "keyControl"), "keyReadout").text, "ORIGINAL")
    }

    function test_sliderWritesItsPath_data() {
        return [
            { tag: "noise gate", name: "noiseGateSlider", property: "noiseGate", path: "music.noiseGateDb", up: -69, fine: -68.9 },
            { tag: "bass", name: "bassSlider", property: "bass", path: "music.bassDb", up: 0.1, fine: 0.11 },
            { tag: "mid", name: "midSlider", property: "mid", path: "music.midDb", up: 0.1, fine: 0.11 },
            { tag: "mid freq", name: "midFreqSlider", property: "midFreq", path: "music.midFreqHz", up: 1010, fine: 1011 },
            { tag: "treble", name: "trebleSlider", property: "treble", path: "music.trebleDb", up: 0.1, fine: 0.11 },
        ]
    }

    function test_sliderWritesItsPath(data) {
        const rig = makeRig()
        const s = part(rig.panel, data.name)
        s.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(rig.harness.count, 1)
        compare(rig.harness.edits[0].path, data.path)
        fuzzyCompare(rig.harness.edits[0].value, data.up, 1e-9)
        fuzzyCompare(rig.engine[data.property], data.up, 1e-9)
        fuzzyCompare(s.value, data.up, 1e-9)
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        compare(rig.harness.count, 2)
        fuzzyCompare(rig.harness.edits[1].value, data.fine, 1e-9)
        compare(rig.harness.edits[1].path, data.path)
    }

    function test_bassFineStepReadout() {
        const rig = makeRig()
        const bass = part(rig.panel, "bassSlider")
        bass.forceActiveFocus()
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Up, Qt.ShiftModifier)
        compare(rig.harness.valuesFor("music.bassDb").length, 3)
        fuzzyCompare(rig.engine.bass, 0.03, 1e-9)
        compare(part(bass, "numberText").text, "0.0")
        for (let i = 0; i < 2; ++i)
            keyClick(Qt.Key_Up, Qt.ShiftModifier)
        compare(part(bass, "numberText").text, "0.1")
    }

    function test_restoreGestures_data() {
        return [
            { tag: "noise gate", name: "noiseGateSlider", property: "noiseGate", moved: -40, restored: -70, path: "music.noiseGateDb", text: "-70" },
            { tag: "mid freq", name: "midFreqSlider", property: "midFreq", moved: 2000, restored: 1000, path: "music.midFreqHz", text: "1.00k" },
            { tag: "treble", name: "trebleSlider", property: "treble", moved: 4.5, restored: 0, path: "music.trebleDb", text: "0.0" },
        ]
    }

    function test_restoreGestures(data) {
        const rig = makeRig()
        const s = part(rig.panel, data.name)
        const track = part(s, "track")
        const pointer = part(s, "pointer")
        // At the default already: the engine takes no edit.
        s.forceActiveFocus()
        keyClick(Qt.Key_Home)
        compare(rig.harness.count, 0)
        rig.engine[data.property] = data.moved
        rig.harness.clear()
        mouseDoubleClickSequence(pointer, track.width / 2, s.height / 2)
        const values = rig.harness.valuesFor(data.path)
        compare(values[values.length - 1], data.restored)
        compare(rig.engine[data.property], data.restored)
        compare(part(s, "numberText").text, data.text)
        compare(part(s, "unitText").text, data.tag === "mid freq" ? "Hz" : "dB")
    }

    // A position n along the track means 80 x 100^n Hz, snapped to 10 Hz.
    function test_midFreqLogTravel_data() {
        return [
            { tag: "quarter", n: 0.25, hz: 250 },
            { tag: "middle", n: 0.5, hz: 800 },
            { tag: "three quarters", n: 0.75, hz: 2530 },
            { tag: "start", n: 0, hz: 80 },
            { tag: "end", n: 1, hz: 8000 },
        ]
    }

    function test_midFreqLogTravel(data) {
        const rig = makeRig()
        const s = part(rig.panel, "midFreqSlider")
        const track = part(s, "track")
        const pointer = part(s, "pointer")
        TestEvents.press(pointer, data.n * track.width, s.height / 2)
        TestEvents.release(pointer, data.n * track.width, s.height / 2)
        compare(rig.harness.valuesFor("music.midFreqHz"), [data.hz])
        compare(rig.engine.midFreq, data.hz)
    }

    function test_keyWritesOnce() {
        const rig = makeRig()
        const key = part(rig.panel, "keyControl")
        mouseClick(part(key, "stepUp"))
        compare(rig.harness.valuesFor("music.key"), [1])
        compare(rig.engine.musicKey, 1)
        compare(key.key, 1)
        key.forceActiveFocus()
        keyClick(Qt.Key_Home)
        compare(rig.harness.valuesFor("music.key"), [1, 0])
        keyClick(Qt.Key_Home)
        compare(rig.harness.count, 2, "a step that leaves the key writes nothing")
    }

    function test_keyEnds_data() {
        return [
            { tag: "top", key: 7, disabled: "stepUp", enabled: "stepDown", press: Qt.Key_Up },
            { tag: "bottom", key: -7, disabled: "stepDown", enabled: "stepUp", press: Qt.Key_Down },
        ]
    }

    function test_keyEnds(data) {
        const rig = makeRig()
        rig.engine.musicKey = data.key
        rig.harness.clear()
        const key = part(rig.panel, "keyControl")
        compare(key.key, data.key)
        verify(!part(key, data.disabled).enabled)
        verify(part(key, data.enabled).enabled)
        key.forceActiveFocus()
        keyClick(data.press)
        compare(rig.harness.count, 0)
    }

    function test_readbackMovesKeyOnly() {
        const rig = makeRig()
        rig.engine.bass = 3.5
        rig.engine.midFreq = 2500
        rig.harness.clear()
        rig.harness.hydrate({ "17": 4 })
        compare(rig.engine.musicKey, -3)
        compare(part(rig.panel, "keyControl").key, -3)
        compare(part(rig.panel, "bassSlider").value, 3.5)
        compare(part(rig.panel, "midFreqSlider").value, 2500)
        compare(part(rig.panel, "noiseGateSlider").value, -70)
        compare(rig.harness.count, 0)
    }

    function test_layout() {
        const rig = makeRig()
        const names = ["keyControl", "noiseGateSlider", "bassSlider", "midSlider", "midFreqSlider", "trebleSlider"]
        const key = part(rig.panel, "keyControl")
        tryVerify(() => !isPolishScheduled(key.parent))
        compare(key.mapToItem(rig.panel, 0, 0).y, 45)
        compare(key.mapToItem(rig.panel, 0, 0).x, 12)
        compare(key.width, 316 - 24)
        compare(key.height, 56)
        let y = 45 + 56 + 6
        for (let i = 1; i < names.length; ++i) {
            const s = part(rig.panel, names[i])
            compare(s.mapToItem(rig.panel, 0, 0).y, y, names[i])
            compare(s.height, 32)
            compare(s.width, 316 - 24)
            y += 32 + 6
        }
        compare(y - 6 + 10, 301)
        compare(findChild(rig.panel, "headerTitle").text, "PITCH SHIFTER")
    }
    // The card is never narrower than its key control needs; there every slider keeps a track
    // at least as long as at its own implicit width.
    function test_narrowestCard() {
        const rig = makeRig()
        compare(rig.panel.implicitWidth, 274 + 24)
        rig.panel.width = rig.panel.implicitWidth
        const key = part(rig.panel, "keyControl")
        tryVerify(() => !isPolishScheduled(key.parent))
        compare(key.width, 274)
        for (const name of ["noiseGateSlider", "bassSlider", "midSlider", "midFreqSlider", "trebleSlider"])
            verify(part(part(rig.panel, name), "track").width >= 250 - 76 - 6 - 8 - 72, name)
    }
}
