import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The section EQ card against a real engine: its mapping, texts and response maths, the
// selection and its edits, start-up priming, readbacks, the grid and the Q wheel.
Item {
    id: scene
    width: 1100
    height: 560

    property var rig: null
    property var graph: null

    // Catches what the card declines (below the card in stacking order).
    MouseArea {
        id: under
        property int wheels: 0
        anchors.fill: parent
        onWheel: (wheel) => {
            ++under.wheels
            wheel.accepted = true
        }
    }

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

    SignalSpy {
        id: dataSpy
        target: scene.graph ? scene.graph.bands : null
        signalName: "dataChanged"
    }

    SignalSpy {
        id: bandSpy
        target: scene.graph ? scene.graph.bands : null
        signalName: "bandChanged"
    }

    // Stands in for the host's configured-type restore one turn after creation.
    property var restoreLog: []

    TestCase {
        id: testCase
        name: "SectionEqGraph"
        when: windowShown

        function frame() { return findChild(scene.graph, "graph") }

        function make(props) {
            scene.graph = createTemporaryObject(graphComponent, scene,
                                                Object.assign({ bandModel: scene.rig.engine.micAEqBands }, props || {}))
            verify(scene.graph)
            Frames.waitForFrame(scene.graph)
            return scene.graph
        }

        function editPaths() {
            const out = []
            for (let i = 0; i < edits.count; ++i)
                out.push(edits.signalArguments[i][0] + "=" + JSON.stringify(edits.signalArguments[i][1]))
            return out
        }

        function init() {
            scene.rig = StudioRigs.create()
            scene.graph = null
            scene.restoreLog = []
            edits.clear()
        }

        function cleanup() {
            if (TestEvents.heldButtons() !== 0)
                TestEvents.release(scene, 1090, 550, TestEvents.heldButtons())
        }

        // Puts the model into a known state: crossover and bands, all others flat bells.
        function setModel(m, state) {
            const model = m.bands
            for (let i = 0; i < model.count; ++i) {
                model.setBand(i, 1000, 0, 1)
                model.setBandType(i, "BELL")
            }
            for (const b of (state.bands || [])) {
                model.setBand(b.row, b.freq, b.gain, b.q)
                model.setBandType(b.row, b.type || "BELL")
            }
            model.setHpfHz(state.hpfHz !== undefined ? state.hpfHz : 20)
            model.setLpfHz(state.lpfHz !== undefined ? state.lpfHz : 20000)
            model.setHpType(state.hpType !== undefined ? state.hpType : "HP Butter 12")
            model.setLpType(state.lpType !== undefined ? state.lpType : "LP Butter 12")
        }

        function bell(row, freq, gain, q) { return { row: row, freq: freq, gain: gain, q: q, type: "BELL" } }

        function test_functions_data() {
            const tenLoud = []
            for (let i = 0; i < 10; ++i)
                tenLoud.push(bell(i, 1000, 24, 1))
            const hp = (label) => ({ hpfHz: 100, hpType: label, lpType: "Bypass" })
            return [
                { tag: "xFor 20 Hz", fn: "xFor", args: [20], expect: 56 },
                { tag: "xFor 20000 Hz", fn: "xFor", args: [20000], expect: 1018 },
                { tag: "xFor 10 Hz pins left", fn: "xFor", args: [10], expect: 56 },
                { tag: "freqForX left of plot", fn: "freqForX", args: [3], expect: 20 },
                { tag: "freqForX right of plot", fn: "freqForX", args: [1035], expect: 20000 },
                { tag: "freqForX x 600", fn: "freqForX", args: [600], expect: 995 },
                { tag: "freqForX x 601", fn: "freqForX", args: [601], expect: 1000 },
                { tag: "freqForX whole Hz below 100", fn: "freqForX", args: [200], expect: 56 },
                { tag: "yFor 0 dB", fn: "yFor", args: [0], expect: 170 },
                { tag: "yFor +24 dB", fn: "yFor", args: [24], expect: 24 },
                { tag: "yFor -30 dB clamps", fn: "yFor", args: [-30], expect: 316 },
                { tag: "rawGainForY -0.2 dB", fn: "rawGainForY", args: [171.2166667], expect: -0.2 },
                { tag: "rawGainForY to a tenth", fn: "rawGainForY", args: [177.54], expect: -1.2 },
                { tag: "rawGainForY below plot", fn: "rawGainForY", args: [330], expect: -24 },
                { tag: "gainForY raw -0.2 snaps", fn: "gainForY", args: [171.2166667], expect: 0 },
                { tag: "gainForY raw +0.2 snaps", fn: "gainForY", args: [168.7833333], expect: 0 },
                { tag: "gainForY raw -0.3 stays", fn: "gainForY", args: [171.825], expect: -0.3 },
                { tag: "gainForY above plot", fn: "gainForY", args: [2], expect: 24 },
                { tag: "gainForY below plot", fn: "gainForY", args: [340], expect: -24 },
                { tag: "fmtF 20", fn: "fmtF", args: [20], expect: "20" },
                { tag: "fmtF 999.5", fn: "fmtF", args: [999.5], expect: "1000" },
                { tag: "fmtF 1000", fn: "fmtF", args: [1000], expect: "1k" },
                { tag: "fmtF 1000.04", fn: "fmtF", args: [1000.04], expect: "1.0k" },
                { tag: "fmtF 1250 tie up", fn: "fmtF", args: [1250], expect: "1.3k" },
                { tag: "fmtF 12500", fn: "fmtF", args: [12500], expect: "12.5k" },
                { tag: "fmtF 20000", fn: "fmtF", args: [20000], expect: "20k" },
                { tag: "typeShort LOW SHELF", fn: "typeShort", args: ["LOW SHELF"], expect: "LS" },
                { tag: "typeShort HIGH SHELF", fn: "typeShort", args: ["HIGH SHELF"], expect: "HS" },
                { tag: "typeShort LS itself", fn: "typeShort", args: ["LS"], expect: "P" },
                { tag: "typeShort empty", fn: "typeShort", args: [""], expect: "P" },
                { tag: "typeShort missing", fn: "typeShort", args: [undefined], expect: "P" },
                { tag: "safeQ 0", fn: "safeQ", args: [0], expect: 0.7 },
                { tag: "safeQ empty text", fn: "safeQ", args: [""], expect: 0.7 },
                { tag: "safeQ missing", fn: "safeQ", args: [undefined], expect: 0.7 },
                { tag: "safeQ 50", fn: "safeQ", args: [50], expect: 30 },
                { tag: "safeQ 0.01", fn: "safeQ", args: [0.01], expect: 0.1 },
                { tag: "bandDb bell at centre", fn: "bandDb", args: [{ freq: 1000, gain: 6, q: 1, typeName: "BELL" }, 1000], expect: 6.00, tol: 0.005 },
                { tag: "bandDb bell octave below", fn: "bandDb", args: [{ freq: 1000, gain: 6, q: 1, typeName: "BELL" }, 500], expect: 1.88, tol: 0.005 },
                { tag: "bandDb bell octave above", fn: "bandDb", args: [{ freq: 1000, gain: 6, q: 1, typeName: "BELL" }, 2000], expect: 1.87, tol: 0.005 },
                { tag: "bandDb low shelf 20 Hz", fn: "bandDb", args: [{ freq: 100, gain: 6, q: 1, typeName: "LOW SHELF" }, 20], expect: 5.99, tol: 0.005 },
                { tag: "bandDb low shelf corner", fn: "bandDb", args: [{ freq: 100, gain: 6, q: 1, typeName: "LOW SHELF" }, 100], expect: 3.00, tol: 0.005 },
                { tag: "bandDb low shelf 1 kHz", fn: "bandDb", args: [{ freq: 100, gain: 6, q: 1, typeName: "LOW SHELF" }, 1000], expect: 0.00, tol: 0.005 },
                { tag: "bandDb LS is a low shelf", fn: "bandDb", args: [{ freq: 100, gain: 6, q: 1, typeName: "LS" }, 100], expect: 3.00, tol: 0.005 },
                { tag: "bandDb high shelf mirrors", fn: "bandDb", args: [{ freq: 10000, gain: -6, q: 1, typeName: "HS" }, 10000], expect: -3.00, tol: 0.01 },
                { tag: "bandDb tiny gain is flat", fn: "bandDb", args: [{ freq: 1000, gain: 0.0005, q: 1, typeName: "BELL" }, 1000], expect: 0 },
                { tag: "bandDb missing band", fn: "bandDb", args: [undefined, 1000], expect: 0 },
                { tag: "crossOne Butter 12", fn: "crossOne", args: ["hpf", "HP Butter 12", 100, 50], expect: -12.30, tol: 0.005 },
                { tag: "crossOne Butter 18", fn: "crossOne", args: ["hpf", "HP Butter 18", 100, 50], expect: -18.13, tol: 0.005 },
                { tag: "crossOne Butter 24", fn: "crossOne", args: ["hpf", "HP Butter 24", 100, 50], expect: -24.10, tol: 0.005 },
                { tag: "crossOne LR 24", fn: "crossOne", args: ["hpf", "HP LR 24", 100, 50], expect: -24.61, tol: 0.005 },
                { tag: "crossOne Bessel 12", fn: "crossOne", args: ["hpf", "HP Bessel 12", 100, 50], expect: -9.82, tol: 0.005 },
                { tag: "crossOne Bessel 18", fn: "crossOne", args: ["hpf", "HP Bessel 18", 100, 50], expect: -12.00, tol: 0.005 },
                { tag: "crossOne Bessel 24", fn: "crossOne", args: ["hpf", "HP Bessel 24", 100, 50], expect: -13.41, tol: 0.005 },
                { tag: "crossOne Butter at cut-off", fn: "crossOne", args: ["lpf", "LP Butter 24", 4400, 4400], expect: -3.01, tol: 0.005 },
                { tag: "crossOne Bessel at cut-off", fn: "crossOne", args: ["lpf", "LP Bessel 18", 4400, 4400], expect: -3.01, tol: 0.005 },
                { tag: "crossOne LR 24 at cut-off", fn: "crossOne", args: ["lpf", "LP LR 24", 4400, 4400], expect: -6.02, tol: 0.005 },
                { tag: "crossOne lpf mirrors", fn: "crossOne", args: ["lpf", "LP Butter 12", 100, 200], expect: -12.30, tol: 0.005 },
                { tag: "crossOne bypass any case", fn: "crossOne", args: ["hpf", "  bYpAsS ", 100, 50], expect: 0 },
                { tag: "crossOne prefixed bypass is Butter 12", fn: "crossOne", args: ["hpf", "HP BYPASS", 100, 50], expect: -12.30, tol: 0.005 },
                { tag: "crossOne empty is LR 24", fn: "crossOne", args: ["hpf", "", 100, 50], expect: -24.61, tol: 0.005 },
                { tag: "crossDb high-pass only", fn: "crossDb", args: [50], model: hp("HP Butter 12"), expect: -12.30, tol: 0.005 },
                { tag: "crossDb both edges", fn: "crossDb", args: [50], model: { hpfHz: 100, hpType: "HP Butter 12", lpfHz: 25, lpType: "LP LR 24" }, expect: -12.30 - 24.61, tol: 0.01 },
                { tag: "crossDb both bypassed", fn: "crossDb", args: [50], model: { hpfHz: 100, hpType: "Bypass", lpfHz: 25, lpType: "BYPASS" }, expect: 0 },
                { tag: "totalDb bands and edge", fn: "totalDb", args: [1000], model: { hpfHz: 1000, hpType: "HP Butter 12", lpType: "Bypass", bands: [bell(3, 1000, 6, 1)] }, expect: 6 - 3.01, tol: 0.005 },
                { tag: "totalDb held at +48", fn: "totalDb", args: [1000], model: { bands: tenLoud }, expect: 48 },
                { tag: "totalDb held at -48", fn: "totalDb", args: [20], model: { hpfHz: 20000, hpType: "HP LR 24" }, expect: -48 },
                { tag: "inspectorShouldTop flat", fn: "inspectorShouldTop", args: [1000], model: {}, expect: false },
                { tag: "inspectorShouldTop at a 200 Hz high-pass", fn: "inspectorShouldTop", args: [200], model: { hpfHz: 200 }, expect: true },
                { tag: "inspectorShouldTop in a dip", fn: "inspectorShouldTop", args: [1000], model: { bands: [bell(0, 1000, -1.6, 1)], hpType: "Bypass", lpType: "Bypass" }, expect: true },
                { tag: "inspectorShouldTop -1.5 dB stays down", fn: "inspectorShouldTop", args: [1000], model: { bands: [bell(0, 1000, -1.5, 1)], hpType: "Bypass", lpType: "Bypass" }, expect: false },
                { tag: "colorFor 0", fn: "colorFor", args: [0], expect: "#A977FF" },
                { tag: "colorFor 4", fn: "colorFor", args: [4], expect: "#9AD654" },
                { tag: "colorFor 9", fn: "colorFor", args: [9], expect: "#F58A45" },
                { tag: "colorFor 10 wraps", fn: "colorFor", args: [10], expect: "#A977FF" },
            ]
        }

        function test_functions(data) {
            const g = make()
            if (data.model)
                setModel(g, data.model)
            const got = g[data.fn].apply(g, data.args)
            if (data.tol !== undefined)
                fuzzyCompare(got, data.expect, data.tol)
            else if (typeof data.expect === "number" && data.expect !== 0)
                fuzzyCompare(got, data.expect, 1e-9)
            else
                compare(got, data.expect)
        }

        function test_colorsAreTenDistinct() {
            const g = make()
            const seen = {}
            for (let i = 0; i < 10; ++i)
                seen[g.colorFor(i)] = true
            compare(Object.keys(seen).length, 10)
        }

        function test_scales_data() {
            return [
                { tag: "reference", w: 1064, h: 498, sx: 1, sy: 1, plotBottom: 316 },
                { tag: "double width", w: 2104, h: 498, sx: 2, sy: 1, plotBottom: 316 },
                { tag: "low frame", w: 1064, h: 250, sx: 1, sy: 106 / 354, plotBottom: 316 * 106 / 354 },
            ]
        }

        function test_scales(data) {
            const g = make({ width: data.w, height: data.h })
            fuzzyCompare(g.virtualScaleX, data.sx, 1e-9)
            fuzzyCompare(g.virtualScaleY, data.sy, 1e-9)
            fuzzyCompare(g.nodeScale, Math.min(data.sx, data.sy), 1e-9)
            fuzzyCompare(g.leftPad, 56 * data.sx, 1e-9)
            fuzzyCompare(g.rightPad, 22 * data.sx, 1e-9)
            fuzzyCompare(g.topPad, 24 * data.sy, 1e-9)
            fuzzyCompare(g.plotBottom, data.plotBottom, 1e-9)
        }

        function test_zeroSizedFrameScalesByOne() {
            const g = make({ width: 10, height: 100 })
            compare(frame().width, 0)
            compare(g.virtualScaleX, 1)
            compare(g.virtualScaleY, 1)
            compare(g.plotBottom, 24 + 120)
        }

        function test_grid() {
            const g = make()
            const labels = ["20", "30", "50", "70", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"]
            const freqs = [20, 30, 50, 70, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]
            for (let i = 0; i < freqs.length; ++i) {
                const column = findChild(frame(), "freqGrid_" + freqs[i])
                verify(column, "column " + freqs[i])
                fuzzyCompare(column.x + 0.5, g.xFor(freqs[i]), 1e-9)
                const label = findChild(column, "freqLabel")
                compare(label.text, labels[i])
                fuzzyCompare(label.x + label.width / 2, 0.5, 0.5)
                compare(label.y, 326)
            }
            verify(!findChild(frame(), "freqGrid_40"))
            const gains = { "-24": "-24", "-6": "-6", "0": "0", "6": "+6", "24": "+24" }
            for (const key in gains) {
                const row = findChild(frame(), "gainGrid_" + key)
                verify(row, "row " + key)
                fuzzyCompare(row.y + 0.5, g.yFor(Number(key)), 1e-9)
                const line = findChild(row, "hGridLine")
                compare(line.x, 56)
                compare(line.width, 962)
                compare(line.height, key === "0" ? 1.1 : 1)
                const label = findChild(row, "gainLabel")
                compare(label.text, gains[key])
                fuzzyCompare(label.x + label.width, 46, 1e-9)
            }
            compare(findChild(findChild(frame(), "gainGrid_0"), "hGridLine").color, g.curveAccent)
        }

        function test_curveBindings_data() {
            return [
                { tag: "section page", props: { showMicSelector: false }, color: "#24e9f2" },
                { tag: "mic A", props: { showMicSelector: true, micChannel: 0 }, color: "#55e58a" },
                { tag: "mic B", props: { showMicSelector: true, micChannel: 1 }, color: "#ff626e" },
            ]
        }

        function test_curveBindings(data) {
            const g = make(data.props)
            compare(g.curveAccent.toString(), data.color)
            const curve = findChild(frame(), "curve")
            compare(curve.accentColor.toString(), data.color)
            compare(curve.bandModel, g.bands)
            compare(curve.leftPad, g.leftPad)
            compare(curve.rightPad, g.rightPad)
            compare(curve.topPad, g.topPad)
            compare(curve.plotBottom, g.plotBottom)
            compare(String(curve.amberColor), "#ffb200")
        }

        // Creation: both edges read "Bypass" at once, the host's configured types follow a
        // turn later, and nothing reaches the wired controller while live writing is off.
        function test_startupPriming() {
            const model = scene.rig.engine.micAEqBands
            const g = make({ bandModel: model })
            compare(editPaths(), ["eq.micA.crossover.hpType=\"Bypass\"", "eq.micA.crossover.lpType=\"Bypass\""])
            verify(g.startupCrossoverPrimed)
            verify(g.hpfBypassed && g.lpfBypassed)
            compare(g.selectedTarget, "band")
            compare(g.selectedIndex, 0)
            compare(g.selectedFreq, 80)
            Qt.callLater(() => {
                model.setHpType("HP LR 24")
                model.setLpType("LP LR 24")
            })
            tryCompare(model, "lpType", "LP LR 24")
            compare(editPaths(), ["eq.micA.crossover.hpType=\"Bypass\"", "eq.micA.crossover.lpType=\"Bypass\"",
                                  "eq.micA.crossover.hpType=\"HP LR 24\"", "eq.micA.crossover.lpType=\"LP LR 24\""])
            verify(!g.hpfBypassed && !g.lpfBypassed)
            g.ensureStartupCrossoverDefaults()
            compare(edits.count, 4)
            wait(0)
            compare(scene.rig.frames, 0)
            compare(scene.rig.controller.liveEnabled, false)
        }

        // The rig's controller does build frames once live writing is on, so the zero above
        // means the priming really stayed off the link.
        function test_liveEditReachesTheController() {
            const g = make()
            scene.rig.controller.liveEnabled = true
            g.setSelectedGain(3)
            tryVerify(() => scene.rig.frames > 0, 2000)
            scene.rig.controller.liveEnabled = false
        }

        function test_startupPrimingLeavesBypassedEdgesAlone() {
            const model = scene.rig.engine.echoEqBands
            model.setHpType(" bypass ")
            edits.clear()
            make({ bandModel: model })
            compare(editPaths(), ["eq.echo.crossover.lpType=\"Bypass\""])
            compare(model.hpType, " bypass ")
        }

        // Selection and single edits.
        function test_selectBandClampsAndCopies() {
            const g = make()
            g.bands.setBand(9, 12000, -4.5, 2.5)
            edits.clear()
            g.selectBand(42)
            compare(g.selectedIndex, 9)
            compare(g.selectedFreq, 12000)
            compare(g.selectedGain, -4.5)
            compare(g.selectedQ, 2.5)
            g.selectBand(-3)
            compare(g.selectedIndex, 0)
            compare(edits.count, 0)
        }

        function test_selectCrossoverKeepsTheBandCopies() {
            const g = make()
            g.selectBand(4)
            g.selectCrossover("lpf")
            compare(g.selectedTarget, "lpf")
            compare(g.selectedIndex, 4)
            compare(g.inspectorFrequency, g.bands.lpfHz)
            g.selectCrossover("anything")
            compare(g.selectedTarget, "hpf")
            compare(g.inspectorFrequency, g.bands.hpfHz)
            compare(findChild(frame(), "curve").selectedTarget, "hpf")
            compare(g.selectedFreq, 1000)
        }

        function test_singleEdits_data() {
            return [
                { tag: "frequency", call: "setSelectedFrequency", value: 440, band: [440, 0, 1] },
                { tag: "frequency clamps", call: "setSelectedFrequency", value: 5, band: [20, 0, 1] },
                { tag: "gain", call: "setSelectedGain", value: -7.5, band: [1000, -7.5, 1] },
                { tag: "gain clamps", call: "setSelectedGain", value: 40, band: [1000, 24, 1] },
                { tag: "q", call: "setSelectedQValue", value: 4.2, band: [1000, 0, 4.2] },
                { tag: "q clamps", call: "setSelectedQValue", value: 0, band: [1000, 0, 0.1] },
                { tag: "NaN ignored", call: "setSelectedGain", value: NaN, band: null },
                { tag: "infinity ignored", call: "setSelectedFrequency", value: Infinity, band: null },
                { tag: "text ignored", call: "setSelectedQValue", value: "3", band: null },
                { tag: "missing ignored", call: "setSelectedGain", value: undefined, band: null },
            ]
        }

        function test_singleEdits(data) {
            const g = make()
            g.selectBand(4)
            edits.clear()
            g[data.call](data.value)
            if (!data.band) {
                compare(edits.count, 0)
                compare([g.selectedFreq, g.selectedGain, g.selectedQ], [1000, 0, 1])
                return
            }
            compare(edits.count, 1)
            compare(edits.signalArguments[0][0], "eq.micA.bands.4")
            const v = edits.signalArguments[0][1]
            compare([v.frequency, v.gain, v.q], data.band)
            compare([g.selectedFreq, g.selectedGain, g.selectedQ], data.band)
        }

        function test_resetSelectedReselectsTheRow() {
            const g = make()
            g.bands.setBand(2, 777, 5, 3)
            g.bands.setBandType(2, "LOW SHELF")
            g.selectBand(2)
            edits.clear()
            g.resetSelected()
            compare(editPaths().map(e => e.split("=")[0]), ["eq.micA.bands.2", "eq.micA.bands.2"])
            compare([g.selectedIndex, g.selectedFreq, g.selectedGain, g.selectedQ], [2, 250, 0, 1])
            compare(g.bands.get(2).typeName, "BELL")
        }

        function test_crossoverTypeIsTrimmedAndResetKeepsIt() {
            const g = make()
            edits.clear()
            g.setCrossoverType("hpf", "  HP Bessel 18 ")
            g.setCrossoverType("lpf", "LP LR 24")
            compare(g.bands.hpType, "HP Bessel 18")
            compare(g.crossoverDisplayType("hpf"), "HP Bessel 18")
            compare(g.crossoverDisplayType("lpf"), "LP LR 24")
            g.bands.setHpfHz(300)
            edits.clear()
            g.resetCrossover("hpf")
            g.resetCrossover("lpf")
            compare(editPaths(), ["eq.micA.crossover.hpfHz=20"])
            compare(g.bands.hpType, "HP Bessel 18")
        }

        function test_crossoverTypeWithoutSettersIsRequested() {
            const plain = Qt.createQmlObject("import QtQml.Models; ListModel { property real hpfHz: 20; "
                                             + "property real lpfHz: 20000; property string hpType: ''; property string lpType: '' }", scene)
            const g = createTemporaryObject(graphComponent, scene, { bandModel: plain })
            const spy = createTemporaryObject(signalSpyComponent, scene, { target: g, signalName: "crossoverTypeRequested" })
            g.setCrossoverType("lpf", " LP Butter 18 ")
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "lpf")
            compare(spy.signalArguments[0][1], "LP Butter 18")
            plain.destroy()
        }

        Component {
            id: signalSpyComponent
            SignalSpy {}
        }

        // A readback updates rows silently: the copies follow with dataChanged alone.
        function test_readbackRefreshesTheSelection() {
            const g = make()
            g.selectBand(0)
            edits.clear()
            dataSpy.clear()
            bandSpy.clear()
            // Mic A band 1: 440 Hz, Q 2.0, bell at -3.5 dB.
            scene.rig.engine.hydrateFromDeviceMemory(scene.rig.imageWithBand(231, 0, 440, 20, 0x80, 35))
            verify(dataSpy.count >= 1)
            compare(bandSpy.count, 0)
            compare(edits.count, 0)
            fuzzyCompare(g.selectedFreq, 440, 1e-9)
            fuzzyCompare(g.selectedGain, -3.5, 1e-9)
            fuzzyCompare(g.selectedQ, 2.0, 1e-9)
            g.setSelectedGain(1)
            const v = edits.signalArguments[0][1]
            compare(edits.signalArguments[0][0], "eq.micA.bands.0")
            compare([v.frequency, v.gain, v.q], [440, 1, 2])
            compare(scene.rig.frames, 0)
        }

        function test_readbackWithAnEdgeSelectedKeepsIt() {
            const g = make()
            g.selectCrossover("hpf")
            scene.rig.engine.hydrateFromDeviceMemory(scene.rig.imageWithBand(231, 0, 440, 20, 0x80, 35))
            compare(g.selectedTarget, "hpf")
            compare(g.selectedFreq, 80)
        }

        function test_modelResetRefreshesTheSelection() {
            const g = make()
            g.bands.setBand(3, 3300, 6, 2)
            g.selectBand(3)
            bandSpy.clear()
            g.bands.resetAll()
            compare(bandSpy.count, 0)
            compare([g.selectedIndex, g.selectedFreq, g.selectedGain, g.selectedQ], [3, 500, 0, 1])
        }

        // A key clicked earlier (EQ RESET, RESET BAND) lets go of the keyboard once the user
        // presses anywhere on the card: Space, Return and Enter then reset nothing.
        function test_pressOnTheCardTakesTheKeyboard_data() {
            return [
                { tag: "bare plot", item: "graph", x: 300, y: 60 },
                { tag: "band node", item: "graph", node: 3 },
                { tag: "crossover guide", item: "hpfGuide" },
                { tag: "band pill", item: "bandPill2" },
                { tag: "EQ BYPASS switch", item: "eqBypassToggle" },
                { tag: "A/B switch", item: "abToggle", x: 10 },
                { tag: "EQ LINK switch", item: "eqLinkToggle", props: { showMicSelector: true } },
                { tag: "inspector field", item: "gainField", fieldFocus: true },
                { tag: "bare plot after RESET BAND", key: "resetBand", item: "graph", x: 300, y: 60 },
            ]
        }

        function test_pressOnTheCardTakesTheKeyboard(data) {
            const g = make(data.props)
            g.bands.setBand(3, 1250, 8.5, 2)
            const key = findChild(g, data.key || "eqResetKey")
            const resets = createTemporaryObject(signalSpyComponent, scene, { target: key, signalName: "clicked" })
            mouseClick(key)
            compare(resets.count, 1)
            verify(key.activeFocus)
            g.bands.setBand(3, 1250, 8.5, 2)
            const target = findChild(g, data.item)
            verify(target, data.item)
            const x = data.node !== undefined ? g.xFor(1250) : (data.x !== undefined ? data.x : target.width / 2)
            const y = data.node !== undefined ? g.yFor(8.5) : (data.y !== undefined ? data.y : target.height / 2)
            TestEvents.click(target, x, y)
            verify(!key.activeFocus)
            verify(data.fieldFocus ? target.activeFocus : g.activeFocus)
            const before = g.bands.get(3)
            for (const k of [Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter])
                keyClick(k)
            compare(resets.count, 1)
            compare(g.bands.get(3), before)
        }

        // The Q wheel over the plot frame.
        function test_wheel_data() {
            const up = 120
            return [
                { tag: "angle up", angle: up, q: 1, expect: 1.1 },
                { tag: "angle down", angle: -up, q: 1, expect: 0.9 },
                { tag: "pixel delta only", angle: 0, pixel: 7, q: 1, expect: 1.1 },
                { tag: "pixel delta down", angle: 0, pixel: -2, q: 1, expect: 0.9 },
                { tag: "shift steps fine", angle: up, mods: Qt.ShiftModifier, q: 1, expect: 1.02 },
                { tag: "other modifiers change nothing", angle: up, mods: Qt.ControlModifier, q: 1, expect: 1.1 },
                { tag: "several notches make one step", angle: 4 * up, q: 1, expect: 1.1 },
                { tag: "off-grid Q keeps its offset", angle: up, q: 0.71, expect: 0.81 },
                { tag: "at 30 stays", angle: up, q: 30, expect: 30, noEdit: true },
                { tag: "at 0.1 stays", angle: -up, q: 0.1, expect: 0.1, noEdit: true },
                { tag: "over a band node", angle: up, q: 1, expect: 1.1, overNode: true },
                { tag: "no delta is declined", angle: 0, q: 1, expect: 1, declined: true },
                { tag: "horizontal only is declined", angle: 0, angleX: up, pixelX: 4, q: 1, expect: 1, declined: true },
                { tag: "edge selected is declined", angle: up, q: 1, expect: 1, declined: true, edge: true },
            ]
        }

        function test_wheel(data) {
            const g = make()
            g.bands.setBand(0, 1000, 0, data.q)
            g.selectBand(0)
            if (data.edge)
                g.selectCrossover("lpf")
            edits.clear()
            under.wheels = 0
            const x = data.overNode ? g.xFor(1000) : 300
            const y = data.overNode ? g.yFor(0) : 60
            TestEvents.wheel(frame(), x, y, data.angle, data.pixel || 0, data.mods || 0, data.angleX || 0, data.pixelX || 0)
            fuzzyCompare(g.bands.get(0).q, data.expect, 1e-9)
            compare(edits.count, (data.declined || data.noEdit) ? 0 : 1)
            compare(under.wheels, data.declined ? 1 : 0)
        }

        function test_tenFineStepsDown() {
            const g = make()
            g.bands.setBand(0, 1000, 0, 1)
            for (let i = 0; i < 10; ++i)
                TestEvents.wheel(frame(), 300, 60, -120, 0, Qt.ShiftModifier)
            compare(g.bands.get(0).q, 0.8)
        }
    }
}
