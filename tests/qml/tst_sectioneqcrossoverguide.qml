import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The crossover guides of the section EQ card against a real engine: press, drag,
// labels, bypass looks and overlaps.
Item {
    id: scene
    width: 1100
    height: 560

    property var rig: null
    property var graph: null

    // Sized so the plot frame is exactly the 1040 x 354 reference.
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
        name: "SectionEqCrossoverGuide"
        when: windowShown

        function frame() { return findChild(scene.graph, "graph") }
        function guide(kind) { return findChild(frame(), kind + "Guide") }

        function make(props) {
            scene.graph = createTemporaryObject(graphComponent, scene,
                                                Object.assign({ bandModel: scene.rig.engine.micAEqBands }, props || {}))
            verify(scene.graph)
            Frames.waitForFrame(scene.graph)
            // Move the bands out of the guides' way (low in the plot).
            for (let i = 0; i < scene.graph.bands.count; ++i)
                scene.graph.bands.setBand(i, scene.graph.bands.get(i).freq, -20, 1)
            scene.graph.bands.setHpType("HP Butter 12")
            scene.graph.bands.setLpType("LP Butter 12")
            edits.clear()
            return scene.graph
        }

        function init() {
            scene.rig = StudioRigs.create()
            scene.graph = null
        }

        function cleanup() {
            if (TestEvents.heldButtons() !== 0)
                TestEvents.release(scene, 1, 1, TestEvents.heldButtons())
        }

        function paths() {
            const out = []
            for (let i = 0; i < edits.count; ++i)
                out.push(edits.signalArguments[i][0] + "=" + edits.signalArguments[i][1])
            return out
        }

        function test_geometry() {
            const g = make()
            g.bands.setHpfHz(217)
            const hp = guide("hpf")
            compare(hp.width, 28)
            compare(hp.height, 292)
            compare(hp.y, 24)
            fuzzyCompare(hp.x + hp.width / 2, g.xFor(217), 1e-9)
            const node = findChild(hp, "hpfNode")
            compare(node.width, 30)
            fuzzyCompare(hp.y + node.y + node.height / 2, g.yFor(0), 1e-9)
            compare(findChild(findChild(guide("lpf"), "lpfNode"), "badge").text, "LP")
        }

        function test_pressSelectsWithoutAnEdit_data() {
            return [{ tag: "hpf", kind: "hpf", freq: 700 }, { tag: "lpf", kind: "lpf", freq: 4400 }]
        }

        function test_pressSelectsWithoutAnEdit(data) {
            const g = make()
            g.bands.setHpfHz(700)
            g.bands.setLpfHz(4400)
            edits.clear()
            const x = g.xFor(data.freq)
            TestEvents.press(frame(), x + 0.3, 100.5)
            TestEvents.release(frame(), x + 0.3, 100.5)
            compare(g.selectedTarget, data.kind)
            compare(g.inspectorFrequency, data.freq)
            compare(edits.count, 0)
            compare(findChild(frame(), "curve").selectedTarget, data.kind)
        }

        // Absolute: a press beside the line and the smallest move put the edge at the pointer.
        function test_dragWritesTheEdge_data() {
            return [
                { tag: "hpf beside the line", kind: "hpf", start: 1000, offset: 13, move: 0.25, field: "hpfHz" },
                { tag: "lpf beside the line", kind: "lpf", start: 8000, offset: -13, move: -0.25, field: "lpfHz" },
            ]
        }

        function test_dragWritesTheEdge(data) {
            const g = make()
            if (data.kind === "hpf")
                g.bands.setHpfHz(data.start)
            else
                g.bands.setLpfHz(data.start)
            edits.clear()
            const x = g.xFor(data.start) + data.offset
            TestEvents.press(frame(), x, 200)
            TestEvents.move(frame(), x + data.move, 210)
            const expected = g.freqForX(x + data.move)
            verify(expected !== data.start)
            compare(paths(), ["eq.micA.crossover." + data.field + "=" + expected])
            compare(g.bands[data.field], expected)
            // Moves that round to the stored frequency send nothing more.
            TestEvents.move(frame(), x + data.move, 60)
            compare(edits.count, 1)
            TestEvents.release(frame(), x + data.move, 60)
            compare(edits.count, 1)
            compare(g.selectedTarget, data.kind)
        }

        function test_dragPastTheEdges() {
            const g = make()
            g.bands.setHpfHz(500)
            edits.clear()
            const x = g.xFor(500)
            TestEvents.press(frame(), x, 150)
            TestEvents.move(frame(), -30, 150)
            compare(g.bands.hpfHz, 20)
            TestEvents.move(frame(), 1200.5, 150)
            compare(g.bands.hpfHz, 20000)
            compare(findChild(guide("hpf"), "edgeLabel").text, "20k Hz")
            TestEvents.release(frame(), 1200.5, 150)
            // The high-pass edge now lies above the low-pass edge: stored as dragged.
            compare(g.bands.lpfHz, 20000)
            compare(paths(), ["eq.micA.crossover.hpfHz=20", "eq.micA.crossover.hpfHz=20000"])
        }

        function test_highPassAboveLowPass() {
            const g = make()
            g.bands.setLpfHz(2000)
            const x = g.xFor(300)
            g.bands.setHpfHz(300)
            TestEvents.press(frame(), x, 150)
            TestEvents.move(frame(), g.xFor(5000), 150)
            TestEvents.release(frame(), g.xFor(5000), 150)
            compare(g.bands.hpfHz, 5000)
            compare(g.bands.lpfHz, 2000)
        }

        function test_labels_data() {
            return [
                { tag: "217 Hz", kind: "hpf", freq: 217, text: "217 Hz" },
                { tag: "4.4k", kind: "lpf", freq: 4400, text: "4.4k Hz" },
                { tag: "12k", kind: "lpf", freq: 12000, text: "12k Hz" },
                { tag: "bypassed high-pass", kind: "hpf", freq: 20, type: "Bypass", text: "HP BYPASS · 20 Hz" },
                { tag: "bypassed low-pass any case", kind: "lpf", freq: 12000, type: " BYPASS ", text: "LP BYPASS · 12k Hz" },
                { tag: "prefixed bypass is active", kind: "lpf", freq: 12000, type: "LP Bypass", text: "12k Hz" },
            ]
        }

        function test_labels(data) {
            const g = make()
            if (data.kind === "hpf") {
                g.bands.setHpfHz(data.freq)
                if (data.type)
                    g.bands.setHpType(data.type)
            } else {
                g.bands.setLpfHz(data.freq)
                if (data.type)
                    g.bands.setLpType(data.type)
            }
            const gd = guide(data.kind)
            const label = findChild(gd, "edgeLabel")
            compare(label.text, data.text)
            if (data.kind === "hpf")
                compare(label.x, gd.width / 2 + 12)
            else
                fuzzyCompare(label.x + label.width, gd.width / 2 - 12, 1e-9)
            compare(label.y, 6)
            const dashes = Array.prototype.filter.call(gd.children, c => c.objectName === "dash")
            compare(dashes.length, 32)
            compare(dashes[0].opacity, data.type && data.text.indexOf("BYPASS") >= 0 ? 0.11 : 0.28)
            compare(dashes[1].y, 9)
        }

        function test_bypassedEdgeStaysDraggable() {
            const g = make()
            g.bands.setHpType("Bypass")
            g.bands.setHpfHz(100)
            edits.clear()
            TestEvents.press(frame(), g.xFor(100), 150)
            TestEvents.move(frame(), g.xFor(200), 150)
            TestEvents.release(frame(), g.xFor(200), 150)
            compare(paths(), ["eq.micA.crossover.hpfHz=200"])
            compare(g.bands.hpType, "Bypass")
        }

        function test_lowPassWinsAnOverlap() {
            const g = make()
            g.bands.setHpfHz(1000)
            g.bands.setLpfHz(1000)
            TestEvents.press(frame(), g.xFor(1000) - 5, 120)
            TestEvents.release(frame(), g.xFor(1000) - 5, 120)
            compare(g.selectedTarget, "lpf")
        }

        function test_nodeLooks_data() {
            return [
                { tag: "unselected", select: false, halo: 22, ring: 19, core: 15, haloOpacity: 0.045, border: 1.1, ringOpacity: 0.72, badge: "#ffb200" },
                { tag: "selected", select: true, halo: 28, ring: 23, core: 17, haloOpacity: 0.12, border: 1.6, ringOpacity: 0.92, badge: "#e3e8ee" },
            ]
        }

        function test_nodeLooks(data) {
            const g = make()
            if (data.select)
                g.selectCrossover("hpf")
            const node = findChild(guide("hpf"), "hpfNode")
            tryCompare(findChild(node, "halo"), "width", data.halo)
            tryCompare(findChild(node, "ring"), "width", data.ring)
            compare(findChild(node, "core").width, data.core)
            compare(findChild(node, "halo").opacity, data.haloOpacity)
            compare(findChild(node, "ring").border.width, data.border)
            compare(findChild(node, "ring").opacity, data.ringOpacity)
            compare(String(findChild(node, "badge").color), data.badge)
        }

        function test_lowPlotDrawsOneDash() {
            const g = make({ height: 154 })
            verify(g.plotBottom - g.topPad < 9)
            compare(Array.prototype.filter.call(guide("hpf").children, c => c.objectName === "dash").length, 1)
        }
    }
}
