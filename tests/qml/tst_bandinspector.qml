import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "frequencyField.js" as FrequencyField

// The band inspector on its own over a real engine model: texts, the type list writing the
// model, and the value fields only reporting.
Item {
    id: scene
    width: 400
    height: 300

    property var rig: null
    property var card: null
    property var log: []

    Component {
        id: cardComponent
        BandInspector {
            x: 20
            y: 20
            onFrequencyEdited: (v) => scene.log.push("freq " + v)
            onGainEdited: (v) => scene.log.push("gain " + v)
            onQEdited: (v) => scene.log.push("q " + v)
            onResetRequested: scene.log.push("reset")
        }
    }

    SignalSpy {
        id: edits
        target: scene.rig ? scene.rig.engine : null
        signalName: "stateEdited"
    }

    TestCase {
        id: testCase
        name: "BandInspector"
        when: windowShown

        function init() {
            scene.rig = StudioRigs.create()
            scene.log = []
            edits.clear()
        }

        function make(props) {
            scene.card = createTemporaryObject(cardComponent, scene,
                                               Object.assign({ bandModel: scene.rig.engine.micAEqBands }, props || {}))
            verify(scene.card)
            Frames.waitForFrame(scene.card)
            return scene.card
        }

        function text(name) { return findChild(scene.card, name).text }

        function pick(list, index) {
            mouseClick(list)
            const view = list.popup.contentItem
            tryVerify(() => view.itemAtIndex(index) !== null, 1000)
            mouseClick(view.itemAtIndex(index))
            tryVerify(() => !list.popup.visible, 1000)
        }

        function test_size() {
            const c = make()
            compare([c.implicitWidth, c.implicitHeight], [320, 86])
            compare(findChild(c, "resetBand").width, 74)
            compare(findChild(c, "resetBand").height, 23)
            compare(findChild(c, "freqField").width, 92)
            compare(findChild(c, "qField").width, 54)
            compare(findChild(c, "gainField").width, 66)
            compare(findChild(c, "typeList").width, 66)
            compare(findChild(c, "typeList").height, 28)
        }

        function test_bandCaption_data() {
            return [
                { tag: "first", index: 0, text: "BAND 1" },
                { tag: "tenth", index: 9, text: "BAND 10" },
            ]
        }

        function test_bandCaption(data) {
            make({ bandIndex: data.index })
            compare(text("bandCaption"), data.text)
        }

        function test_typeTexts_data() {
            return [
                { tag: "bell", type: "BELL", words: "Bell", short: "P" },
                { tag: "low shelf", type: "LOW SHELF", words: "Low Shelf", short: "LS" },
                { tag: "high shelf", type: "HIGH SHELF", words: "High Shelf", short: "HS" },
            ]
        }

        function test_typeTexts(data) {
            scene.rig.engine.micAEqBands.setBandType(4, data.type)
            const c = make({ bandIndex: 4 })
            compare(text("typeWords"), data.words)
            compare(c.shortType(), data.short)
            compare(findChild(c, "typeList").displayText, data.short)
        }

        // An empty type name reads as a bell (a local model stores names unchanged).
        function test_emptyTypeReadsAsBell() {
            const local = createTemporaryQmlObject("import VelquartStudio; LocalEqModel {}", scene)
            local.setBandType(1, "")
            const c = make({ bandModel: local, bandIndex: 1 })
            compare(text("typeWords"), "Bell")
            compare(c.shortType(), "P")
        }

        function test_pickWritesTheLongType_data() {
            return [
                { tag: "LS", entry: 1, from: "BELL", type: "LOW SHELF" },
                { tag: "HS", entry: 2, from: "BELL", type: "HIGH SHELF" },
                { tag: "P", entry: 0, from: "LOW SHELF", type: "BELL" },
            ]
        }

        function test_pickWritesTheLongType(data) {
            const model = scene.rig.engine.micAEqBands
            model.setBandType(3, data.from)
            edits.clear()
            const c = make({ bandIndex: 3 })
            pick(findChild(c, "typeList"), data.entry)
            compare(edits.count, 1)
            compare(edits.signalArguments[0][0], "eq.micA.bands.3")
            compare(edits.signalArguments[0][1].type, data.type)
            compare(model.get(3).typeName, data.type)
            compare(text("typeWords"), data.type === "BELL" ? "Bell" : data.type === "LOW SHELF" ? "Low Shelf" : "High Shelf")
        }

        // After a pick the list still follows the band shown and the model's changes.
        function test_listKeepsFollowingAfterAPick() {
            const model = scene.rig.engine.micAEqBands
            const c = make({ bandIndex: 3 })
            const list = findChild(c, "typeList")
            pick(list, 1)
            compare(list.displayText, "LS")
            c.bandIndex = 4
            compare(list.displayText, "P")
            compare(text("typeWords"), "Bell")
            // A change of the shown band's data, by anyone, is read again.
            model.setBandType(4, "HIGH SHELF")
            compare(list.displayText, "HS")
            compare(text("typeWords"), "High Shelf")
            model.resetAll()
            compare(list.displayText, "P")
        }

        function test_homeAndDoubleClickReportDefaults_data() {
            return [
                { tag: "FREQ", field: "freqField", expect: "freq 440" },
                { tag: "Q", field: "qField", expect: "q 1" },
                { tag: "GAIN", field: "gainField", expect: "gain 0" },
            ]
        }

        function test_homeAndDoubleClickReportDefaults(data) {
            const c = make({ frequency: 440, q: 3.5, gain: -6 })
            const field = findChild(c, data.field)
            field.forceActiveFocus()
            keyClick(Qt.Key_Home)
            mouseDoubleClickSequence(findChild(field, "valueBox"))
            compare(scene.log, [data.expect, data.expect])
            compare([c.frequency, c.q, c.gain], [440, 3.5, -6])
        }

        function test_gainDragReportsOnly() {
            const c = make({ gain: 2 })
            const box = findChild(findChild(c, "gainField"), "valueBox")
            mousePress(box, 30, 15)
            mouseMove(box, 30, 10)
            mouseRelease(box, 30, 10)
            compare(scene.log, ["gain 2.1"])
            compare(c.gain, 2)
        }

        function test_frequencyStepsAndRange_data() { return FrequencyField.stepRows() }

        function test_frequencyStepsAndRange(data) {
            const c = make({ frequency: data.f })
            findChild(c, "freqField").forceActiveFocus()
            keyClick(data.key, data.shift ? Qt.ShiftModifier : Qt.NoModifier)
            compare(scene.log, ["freq " + data.sent])
        }

        function test_frequencyShowsWholeHertz() {
            const c = make({ frequency: 12500 })
            compare(findChild(findChild(c, "freqField"), "valueText").text, "12500")
        }

        function test_resetBandOnlyReports() {
            const model = scene.rig.engine.micAEqBands
            model.setBand(2, 700, 5, 2)
            edits.clear()
            const c = make({ bandIndex: 2 })
            mouseClick(findChild(c, "resetBand"))
            compare(scene.log, ["reset"])
            compare(edits.count, 0)
            compare(model.get(2).gain, 5)
        }

        function test_withoutAModel() {
            const c = make({ bandModel: null, bandIndex: 2 })
            compare(text("typeWords"), "Bell")
            compare(c.shortType(), "P")
            const list = findChild(c, "typeList")
            verify(!list.enabled)
            compare(list.displayText, "P")
            const field = findChild(c, "qField")
            field.forceActiveFocus()
            keyClick(Qt.Key_Up)
            compare(scene.log, ["q 1.1"])
        }

        function test_longType() {
            const c = make()
            compare(c.longType("LS"), "LOW SHELF")
            compare(c.longType("HS"), "HIGH SHELF")
            compare(c.longType("P"), "BELL")
            compare(c.longType("ls"), "BELL")
        }
    }
}
