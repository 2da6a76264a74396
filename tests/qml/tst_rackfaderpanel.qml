import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "rackLists.js" as RackLists

TestCase {
    id: testCase
    name: "RackFaderPanel"
    when: windowShown
    visible: true
    width: 900
    height: 340

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    // A host like the section workspace: carries the engine and binds the panel's list over
    // the device state map, so every readback assigns a newly built list.
    Component {
        id: hostComponent
        Item {
            property var engine
            property string title: "Main Bus"
            property alias panel: panel
            width: 700
            height: 304
            RackFaderPanel {
                id: panel
                anchors.fill: parent
                title: parent.title
                channels: RackLists.forTitle(title, parent.engine ? parent.engine.deviceState : undefined)
            }
        }
    }

    Component {
        id: barePanelComponent
        RackFaderPanel {
            width: 600
            height: 304
        }
    }

    function makeRig(title) {
        const harness = createTemporaryObject(harnessComponent, testCase)
        verify(harness)
        const host = createTemporaryObject(hostComponent, testCase, { engine: harness.engine, title: title })
        verify(host)
        Frames.waitForFrame(host)
        return { harness: harness, host: host, panel: host.panel, engine: harness.engine }
    }

    function channel(panel, i) {
        const c = findChild(findChild(panel, "mixerRow"), "channel" + i)
        verify(c, "channel " + i)
        return c
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function test_livePathFor_data() {
        const rows = [
            ["Mic Inputs", "MIC A", "mic.micAVol"], ["Mic Inputs", "MIC B", "mic.micBVol"],
            ["Mic Inputs", "FBX", "mic.fbxLevel"], ["Mic Inputs", "mic a", "mic.micAVol"],
            ["Mic Inputs", "fbx", "mic.fbxLevel"], ["Mic Inputs", "MIC", ""], ["Mic Inputs", "L", ""],
            ["Mic Inputs", "MICA", ""], ["Mic Inputs", "", ""],
            ["Reverb", "LEVEL", ""], ["Reverb", "DECAY", ""], ["Reverb", "PRE", ""], ["Reverb", "L", ""],
            ["Echo", "LEVEL", ""], ["Echo", "REPEAT", ""], ["Echo", "DELAY", ""], ["Echo", "MIC A", ""],
            ["Startup Limits", "MUSIC INIT", ""], ["Startup Limits", "MUSIC MAX", ""],
            ["Startup Limits", "MIC INIT", ""], ["Startup Limits", "MIC MAX", ""],
            ["Startup Limits", "EFFECT INIT", ""], ["Startup Limits", "MIC", ""],
            ["", "L", ""], ["", "MIC A", ""], ["main bus", "L", ""], ["MAIN BUS", "R", ""],
            ["Main Bus ", "L", ""], ["mic inputs", "MIC A", ""], ["toString", "L", ""],
            ["Main Bus", "constructor", ""], ["Main Bus", "LEFT", ""], ["Main Bus", "", ""],
        ]
        const buses = [["Main Bus", "main"], ["Surround Bus", "surround"], ["Center Bus", "center"],
                       ["Subwoofer Bus", "sub"]]
        const labels = [["L", "lVolDb"], ["l", "lVolDb"], ["R", "rVolDb"], ["r", "rVolDb"], ["CTR", "outputVolDb"],
                        ["ctr", "outputVolDb"], ["SUB", "outputVolDb"], ["Sub", "outputVolDb"],
                        ["MIC", "micDirect"], ["mic", "micDirect"], ["MUSIC", "musicLevel"],
                        ["Music", "musicLevel"], ["REV", "reverbLevel"], ["ECHO", "echoLevel"], ["echo", "echoLevel"]]
        for (const b of buses) {
            for (const l of labels)
                rows.push([b[0], l[0], "outputs." + b[1] + "." + l[1]])
            rows.push([b[0], "MIC A", ""])
            rows.push([b[0], "LEVEL", ""])
        }
        return rows.map((r) => ({ tag: "'" + r[0] + "' / '" + r[1] + "'", title: r[0], label: r[1], path: r[2] }))
    }

    function test_livePathFor(data) {
        const panel = createTemporaryObject(barePanelComponent, testCase, { title: data.title })
        compare(panel.livePathFor(data.label), data.path)
    }

    function test_labelConversion() {
        const panel = createTemporaryObject(barePanelComponent, testCase, { title: "Main Bus" })
        compare(panel.livePathFor(undefined), "")
        compare(panel.livePathFor(null), "")
        compare(panel.muteCapable(undefined), false)
        panel.title = "Mic Inputs"
        compare(panel.livePathFor(["fbx"]), "mic.fbxLevel", "converted to text first")
    }

    function test_muteCapable_data() {
        const rows = []
        const labels = ["L", "l", "R", "r", "CTR", "ctr", "SUB", "sub", "MIC", "MUSIC", "REV", "ECHO", "MIC A",
                        "MIC B", "FBX", "LEVEL", "DECAY", "MUSIC INIT", ""]
        const capable = {
            "Main Bus": ["L", "R"], "Surround Bus": ["L", "R"], "Center Bus": ["CTR"], "Subwoofer Bus": ["SUB"],
            "Mic Inputs": [], "Reverb": [], "Echo": [], "Startup Limits": [], "main bus": [], "Center bus": [], "": []
        }
        for (const title in capable) {
            for (const label of labels)
                rows.push({ tag: "'" + title + "' / '" + label + "'", title: title, label: label,
                            capable: capable[title].indexOf(label.toUpperCase()) >= 0 })
        }
        return rows
    }

    function test_muteCapable(data) {
        const panel = createTemporaryObject(barePanelComponent, testCase, { title: data.title })
        compare(panel.muteCapable(data.label), data.capable)
    }

    function test_dispatchFindsTheFirstEngineAncestor() {
        const harness = createTemporaryObject(harnessComponent, testCase)
        const other = createTemporaryObject(harnessComponent, testCase)
        const host = createTemporaryObject(hostComponent, testCase, { engine: harness.engine, title: "Main Bus" })
        const panel = host.panel
        panel.dispatchLive("l", 999)
        compare(harness.edits, [{ path: "outputs.main.lVolDb", value: 999 }], "the value goes unchanged")
        // An engine without editDevicePath is passed over.
        host.engine = { editDevicePath: 1 }
        panel.dispatchLive("R", 3)
        compare(harness.count, 1)
        // Looked up anew on every edit.
        host.engine = other.engine
        panel.dispatchLive("R", 3)
        compare(other.edits, [{ path: "outputs.main.rVolDb", value: 3 }])
        // A label without a path never reaches the engine.
        panel.dispatchLive("LEVEL", 5)
        compare(other.count, 1)
        host.engine = undefined
        panel.dispatchLive("R", 4)
        compare(panel.studioEngine(), null)
        compare(harness.count + other.count, 2)
    }

    function test_noEngineKeepsEditsLocal() {
        const panel = createTemporaryObject(barePanelComponent, testCase, { title: "Main Bus", channels: RackLists.forTitle("Main Bus") })
        Frames.waitForFrame(panel)
        compare(panel.studioEngine(), null)
        const c = channel(panel, 0)
        part(c, "rackFader").forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(c.localValue, 11.5)
        compare(part(c, "readoutValue").text, "11.5")
    }

    function test_faderWritesOncePerChange_data() {
        const rows = []
        for (const title of ["Mic Inputs", "Main Bus", "Surround Bus", "Center Bus", "Subwoofer Bus"]) {
            const list = RackLists.forTitle(title)
            for (let i = 0; i < list.length; ++i)
                rows.push({ tag: title + " " + list[i].label, title: title, index: i })
        }
        return rows
    }

    function test_faderWritesOncePerChange(data) {
        const rig = makeRig(data.title)
        const c = channel(rig.panel, data.index)
        const entry = rig.panel.channels[data.index]
        const fader = part(c, "rackFader")
        fader.forceActiveFocus()
        const down = entry.value - entry.step >= entry.from
        keyClick(down ? Qt.Key_Down : Qt.Key_Up)
        const expected = entry.value + (down ? -entry.step : entry.step)
        const path = rig.panel.livePathFor(entry.label)
        verify(path !== "")
        compare(rig.harness.edits, [{ path: path, value: expected }])
        compare(c.localValue, expected)
        compare(rig.panel.selectedFader, data.index)
        // Home goes back to the list's value and is sent too.
        keyClick(Qt.Key_Home)
        compare(rig.harness.valuesFor(path), [expected, entry.value])
    }

    function test_muteSequence() {
        const rig = makeRig("Main Bus")
        const c = channel(rig.panel, 0)
        compare(c.localValue, 12)
        const key = part(c, "muteIconButton")
        const readout = part(c, "readout")
        verify(key.visible)
        mouseClick(key)
        verify(c.muted)
        compare(rig.harness.edits, [{ path: "outputs.main.lVolDb", value: -37.5 }])
        compare(part(c, "readoutValue").text, "12.0")
        tryCompare(readout.border, "color", Theme.amber)
        compare(readout.color, Qt.color("#171208"))
        compare(part(c, "caption").color, Theme.amber)
        compare(part(c, "caption").font.weight, Font.Bold)
        tryCompare(key, "color", Qt.color("#211607"))
        compare(part(c, "muteIcon").color, Theme.amber)
        compare(part(c, "muteIcon").strokeWidth, 2.1)
        // A fader move while muted sends the floor again; the readout follows the fader.
        const fader = part(c, "rackFader")
        fader.forceActiveFocus()
        for (let i = 0; i < 12; ++i)
            keyClick(Qt.Key_Down)
        compare(c.localValue, 6)
        compare(part(c, "readoutValue").text, "6.0")
        const floorOnly = rig.harness.valuesFor("outputs.main.lVolDb")
        compare(floorOnly.length, 13)
        verify(floorOnly.every((v) => v === -37.5))
        // The readout stays amber while the fader holds the focus.
        compare(readout.border.color, Theme.amber)
        mouseClick(key)
        verify(!c.muted)
        compare(rig.harness.valuesFor("outputs.main.lVolDb").slice(-1), [6])
        compare(rig.harness.count, 14)
        // The other level channel and the sends were never touched.
        compare(channel(rig.panel, 1).muted, false)
    }

    function test_restoreWhileMutedSendsFloor() {
        const rig = makeRig("Center Bus")
        const c = channel(rig.panel, 0)
        compare(part(c, "caption").text, "CTR")
        const fader = part(c, "rackFader")
        fader.forceActiveFocus()
        keyClick(Qt.Key_Up)
        mouseClick(part(c, "muteIconButton"))
        rig.harness.clear()
        mouseDoubleClickSequence(fader, 24, 80)
        compare(c.localValue, 12, "back at the list's value")
        const sent = rig.harness.valuesFor("outputs.center.outputVolDb")
        verify(sent.length >= 1)
        verify(sent.every((v) => v === -37.5))
    }

    function test_muteKeysByTitle_data() {
        return [
            { tag: "Main Bus", title: "Main Bus", keys: [true, true, false, false, false, false] },
            { tag: "Surround Bus", title: "Surround Bus", keys: [true, true, false, false, false, false] },
            { tag: "Center Bus", title: "Center Bus", keys: [true, false, false, false, false] },
            { tag: "Subwoofer Bus", title: "Subwoofer Bus", keys: [true, false, false, false, false] },
            { tag: "Mic Inputs", title: "Mic Inputs", keys: [false, false, false] },
            { tag: "Startup Limits", title: "Startup Limits", keys: [false, false, false, false, false] },
        ]
    }

    function test_muteKeysByTitle(data) {
        const rig = makeRig(data.title)
        for (let i = 0; i < data.keys.length; ++i) {
            const c = channel(rig.panel, i)
            compare(c.canMute, data.keys[i], "channel " + i)
            compare(part(c, "muteIconButton").visible, data.keys[i])
            const caption = part(c, "caption")
            const row = caption.parent.parent
            compare(row.spacing, data.keys[i] ? 4 : 0)
            compare(row.width, data.keys[i] ? caption.parent.width + 4 + 20 : caption.parent.width)
            // A channel that cannot mute ignores setMuted.
            if (!data.keys[i]) {
                c.setMuted(true)
                verify(!c.muted)
            }
        }
        compare(rig.harness.count, 0)
    }

    function test_readoutsFollowEntries_data() {
        return [
            { tag: "bus level at the floor", title: "Main Bus", index: 0, value: -37.5, text: "-37.5", unit: "dB" },
            { tag: "send level", title: "Main Bus", index: 2, value: 100, text: "100", unit: "%" },
            { tag: "mic volume", title: "Mic Inputs", index: 0, value: 96, text: "96", unit: "" },
            { tag: "startup limit", title: "Startup Limits", index: 1, value: 84, text: "84", unit: "" },
        ]
    }

    function test_readoutsFollowEntries(data) {
        const rig = makeRig(data.title)
        const list = RackLists.forTitle(data.title)
        list[data.index].value = data.value
        rig.panel.channels = list
        const c = channel(rig.panel, data.index)
        compare(part(c, "readoutValue").text, data.text)
        compare(part(c, "readoutUnit").visible, data.unit !== "")
        compare(part(c, "readoutUnit").text, data.unit)
        const number = part(c, "readoutValue")
        const unit = part(c, "readoutUnit")
        if (data.unit !== "")
            compare(unit.y + unit.baselineOffset, number.y + number.baselineOffset)
    }

    function test_badgeAndDefaults() {
        const rig = makeRig("Mic Inputs")
        const fbx = channel(rig.panel, 2)
        compare(part(fbx, "caption").text, "FBX")
        verify(part(fbx, "badge").visible)
        compare(part(fbx, "badge").text, "A+B")
        verify(!part(channel(rig.panel, 0), "badge").visible)
        // Missing keys: step 1, no unit, no decimals, empty label.
        rig.panel.channels = [{ value: 3.6, from: 0, to: 10 }, { label: 7, value: 2, from: 0, to: 10, step: 0, decimals: 2 }]
        const bare = channel(rig.panel, 0)
        compare(part(bare, "rackFader").step, 1)
        compare(part(bare, "caption").text, "")
        compare(part(bare, "readoutValue").text, "4")
        verify(!part(bare, "readoutUnit").visible)
        compare(part(channel(rig.panel, 1), "rackFader").step, 1)
        compare(part(channel(rig.panel, 1), "caption").text, "7")
        compare(part(channel(rig.panel, 1), "readoutValue").text, "2.00")
    }

    function test_faderSettings() {
        const rig = makeRig("Main Bus")
        rig.panel.accentColor = Theme.violet
        const c = channel(rig.panel, 1)
        const fader = part(c, "rackFader")
        compare(fader.from, -37.5)
        compare(fader.to, 24)
        compare(fader.step, 0.5)
        compare(fader.defaultValue, 12)
        compare(fader.accentColor, Theme.violet)
        compare(fader.height, 160)
        compare(rig.panel.faderHeight, 160)
        verify(!fader.selected)
        rig.panel.selectedFader = 1
        verify(fader.selected)
        verify(c.selected)
    }

    // A readback assigns a new list: the channels come back unmuted at the read values, the
    // selection stays, and nothing is sent.
    function test_readbackRebuildsChannels() {
        const rig = makeRig("Main Bus")
        const c = channel(rig.panel, 0)
        mouseClick(part(c, "muteIconButton"))
        part(channel(rig.panel, 3), "rackFader").forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(rig.panel.selectedFader, 3)
        rig.harness.clear()
        rig.harness.hydrate({ "36": 95, "42": 50 })
        compare(rig.harness.count, 0)
        const rebuilt = channel(rig.panel, 0)
        verify(!rebuilt.muted)
        compare(rebuilt.localValue, 10)
        compare(part(rebuilt, "readoutValue").text, "10.0")
        tryCompare(part(rebuilt, "readout").border, "color", Qt.color("#020304"))
        compare(channel(rig.panel, 3).localValue, 50)
        compare(rig.panel.selectedFader, 3, "the selection survives a rebuild")
    }

    function test_startupLimitsStayLocal() {
        const rig = makeRig("Startup Limits")
        rig.harness.hydrate()
        rig.harness.clear()
        const c = channel(rig.panel, 0)
        compare(c.localValue, 25)
        // A scripted run over every fader: keys, wheel, drag and double click.
        for (let i = 0; i < 5; ++i) {
            const fader = part(channel(rig.panel, i), "rackFader")
            fader.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Up, Qt.ShiftModifier)
            TestEvents.wheel(fader, 24, 80, 120)
            TestEvents.press(fader, 24, 80)
            TestEvents.move(fader, 24, 60)
            TestEvents.release(fader, 24, 60)
            mouseDoubleClickSequence(fader, 24, 80)
            keyClick(Qt.Key_PageUp)
            keyClick(Qt.Key_End)
        }
        TestEvents.press(part(channel(rig.panel, 2), "rackFader"), 24, 120)
        TestEvents.move(part(channel(rig.panel, 2), "rackFader"), 24, 90)
        TestEvents.release(part(channel(rig.panel, 2), "rackFader"), 24, 90)
        verify(channel(rig.panel, 2).localValue !== 25, "the fader moved")
        compare(part(channel(rig.panel, 2), "readoutValue").text, String(channel(rig.panel, 2).localValue))
        compare(rig.harness.count, 0)
        // A readback returns them to the read values.
        rig.harness.hydrate({ "11": 30 })
        compare(channel(rig.panel, 0).localValue, 30)
        compare(channel(rig.panel, 2).localValue, 26)
        compare(rig.harness.count, 0)
    }

    function test_titleSwitchesAtRunTime() {
        const rig = makeRig("Main Bus")
        const header = part(rig.panel, "headerTitle")
        const caption = part(rig.panel, "designCaption")
        compare(header.text, "MAIN BUS")
        verify(!caption.visible)
        verify(part(rig.panel, "mixerRow").visible)
        verify(!part(rig.panel, "fxRow").visible)
        compare(channel(rig.panel, 0).canMute, true)
        rig.host.title = "Reverb"
        compare(header.text, "REVERB")
        verify(rig.panel.compactCluster)
        verify(caption.visible)
        compare(caption.text, "SPACE DESIGN")
        verify(!part(rig.panel, "mixerRow").visible)
        verify(part(rig.panel, "fxRow").visible)
        compare(rig.panel.fxVisual1, 1575)
        rig.host.title = "Echo"
        compare(caption.text, "TIME DESIGN")
        compare(rig.panel.fxVisual2, 400)
        rig.host.title = "reverb"
        verify(!rig.panel.compactCluster)
        verify(!caption.visible)
        compare(header.text, "REVERB")
        rig.host.title = "Surround Bus"
        compare(rig.panel.livePathFor("L"), "outputs.surround.lVolDb")
        compare(channel(rig.panel, 0).canMute, true)
        rig.panel.channels = RackLists.forTitle("Mic Inputs")
        rig.host.title = "Center Bus"
        compare(channel(rig.panel, 0).canMute, false)
    }

    function test_fxVisualsFromTheList() {
        const panel = createTemporaryObject(barePanelComponent, testCase, { title: "Reverb", channels: RackLists.reverb() })
        compare([panel.fxVisual0, panel.fxVisual1, panel.fxVisual2], [100, 1575, 25])
        compare(panel.fxLevelNorm, 1)
        verify(panel.fxVisualActive)
        panel.setFxVisual(1, 2500)
        panel.setFxVisual(1.5, 9)
        panel.setFxVisual("2", 9)
        panel.setFxVisual(3, 9)
        panel.setFxVisual(-1, 9)
        compare([panel.fxVisual0, panel.fxVisual1, panel.fxVisual2], [100, 2500, 25])
        // Fewer than three entries leave the visuals as they were.
        panel.channels = RackLists.reverb().slice(0, 2)
        compare([panel.fxVisual0, panel.fxVisual1, panel.fxVisual2], [100, 2500, 25])
        panel.channels = [{ value: 0.00005 }, { value: 1 }, { value: 2 }, { value: 3 }]
        compare(panel.fxVisual0, 0.00005)
        verify(!panel.fxVisualActive)
        compare(panel.fxLevelNorm, 0.0000005)
        panel.fxVisual0 = 250
        compare(panel.fxLevelNorm, 1)
        // The mixer face never copies the list.
        const mixer = createTemporaryObject(barePanelComponent, testCase, { title: "Main Bus", channels: RackLists.forTitle("Main Bus") })
        compare([mixer.fxVisual0, mixer.fxVisual1, mixer.fxVisual2], [0, 0, 0])
        // A short list on a fresh panel keeps them at 0.
        const shortList = createTemporaryObject(barePanelComponent, testCase, { title: "Echo", channels: RackLists.echo().slice(0, 1) })
        compare([shortList.fxVisual0, shortList.fxVisual1, shortList.fxVisual2], [0, 0, 0])
        verify(!shortList.fxVisualActive)
    }

    function test_mixerLayout() {
        const rig = makeRig("Main Bus")
        const row = part(rig.panel, "mixerRow")
        tryVerify(() => !isPolishScheduled(row))
        compare(row.mapToItem(rig.panel, 0, 0).x, 10)
        compare(row.mapToItem(rig.panel, 0, 0).y, 45)
        compare(row.width, 700 - 20)
        compare(row.height, 304 - 35 - 18)
        let total = 0
        for (let i = 0; i < 6; ++i) {
            const c = channel(rig.panel, i)
            total += c.width
            fuzzyCompare(c.width, (680 - 10) / 6, 1)
            const cell = part(c, "captionCell")
            compare(cell.height, 25)
            compare(cell.width, c.width - 4)
            compare(cell.x, 2)
            const fader = part(c, "rackFader")
            compare(fader.mapToItem(c, 0, 0).y, 25 + 3 + 2 + 3)
            compare(fader.width, 48)
            const readout = part(c, "readout")
            compare(readout.width, 58)
            compare(readout.height, 23)
            compare(readout.mapToItem(c, 0, 0).y, 33 + 160 + 3)
        }
        fuzzyCompare(total, 680 - 10, 0.5)
        compare(part(rig.panel, "headerRule").opacity, 0.72)
    }
    // A readout capsule is 58 px where its strip has room and narrows with a narrow strip,
    // centred, so neighbouring capsules never touch; the widest readout still fits in it.
    function test_capsuleWidth_data() {
        return [
            { tag: "room", title: "Main Bus", width: 700, capsule: 58 },
            { tag: "default window", title: "Main Bus", width: 359, capsule: (359 - 20 - 10) / 6 - 4 },
            { tag: "narrowest six", title: "Main Bus", width: 318, capsule: 44 },
            { tag: "narrowest five", title: "Center Bus", width: 310, capsule: (310 - 20 - 8) / 5 - 4 },
        ]
    }

    function test_capsuleWidth(data) {
        const rig = makeRig(data.title)
        rig.panel.channels = RackLists.forTitle(data.title, { outputs: { main: { lVolDb: -37.5 },
                                                                           center: { outputVolDb: -37.5 } } })
        rig.host.width = data.width
        const row = part(rig.panel, "mixerRow")
        tryVerify(() => !isPolishScheduled(row))
        const count = data.title === "Main Bus" ? 6 : 5
        let previousRight = -Infinity
        for (let i = 0; i < count; ++i) {
            const c = channel(rig.panel, i)
            const readout = part(c, "readout")
            // The layout places strips on whole pixels.
            fuzzyCompare(readout.width, data.capsule, 1)
            compare(readout.width, Math.min(58, c.width - 4), "capsule " + i + " inside its strip with a gap")
            const left = readout.mapToItem(row, 0, 0).x
            fuzzyCompare(left - c.mapToItem(row, 0, 0).x, (c.width - readout.width) / 2, 0.5)
            verify(left - previousRight >= 6, "capsules " + (i - 1) + " and " + i + " stay apart")
            previousRight = left + readout.width
            const number = part(readout, "readoutValue")
            verify(number.parent.width <= readout.width - 2, "readout " + number.text + " fits its capsule")
        }
        compare(part(channel(rig.panel, 0), "readoutValue").text, "-37.5")
    }
}
