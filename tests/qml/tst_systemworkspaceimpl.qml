import QtQuick
import QtQuick.Window
import QtTest
import VelquartStudio
import StudioTest

// The System page's shared state and card logic against a fake device manager, preset
// manager, bridge and engine, hosted in a window that carries the window properties the
// page reads: no device manager, the state lookups, the slot rules, the staging texts and
// which call each key makes.
Item {
    id: scene
    width: 300
    height: 200

    Component {
        id: managerComponent

        QtObject {
            property bool connected: false
            property int activeSlot: 0
            property bool usbStoreAvailable: false
            property bool busy: false
            property bool recallBusy: false
            property bool storeBusy: false
            property bool useInitVolume: false
            property string progress: ""
            property var calls: []
            function record(call) { calls = calls.concat([call]) }
            function recallMode(slot) { record("recall " + slot) }
            function saveCurrentToSlot(slot) { record("save " + slot) }
            function setUseInitVolume(on) { record("initVolume " + on) }
            function uploadSlotImage(slot, image) { record("upload " + slot + " " + image) }
        }
    }

    Component {
        id: bridgeComponent

        QtObject {
            property var engine: null
            property bool editTracking: true
            property bool loaded: false
            property bool checksumOk: false
            property bool dirty: false
            property int changedByteCount: 0
            property bool editPersistenceEnabled: false
            property string sourceName: ""
            property string presetName: ""
            property string lastError: ""
            property string presetFolder: ""
            property var builtInPresets: []
            property var folderPresets: []
            property var combinedPresets: []
            property var calls: []
            function record(call) { calls = calls.concat([call]) }
            function loadBuiltInPreset(i) { record("builtIn " + i + " tracking " + editTracking); return true }
            function loadFolderPreset(i) { record("folder " + i + " tracking " + editTracking); return true }
            function previewLoadedPreset() { record("preview"); return true }
            function deviceSlotImage() { return "IMAGE" }
            function refreshPresetFolder() { record("refresh") }
        }
    }

    Component {
        id: engineComponent

        QtObject {
            property var deviceState: ({})
            function editDevicePath(path, value) {}
        }
    }

    Component {
        id: deviceComponent

        QtObject {
            property var presetManager: null
            property var presetFileBridge: null
        }
    }

    Component {
        id: hostComponent

        Window {
            id: hostWindow
            property var deviceManager: null
            property var studioEngine: null
            property int selectedSection: 8
            property alias page: page
            width: 1484
            height: 920
            visible: true

            SystemWorkspaceImpl {
                id: page
                anchors.fill: parent
                engine: hostWindow.studioEngine
            }
        }
    }

    TestCase {
        name: "SystemWorkspaceImpl"
        when: windowShown

        property var host: null
        property var manager: null
        property var bridge: null
        property var engine: null

        function makeHost(withDevice) {
            engine = createTemporaryObject(engineComponent, scene)
            manager = createTemporaryObject(managerComponent, scene)
            bridge = createTemporaryObject(bridgeComponent, scene)
            const device = withDevice ? createTemporaryObject(deviceComponent, scene,
                                                              { presetManager: manager, presetFileBridge: bridge })
                                      : null
            host = createTemporaryObject(hostComponent, scene, { deviceManager: device, studioEngine: engine })
            verify(host)
            Frames.waitForFrame(host.contentItem)
            return host.page
        }

        function find(name) {
            const found = findChild(host.contentItem, name)
            verify(found, "no item " + name)
            return found
        }

        function tap(name) {
            const it = find(name)
            mouseClick(it, it.width / 2, it.height / 2)
        }

        function test_withoutADeviceManagerNothingIsReachable() {
            const page = makeHost(false)
            compare(page.presetManager, null)
            compare(page.fileBridge, null)
            compare(page.deviceConnected, false)
            compare(page.pcUploadReady, false)
            for (const key of ["openKey", "saveAsKey", "previewUploadKey", "massKey", "recallKey", "saveKey", "resetAllKey"])
                compare(find(key).enabled, false, key)
            compare(find("initVolumeCheck").enabled, false)
            compare(find("progressLabel").visible, false)
            compare(find("emptyText").text, "Built-in preset bank unavailable")
            compare(find("statusLine").text, "PC library is separate from the 10 hardware slots")
            compare(find("stagedName").text, "NO PRESET STAGED")
            tap("slotRow3")
            compare(page.selectedDeviceSlot, 3, "rows stay clickable")
            page.loadPcLibraryEntry(0)
            page.previewOrUploadLoadedPreset()
        }

        function test_systemValue_data() {
            return [
                { tag: "zero is a value", value: 0, expected: 0 },
                { tag: "false is a value", value: false, expected: false },
                { tag: "empty text is missing", value: "", expected: "fallback" },
                { tag: "null is missing", value: null, expected: "fallback" },
                { tag: "undefined is missing", value: undefined, expected: "fallback" },
                { tag: "a name", value: "T388", expected: "T388" }
            ]
        }

        function test_systemValue(data) {
            const page = makeHost(true)
            engine.deviceState = { system: { key: data.value } }
            compare(page.systemValue("key", "fallback"), data.expected)
            compare(page.systemValue("other", "fallback"), "fallback")
            engine.deviceState = {}
            compare(page.systemValue("key", "fallback"), "fallback")
        }

        function test_slotNames_data() {
            const ten = ["A", "B", "", "D", "E", "F", "G", "H", "I", "A VERY LONG MODE NAME"]
            return [
                { tag: "ten names", names: ten, connected: true, shown: ten },
                { tag: "nine names", names: ten.slice(0, 9), connected: true, shown: null },
                { tag: "no names", names: undefined, connected: true, shown: null },
                { tag: "offline", names: ten, connected: false, shown: null }
            ]
        }

        function test_slotNames(data) {
            const page = makeHost(true)
            engine.deviceState = { system: { deviceModeNames: data.names } }
            manager.connected = data.connected
            const shown = data.shown || page.defaultDeviceSlots
            for (let i = 0; i < 10; ++i)
                compare(findChild(find("slotRow" + i), "slotName").text, shown[i])
            page.selectedDeviceSlot = 9
            compare(page.selectedDeviceModeName, data.connected ? String(shown[9]).substring(0, 16) : "")
            compare(find("modeNameInput").color, data.connected ? Theme.amber : Theme.textDim)
        }

        function test_rowsAreKeptAcrossReadbacks_data() {
            const names = ["A", "B", "C", "D", "E", "F", "G", "H", "I", "J"]
            const renamed = ["K", "L", "M", "N", "O", "P", "Q", "R", "S", "T"]
            return [
                { tag: "same names again", next: names, shown: names },
                { tag: "other names", next: renamed, shown: renamed },
                { tag: "names missing", next: undefined, shown: null }
            ]
        }

        // A readback hands the page a new list of names: the same ten rows take the new
        // names, none is made anew, so a click during a readback lands on its row.
        function test_rowsAreKeptAcrossReadbacks(data) {
            const page = makeHost(true)
            manager.connected = true
            engine.deviceState = { system: { deviceModeNames: ["A", "B", "C", "D", "E", "F", "G", "H", "I", "J"] } }
            const rows = []
            for (let i = 0; i < 10; ++i)
                rows.push(find("slotRow" + i))
            const before = page.deviceSlots
            engine.deviceState = { system: { deviceModeNames: data.next } }
            verify(page.deviceSlots !== before, "the readback gave a new list")
            // Rows made anew would have replaced these by now.
            wait(0)
            const shown = data.shown || page.defaultDeviceSlots
            for (let i = 0; i < 10; ++i) {
                verify(find("slotRow" + i) === rows[i], "row " + i + " is the same object")
                compare(findChild(rows[i], "slotName").text, shown[i])
            }
            tap("slotRow6")
            compare(page.selectedDeviceSlot, 6)
        }

        function test_selectionFollowsTheActiveSlot() {
            const page = makeHost(true)
            manager.activeSlot = 3
            compare(page.activeDeviceSlot, -1, "no active slot while not connected")
            manager.connected = true
            compare(page.activeDeviceSlot, 2)
            compare(page.selectedDeviceSlot, 2)
            compare(findChild(find("slotRow2"), "slotBadge").text, "ACTIVE")
            tap("slotRow5")
            compare(page.selectedDeviceSlot, 5)
            manager.activeSlot = 0
            compare(page.selectedDeviceSlot, 5)
            manager.activeSlot = 12
            compare(page.activeDeviceSlot, 9)
            compare(page.selectedDeviceSlot, 9)
            manager.connected = false
            compare(page.activeDeviceSlot, -1)
            compare(page.selectedDeviceSlot, 9, "a disconnect keeps the selection")
        }

        function test_bridgeTakesTheEngineAndStopsTrackingOnConnect() {
            const page = makeHost(true)
            compare(bridge.engine, engine)
            compare(bridge.editTracking, false)
            bridge.editTracking = true
            manager.connected = true
            compare(bridge.editTracking, false)
            bridge.editTracking = true
            bridge.builtInPresets = [{ valid: true, fileName: "a.t388" }, { valid: false, fileName: "b.t388" }]
            tap("presetRow1")
            compare(bridge.calls, [])
            tap("presetRow0")
            compare(bridge.calls, ["builtIn 0 tracking false"])
            page.pcLibraryTab = 1
            bridge.folderPresets = [{ valid: true, fileName: "c.t388" }]
            tap("presetRow0")
            compare(bridge.calls[1], "folder 0 tracking false")
        }

        function test_rowTexts_data() {
            return [
                { tag: "display name", entry: { valid: true, displayName: "SHOW", fileName: "f.t388", description: "D" }, name: "SHOW", description: "D" },
                { tag: "file name", entry: { valid: true, displayName: "", fileName: "f.t388", presetName: "P" }, name: "f.t388", description: "P" },
                { tag: "neither", entry: { valid: false }, name: "T388 PRESET", description: "" }
            ]
        }

        function test_rowTexts(data) {
            makeHost(true)
            bridge.builtInPresets = [data.entry]
            const row = find("presetRow0")
            compare(findChild(row, "rowName").text, data.name)
            compare(findChild(row, "rowDescription").text, data.description)
            compare(findChild(row, "rowState").text, data.entry.valid ? "SELECT" : "INVALID")
        }

        function test_stagedByFileNameOnBothTabsAndTheTexts() {
            const page = makeHost(true)
            bridge.builtInPresets = [{ valid: true, fileName: "same.t388" }]
            bridge.folderPresets = [{ valid: true, fileName: "same.t388" }]
            bridge.loaded = true
            bridge.checksumOk = true
            bridge.sourceName = "same.t388"
            bridge.presetName = "STAGED ONE"
            compare(findChild(find("presetRow0"), "rowState").text, "STAGED")
            page.pcLibraryTab = 1
            compare(findChild(find("presetRow0"), "rowState").text, "STAGED")
            compare(find("stagedBadge").text, "STAGED")
            compare(find("statusLine").text, "Offline · press Preview to inspect and edit this preset")
            tap("previewUploadKey")
            compare(bridge.calls, ["preview"])

            bridge.dirty = true
            bridge.changedByteCount = 3
            compare(find("statusLine").text, "Verified edit · 3 changed byte(s) incl. checksum")
            bridge.lastError = "Folder preset tidak valid."
            compare(find("statusLine").text, "Folder preset tidak valid.", "an error wins over the count")
            compare(find("statusLine").color, Theme.amber)
        }

        function test_keysWhileOperationsRun() {
            const page = makeHost(true)
            bridge.loaded = true
            bridge.checksumOk = true
            manager.connected = true
            manager.usbStoreAvailable = true
            tap("slotRow4")
            tap("previewUploadKey")
            compare(manager.calls, ["upload 5 IMAGE"])
            tap("saveKey")
            tap("recallKey")
            tap("initVolumeCheck")
            compare(manager.calls, ["upload 5 IMAGE", "save 5", "recall 5", "initVolume true"])

            manager.busy = true
            manager.recallBusy = true
            compare(find("previewUploadKey").text, "Upload")
            compare(find("previewUploadKey").enabled, false)
            compare(find("massKey").text, "Mass")
            compare(find("massKey").enabled, false)
            compare(find("recallKey").text, "Recalling…")
            manager.recallBusy = false
            manager.storeBusy = true
            for (const key of ["previewUploadKey", "massKey"])
                compare(find(key).text, "Uploading…", key)
            compare(find("saveKey").text, "Saving…")
            tap("slotRow7")
            tap("initVolumeCheck")
            compare(page.selectedDeviceSlot, 4)
            compare(manager.calls.length, 4)
        }

        function test_presetPanelIsStatic() {
            const panel = createTemporaryObject(Qt.createComponent("qrc:/VelquartStudio/components/PresetPanel.qml"), scene)
            verify(panel)
            compare(panel.height, 190)
            compare(panel.width, 0)
            compare(panel.accentTop, true)
            compare(panel.accentColor, Theme.amber)
            compare(findChild(panel, "titleText").text, "DEFAULT FLAT")
            compare(findChild(panel, "nameText").color, Theme.amber)
            compare(findChild(panel, "statusDot").color, Theme.green)
        }
    }
}
