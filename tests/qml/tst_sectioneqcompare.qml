import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The EQ card's audition controls against a real engine: A/B compare, EQ bypass and EQ
// reset, checked by the exact stream of state edits each one sends.
Item {
    id: scene
    width: 1100
    height: 560

    property var rig: null
    property var graph: null

    Component {
        id: graphComponent
        SectionEqGraph {
            width: 1064
            height: 498
        }
    }

    SignalSpy {
        id: edits
        target: scene.rig ? scene.rig.engine : null
        signalName: "stateEdited"
    }

    TestCase {
        id: testCase
        name: "SectionEqCompare"
        when: windowShown

        function init() {
            scene.rig = StudioRigs.create()
            scene.graph = null
            edits.clear()
        }

        // A Mic A card, primed (one turn after creation), with no edit recorded yet.
        function make(props) {
            const g = createTemporaryObject(graphComponent, scene,
                                            Object.assign({ bandModel: scene.rig.engine.micAEqBands }, props || {}))
            verify(g)
            scene.graph = g
            tryVerify(() => g.compareA !== null && g.compareB !== null, 1000)
            edits.clear()
            return g
        }

        // "row f/g/q/type" for every band edit, in order; crossover edits as "path=value".
        function stream() {
            const out = []
            for (let i = 0; i < edits.count; ++i) {
                const path = edits.signalArguments[i][0]
                const v = edits.signalArguments[i][1]
                const m = /^eq\.micA\.bands\.(\d+)$/.exec(path)
                out.push(m ? m[1] + " " + [v.frequency, v.gain, v.q, v.type].join("/") : path + "=" + v)
            }
            return out
        }

        function bands(g) {
            const out = []
            for (let i = 0; i < g.bands.count; ++i) {
                const b = g.bands.get(i)
                out.push([b.freq, b.gain, b.q, b.typeName].join("/"))
            }
            return out
        }

        function memory(state) {
            return state ? state.bands.map((b) => [b.freq, b.gain, b.q, b.typeName].join("/")) : null
        }

        // Edits the way the user does: select, then change through the selection.
        function userEdit(g, row, f, gain, q) {
            g.selectBand(row)
            g.setSelectedFrequency(f)
            g.setSelectedGain(gain)
            g.setSelectedQValue(q)
        }

        function abKey(g, side) {
            const ab = findChild(g, "abToggle")
            mouseClick(ab, side === "A" ? ab.width / 4 : ab.width * 3 / 4, ab.height / 2)
        }

        function readback() {
            // Mic A band 1: 440 Hz, Q 2.0, bell at -3.5 dB, over the fixture image.
            scene.rig.engine.hydrateFromDeviceMemory(scene.rig.imageWithBand(231, 0, 440, 20, 0x80, 35))
        }

        function test_freshCardPrimesBothSidesOneTurnLater() {
            const g = createTemporaryObject(graphComponent, scene, { bandModel: scene.rig.engine.micAEqBands })
            compare(g.compareA, null)
            compare(g.compareB, null)
            tryVerify(() => g.compareA !== null, 1000)
            compare(memory(g.compareA), bands(g))
            compare(memory(g.compareB), bands(g))
            compare(g.compareSide, "A")
            verify(g.compareA.bands[0] !== g.compareB.bands[0], "the memories share no entries")
        }

        function test_bOnAFreshCardWritesNothing() {
            const g = make()
            const before = bands(g)
            abKey(g, "B")
            compare(g.compareSide, "B")
            compare(stream(), [])
            compare(memory(g.compareA), before)
            compare(memory(g.compareB), before)
            const ab = findChild(g, "abToggle")
            tryCompare(findChild(ab, "abSelection"), "x", ab.width / 2)
            compare(findChild(ab, "abLabelB").color, Theme.accent)
            compare(findChild(ab, "abLabelA").color, Theme.textDim)
        }

        // Edit on A, then B brings back the primed bands, A the edits, and A again nothing.
        function test_editOnAThenBThenAThenA() {
            const g = make()
            userEdit(g, 0, 90, 6, 2)
            userEdit(g, 3, 480, -4.5, 1)
            compare(stream(), ["0 90/0/1/BELL", "0 90/6/1/BELL", "0 90/6/2/BELL", "3 480/0/1/BELL", "3 480/-4.5/1/BELL"])
            edits.clear()
            abKey(g, "B")
            compare(stream(), ["0 80/0/1/BELL", "3 500/0/1/BELL"])
            compare(g.compareSide, "B")
            edits.clear()
            abKey(g, "A")
            compare(stream(), ["0 90/6/2/BELL", "3 480/-4.5/1/BELL"])
            compare(g.compareSide, "A")
            edits.clear()
            abKey(g, "A")
            compare(stream(), [])
            compare(scene.rig.frames, 0)
        }

        // An edit in B, then A writes only the rows that differ between the memories.
        function test_editInBThenA() {
            const g = make()
            userEdit(g, 2, 250, 3, 1)
            abKey(g, "B")
            g.bands.setBandType(7, "HIGH SHELF")
            edits.clear()
            abKey(g, "A")
            compare(stream(), ["2 250/3/1/BELL", "7 6300/0/1/BELL"])
            edits.clear()
            abKey(g, "B")
            compare(stream(), ["2 250/0/1/BELL", "7 6300/0/1/HIGH SHELF"])
        }

        function test_bypassOnAndOffRestoresExactly() {
            const g = make()
            userEdit(g, 1, 140, 4, 0.7)
            g.bands.setBandType(1, "LOW SHELF")
            userEdit(g, 5, 2200, -3, 1.5)
            g.bands.setBandType(5, "HIGH SHELF")
            const before = bands(g)
            edits.clear()
            g.setEqBypass(true)
            compare(stream(), ["1 140/0/0.7/LOW SHELF", "5 2200/0/1.5/HIGH SHELF"])
            verify(g.eqBypassActive)
            compare(memory(g.bypassSnapshot), before)
            compare(memory(g.compareA), before)
            // Changes made while bypassed: a type and a Q; the release undoes both.
            g.bands.setBandType(1, "BELL")
            g.selectBand(5)
            g.setSelectedQValue(4)
            compare(memory(g.compareA), before, "no memory changes while bypassed")
            edits.clear()
            g.setEqBypass(false)
            compare(stream(), ["1 140/4/0.7/BELL", "1 140/4/0.7/LOW SHELF", "5 2200/-3/1.5/HIGH SHELF"])
            compare(bands(g), before)
            verify(!g.eqBypassActive)
            compare(g.bypassSnapshot, null)
            edits.clear()
            g.setEqBypass(false)
            compare(stream(), [])
        }

        function test_bypassTwiceDoesNothing() {
            const g = make()
            userEdit(g, 0, 80, 5, 1)
            g.setEqBypass(true)
            edits.clear()
            g.setEqBypass(true)
            compare(stream(), [])
        }

        // A/B or EQ RESET while bypassed: the release comes first, then the action.
        function test_actionWhileBypassed_data() {
            return [
                { tag: "B", action: "B", stream: ["0 80/6/1/BELL", "0 80/0/1/BELL", "2 250/0/1/LOW SHELF", "2 250/0/1/BELL"], side: "B" },
                { tag: "A (active side)", action: "A", stream: ["0 80/6/1/BELL"], side: "A" },
                { tag: "EQ RESET", action: "reset", stream: ["0 80/6/1/BELL", "0 80/0/1/BELL", "2 250/0/1/LOW SHELF", "2 250/0/1/BELL"], side: "A" },
            ]
        }

        function test_actionWhileBypassed(data) {
            const g = make()
            const primed = memory(g.compareB)
            g.selectBand(0)
            g.setSelectedGain(6)
            g.selectBand(2)
            g.setSelectedFrequency(300)
            g.bands.setBandType(2, "LOW SHELF")
            g.bands.setHpfHz(120)
            g.setEqBypass(true)
            edits.clear()
            if (data.action === "reset")
                findChild(g, "eqResetKey").clicked()
            else
                abKey(g, data.action)
            compare(stream(), data.stream)
            verify(!g.eqBypassActive)
            compare(g.compareSide, data.side)
            compare(g.bands.hpfHz, 120)
            compare(g.bands.hpType, "Bypass")
            if (data.action === "reset") {
                compare(memory(g.compareB), primed, "the other side keeps its memory")
                compare(memory(g.compareA), bands(g))
                compare(g.selectedIndex, 0)
            }
        }

        // A readback on B: one turn later both memories are the readback and the switch is
        // on A, and nothing is sent.
        function test_readbackWhileOnB() {
            const g = make()
            userEdit(g, 4, 1000, 5, 1)
            abKey(g, "B")
            edits.clear()
            readback()
            compare(g.compareSide, "B", "decided one turn later")
            tryCompare(g, "compareSide", "A")
            compare(memory(g.compareA), bands(g))
            compare(memory(g.compareB), bands(g))
            compare(g.bands.get(0).freq, 440)
            compare(stream(), [])
            compare(scene.rig.frames, 0)
            compare(findChild(g, "abLabelA").color, Theme.accent)
        }

        // A model reset is a readback too.
        function test_modelResetWhileOnB() {
            const g = make()
            userEdit(g, 4, 1000, 5, 1)
            abKey(g, "B")
            edits.clear()
            g.bands.resetAll()
            tryCompare(g, "compareSide", "A")
            compare(memory(g.compareA), bands(g))
            compare(memory(g.compareB), bands(g))
            compare(stream(), [])
        }

        // A silent update followed in the same turn by a user band edit counts as a user edit.
        function test_readbackAndEditInOneTurnIsAnEdit() {
            const g = make()
            abKey(g, "B")
            const a = memory(g.compareA)
            readback()
            userEdit(g, 6, 4000, 2, 1)
            wait(0)
            wait(0)
            compare(g.compareSide, "B")
            compare(memory(g.compareB), bands(g))
            compare(memory(g.compareA), a)
        }

        // A readback and EQ BYPASS in one turn: the readback's step a turn later finds the
        // bypass engaged and primes nothing, so neither memory takes the 0 dB bands. B keeps
        // the earlier readback and brings band 1 back at -3.5 dB.
        function test_readbackAndBypassInOneTurn() {
            const g = make()
            readback()
            tryCompare(g, "compareSide", "A")
            tryVerify(() => g.compareB.bands[0].gain === -3.5, 1000)
            const earlier = memory(g.compareB)
            // The same band at Q 3.0: a second readback that changes a row.
            scene.rig.engine.hydrateFromDeviceMemory(scene.rig.imageWithBand(231, 0, 440, 30, 0x80, 35))
            g.setEqBypass(true)
            compare(g.bands.get(0).gain, 0)
            wait(0)
            wait(0)
            compare(memory(g.compareB), earlier)
            compare(g.compareA.bands[0].gain, -3.5)
            compare(g.compareA.bands[0].q, 3)
            edits.clear()
            abKey(g, "B")
            verify(!g.eqBypassActive)
            compare(g.compareSide, "B")
            compare(stream(), ["0 440/-3.5/3/BELL", "0 440/-3.5/2/BELL"])
            compare(g.bands.get(0).gain, -3.5)
        }

        // A readback while bypassed changes no memory; the release writes the pre-bypass bands.
        function test_readbackWhileBypassed() {
            const g = make()
            userEdit(g, 0, 100, 3, 1)
            const before = bands(g)
            g.setEqBypass(true)
            const a = memory(g.compareA)
            const b = memory(g.compareB)
            readback()
            wait(0)
            wait(0)
            compare(memory(g.compareA), a)
            compare(memory(g.compareB), b)
            compare(memory(g.bypassSnapshot), before)
            verify(g.eqBypassActive)
            compare(g.bands.get(0).freq, 440)
            edits.clear()
            g.setEqBypass(false)
            const s = stream()
            compare(s[0], "0 100/3/1/BELL")
            compare(bands(g), before)
            compare(memory(g.compareA), before)
        }

        function test_actionWithAnEdgeSelectedSelectsABand_data() {
            return [
                { tag: "switch to B", act: (g) => g.selectCompareSide("B"), target: "band" },
                { tag: "EQ RESET", act: (g) => g.resetAllVerified(), target: "band" },
                { tag: "bypass release", act: (g) => { g.setEqBypass(true); g.setEqBypass(false) }, target: "band" },
                // Pressing the active side only saves it: nothing is written or selected.
                { tag: "the active side A", act: (g) => g.selectCompareSide("A"), target: "lpf" },
            ]
        }

        function test_actionWithAnEdgeSelectedSelectsABand(data) {
            const g = make()
            userEdit(g, 3, 500, 2, 1)
            g.selectCrossover("lpf")
            data.act(g)
            compare(g.selectedTarget, data.target)
            compare(findChild(g, "bandInspector").visible, data.target === "band")
            compare(findChild(g, "crossoverInspector").visible, data.target !== "band")
        }

        function test_eqResetLeavesTheCrossoverAndAsksNothing() {
            const g = make()
            userEdit(g, 9, 12000, -6, 3)
            g.bands.setBandType(9, "HIGH SHELF")
            g.bands.setLpfHz(9000)
            g.bands.setLpType("LP Bessel 18")
            g.selectBand(9)
            edits.clear()
            mouseClick(findChild(g, "eqResetKey"))
            compare(stream(), ["9 12500/0/1/HIGH SHELF", "9 12500/0/1/BELL"])
            compare(g.bands.lpfHz, 9000)
            compare(g.bands.lpType, "LP Bessel 18")
            compare(g.selectedIndex, 0)
        }

        // Before the first turn: A/B primes first; EQ RESET fills only side A.
        function test_unprimed() {
            let g = createTemporaryObject(graphComponent, scene, { bandModel: scene.rig.engine.micAEqBands })
            g.resetAllVerified()
            verify(g.compareA !== null)
            compare(g.compareB, null)
            g.destroy()
            wait(0)
            const model = scene.rig.engine.micBEqBands
            g = createTemporaryObject(graphComponent, scene, { bandModel: model })
            edits.clear()
            g.selectCompareSide("B")
            compare(g.compareSide, "B")
            compare(memory(g.compareA), memory(g.compareB))
            compare(edits.count, 0)
        }

        // Memories are written row by row within both lengths; the flag is cleared whatever happens.
        function test_applyEqStateEdges() {
            const g = make()
            g.applyEqState({ bands: [{ freq: 90, gain: 2, q: 1, typeName: "BELL" }] })
            compare(stream(), ["0 90/2/1/BELL"])
            g.applyEqState(null)
            let threw = false
            try {
                g.applyEqState({ bands: [null] })
            } catch (e) {
                threw = true
            }
            verify(threw)
            verify(!g.compareApplying)
            compare(g.cloneState(null), null)
        }

        function test_releaseWithoutSnapshotOnlyClearsTheFlag() {
            const g = make()
            g.eqBypassActive = true
            g.bypassSnapshot = null
            userEdit(g, 0, 80, 4, 1)
            edits.clear()
            g.setEqBypass(false)
            compare(stream(), [])
            verify(!g.eqBypassActive)
            compare(memory(g.compareA), bands(g))
        }

        // The model given at creation is no replacement: a selection made in the first turn stays.
        function test_creationKeepsAnEarlySelection() {
            const g = createTemporaryObject(graphComponent, scene, { bandModel: scene.rig.engine.micAEqBands })
            g.selectBand(4)
            tryVerify(() => g.compareA !== null, 1000)
            wait(0)
            compare(g.selectedIndex, 4)
        }

        // A new model: one turn later everything restarts on it, nothing is written anywhere.
        function test_newModelRestartsWithoutWriting() {
            const g = make()
            userEdit(g, 0, 80, 6, 1)
            abKey(g, "B")
            g.setEqBypass(true)
            edits.clear()
            g.bandModel = scene.rig.engine.reverbEqBands
            tryVerify(() => !g.eqBypassActive, 1000)
            compare(g.compareSide, "A")
            compare(g.bypassSnapshot, null)
            compare(g.modelDataSerial, 0)
            compare(g.compareA.bands.length, 5)
            compare(memory(g.compareB), bands(g))
            compare(stream(), [])
            compare(scene.rig.engine.micAEqBands.get(0).gain, 0, "the old model stays bypassed")
        }
    }
}
