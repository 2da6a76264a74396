import QtQuick
import QtTest
import VelquartStudio
import StudioTest

Item {
    id: scene
    width: 1460
    height: 200

    // Stand-ins for the device manager, its preset objects and the engine: the same
    // property names and invokables, each call recorded.
    Component {
        id: managerComponent
        QtObject {
            property string status: "disconnected"
            readonly property bool connected: status === "connected"
            property string transportMode: "bt"
            property bool liveEnabled: false
            property bool muted: false
            property string lastError: ""
            property string portLabel: "No device"
            property QtObject presetManager: QtObject { property int activeSlot: 0 }
            property QtObject presetFileBridge: QtObject {
                property bool loaded: false
                property bool dirty: false
                property bool editPersistenceEnabled: false
                property string presetName: ""
                property string sourceName: ""
            }
            property var calls: []
            function sendPlayerCommand(command) { calls.push("player:" + command) }
            function toggleMute() { calls.push("mute") }
            function setTransportMode(mode) { calls.push("mode:" + mode) }
            function toggleConnection() { calls.push("toggle") }
            function saveSupportReport(url) { calls.push("save:" + url); return true }
        }
    }
    Component {
        id: engineComponent
        QtObject { property var deviceState: ({}) }
    }
    Component {
        id: barComponent
        TopBar {
            x: 0
            y: 60
            width: 1460
            height: 52
        }
    }
    Component {
        id: spyComponent
        SignalSpy { signalName: "aboutRequested" }
    }

    TestCase {
        id: testCase
        name: "TopBar"
        when: windowShown

        property var manager: null
        property var engine: null
        property var bar: null

        function init() {
            manager = createTemporaryObject(managerComponent, scene)
            engine = createTemporaryObject(engineComponent, scene)
            bar = createTemporaryObject(barComponent, scene, { deviceManager: manager, engine: engine })
            verify(bar)
            // Rows and layouts place their items at the first polish.
            Frames.waitForFrame(bar)
            mouseMove(scene, 5, 195)
        }

        function item(name) {
            const found = findChild(bar, name)
            verify(found, "no " + name)
            return found
        }
        function text(name) { return item(name).text }
        function bridge() { return manager.presetFileBridge }
        function modeNames(names) { engine.deviceState = { system: { deviceModeNames: names } } }

        function colorIs(actual, expected) {
            const a = Qt.color(actual), e = Qt.color(expected)
            const near = (x, y) => Math.abs(x - y) <= 0.6 / 255
            return near(a.r, e.r) && near(a.g, e.g) && near(a.b, e.b) && near(a.a, e.a)
        }
        function verifyColor(actual, expected, what) {
            verify(colorIs(actual, expected), what + ": " + actual + " is not " + expected)
        }
        function withAlpha(c, a) {
            const base = Qt.color(c)
            return Qt.rgba(base.r, base.g, base.b, a)
        }

        function test_layout() {
            compare(bar.implicitHeight, 52)
            compare(bar.accentTop, false)
            const sizes = [["playerGroup", 142, 34], ["presetContextChip", 144, 34], ["transportModeSegment", 104, 29],
                           ["connectKey", 94, 30], ["statusDisplay", 76, 29], ["aboutKey", 32, 30],
                           ["supportKey", 94, 30], ["rewindKey", 27, 26], ["playPauseKey", 31, 26],
                           ["forwardKey", 27, 26], ["muteKey", 27, 26]]
            for (const [name, w, h] of sizes) {
                compare(item(name).width, w, name + " width")
                compare(item(name).height, h, name + " height")
            }
            // Left to right, each vertically centred in the bar.
            const order = ["playerGroup", "presetContextChip", "transportModeSegment", "connectKey", "statusDisplay",
                           "aboutKey", "supportKey"]
            let lastRight = 0
            for (const name of order) {
                const pos = item(name).mapToItem(bar, 0, 0)
                verify(pos.x >= lastRight, name + " starts before the item on its left ends")
                lastRight = pos.x + item(name).width
                // Layouts place items on whole pixels: an odd height sits half a pixel low.
                verify(Math.abs(pos.y + item(name).height / 2 - 26) <= 0.5, name + " centre")
            }
            verify(lastRight <= bar.width - 14)
            compare(item("supportKey").mapToItem(bar, 0, 0).x + 94, bar.width - 14)
            compare(text("brandName"), "Velquart")
            compare(text("brandModel"), "T388")
            compare(text("brandCaption"), "KARAOKE PROCESSOR")
            verifyColor(item("brandModel").color, Theme.amber, "T388")
        }

        function test_status_data() {
            return [
                { tag: "connected", status: "connected", word: "ONLINE", color: Theme.accent, dot: 1, border: 0.48, line: 0.22 },
                { tag: "connecting", status: "connecting", word: "CONNECT", color: Theme.amber, dot: 1, border: 0.48, line: 0.22 },
                { tag: "syncing", status: "syncing", word: "SYNC", color: Theme.amber, dot: 1, border: 0.48, line: 0.22 },
                { tag: "error", status: "error", word: "ERROR", color: "#FF6B75", dot: 1, border: 0.48, line: 0.08 },
                { tag: "disconnected", status: "disconnected", word: "OFFLINE", color: Theme.textDim, dot: 0.55, border: 0.22, line: 0.08 },
                { tag: "other word", status: "sleeping", word: "OFFLINE", color: Theme.textDim, dot: 1, border: 0.22, line: 0.08 },
            ]
        }

        function test_status(data) {
            manager.status = data.status
            compare(bar.deviceStatusText, data.word)
            compare(text("statusWord"), data.word)
            verifyColor(bar.deviceStatusAccent, data.color, "accent")
            verifyColor(item("statusWord").color, data.color, "word")
            verifyColor(item("statusDot").color, data.color, "dot")
            compare(item("statusDot").opacity, data.dot)
            verifyColor(item("statusDisplay").border.color, withAlpha(data.color, data.border), "border")
            verifyColor(item("statusTopLine").color, data.color, "top line")
            compare(item("statusTopLine").opacity, data.line)
            compare(item("statusWord").font.pixelSize, 9)
            compare(item("statusWord").font.weight, Font.Bold)
            fuzzyCompare(item("statusWord").font.letterSpacing, 0.55, 1 / 64)
        }

        function test_enabling_data() {
            return [
                { tag: "disconnected", status: "disconnected", connectText: "Connect", connectIcon: "cable", connectOn: false, connectEnabled: true, modeEnabled: true, player: false },
                { tag: "connecting", status: "connecting", connectText: "Disconnect", connectIcon: "cable", connectOn: false, connectEnabled: false, modeEnabled: false, player: false },
                { tag: "syncing", status: "syncing", connectText: "Disconnect", connectIcon: "cable", connectOn: false, connectEnabled: false, modeEnabled: false, player: false },
                { tag: "connected", status: "connected", connectText: "Disconnect", connectIcon: "unplug", connectOn: true, connectEnabled: true, modeEnabled: true, player: true },
                { tag: "error", status: "error", connectText: "Connect", connectIcon: "cable", connectOn: false, connectEnabled: true, modeEnabled: true, player: false },
            ]
        }

        function test_enabling(data) {
            manager.status = data.status
            compare(text("connectKey"), data.connectText)
            compare(item("connectKey").iconName, data.connectIcon)
            compare(item("connectKey").checked, data.connectOn)
            compare(item("connectKey").enabled, data.connectEnabled)
            compare(item("btKey").enabled, data.modeEnabled)
            compare(item("usbKey").enabled, data.modeEnabled)
            for (const key of ["rewindKey", "playPauseKey", "forwardKey", "muteKey"])
                compare(item(key).enabled, data.player, key)
            verify(item("aboutKey").enabled)
            verify(item("supportKey").enabled)
            // A disabled key ignores clicks.
            for (const key of ["connectKey", "btKey", "rewindKey", "muteKey"])
                mouseClick(item(key))
            const expected = []
            if (data.connectEnabled) expected.push("toggle")
            if (data.modeEnabled) expected.push("mode:bt")
            if (data.player) expected.push("player:rewind", "mute")
            compare(manager.calls, expected)
        }

        function test_keyCalls() {
            manager.status = "connected"
            const clicks = [["rewindKey", "player:rewind"], ["forwardKey", "player:forward"],
                            ["playPauseKey", "player:playPause"], ["muteKey", "mute"], ["usbKey", "mode:usb"],
                            ["btKey", "mode:bt"], ["connectKey", "toggle"]]
            for (const [key, call] of clicks) {
                manager.calls = []
                mouseClick(item(key))
                compare(manager.calls, [call], key)
            }
            const about = createTemporaryObject(spyComponent, scene, { target: bar })
            manager.calls = []
            mouseClick(item("aboutKey"))
            compare(about.count, 1)
            compare(manager.calls, [])
        }

        function test_modeKeysFollowTheMode() {
            verify(item("btKey").checked && !item("usbKey").checked)
            manager.transportMode = "usb"
            verify(!item("btKey").checked && item("usbKey").checked)
            compare(item("btKey").iconName, "bluetooth")
            compare(item("usbKey").iconName, "usb")
            verify(item("btKey").mixerSelect && item("btKey").compact && item("btKey").toolbar)
        }

        function test_playState() {
            manager.status = "connected"
            const play = item("playPauseKey")
            compare(play.iconName, "play")
            verify(!play.checked && !play.neonAccent && play.accentIcon)
            mouseClick(play)
            verify(bar.transportPlaying)
            compare(play.iconName, "pause")
            verify(play.checked && play.neonAccent)
            mouseClick(play)
            verify(!bar.transportPlaying)
            compare(play.iconName, "play")
            mouseClick(play)
            compare(play.iconName, "pause")
            // Any status after which the link is not connected brings "play" back.
            manager.status = "error"
            verify(!bar.transportPlaying)
            compare(play.iconName, "play")
            compare(manager.calls, ["player:playPause", "player:playPause", "player:playPause"])
        }

        function test_muteFollowsTheManager() {
            manager.status = "connected"
            const mute = item("muteKey")
            compare(mute.iconName, "volume-x")
            mouseClick(mute)
            // The key never changes itself: it lights when the manager says so.
            verify(!mute.checked && !mute.danger)
            manager.muted = true
            verify(mute.checked && mute.danger)
            manager.muted = false
            verify(!mute.checked && !mute.danger)
        }

        function test_live() {
            const live = item("liveIndicator")
            const cluster = item("linkCluster")
            verify(!live.visible)
            const narrow = cluster.width
            manager.liveEnabled = true
            verify(live.visible)
            tryVerify(() => cluster.width > narrow)
            manager.liveEnabled = false
            verify(!live.visible)
            tryCompare(cluster, "width", narrow)
        }

        // The chip: kind, name, accent; the device slot case first, then the staged file,
        // then the device state.
        function test_chip_data() {
            const names = ["ALL GENRE", "BROADCAST", "POP", "ROCK", "", "", "", "", "", "JAZZ"]
            return [
                { tag: "start", kind: "NO PRESET", name: "OFFLINE", accent: Theme.textDim },
                { tag: "slot 3 named", connected: true, slot: 3, names: ["A", "B", "POP", "  "], kind: "DEVICE SLOT 03", name: "POP", accent: Theme.accent },
                { tag: "slot 3 blank name", connected: true, slot: 3, names: ["A", "B", "   "], kind: "DEVICE SLOT 03", name: "SLOT 03", accent: Theme.accent },
                { tag: "slot 4 beyond names", connected: true, slot: 4, names: ["A", "B", "C"], kind: "DEVICE SLOT 04", name: "SLOT 04", accent: Theme.accent },
                { tag: "slot 10", connected: true, slot: 10, names: names, kind: "DEVICE SLOT 10", name: "JAZZ", accent: Theme.accent },
                { tag: "no readback", connected: true, slot: 2, kind: "DEVICE SLOT 02", name: "SLOT 02", accent: Theme.accent },
                { tag: "slot 0", connected: true, slot: 0, kind: "DEVICE STATE", name: "CURRENT DEVICE", accent: Theme.accent },
                { tag: "slot known offline", connected: false, slot: 3, names: names, kind: "NO PRESET", name: "OFFLINE", accent: Theme.textDim },
                { tag: "staged", file: { loaded: true, sourceName: "ROCK.T388" }, kind: "PC STAGED", name: "ROCK", accent: Theme.accent },
                { tag: "preview", file: { loaded: true, editPersistenceEnabled: true, sourceName: "ROCK.T388" }, kind: "PC PREVIEW", name: "ROCK", accent: Theme.accent },
                { tag: "preview edited", file: { loaded: true, editPersistenceEnabled: true, dirty: true, sourceName: "ROCK.T388" }, kind: "PC PREVIEW · EDITED", name: "ROCK", accent: Theme.amber },
                { tag: "name field wins", file: { loaded: true, presetName: "  Live Room  ", sourceName: "x.t388" }, kind: "PC STAGED", name: "Live Room", accent: Theme.accent },
                { tag: "other extension kept", file: { loaded: true, sourceName: " song.bin " }, kind: "PC STAGED", name: "song.bin", accent: Theme.accent },
                { tag: "nameless file offline", file: { loaded: true }, kind: "PC STAGED", name: "OFFLINE", accent: Theme.accent },
                { tag: "nameless file online", connected: true, file: { loaded: true }, kind: "PC STAGED", name: "CURRENT DEVICE", accent: Theme.accent },
                { tag: "dirty file online no slot", connected: true, file: { loaded: true, dirty: true, editPersistenceEnabled: true, sourceName: "a.t388" }, kind: "PC PREVIEW · EDITED", name: "a", accent: Theme.accent },
                { tag: "slot wins over file", connected: true, slot: 3, names: names, file: { loaded: true, sourceName: "ROCK.t388" }, kind: "DEVICE SLOT 03", name: "POP", accent: Theme.accent },
                { tag: "unloaded bridge ignored", file: { loaded: false, presetName: "X", dirty: true }, kind: "NO PRESET", name: "OFFLINE", accent: Theme.textDim },
            ]
        }

        function test_chip(data) {
            if (data.names)
                modeNames(data.names)
            if (data.file)
                for (const key in data.file)
                    bridge()[key] = data.file[key]
            manager.presetManager.activeSlot = data.slot || 0
            manager.status = data.connected ? "connected" : "disconnected"
            compare(bar.presetContextKind, data.kind)
            compare(bar.presetContextName, data.name)
            compare(text("presetKindLine"), data.kind)
            compare(text("presetNameLine"), data.name)
            verifyColor(bar.presetContextAccent, data.accent, "accent")
            verifyColor(item("presetKindLine").color, data.accent, "kind line")
            const none = data.kind === "NO PRESET"
            verifyColor(item("presetNameLine").color, none ? Theme.textDim : Theme.text, "name line")
            verifyColor(item("presetContextChip").border.color, withAlpha(data.accent, none ? 0.18 : 0.42), "chip border")
            compare(item("presetContextTopLine").opacity, none ? 0.07 : 0.18)
            compare(item("presetKindLine").elide, Text.ElideRight)
            compare(item("presetNameLine").elide, Text.ElideRight)
        }

        function test_slotLabel_data() {
            return [
                { tag: "1", arg: 1, out: "01" }, { tag: "9", arg: 9, out: "09" }, { tag: "10", arg: 10, out: "10" },
                { tag: "12", arg: 12, out: "12" }, { tag: "0", arg: 0, out: "" }, { tag: "negative", arg: -3, out: "" },
                { tag: "2.5 rounds up", arg: 2.5, out: "03" }, { tag: "0.5 rounds up", arg: 0.5, out: "01" },
                { tag: "0.4", arg: 0.4, out: "" }, { tag: "text number", arg: "7", out: "07" },
                { tag: "not a number", arg: "x", out: "" }, { tag: "undefined", arg: undefined, out: "" },
            ]
        }

        function test_slotLabel(data) {
            compare(bar.slotLabel(data.arg), data.out)
        }

        function test_deviceModeName_data() {
            const names = [" POP ", "ROCK", "", null]
            return [
                { tag: "first trimmed", state: { system: { deviceModeNames: names } }, slot: 1, out: "POP" },
                { tag: "second", state: { system: { deviceModeNames: names } }, slot: 2, out: "ROCK" },
                { tag: "rounded", state: { system: { deviceModeNames: names } }, slot: 1.6, out: "ROCK" },
                { tag: "empty entry", state: { system: { deviceModeNames: names } }, slot: 3, out: "" },
                { tag: "null entry", state: { system: { deviceModeNames: names } }, slot: 4, out: "" },
                { tag: "beyond the list", state: { system: { deviceModeNames: names } }, slot: 5, out: "" },
                { tag: "zero", state: { system: { deviceModeNames: names } }, slot: 0, out: "" },
                { tag: "not a number", state: { system: { deviceModeNames: names } }, slot: "x", out: "" },
                { tag: "no list", state: { system: {} }, slot: 1, out: "" },
                { tag: "no system", state: {}, slot: 1, out: "" },
            ]
        }

        function test_deviceModeName(data) {
            engine.deviceState = data.state
            compare(bar.deviceModeName(data.slot), data.out)
        }

        function test_deviceModeNameWithoutEngine() {
            const lone = createTemporaryObject(barComponent, scene, { deviceManager: manager, engine: null })
            compare(lone.deviceModeName(1), "")
        }

        function test_tooltips_data() {
            return [
                { tag: "port label", hover: "statusHover", tip: "statusToolTip", label: "COM7 · Bluetooth SPP · LIVE", error: "", text: "COM7 · Bluetooth SPP · LIVE", delay: 350, key: "" },
                { tag: "error wins", hover: "statusHover", tip: "statusToolTip", label: "T388 BT not found", error: "Port <b>busy</b>", text: "Port <b>busy</b>", delay: 350, key: "" },
                { tag: "chip", hover: "presetContextHover", tip: "presetContextToolTip", label: "", error: "", text: "NO PRESET — OFFLINE", delay: 350, key: "" },
                { tag: "about", hover: "aboutHover", tip: "aboutToolTip", label: "", error: "", text: "About Velquart T388", delay: 300, key: "aboutKey" },
                { tag: "support", hover: "supportHover", tip: "supportToolTip", label: "", error: "", text: "Export bounded T388 diagnostics", delay: 350, key: "supportKey" },
            ]
        }

        function test_tooltips(data) {
            manager.portLabel = data.label
            manager.lastError = data.error
            const tip = item(data.tip)
            compare(tip.delay, data.delay)
            mouseMove(item(data.hover))
            tryVerify(() => tip.visible, 2000)
            // A key under the area keeps its own hover face as well.
            if (data.key !== "")
                verify(findChild(item(data.key), "mouse").containsMouse)
            compare(tip.text, data.text)
            const content = findChild(tip.contentItem.parent, "toolTipText") || tip.contentItem
            compare(content.textFormat, Text.PlainText)
            compare(content.text, data.text)
            mouseMove(scene, 5, 195)
            tryVerify(() => !tip.visible, 2000)
        }

        function test_noStatusTooltipWithoutText() {
            manager.portLabel = ""
            manager.lastError = ""
            mouseMove(item("statusHover"))
            wait(600)
            verify(!item("statusToolTip").visible)
        }

        function test_hoverAreasLetClicksThrough() {
            mouseMove(item("supportHover"))
            tryVerify(() => item("supportToolTip").visible, 2000)
            // The key under the hover area still takes the click.
            const about = createTemporaryObject(spyComponent, scene, { target: bar })
            mouseClick(item("aboutKey"))
            compare(about.count, 1)
        }

        function test_markupShownLiterally() {
            bridge().loaded = true
            bridge().presetName = "<img src=\"x.png\">"
            compare(text("presetNameLine"), "<img src=\"x.png\">")
            compare(item("presetNameLine").textFormat, Text.PlainText)
            compare(item("presetKindLine").textFormat, Text.PlainText)
            // Drawn as the characters: far wider than an image reference would leave.
            verify(item("presetNameLine").contentWidth > 40)
        }
    }
}
