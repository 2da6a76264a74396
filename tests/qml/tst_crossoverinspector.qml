import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "frequencyField.js" as FrequencyField

// The crossover inspector on its own: edge texts, the type list per side, and edits that
// are only reported.
Item {
    id: scene
    width: 400
    height: 360

    property var card: null
    property var log: []

    Component {
        id: cardComponent
        CrossoverInspector {
            x: 20
            y: 20
            onFrequencyEdited: (v) => scene.log.push("freq " + v)
            onTypeEdited: (v) => scene.log.push("type " + v)
            onResetRequested: scene.log.push("reset")
        }
    }

    TestCase {
        id: testCase
        name: "CrossoverInspector"
        when: windowShown

        function init() {
            scene.log = []
        }

        function make(props) {
            scene.card = createTemporaryObject(cardComponent, scene, props || {})
            verify(scene.card)
            Frames.waitForFrame(scene.card)
            return scene.card
        }

        function text(name) { return findChild(scene.card, name).text }

        function pick(list, index) {
            mouseClick(list)
            const view = list.popup.contentItem
            tryVerify(() => view.itemAtIndex(index) !== null, 1000)
            view.positionViewAtIndex(index, ListView.Contain)
            mouseClick(view.itemAtIndex(index))
            tryVerify(() => !list.popup.visible, 1000)
        }

        function test_defaults() {
            const c = make()
            compare([c.implicitWidth, c.implicitHeight], [320, 86])
            compare(c.filterType, "HP Butter 12")
            verify(c.highPass)
            verify(!c.bypassed)
            compare(text("edgeCaption"), "HPF")
            compare(text("edgeWords"), "High Pass Filter")
            compare(findChild(c, "edgeWords").color, Theme.text)
            compare(findChild(c, "typeList").displayText, "HP Butter 12")
            compare(findChild(c, "freqField").width, 98)
            compare(findChild(c, "resetEdge").width, 74)
            c.mode = "lpf"
            compare(c.filterType, "LP Butter 12")
        }

        function test_typeOptions_data() {
            return [
                { tag: "hpf", mode: "hpf", side: "HP" },
                { tag: "lpf", mode: "lpf", side: "LP" },
                { tag: "anything else is low-pass", mode: "band", side: "LP" },
            ]
        }

        function test_typeOptions(data) {
            const c = make({ mode: data.mode })
            const s = data.side + " "
            compare(c.typeOptions, ["Bypass", s + "Butter 12", s + "Butter 18", s + "Butter 24", s + "LR 24",
                                    s + "Bessel 12", s + "Bessel 18", s + "Bessel 24"])
            compare(findChild(c, "typeList").count, 8)
        }

        function test_bypassedEdge_data() {
            return [
                { tag: "hpf", mode: "hpf", words: "High Pass · Bypassed" },
                { tag: "lpf", mode: "lpf", words: "Low Pass · Bypassed" },
            ]
        }

        function test_bypassedEdge(data) {
            const c = make({ mode: data.mode, filterType: " bypass " })
            verify(c.bypassed)
            compare(text("edgeWords"), data.words)
            compare(findChild(c, "edgeWords").color, Theme.amber)
            compare(findChild(c, "typeList").displayText, "Bypass")
        }

        function test_switchingTheSide() {
            const c = make({ mode: "hpf", filterType: "HP LR 24" })
            compare(findChild(c, "typeList").displayText, "HP LR 24")
            c.mode = "lpf"
            c.filterType = "LP LR 24"
            compare(text("edgeCaption"), "LPF")
            compare(text("edgeWords"), "Low Pass Filter")
            compare(findChild(c, "typeList").displayText, "LP LR 24")
            compare(findChild(c, "typeList").textAt(7), "LP Bessel 24")
        }

        function test_unknownTypeShowsTheFirstEntry() {
            const c = make({ mode: "lpf", filterType: "HP Butter 12" })
            compare(findChild(c, "typeList").displayText, "Bypass")
            compare(text("edgeWords"), "Low Pass Filter")
        }

        function test_frequencyTexts_data() {
            return [
                { tag: "below 1 kHz", f: 120, text: "120" },
                { tag: "1250 Hz", f: 1250, text: "1.25k" },
                { tag: "12 kHz", f: 12000, text: "12.0k" },
            ]
        }

        function test_frequencyTexts(data) {
            const c = make({ frequency: data.f })
            compare(findChild(findChild(c, "freqField"), "valueText").text, data.text)
        }

        function test_frequencyStepsAndRange_data() { return FrequencyField.stepRows() }

        function test_frequencyStepsAndRange(data) {
            const c = make({ frequency: data.f })
            findChild(c, "freqField").forceActiveFocus()
            keyClick(data.key, data.shift ? Qt.ShiftModifier : Qt.NoModifier)
            compare(scene.log, ["freq " + data.sent])
        }

        function test_homeAndDoubleClickReportTheFrequency() {
            const c = make({ frequency: 1250 })
            const field = findChild(c, "freqField")
            field.forceActiveFocus()
            keyClick(Qt.Key_Home)
            mouseDoubleClickSequence(findChild(field, "valueBox"))
            compare(scene.log, ["freq 1250", "freq 1250"])
        }

        // A pick and RESET EDGE only report; the list goes back to the edge's own type.
        function test_pickAndResetOnlyReport() {
            const c = make({ mode: "lpf", filterType: "LP Butter 12" })
            const list = findChild(c, "typeList")
            pick(list, 6)
            mouseClick(findChild(c, "resetEdge"))
            compare(scene.log, ["type LP Bessel 18", "reset"])
            compare(c.filterType, "LP Butter 12")
            compare(c.frequency, 20)
            compare(list.displayText, "LP Butter 12")
            // Fed back, the list shows it.
            c.filterType = "LP Bessel 18"
            compare(list.displayText, "LP Bessel 18")
        }
    }
}
