import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import VelquartStudio

// The System page: the PC preset library, the processor's ten slots, its identity and
// lock displays, the start-up limits and recording row and the master strip. The preset
// objects come from the window's device manager; the cards read the shared state derived
// here and call the backend only through the functions below.
Item {
    id: root

    required property var engine
    readonly property var presetManager: d.deviceManager ? (d.deviceManager.presetManager || null) : null
    readonly property var fileBridge: d.deviceManager ? (d.deviceManager.presetFileBridge || null) : null
    readonly property bool deviceConnected: !!presetManager && presetManager.connected === true
    readonly property bool offlineFileMode: !deviceConnected
    readonly property bool stagedPresetReady: !!fileBridge && fileBridge.loaded === true && fileBridge.checksumOk === true
    readonly property bool offlineEditMode: offlineFileMode && !!fileBridge && fileBridge.editPersistenceEnabled === true
    // While a link is being made, edits wait outside the staged file: a copy saved then would
    // lack what the editor shows.
    readonly property bool linkBeingMade: !!d.deviceManager
                                          && (d.deviceManager.status === "connecting" || d.deviceManager.status === "syncing")
    readonly property bool pcUploadReady: stagedPresetReady && !!presetManager && presetManager.usbStoreAvailable === true
                                          && presetManager.busy !== true
    readonly property var defaultDeviceSlots: ["SLOT 01", "SLOT 02", "SLOT 03", "SLOT 04", "SLOT 05",
                                               "SLOT 06", "SLOT 07", "SLOT 08", "SLOT 09", "SLOT 10"]
    property int pcLibraryTab: 0
    readonly property int activeDeviceSlot: activeSlotFrom(deviceConnected, presetManager ? presetManager.activeSlot : 0)
    property int selectedDeviceSlot: 0
    property var deviceSlots: {
        if (!deviceConnected)
            return defaultDeviceSlots
        const names = systemValue("deviceModeNames", defaultDeviceSlots)
        return names && names.length === 10 ? names : defaultDeviceSlots
    }
    readonly property string selectedDeviceModeName: {
        if (!deviceConnected || selectedDeviceSlot < 0 || selectedDeviceSlot >= deviceSlots.length)
            return ""
        const name = deviceSlots[selectedDeviceSlot]
        return (name === undefined || name === null ? "" : String(name)).substring(0, 16)
    }
    readonly property int lowerRackHeight: 304
    // The map the page's lookups read, and the readbacks that rebuild its lists.
    readonly property DeviceStateView deviceView: DeviceStateView { engine: root.engine }

    QtObject {
        id: d
        readonly property var hostWindow: root.Window.window
        readonly property var deviceManager: hostWindow && hostWindow.deviceManager ? hostWindow.deviceManager : null
        readonly property int gap: 12
        // The save waiting for the answer to the replace question.
        property url pendingSave
        // The folder of the last file opened or saved, or the last folder set here or in the
        // mass-upload window: every preset dialog starts there, else in the preset folder. A
        // choice that was refused, declined, cancelled or failed leaves it.
        property url lastFolder
    }

    function activeSlotFrom(connected, slot) {
        const n = Number(slot)
        if (!connected || !(n > 0))
            return -1
        return Math.max(0, Math.min(9, n - 1))
    }

    function systemValue(key, fallback) {
        const state = deviceView.map()
        const group = state ? state["system"] : null
        const value = group ? group[key] : undefined
        if (value === undefined || value === null || value === "")
            return fallback
        return value
    }

    function bindFileBridgeEngine() {
        if (!fileBridge)
            return
        fileBridge.engine = engine
        fileBridge.editTracking = false
    }

    function previewOrUploadLoadedPreset() {
        if (!stagedPresetReady)
            return
        if (offlineFileMode) {
            fileBridge.previewLoadedPreset()
            return
        }
        if (!pcUploadReady)
            return
        presetManager.uploadSlotImage(selectedDeviceSlot + 1, fileBridge.deviceSlotImage())
    }

    function loadPcLibraryEntry(index) {
        if (!fileBridge)
            return
        bindFileBridgeEngine()
        if (pcLibraryTab === 0)
            fileBridge.loadBuiltInPreset(index)
        else
            fileBridge.loadFolderPreset(index)
    }

    // Where the preset dialogs start: the folder last used, else the preset folder.
    function presetDialogStart() {
        return SaveDialogPaths.startFolder([d.lastFolder, fileBridge ? fileBridge.presetFolder : ""])
    }

    // Saves the staged copy, asking first when the file that would be written exists.
    function savePresetCopy(url) {
        if (!fileBridge)
            return
        const path = SaveTarget.presetPath(url)
        if (SaveTarget.replaces(path)) {
            d.pendingSave = url
            replacePresetDialog.text = "Replace " + path + "?"
            replacePresetDialog.open()
            return
        }
        writePresetCopy(url)
    }

    function writePresetCopy(url) {
        if (fileBridge.saveFile(url))
            d.lastFolder = SaveDialogPaths.folderOf(url)
    }

    // Read from the manager itself: a handler of its signal may run before the bindings
    // that follow the same signal.
    function followActiveSlot() {
        const connected = !!presetManager && presetManager.connected === true
        const slot = activeSlotFrom(connected, presetManager ? presetManager.activeSlot : 0)
        if (slot >= 0)
            selectedDeviceSlot = slot
    }

    onFileBridgeChanged: bindFileBridgeEngine()
    Component.onCompleted: {
        bindFileBridgeEngine()
        followActiveSlot()
    }

    Connections {
        target: root.presetManager
        enabled: !!root.presetManager
        function onActiveSlotChanged() {
            root.followActiveSlot()
        }
        function onConnectedChanged() {
            if (root.presetManager.connected === true && root.fileBridge)
                root.fileBridge.editTracking = false
            root.followActiveSlot()
        }
    }

    DesktopFileDialog {
        id: openPresetDialog
        objectName: "openPresetDialog"
        title: "Open T388 preset"
        fileMode: DesktopFileDialog.OpenFile
        nameFilters: ["T388 preset (*.t388)"]
        onAccepted: {
            root.bindFileBridgeEngine()
            if (root.fileBridge && root.fileBridge.loadFile(selectedFile))
                d.lastFolder = SaveDialogPaths.folderOf(selectedFile)
        }
    }

    DesktopFolderDialog {
        id: presetFolderDialog
        objectName: "presetFolderDialog"
        title: "Select folder containing T388 presets"
        onAccepted: {
            root.bindFileBridgeEngine()
            if (root.fileBridge && root.fileBridge.setPresetFolder(selectedFolder))
                d.lastFolder = selectedFolder
        }
    }

    // The page asks itself, once, about the file the save really writes.
    DesktopFileDialog {
        id: savePresetDialog
        objectName: "savePresetDialog"
        title: "Save T388 preset copy"
        fileMode: DesktopFileDialog.SaveFile
        acceptLabel: "Save"
        nameFilters: ["T388 preset (*.t388)"]
        defaultSuffix: "t388"
        onAccepted: root.savePresetCopy(selectedFile)
    }

    DesktopQuestion {
        id: replacePresetDialog
        objectName: "replacePresetDialog"
        title: "Save T388 preset copy"
        onAccepted: {
            if (root.fileBridge)
                root.writePresetCopy(d.pendingSave)
        }
    }

    MassUploadTransferWindow {
        id: massPresetDialog
        objectName: "massPresetDialog"
        fileBridge: root.fileBridge
        presetManager: root.presetManager
        presetDialogFolder: d.lastFolder
        onPresetFolderChosen: (folder) => {
            d.lastFolder = folder
        }
    }

    ColumnLayout {
        objectName: "pageColumn"
        anchors.fill: parent
        spacing: d.gap

        RowLayout {
            objectName: "topRow"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: d.gap

            SystemLibraryCard {
                objectName: "libraryCard"
                page: root
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 466
                onOpenRequested: openPresetDialog.open(root.presetDialogStart())
                onSaveRequested: savePresetDialog.open(root.presetDialogStart())
                onFolderRequested: presetFolderDialog.open(root.presetDialogStart())
                onMassRequested: massPresetDialog.openTransfer()
            }

            SystemSlotsCard {
                objectName: "slotsCard"
                page: root
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 432
            }

            SystemIdentityColumn {
                objectName: "identityColumn"
                page: root
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 355
            }
        }

        SystemLowerRow {
            objectName: "lowerRow"
            page: root
            Layout.fillWidth: true
            Layout.preferredHeight: root.lowerRackHeight
            Layout.minimumHeight: root.lowerRackHeight
            Layout.maximumHeight: root.lowerRackHeight
        }
    }
}
