import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "rackLists.js" as RackLists

// Process CPU use of a window showing the effect fields and of one showing none (idle, no
// processor). Runs only when T388_CPU_PROBE_SECONDS gives the seconds per case; reports the
// figures and asserts nothing about them.
Item {
    id: scene
    width: 1200
    height: 340

    property int frames: 0

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Connections {
        target: scene.Window.window
        function onFrameSwapped() { ++scene.frames }
    }

    Component {
        id: rackComponent
        RackFaderPanel {
            x: 12
            y: 12
            width: 760
            height: 304
            channels: RackLists.forTitle(title)
        }
    }

    TestCase {
        id: testCase
        name: "FxFieldCpu"
        when: windowShown

        readonly property real seconds: ProcessProbe.probeSeconds

        function init() {
            if (seconds <= 0)
                skip("set T388_CPU_PROBE_SECONDS to measure")
        }

        function measure(label) {
            wait(500)
            const cpu0 = ProcessProbe.cpuSeconds()
            const wall0 = ProcessProbe.wallSeconds()
            const frames0 = scene.frames
            wait(seconds * 1000)
            const cpu = ProcessProbe.cpuSeconds() - cpu0
            const wall = ProcessProbe.wallSeconds() - wall0
            const fps = (scene.frames - frames0) / wall
            console.log("CPU " + label + ": " + (100 * cpu / wall).toFixed(1) + " % of one core (" + cpu.toFixed(2)
                        + " s in " + wall.toFixed(1) + " s, " + fps.toFixed(1) + " frames/s)")
        }

        function test_cases_data() {
            return [
                { tag: "no field: Mic Inputs rack", title: "Mic Inputs", hidden: false },
                { tag: "reverb field shown", title: "Reverb", hidden: false },
                { tag: "echo field shown", title: "Echo", hidden: false },
                { tag: "reverb panel on a hidden page", title: "Reverb", hidden: true },
                { tag: "reverb field at level 0", title: "Reverb", hidden: false, level: 0 },
                { tag: "empty window", title: "", hidden: false },
            ]
        }

        function test_cases(data) {
            let panel = null
            if (data.title !== "") {
                panel = createTemporaryObject(rackComponent, scene, { title: data.title })
                verify(panel)
                panel.visible = !data.hidden
                if (data.level !== undefined)
                    panel.fxVisual0 = data.level
            }
            measure(data.tag)
        }
    }
}
