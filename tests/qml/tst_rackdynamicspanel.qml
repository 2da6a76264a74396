import QtQuick
import QtQuick.Window
import QtTest
import VelquartStudio
import StudioTest
import "../../qml/components/DynamicsCurve.js" as Curve

TestCase {
    id: testCase
    name: "RackDynamicsPanel"
    when: windowShown

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    // The panel reads the engine and the section from its window by name, as from Main.
    Component {
        id: windowComponent
        Window {
            property var studioEngine
            property int selectedSection: 1
            property alias panel: panel
            width: 520
            height: 304
            visible: true
            RackDynamicsPanel {
                id: panel
                anchors.fill: parent
            }
        }
    }

    function makeRig(title, section, includeGate) {
        const harness = createTemporaryObject(harnessComponent, testCase)
        const win = createTemporaryObject(windowComponent, testCase,
                                          { studioEngine: harness.engine, selectedSection: section })
        win.panel.title = title
        win.panel.includeGate = includeGate === true
        // The knob grid has been laid out: the second row stands below the first.
        tryVerify(() => findChild(win.panel, "releaseKnob").y > findChild(win.panel, "thresholdKnob").y
                  && findChild(win.panel, "releaseKnob").width > 0
                  && (!includeGate || findChild(win.panel, "thresholdKnob").x
                      >= findChild(win.panel, "gateKnob").x + findChild(win.panel, "gateKnob").width),
                  3000, "knobs laid out")
        return { harness: harness, win: win, panel: win.panel }
    }

    function knob(panel, name) {
        const k = findChild(panel, name)
        verify(k, name)
        return k
    }

    function test_routing_data() {
        const rows = []
        const fields = [["thresholdKnob", "compThresholdDb", -20, -20], ["ratioKnob", "compRatio", 8, 8],
                        ["attackKnob", "attackMs", 30, 30], ["releaseKnob", "releaseSec", 250, 0.25]]
        for (const section of [1, 2, 4, 8])
            for (const f of fields)
                rows.push({ tag: "Vocal Dynamics s" + section + " " + f[0], title: "Vocal Dynamics", section: section,
                            knob: f[0], edit: f[2], path: "mic." + f[1], value: f[3] })
        const buses = { 4: "main", 5: "surround", 6: "center", 7: "sub" }
        for (const section of [0, 1, 3, 4, 5, 6, 7, 8])
            for (const f of fields)
                rows.push({ tag: "Output Compressor s" + section + " " + f[0], title: "Output Compressor",
                            section: section, knob: f[0], edit: f[2],
                            path: buses[section] ? "outputs." + buses[section] + "." + f[1] : "", value: f[3] })
        for (const f of fields)
            rows.push({ tag: "other title " + f[0], title: "output compressor", section: 4, knob: f[0], edit: f[2],
                        path: "", value: f[3] })
        return rows
    }

    function test_routing(data) {
        const rig = makeRig(data.title, data.section)
        const k = knob(rig.panel, data.knob)
        k.valueEdited(data.edit)
        if (data.path === "")
            compare(rig.harness.count, 0)
        else
            compare(rig.harness.edits, [{ path: data.path, value: data.value }])
        compare(k.value, data.edit, "the knob shows the edit whether sent or not")
    }

    function test_noWindowEngineSendsNothing() {
        const rig = makeRig("Vocal Dynamics", 1)
        rig.win.studioEngine = ({ editDevicePath: 5 })
        knob(rig.panel, "thresholdKnob").valueEdited(-30)
        compare(rig.panel.threshold, -30)
        rig.win.studioEngine = null
        knob(rig.panel, "ratioKnob").valueEdited(4)
        compare(rig.panel.ratio, 4)
        compare(rig.harness.count, 0)
    }

    function test_chips_data() {
        return [
            { tag: "fallbacks", threshold: -12, ratio: 3, th: "TH  -12 dB", r: "1:3" },
            { tag: "half up", threshold: -12.5, ratio: 2.5, th: "TH  -12 dB", r: "1:3" },
            { tag: "no -0", threshold: -0.4, ratio: 1, th: "TH  0 dB", r: "1:1" },
            { tag: "exact -0", threshold: -0, ratio: 100, th: "TH  0 dB", r: "1:100" },
            { tag: "below half", threshold: -0.6, ratio: 1.49, th: "TH  -1 dB", r: "1:1" },
        ]
    }

    function test_chips(data) {
        const rig = makeRig("Vocal Dynamics", 1)
        rig.panel.threshold = data.threshold
        rig.panel.ratio = data.ratio
        compare(findChild(rig.panel, "thresholdChip").text, data.th)
        compare(findChild(rig.panel, "ratioChip").text, data.r)
    }

    function test_editThenOwnerValue() {
        const rig = makeRig("Output Compressor", 6)
        const k = knob(rig.panel, "ratioKnob")
        k.valueEdited(8)
        compare(findChild(rig.panel, "ratioChip").text, "1:8")
        compare(rig.harness.edits, [{ path: "outputs.center.compRatio", value: 8 }])
        rig.panel.ratio = 100
        compare(k.value, 100)
        compare(findChild(rig.panel, "ratioChip").text, "1:100")
    }

    // The reset gestures give the owner's fallbacks, pulled into the knob's range.
    function test_resetDefaults() {
        const rig = makeRig("Output Compressor", 4)
        rig.panel.thresholdDefault = -3
        rig.panel.ratioDefault = 18
        rig.panel.attackDefault = 7
        rig.panel.releaseDefault = 100
        compare(knob(rig.panel, "thresholdKnob").defaultValue, -3)
        compare(knob(rig.panel, "ratioKnob").defaultValue, 18)
        compare(knob(rig.panel, "attackKnob").defaultValue, 7)
        compare(knob(rig.panel, "releaseKnob").defaultValue, 100)
        rig.panel.attackDefault = 0
        rig.panel.releaseDefault = 9000
        compare(knob(rig.panel, "attackKnob").defaultValue, 1)
        compare(knob(rig.panel, "releaseKnob").defaultValue, 5000)
        // Double click on the RELEASE dial sends the fallback in seconds.
        rig.panel.releaseDefault = 100
        const k = knob(rig.panel, "releaseKnob")
        mouseDoubleClickSequence(k, k.width / 2, k.height / 2)
        compare(rig.harness.edits, [{ path: "outputs.main.releaseSec", value: 0.1 }])
        compare(rig.panel.release, 100)
    }

    function test_gateIsShownOnly() {
        const rig = makeRig("Vocal Dynamics", 1, true)
        const gate = knob(rig.panel, "gateKnob")
        verify(gate.visible)
        compare(findChild(rig.panel, "knobGrid").columns, 3)
        rig.panel.gate = -55
        compare(gate.value, -55)
        gate.forceActiveFocus()
        verify(!gate.activeFocus, "the gate takes no focus")
        mouseDoubleClickSequence(gate, gate.width / 2, gate.height / 2)
        mouseDrag(gate, gate.width / 2, gate.height / 2, 0, -60)
        compare(rig.harness.count, 0)
        compare(rig.panel.gate, -55)
        rig.panel.includeGate = false
        verify(!gate.visible)
        verify(!findChild(rig.panel, "emptyCell").visible)
        compare(findChild(rig.panel, "knobGrid").columns, 2)
        tryCompare(findChild(rig.panel, "graphFrame"), "width", 184)
    }

    function test_curve_data() {
        return [
            { tag: "ratio 1 is identity", th: -20, r: 1, points: [[-60, -60], [-21, -21], [-20, -20], [0, 0]] },
            { tag: "below the knee", th: -20, r: 4, points: [[-60, -60], [-22, -22]] },
            { tag: "above the knee", th: -20, r: 4, points: [[-18, -19.5], [0, -15]] },
            { tag: "knee middle", th: -20, r: 4, points: [[-20, -20]] },
            { tag: "threshold 0", th: 0, r: 4, points: [[-2, -2], [0, 0]] },
        ]
    }

    function test_curve(data) {
        for (const p of data.points)
            fuzzyCompare(Curve.outDb(p[0], data.th, data.r), p[1], 1e-9, "x " + p[0])
    }

    function test_curveKnee() {
        // Inside the knee the curve blends smoothly and stays between the two lines.
        const th = -20, r = 4
        let last = -Infinity
        for (let x = th - 2; x <= th + 2; x += 0.25) {
            const y = Curve.outDb(x, th, r)
            const hard = th + (x - th) / r
            verify(y <= Math.max(x, hard) + 1e-12 && y >= Math.min(x, hard) - 1e-12, "between at " + x)
            verify(y > last, "rising at " + x)
            last = y
        }
        // At threshold 0 the knee lies just above the 1:1 line between -2 and 0 dB.
        verify(Curve.outDb(-1, 0, 4) > -1)
    }

    function test_curveInputs_data() {
        return [
            { tag: "NaN", threshold: NaN, ratio: 3, th: -20, r: 3 },
            { tag: "infinite", threshold: -Infinity, ratio: Infinity, th: -20, r: 1 },
            { tag: "text", threshold: "x", ratio: undefined, th: -20, r: 1 },
            { tag: "zero stays", threshold: 0, ratio: 1, th: 0, r: 1 },
            { tag: "clamped", threshold: -90, ratio: 500, th: -60, r: 100 },
        ]
    }

    function test_curveInputs(data) {
        compare(Curve.threshold(data.threshold), data.th)
        compare(Curve.ratio(data.ratio), data.r)
    }

    function test_frameAtNominalSize() {
        const f = Curve.frame(180, 213)
        fuzzyCompare(f.left, 16.2, 1e-9)
        fuzzyCompare(f.right, 9.9, 1e-9)
        fuzzyCompare(f.top, 18.6116, 1e-3)
        fuzzyCompare(f.bottom, 31.0194, 1e-3)
        fuzzyCompare(Curve.xx(f, 0), 180 - 9.9, 1e-9)
        fuzzyCompare(Curve.yy(f, 10), f.top, 1e-9)
    }

    // A non-finite threshold draws its marker where -20 dB stands.
    function test_markerAtFallback() {
        const rig = makeRig("Vocal Dynamics", 1)
        const canvas = findChild(rig.panel, "curve")
        rig.panel.threshold = NaN
        const f = Curve.frame(canvas.width, canvas.height)
        const p = canvas.mapToItem(rig.win.contentItem, Curve.xx(f, -20), Curve.yy(f, -20))
        tryVerify(() => {
            // The window's own grab: the panel stands in a window of its own.
            const c = grabImage(rig.win.contentItem).pixel(Math.round(p.x), Math.round(p.y))
            return c.r > 0.6 && c.b < 0.4
        }, 5000, "amber dot at -20 dB")
    }
}
