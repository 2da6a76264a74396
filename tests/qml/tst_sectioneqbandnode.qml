import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// Band nodes of the section EQ card driven through the event helper (modifiers and
// fractional positions) against a real engine: every write is read back as the engine's
// state edits.
Item {
    id: scene
    width: 1100
    height: 560

    property var rig: null
    property var graph: null

    // Sized so the plot frame is exactly the 1040 x 354 reference: x 56..1018, y 24..316.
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
        name: "SectionEqBandNode"
        when: windowShown

        function frame() { return findChild(scene.graph, "graph") }
        function node(i) { return findChild(frame(), "bandNode" + i) }

        function init() {
            scene.rig = StudioRigs.create()
            scene.graph = createTemporaryObject(graphComponent, scene, { bandModel: scene.rig.engine.micAEqBands })
            verify(scene.graph)
            Frames.waitForFrame(scene.graph)
            edits.clear()
        }

        function cleanup() {
            if (TestEvents.heldButtons() !== 0)
                TestEvents.release(frame(), 1, 1, TestEvents.heldButtons())
            TestEvents.move(scene, 1090, 550)
        }

        // [path, frequency, gain, q] of every state edit since the last clear.
        function stream() {
            const out = []
            for (let i = 0; i < edits.count; ++i) {
                const v = edits.signalArguments[i][1]
                out.push([edits.signalArguments[i][0], v.frequency, v.gain, v.q])
            }
            return out
        }

        function band(i) {
            const b = scene.graph.bands.get(i)
            return [b.freq, b.gain, b.q]
        }

        function setBand(i, f, g, q) {
            scene.graph.bands.setBand(i, f, g, q)
            edits.clear()
        }

        function centre(i) {
            const b = scene.graph.bands.get(i)
            return { x: scene.graph.xFor(b.freq), y: scene.graph.yFor(b.gain) }
        }

        function test_pressWithoutMoveSelectsOnly() {
            const g = scene.graph
            const c = centre(3)
            TestEvents.press(frame(), c.x + 4.5, c.y - 3.25)
            compare(g.selectedIndex, 3)
            compare(g.selectedTarget, "band")
            compare([g.selectedFreq, g.selectedGain, g.selectedQ], band(3))
            TestEvents.release(frame(), c.x + 4.5, c.y - 3.25)
            compare(edits.count, 0)
            verify(node(3).selected)
        }

        // Absolute: the centre goes to the pointer, not by the distance moved from the press.
        function test_plainDragEditStream() {
            const g = scene.graph
            const c = centre(3)
            TestEvents.press(frame(), c.x + 6, c.y + 5)
            TestEvents.move(frame(), 601, g.yFor(6))
            TestEvents.move(frame(), 600.4, g.yFor(6) + 0.02)
            TestEvents.move(frame(), 600.2, g.yFor(6))
            TestEvents.move(frame(), 200, g.yFor(-12.5))
            TestEvents.release(frame(), 200, g.yFor(-12.5))
            compare(stream(), [["eq.micA.bands.3", 1000, 6, 1],
                               ["eq.micA.bands.3", 995, 6, 1],
                               ["eq.micA.bands.3", 56, -12.5, 1]])
            compare(band(3), [56, -12.5, 1])
            compare([g.selectedFreq, g.selectedGain], [56, -12.5])
            const n = node(3)
            fuzzyCompare(n.x + n.width / 2, g.xFor(56), 1e-9)
            fuzzyCompare(n.y + n.height / 2, g.yFor(-12.5), 1e-9)
            compare(scene.rig.frames, 0)
        }

        function test_zeroSnap_data() {
            return [
                { tag: "+0.2 snaps", gain: 0.2, expect: 0 },
                { tag: "+0.1 snaps", gain: 0.1, expect: 0 },
                { tag: "-0.2 snaps", gain: -0.2, expect: 0 },
                { tag: "+0.3 stays", gain: 0.3, expect: 0.3 },
                { tag: "-0.3 stays", gain: -0.3, expect: -0.3 },
                { tag: "-0.4 stays", gain: -0.4, expect: -0.4 },
            ]
        }

        function test_zeroSnap(data) {
            const g = scene.graph
            setBand(5, 2000, 3, 1)
            const c = centre(5)
            TestEvents.press(frame(), c.x, c.y)
            TestEvents.move(frame(), c.x, g.yFor(data.gain))
            TestEvents.release(frame(), c.x, g.yFor(data.gain))
            compare(band(5)[1], data.expect)
        }

        function test_clampsPastThePlotEdges() {
            const c = centre(4)
            TestEvents.press(frame(), c.x, c.y)
            TestEvents.move(frame(), -80.5, -40.25)
            compare(band(4), [20, 24, 1])
            TestEvents.move(frame(), 1500, 900)
            compare(band(4), [20000, -24, 1])
            TestEvents.release(frame(), 1500, 900)
            compare(stream().length, 2)
        }

        // A quarter of the pointer's movement from where the band is, with no 0 dB snap.
        function test_fineDragQuarterSpeed() {
            const g = scene.graph
            setBand(4, 1000, 0, 1)
            const c = centre(4)
            TestEvents.press(frame(), c.x + 3, c.y + 3)
            TestEvents.move(frame(), c.x + 3 + 40, c.y + 3 - 4, Qt.ShiftModifier)
            compare(band(4), [g.freqForX(c.x + 10), 0.2, 1])
            TestEvents.move(frame(), c.x + 3 + 40, c.y + 3 - 4 + 8, Qt.ShiftModifier)
            compare(band(4)[1], -0.2)
            TestEvents.release(frame(), c.x + 43, c.y + 7)
            compare(stream().length, 2)
        }

        // The remainder of each event is carried, so half a pixel per event adds up.
        function test_slowFineDragMoves() {
            const g = scene.graph
            setBand(4, 1000, 0, 1)
            const c = centre(4)
            TestEvents.press(frame(), c.x, c.y)
            verify(g.freqForX(c.x + 0.125) === 1000, "one event alone stays on 1000 Hz")
            for (let i = 1; i <= 20; ++i)
                TestEvents.move(frame(), c.x + 0.5 * i, c.y, Qt.ShiftModifier)
            compare(band(4), [g.freqForX(c.x + 2.5), 0, 1])
            verify(band(4)[0] > 1000)
            for (let i = 1; i <= 10; ++i)
                TestEvents.move(frame(), c.x + 10, c.y - 0.5 * i, Qt.ShiftModifier)
            compare(band(4)[1], 0.2)
        }

        // A readback in the middle of a Shift drag: the next move goes on from the read-back
        // band (440 Hz), not from the position carried before it (about 760 Hz).
        function test_fineDragAfterAReadbackGoesOnFromTheReadback() {
            const g = scene.graph
            setBand(0, 700, 0, 1)
            const c = centre(0)
            TestEvents.press(frame(), c.x, c.y)
            TestEvents.move(frame(), c.x + 20, c.y, Qt.ShiftModifier)
            const carried = band(0)[0]
            verify(carried > 700, "moved right: " + carried)
            // Mic A band 1 read back at 440 Hz, -3.5 dB, Q 2.0.
            scene.rig.engine.hydrateFromDeviceMemory(scene.rig.imageWithBand(231, 0, 440, 20, 0x80, 35))
            compare([g.selectedFreq, g.selectedGain, g.selectedQ], [440, -3.5, 2])
            TestEvents.move(frame(), c.x + 24, c.y, Qt.ShiftModifier)
            const f = band(0)[0]
            verify(f >= 440 && f < 460, "went on from 440 Hz: " + f)
            compare(band(0)[1], -3.5)
        }

        // The carried position stays inside the plot: back from past the left edge, a Shift
        // drag leaves 20 Hz at once.
        function test_fineDragBackFromPastTheEdge() {
            const g = scene.graph
            setBand(0, 100, 0, 1)
            const c = centre(0)
            TestEvents.press(frame(), c.x, c.y)
            TestEvents.move(frame(), c.x - 2000, c.y, Qt.ShiftModifier)
            compare(band(0)[0], 20)
            TestEvents.move(frame(), c.x - 2000 + 40, c.y, Qt.ShiftModifier)
            compare(band(0)[0], g.freqForX(g.leftPad + 10))
            verify(band(0)[0] > 20)
        }

        function test_slowQDragMoves_data() {
            return [
                { tag: "ctrl", mods: Qt.ControlModifier, events: 12, expect: 0.11 },
                { tag: "meta", mods: Qt.MetaModifier, events: 12, expect: 0.11 },
                { tag: "ctrl shift", mods: Qt.ControlModifier | Qt.ShiftModifier, events: 40, expect: 0.11 },
            ]
        }

        function test_slowQDragMoves(data) {
            setBand(2, 250, 3, 0.1)
            const c = centre(2)
            TestEvents.press(frame(), c.x, c.y)
            for (let i = 1; i <= data.events; ++i)
                TestEvents.move(frame(), c.x, c.y - 0.5 * i, data.mods)
            compare(band(2), [250, 3, data.expect])
        }

        function test_qDrag_data() {
            return [
                { tag: "100 px up", q: 1, dy: -100, mods: Qt.ControlModifier, expect: 3.32 },
                { tag: "100 px up slow", q: 1, dy: -100, mods: Qt.ControlModifier | Qt.ShiftModifier, expect: 1.35 },
                { tag: "100 px down", q: 1, dy: 100, mods: Qt.MetaModifier, expect: 0.3 },
                { tag: "held at 30", q: 20, dy: -100, mods: Qt.ControlModifier, expect: 30 },
                { tag: "held at 0.1", q: 1, dy: 1000, mods: Qt.ControlModifier, expect: 0.1 },
            ]
        }

        function test_qDrag(data) {
            setBand(6, 4000, -5, data.q)
            const c = centre(6)
            TestEvents.press(frame(), c.x, c.y)
            TestEvents.move(frame(), c.x + 30, c.y + data.dy, data.mods)
            compare(band(6), [4000, -5, data.expect])
            // Further out at a limit writes nothing new.
            TestEvents.move(frame(), c.x + 30, c.y + 2 * data.dy, data.mods)
            if (data.expect === 30 || data.expect === 0.1)
                compare(stream().length, 1)
        }

        function test_modifierReleasedMidDrag() {
            const g = scene.graph
            setBand(4, 1000, 0, 1)
            const c = centre(4)
            TestEvents.press(frame(), c.x, c.y)
            TestEvents.move(frame(), c.x + 80, c.y - 60, Qt.ShiftModifier)
            compare(band(4), [g.freqForX(c.x + 20), g.rawGainForY(c.y - 15), 1])
            TestEvents.move(frame(), c.x + 81, c.y - 60)
            compare(band(4), [g.freqForX(c.x + 81), g.gainForY(c.y - 60), 1])
            TestEvents.move(frame(), c.x + 81, c.y - 160, Qt.ControlModifier)
            compare(band(4), [g.freqForX(c.x + 81), g.gainForY(c.y - 60), 3.32])
            TestEvents.move(frame(), c.x + 200, c.y - 20)
            compare(band(4), [g.freqForX(c.x + 200), g.gainForY(c.y - 20), 3.32])
        }

        function test_doubleClickZeroesOnlyTheGain() {
            setBand(7, 6300, 6, 2.5)
            scene.graph.selectBand(1)
            const c = centre(7)
            TestEvents.doubleClick(frame(), c.x, c.y)
            compare(band(7), [6300, 0, 2.5])
            compare(stream(), [["eq.micA.bands.7", 6300, 0, 2.5]])
            compare(scene.graph.selectedIndex, 7)
        }

        function test_higherBandWinsAnOverlap() {
            setBand(2, 3000, 6, 1)
            setBand(3, 3000, 6, 1)
            scene.graph.selectBand(2)
            const c = centre(2)
            TestEvents.press(frame(), c.x, c.y)
            TestEvents.release(frame(), c.x, c.y)
            compare(scene.graph.selectedIndex, 3)
        }

        function test_nodeOverAGuideWins() {
            const g = scene.graph
            g.bands.setHpfHz(1000)
            setBand(4, 1000, 0, 1)
            const c = centre(4)
            TestEvents.press(frame(), c.x, c.y)
            TestEvents.release(frame(), c.x, c.y)
            compare(g.selectedTarget, "band")
            compare(g.selectedIndex, 4)
            TestEvents.press(frame(), c.x, 60)
            TestEvents.release(frame(), c.x, 60)
            compare(g.selectedTarget, "hpf")
            verify(!node(4).selected)
            compare(edits.count, 0)
        }

        function test_looks_data() {
            return [
                { tag: "idle", state: "idle", halo: 24, ring: 20, core: 17, haloOpacity: 0.045, border: 1.15, number: 8 },
                { tag: "hovered", state: "hover", halo: 28, ring: 23, core: 19, haloOpacity: 0.10, border: 1.5, number: 8 },
                { tag: "selected", state: "selected", halo: 33, ring: 27, core: 21, haloOpacity: 0.16, border: 1.9, number: 9 },
            ]
        }

        function test_looks(data) {
            const n = node(5)
            const c = centre(5)
            if (data.state === "hover")
                TestEvents.move(frame(), c.x + 1, c.y + 1)
            else if (data.state === "selected")
                scene.graph.selectBand(5)
            compare(n.haloVirtual, data.halo)
            compare(n.ringVirtual, data.ring)
            compare(n.coreVirtual, data.core)
            tryCompare(findChild(n, "halo"), "width", data.halo)
            tryCompare(findChild(n, "halo"), "opacity", data.haloOpacity)
            compare(findChild(n, "ring").border.width, data.border)
            compare(findChild(n, "number").font.pixelSize, data.number)
            compare(findChild(n, "number").text, "6")
            compare(n.width, 36)
            compare(String(n.bandColor), "#55d6a0")
        }
    }
}
