import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "presetEntries.js" as PresetEntries

// The application-modal dialog that maps up to ten library presets to the processor's
// slots, row i to slot i + 1, and hands the whole list to one mass upload. Composing needs
// no processor; only the final upload needs one over USB. Once the preset manager has
// taken the upload the window hides: progress and result are the preset manager's.
Window {
    id: root

    required property var fileBridge
    required property var presetManager
    // The folder the page's preset dialogs used last: the folder dialog starts there, else in
    // the preset folder.
    property url presetDialogFolder
    property int sourceIndex: -1
    property int targetIndex: -1
    readonly property int maxSlots: 10
    readonly property var sourcePresets: fileBridge ? fileBridge.combinedPresets : []
    readonly property ListModel targetModel: ListModel {}

    // A folder the folder dialog set, so the page's preset dialogs start there next.
    signal presetFolderChosen(url folder)

    QtObject {
        id: d
        readonly property int listWidth: 410
        readonly property int revealMs: 50
        readonly property int margin: 18
        readonly property int gap: 12
        readonly property bool targetFull: root.targetModel.count >= root.maxSlots
        readonly property bool uploadReady: root.targetModel.count > 0 && !!root.presetManager
                                            && root.presetManager.usbStoreAvailable && !root.presetManager.busy
        // The preset manager's refusal of the last hand-over: it is reported synchronously
        // from inside the call, and the window stays open to show it.
        property bool handingOver: false
        property string refusal: ""

        function hideWindow() {
            firstFrameRevealTimer.stop()
            root.opacity = 0
            root.visible = false
        }
    }

    function openTransfer() {
        sourceIndex = -1
        targetIndex = -1
        targetModel.clear()
        d.refusal = ""
        if (fileBridge) {
            fileBridge.refreshPresetFolder()
            fileBridge.syncOfficialPresets()
        }
        opacity = 0
        visible = true
        firstFrameRevealTimer.restart()
    }

    function targetContains(path) {
        const wanted = PresetEntries.text(path)
        for (let row = 0; row < targetModel.count; ++row) {
            if (PresetEntries.text(targetModel.get(row).path) === wanted)
                return true
        }
        return false
    }

    function addEntry(entry) {
        if (!entry || entry.valid !== true || targetModel.count >= maxSlots)
            return
        const path = PresetEntries.text(entry.path)
        if (path.length === 0 || targetContains(path))
            return
        targetModel.append({
            fileName: PresetEntries.firstText(entry, ["fileName"], "preset.t388"),
            displayName: PresetEntries.name(entry),
            presetName: PresetEntries.text(entry.presetName),
            originLabel: PresetEntries.origin(entry),
            path: path
        })
        targetIndex = targetModel.count - 1
    }

    function addSelected() {
        if (sourceIndex < 0 || sourceIndex >= sourcePresets.length)
            return
        addEntry(sourcePresets[sourceIndex])
    }

    function addAll() {
        for (let i = 0; i < sourcePresets.length && targetModel.count < maxSlots; ++i)
            addEntry(sourcePresets[i])
    }

    function removeSelected() {
        if (targetIndex < 0 || targetIndex >= targetModel.count)
            return
        targetModel.remove(targetIndex)
        targetIndex = targetModel.count === 0 ? -1 : Math.min(targetIndex, targetModel.count - 1)
    }

    function clearTarget() {
        targetModel.clear()
        targetIndex = -1
    }

    function uploadTransfer() {
        if (!fileBridge || !presetManager || targetModel.count === 0)
            return
        const paths = []
        for (let row = 0; row < targetModel.count; ++row)
            paths.push(PresetEntries.text(targetModel.get(row).path))
        d.refusal = ""
        const entries = fileBridge.buildTransferUploadEntries(paths)
        if (!entries || entries.length === 0)
            return
        d.handingOver = true
        presetManager.massUploadSlotImages(entries)
        d.handingOver = false
        if (presetManager.busy && d.refusal.length === 0)
            d.hideWindow()
    }

    title: "Mass Upload Presets"
    width: 960
    height: 590
    minimumWidth: 800
    minimumHeight: 520
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: Theme.background
    visible: false
    opacity: 0

    // Every opening starts transparent, whichever way the window was hidden (the title
    // bar's close button included, whose change may arrive after the event).
    onVisibleChanged: {
        if (!visible) {
            firstFrameRevealTimer.stop()
            opacity = 0
        }
    }

    // Shown transparent until the first dark frame is up, then opaque in one step.
    Timer {
        id: firstFrameRevealTimer
        objectName: "firstFrameRevealTimer"
        interval: d.revealMs
        repeat: false
        onTriggered: {
            if (!root.visible)
                return
            root.opacity = 1
            root.requestActivate()
        }
    }

    Connections {
        target: root.presetManager
        ignoreUnknownSignals: true
        function onOperationFailed(kind, message) {
            if (d.handingOver)
                d.refusal = PresetEntries.text(message)
        }
    }

    DesktopFolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: "Select folder containing your T388 presets"
        onAccepted: {
            if (root.fileBridge && root.fileBridge.setPresetFolder(selectedFolder))
                root.presetFolderChosen(selectedFolder)
            root.sourceIndex = -1
        }
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        color: Theme.background

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: d.margin
            spacing: d.gap

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3

                Text {
                    objectName: "titleText"
                    text: "MASS UPLOAD · PRESET TRANSFER"
                    color: Theme.text
                    font.family: Theme.monoFamily
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    font.letterSpacing: 1.0
                }

                Text {
                    objectName: "subtitleText"
                    Layout.fillWidth: true
                    text: "Mix official Velquart presets and your own local presets, then map up to 10 selections to T388 Device Slots."
                    wrapMode: Text.WordWrap
                    color: Theme.textDim
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                }
            }

            RowLayout {
                objectName: "panelRow"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: d.gap

                MassUploadSourcePanel {
                    transfer: root
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: d.listWidth
                    onFolderRequested: folderDialog.open(SaveDialogPaths.startFolder([root.presetDialogFolder,
                                                                                     root.fileBridge ? root.fileBridge.presetFolder : ""]))
                }

                ColumnLayout {
                    objectName: "keyColumn"
                    Layout.preferredWidth: 92
                    Layout.maximumWidth: 92
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 8

                    SoftButton {
                        objectName: "addKey"
                        Layout.fillWidth: true
                        compact: true
                        text: "Add  >"
                        enabled: root.sourceIndex >= 0 && !d.targetFull
                        onClicked: root.addSelected()
                    }
                    SoftButton {
                        objectName: "addAllKey"
                        Layout.fillWidth: true
                        compact: true
                        text: "Add All  >>"
                        enabled: root.sourcePresets.length > 0 && !d.targetFull
                        onClicked: root.addAll()
                    }
                    Item {
                        Layout.preferredHeight: 12
                    }
                    SoftButton {
                        objectName: "removeKey"
                        Layout.fillWidth: true
                        compact: true
                        text: "<  Remove"
                        enabled: root.targetIndex >= 0
                        onClicked: root.removeSelected()
                    }
                    SoftButton {
                        objectName: "removeAllKey"
                        Layout.fillWidth: true
                        compact: true
                        text: "<<  Remove All"
                        enabled: root.targetModel.count > 0
                        onClicked: root.clearTarget()
                    }
                }

                MassUploadTargetPanel {
                    transfer: root
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: d.listWidth
                }
            }

            RowLayout {
                objectName: "footerRow"
                Layout.fillWidth: true
                spacing: 8

                Text {
                    id: footerText
                    objectName: "footerText"
                    readonly property string bridgeError: root.fileBridge ? PresetEntries.text(root.fileBridge.lastError) : ""
                    readonly property string error: bridgeError.length > 0 ? bridgeError : d.refusal
                    Layout.fillWidth: true
                    text: {
                        if (error.length > 0)
                            return error
                        if (root.presetManager && root.presetManager.usbStoreAvailable)
                            return "Ready · upload validates every preset before any hardware write."
                        return "Prepare the list offline; connect T388 via USB to enable final Mass Upload."
                    }
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: error.length > 0 ? Theme.amber : Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 8
                }

                SoftButton {
                    objectName: "cancelKey"
                    Layout.preferredWidth: 86
                    compact: true
                    text: "Cancel"
                    onClicked: d.hideWindow()
                }

                SoftButton {
                    objectName: "uploadKey"
                    Layout.preferredWidth: 150
                    compact: true
                    text: root.presetManager && root.presetManager.storeBusy ? "Uploading…" : "Upload to T388"
                    enabled: d.uploadReady
                    onClicked: root.uploadTransfer()
                }
            }
        }
    }
}
