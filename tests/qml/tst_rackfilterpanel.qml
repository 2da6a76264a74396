import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "RackFilterPanel"
    when: windowShown
    visible: true
    width: 260
    height: 340

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    // An owner like the section workspace: it carries the engine and the section.
    Component {
        id: ownerComponent
        Item {
            property var engine
            property int sectionIndex: 5
            property alias panel: panel
            width: 216
            height: 304
            RackFilterPanel {
                id: panel
                anchors.fill: parent
            }
        }
    }

    function entry(label, value, editable) {
        const e = { label: label, value: value, from: label.indexOf("PF") >= 0 ? 20 : 0,
                    to: label.indexOf("PF") >= 0 ? 20000 : 50, step: 1, unit: label.indexOf("PF") >= 0 ? "Hz" : "ms",
                    decimals: 0 }
        if (editable === false)
            e.editable = false
        return e
    }

    function makeRig(fields, section) {
        const harness = createTemporaryObject(harnessComponent, testCase)
        const owner = createTemporaryObject(ownerComponent, testCase,
                                            { engine: harness.engine, sectionIndex: section === undefined ? 5 : section })
        owner.panel.fields = fields
        tryVerify(() => laidOut(owner.panel), 3000, "rows laid out")
        return { harness: harness, owner: owner, panel: owner.panel }
    }

    // The shown rows stand one below the other (the column has been laid out).
    function laidOut(panel) {
        const names = ["delayHeading", "monoDelayRow", "leftDelayRow", "rightDelayRow", "delayDivider", "hpfRow",
                       "hpTypeList", "lpfRow", "lpTypeList"]
        const shown = names.map((n) => findChild(panel, n)).filter((item) => item && item.visible)
        for (let i = 0; i < shown.length; ++i) {
            if (shown[i].width <= 0 || (i > 0 && shown[i].y < shown[i - 1].y + shown[i - 1].height))
                return false
        }
        return true
    }

    function part(panel, name) {
        const found = findChild(panel, name)
        verify(found, name)
        return found
    }

    function test_rowsByLabel_data() {
        return [
            { tag: "band limits only", labels: ["HPF", "LPF"], mono: -1, left: -1, right: -1, hpf: 0, lpf: 1 },
            { tag: "main", labels: ["L DELAY", "R DELAY", "HPF", "LPF"], mono: -1, left: 0, right: 1, hpf: 2, lpf: 3 },
            { tag: "center", labels: ["OUTPUT DELAY", "HPF", "LPF"], mono: 0, left: -1, right: -1, hpf: 1, lpf: 2 },
            { tag: "any case", labels: ["lpf", "Hpf", "output delay"], mono: 2, left: -1, right: -1, hpf: 1, lpf: 0 },
            { tag: "DELAY alone", labels: ["DELAY", "HPF"], mono: 0, left: -1, right: -1, hpf: 1, lpf: -1 },
            { tag: "OUTPUT DELAY wins", labels: ["DELAY", "OUTPUT DELAY"], mono: 1, left: -1, right: -1, hpf: -1, lpf: -1 },
            { tag: "first wins", labels: ["HPF", "HPF", "X", "LPF"], mono: -1, left: -1, right: -1, hpf: 0, lpf: 3 },
            { tag: "unknown only", labels: ["GAIN", ""], mono: -1, left: -1, right: -1, hpf: -1, lpf: -1 },
        ]
    }

    function test_rowsByLabel(data) {
        const rig = makeRig(data.labels.map((l) => entry(l, 5)))
        const p = rig.panel
        compare([p.monoDelayIndex, p.leftDelayIndex, p.rightDelayIndex, p.hpfIndex, p.lpfIndex],
                [data.mono, data.left, data.right, data.hpf, data.lpf])
        const hasDelay = data.mono >= 0 || data.left >= 0 || data.right >= 0
        compare(p.hasDelay, hasDelay)
        compare(part(p, "delayHeading").visible, hasDelay)
        compare(part(p, "delayDivider").visible, hasDelay)
        compare(part(p, "monoDelayRow").visible, data.mono >= 0)
        compare(part(p, "leftDelayRow").visible, data.left >= 0)
        compare(part(p, "rightDelayRow").visible, data.right >= 0)
        compare(part(p, "hpfRow").visible, data.hpf >= 0)
        compare(part(p, "hpTypeList").visible, data.hpf >= 0)
        compare(part(p, "lpfRow").visible, data.lpf >= 0)
        compare(part(p, "lpTypeList").visible, data.lpf >= 0)
    }

    function test_readOnlyDelays() {
        const rig = makeRig([entry("L DELAY", 0, false), entry("R DELAY", 0, false), entry("HPF", 120),
                             entry("LPF", 9000)], 4)
        const p = rig.panel
        verify(p.hasReadOnlyDelay)
        verify(part(p, "readOnlyBadge").visible)
        const left = part(p, "leftDelayRow")
        compare(left.editable, false)
        compare(left.opacity, 0.58)
        const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"fieldEdited\" }", testCase)
        spy.target = p
        mouseClick(left, left.width * 0.7, left.height / 2)
        compare(left.activeFocusOnTab, false)
        mouseWheel(left, left.width * 0.7, left.height / 2, 0, 120)
        p.editField(0, 9)
        compare(spy.count, 0, "read-only rows are inert")
        compare(rig.harness.count, 0)
        const hpf = part(p, "hpfRow")
        hpf.valueEdited(150)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 2)
        compare(spy.signalArguments[0][1], 150)
        compare(rig.harness.count, 0, "the edges are the owner's to write")
    }

    function test_monoDelayRow() {
        const rig = makeRig([entry("OUTPUT DELAY", 0, false), entry("HPF", 80), entry("LPF", 16000)], 6)
        const row = part(rig.panel, "monoDelayRow")
        verify(row.visible)
        compare(row.label, "D")
        verify(part(rig.panel, "readOnlyBadge").visible)
        compare(row.value, 0)
        compare(row.unit, "ms")
    }

    // The owner hears of the edit before the surround delay reaches the engine.
    function test_surroundDelayOrder() {
        const rig = makeRig([entry("L DELAY", 3), entry("R DELAY", 4), entry("HPF", 80), entry("LPF", 16000)], 5)
        const order = []
        rig.panel.fieldEdited.connect((index, value) => order.push(["fieldEdited", index, value, rig.harness.count]))
        verify(!part(rig.panel, "readOnlyBadge").visible)
        part(rig.panel, "leftDelayRow").valueEdited(7)
        part(rig.panel, "rightDelayRow").valueEdited(9)
        compare(order, [["fieldEdited", 0, 7, 0], ["fieldEdited", 1, 9, 1]])
        compare(rig.harness.edits, [{ path: "outputs.surround.lDelayMs", value: 7 },
                                    { path: "outputs.surround.rDelayMs", value: 9 }])
    }

    function test_delayWritesOnlyOnSurround_data() {
        return [{ tag: "main", section: 4 }, { tag: "center", section: 6 }, { tag: "mic", section: 1 },
                { tag: "system", section: 8 }]
    }

    function test_delayWritesOnlyOnSurround(data) {
        const rig = makeRig([entry("L DELAY", 3), entry("R DELAY", 4), entry("OUTPUT DELAY", 2)], data.section)
        let edited = 0
        rig.panel.fieldEdited.connect(() => ++edited)
        part(rig.panel, "leftDelayRow").valueEdited(7)
        part(rig.panel, "monoDelayRow").valueEdited(8)
        compare(edited, 2)
        compare(rig.harness.count, 0)
    }

    function test_monoDelayNeverWritten() {
        const rig = makeRig([entry("OUTPUT DELAY", 2), entry("HPF", 100), entry("LPF", 100)], 5)
        part(rig.panel, "monoDelayRow").valueEdited(8)
        part(rig.panel, "hpfRow").valueEdited(200)
        part(rig.panel, "lpfRow").valueEdited(300)
        compare(rig.harness.count, 0)
    }

    function test_typeLists_data() {
        return [
            { tag: "item", hp: "HP Butter 24", lp: "LP Bessel 12", hpShown: "HP Butter 24", lpShown: "LP Bessel 12" },
            { tag: "capitals", hp: "HP BUTTER 24", lp: "LP LR 24", hpShown: "Bypass", lpShown: "LP LR 24" },
            { tag: "blanks", hp: " HP LR 24", lp: "LP LR 24 ", hpShown: "Bypass", lpShown: "Bypass" },
            { tag: "other", hp: "Butter 12", lp: "", hpShown: "Bypass", lpShown: "Bypass" },
            { tag: "bypass", hp: "Bypass", lp: "LP Butter 18", hpShown: "Bypass", lpShown: "LP Butter 18" },
        ]
    }

    function test_typeLists(data) {
        const rig = makeRig([entry("HPF", 80), entry("LPF", 16000)])
        const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"hpTypeEdited\" }", testCase)
        spy.target = rig.panel
        rig.panel.hpType = data.hp
        rig.panel.lpType = data.lp
        compare(part(rig.panel, "hpTypeList").currentText, data.hpShown)
        compare(part(rig.panel, "lpTypeList").currentText, data.lpShown)
        compare(spy.count, 0)
        compare(part(rig.panel, "hpTypeList").model[7], "HP LR 24")
    }

    function test_typePick() {
        const rig = makeRig([entry("HPF", 80), entry("LPF", 16000)])
        const got = []
        rig.panel.hpTypeEdited.connect((v) => got.push("hp " + v))
        rig.panel.lpTypeEdited.connect((v) => got.push("lp " + v))
        part(rig.panel, "hpTypeList").valueEdited("HP Bessel 18")
        part(rig.panel, "lpTypeList").valueEdited("Bypass")
        compare(got, ["hp HP Bessel 18", "lp Bypass"])
        compare(rig.harness.count, 0)
    }

    function test_showTypes() {
        const rig = makeRig([entry("HPF", 80), entry("LPF", 16000)])
        const lpf = part(rig.panel, "lpfRow")
        tryVerify(() => lpf.y > part(rig.panel, "hpTypeList").y && lpf.width > 0, 2000, "laid out")
        const y = lpf.y
        rig.panel.showTypes = false
        verify(!part(rig.panel, "hpTypeList").visible)
        verify(!part(rig.panel, "lpTypeList").visible)
        tryVerify(() => lpf.y < y, 2000, "the low-pass row moves up")
    }

    function test_resetGivesShownValue() {
        const rig = makeRig([entry("HPF", 120), entry("LPF", 16000)])
        const got = []
        rig.panel.fieldEdited.connect((i, v) => got.push([i, v]))
        const hpf = part(rig.panel, "hpfRow")
        tryVerify(() => part(rig.panel, "lpfRow").y > hpf.y + hpf.height && hpf.width > 0, 2000, "laid out")
        compare(hpf.defaultValue, 120)
        mouseDoubleClickSequence(hpf, hpf.width * 0.5, hpf.height / 2)
        compare(got[got.length - 1], [0, 120])
    }

    function test_fallbacks() {
        const rig = makeRig([{ label: "HPF", value: "x", to: 20000 }, { label: "LPF" }, { label: "L DELAY", value: null }])
        const hpf = part(rig.panel, "hpfRow")
        compare(hpf.value, 20)
        compare(hpf.from, 20, "a missing from starts at 20 Hz")
        compare(hpf.unit, "Hz")
        compare(part(rig.panel, "lpfRow").value, 20000)
        const left = part(rig.panel, "leftDelayRow")
        compare(left.value, 0)
        compare(left.to, 50)
        compare(left.unit, "ms")
        verify(left.editable)
        compare(rig.panel.fieldAt(-1), {})
        compare(rig.panel.fieldAt(3), {})
        verify(rig.panel.editableAt(9))
    }
}
