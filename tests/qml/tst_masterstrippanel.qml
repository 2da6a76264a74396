import QtQuick
import QtQuick.Layouts
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "MasterStripPanel"
    when: windowShown
    visible: true
    width: 720
    height: 330

    readonly property var properties: ["masterMusic", "masterMic", "masterFx"]
    readonly property var paths: ["system.topMusicVol", "system.topMicVol", "system.topEffectVol"]

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    Component {
        id: panelComponent
        MasterStripPanel {
            height: 304
        }
    }

    // Two hosts of the same engine side by side, the second asking for more width, as the
    // System page does.
    Component {
        id: rowComponent
        RowLayout {
            property alias first: first
            property alias second: second
            property var engine
            width: 700
            height: 304
            spacing: 12
            MasterStripPanel {
                id: first
                engine: parent.engine
                Layout.fillHeight: true
            }
            MasterStripPanel {
                id: second
                engine: parent.engine
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.preferredWidth: 355
            }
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

    function channel(panel, i) {
        const c = findChild(panel, "channel" + i)
        verify(c, "channel " + i)
        return c
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function test_channels() {
        const rig = makeRig()
        const labels = ["MUSIC", "MIC", "FX"]
        for (let i = 0; i < 3; ++i) {
            const c = channel(rig.panel, i)
            const fader = part(c, "fader")
            compare(part(c, "label").text, labels[i])
            compare(fader.from, 0)
            compare(fader.to, 84)
            compare(fader.step, 1)
            compare(fader.defaultValue, 35)
            compare(fader.accentColor, Theme.accent)
            compare(fader.value, 35)
            compare(part(c, "capsuleText").text, "35")
        }
        compare(rig.panel.selectedFader, -1)
    }

    function test_faderWritesItsPath_data() {
        return [
            { tag: "music", index: 0 },
            { tag: "mic", index: 1 },
            { tag: "fx", index: 2 },
        ]
    }

    function test_faderWritesItsPath(data) {
        const rig = makeRig()
        const fader = part(channel(rig.panel, data.index), "fader")
        fader.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(rig.harness.count, 1)
        compare(rig.harness.edits[0].path, paths[data.index])
        compare(rig.harness.edits[0].value, 36)
        compare(rig.engine[properties[data.index]], 36)
        compare(rig.panel.selectedFader, data.index)
        for (let i = 0; i < 3; ++i) {
            if (i !== data.index)
                compare(rig.engine[properties[i]], 35)
        }
    }

    // Home and a double click give 35; at 35 already the engine takes no edit.
    function test_resetValues_data() {
        return [
            { tag: "music home", index: 0, gesture: "home" },
            { tag: "mic double click", index: 1, gesture: "double" },
            { tag: "fx home", index: 2, gesture: "home" },
            { tag: "fx double click", index: 2, gesture: "double" },
        ]
    }

    function test_resetValues(data) {
        const rig = makeRig()
        rig.engine[properties[data.index]] = 60
        rig.harness.clear()
        const fader = part(channel(rig.panel, data.index), "fader")
        const reset = () => {
            if (data.gesture === "home") {
                fader.forceActiveFocus()
                keyClick(Qt.Key_Home)
            } else {
                mouseDoubleClickSequence(fader, 24, 80)
            }
        }
        reset()
        compare(rig.engine[properties[data.index]], 35)
        const values = rig.harness.valuesFor(paths[data.index])
        compare(values[values.length - 1], 35)
        const count = rig.harness.count
        if (data.gesture === "home") {
            reset()
            compare(rig.harness.count, count, "unchanged: no edit")
        }
        compare(part(channel(rig.panel, data.index), "capsuleText").text, "35")
    }

    function test_capsuleRounding_data() {
        return [
            { tag: "35.4", value: 35.4, text: "35" },
            { tag: "35.5 halves up", value: 35.5, text: "36" },
            { tag: "35.6", value: 35.6, text: "36" },
            { tag: "zero", value: 0, text: "0" },
            { tag: "above the scale", value: 100, text: "100" },
        ]
    }

    function test_capsuleRounding(data) {
        const rig = makeRig()
        rig.engine.masterMic = data.value
        compare(part(channel(rig.panel, 1), "capsuleText").text, data.text)
    }

    function test_fineSteps() {
        const rig = makeRig()
        const fader = part(channel(rig.panel, 0), "fader")
        fader.forceActiveFocus()
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        fuzzyCompare(rig.engine.masterMusic, 35.4, 1e-9)
        compare(part(channel(rig.panel, 0), "capsuleText").text, "35")
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        fuzzyCompare(rig.engine.masterMusic, 35.6, 1e-9)
        compare(part(channel(rig.panel, 0), "capsuleText").text, "36")
        compare(rig.harness.count, 3)
    }

    function test_readbackAboveScale() {
        const rig = makeRig()
        rig.harness.hydrate({ "8": 100 })
        compare(rig.harness.count, 0)
        const c = channel(rig.panel, 0)
        compare(part(c, "capsuleText").text, "100")
        const fader = part(c, "fader")
        compare(fader.value, 100)
        tryCompare(part(fader, "cap"), "y", 8)
        // MIC and FX come from the same readback.
        compare(part(channel(rig.panel, 1), "capsuleText").text, "57")
        compare(part(channel(rig.panel, 2), "capsuleText").text, "49")
    }

    function test_instancesShareTheEngine() {
        const harness = createTemporaryObject(harnessComponent, testCase)
        const row = createTemporaryObject(rowComponent, testCase, { engine: harness.engine })
        verify(row)
        Frames.waitForFrame(row)
        tryVerify(() => !isPolishScheduled(row))
        compare(row.first.width, 216)
        compare(row.second.width, 216, "the strip keeps 216 px when asked for more")
        const fader = part(channel(row.first, 0), "fader")
        fader.forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(harness.engine.masterMusic, 34)
        compare(part(channel(row.second, 0), "fader").value, 34)
        compare(part(channel(row.second, 0), "capsuleText").text, "34")
        compare(row.first.selectedFader, 0)
        compare(row.second.selectedFader, -1, "selection is per instance")
    }

    function test_onlyTheFocusedLabelIsLit() {
        const rig = makeRig()
        const labels = [0, 1, 2].map((i) => part(channel(rig.panel, i), "label"))
        for (const l of labels) {
            compare(l.font.weight, Font.DemiBold)
            compare(l.style, Text.Normal)
        }
        part(channel(rig.panel, 2), "fader").forceActiveFocus()
        tryCompare(labels[2], "color", Theme.accent)
        compare(labels[2].font.weight, Font.Bold)
        compare(labels[2].style, Text.Outline)
        compare(labels[0].color, Theme.textDim)
        compare(labels[1].color, Theme.textDim)
        tryCompare(part(channel(rig.panel, 2), "capsule"), "color", Qt.color("#081013"))
        tryCompare(part(channel(rig.panel, 2), "capsule").border, "color", Theme.accentSoft)
        compare(part(channel(rig.panel, 0), "capsule").border.color, Qt.color("#020304"))
        // selectedFader alone lights nothing.
        rig.panel.selectedFader = 0
        part(channel(rig.panel, 2), "fader").focus = false
        tryCompare(labels[2], "color", Theme.textDim)
        compare(labels[0].color, Theme.textDim)
    }

    function test_layout() {
        const rig = makeRig()
        compare(rig.panel.implicitWidth, 216)
        compare(rig.panel.implicitHeight, 304)
        compare(rig.panel.width, 216)
        const row = part(rig.panel, "channelRow")
        tryVerify(() => !isPolishScheduled(row))
        compare(row.x, 7)
        compare(row.y, 45)
        for (let i = 0; i < 3; ++i) {
            const c = channel(rig.panel, i)
            fuzzyCompare(c.width, (216 - 14 - 2) / 3, 1)
            const box = part(c, "labelBox")
            compare(box.width, 48)
            compare(box.height, 25)
            const fader = part(c, "fader")
            compare(fader.mapToItem(c, 0, 0).y, 37)
            const capsule = part(c, "capsule")
            compare(capsule.width, 54)
            compare(capsule.height, 23)
            compare(capsule.mapToItem(row, 0, capsule.height).y, 224)
            fuzzyCompare(capsule.x + capsule.width / 2, c.width / 2, 0.5)
        }
        compare(part(rig.panel, "headerTitle").text, "MASTER STRIP")
        compare(part(rig.panel, "headerRule").opacity, 0.72)
        const dot = part(rig.panel, "headerDot")
        compare(dot.width, 8)
        compare(dot.color, Theme.amber)
        compare(dot.mapToItem(rig.panel, dot.width, 0).x, 216 - 12)
    }
}
