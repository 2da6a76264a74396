import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "presetEntries.js" as PresetEntries
import "StudioMath.js" as StudioMath

// The System page's "PC PRESET LIBRARY" card: the built-in bank and the user's folder, the
// staged file and its state, and the keys that open, save, preview or upload it. Staging
// changes nothing on the processor; only the upload key and the mass-upload window send.
StudioPanel {
    id: root

    required property var page

    signal openRequested()
    signal saveRequested()
    signal folderRequested()
    signal massRequested()

    readonly property var bridge: page.fileBridge
    readonly property var manager: page.presetManager
    readonly property bool storeBusy: !!manager && manager.storeBusy === true
    readonly property bool bridgeLoaded: !!bridge && bridge.loaded === true
    readonly property bool bridgeDirty: !!bridge && bridge.dirty === true
    readonly property string lastError: bridge ? PresetEntries.text(bridge.lastError) : ""
    readonly property string badgeText: {
        if (!bridge || bridge.checksumOk !== true)
            return ""
        if (bridgeDirty)
            return "EDITED"
        return page.offlineEditMode ? "PREVIEW" : "STAGED"
    }
    // A row of the bank tab holds a description line under the name.
    readonly property int rowHeight: page.pcLibraryTab === 0 ? 40 : 34
    readonly property string statusText: {
        if (lastError.length > 0)
            return lastError
        if (bridge && bridge.dirty === true)
            return "Verified edit · " + bridge.changedByteCount + " changed byte(s) incl. checksum"
        if (page.offlineEditMode)
            return "Offline preview/edit · verified PEQ/fader edits persist to the staged preset"
        if (page.offlineFileMode && page.stagedPresetReady)
            return "Offline · press Preview to inspect and edit this preset"
        if (page.pcUploadReady)
            return "Staged only · editor remains T388 truth · Upload to hardware slot " + (page.selectedDeviceSlot + 1)
        return "PC library is separate from the 10 hardware slots"
    }

    QtObject {
        id: d
        readonly property int margin: 10
        readonly property int gap: 7
        // Keys of one row take equal shares of it: equal preferred widths, all filling.
        readonly property int equalShare: 10
        readonly property var tabNames: ["VELQUART BANK", "LOCAL FOLDER"]
        readonly property string folder: root.bridge ? PresetEntries.text(root.bridge.presetFolder) : ""
        readonly property int listMargin: 6
        readonly property int rowGap: 3
    }

    accentTop: false

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PanelHeader {
            Layout.fillWidth: true
            Layout.preferredHeight: 35
            text: "PC PRESET LIBRARY"
            ruleOpacity: 1
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: d.margin
            spacing: d.gap

            RowLayout {
                objectName: "tabRow"
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: d.tabNames

                    Rectangle {
                        required property int index
                        required property string modelData
                        readonly property bool current: root.page.pcLibraryTab === index
                        objectName: "libraryTab" + index
                        Layout.fillWidth: true
                        Layout.preferredWidth: d.equalShare
                        Layout.preferredHeight: 28
                        radius: 6
                        color: current ? "#15252A" : "#0B0F13"
                        border.width: 1
                        border.color: current ? Theme.accentSoft : Theme.borderSoft

                        Text {
                            anchors.centerIn: parent
                            text: parent.modelData
                            color: parent.current ? Theme.accent : Theme.textDim
                            font.family: Theme.monoFamily
                            font.pixelSize: 8
                            font.weight: Font.Bold
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.page.pcLibraryTab = parent.index
                        }
                    }
                }
            }

            RowLayout {
                objectName: "folderRow"
                Layout.fillWidth: true
                spacing: 6
                visible: root.page.pcLibraryTab === 1

                Text {
                    objectName: "folderPath"
                    Layout.fillWidth: true
                    text: d.folder.length > 0 ? d.folder : "Choose a folder containing .t388 files"
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: d.folder.length > 0 ? Theme.textSoft : Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 8
                }
                SoftButton {
                    objectName: "folderKey"
                    Layout.preferredWidth: 62
                    compact: true
                    text: "Folder"
                    enabled: !!root.bridge
                    onClicked: root.folderRequested()
                }
                SoftButton {
                    objectName: "refreshKey"
                    Layout.preferredWidth: 58
                    compact: true
                    text: "Refresh"
                    enabled: !!root.bridge
                    onClicked: root.bridge.refreshPresetFolder()
                }
            }

            Rectangle {
                objectName: "listFrame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 9
                color: "#090D11"
                border.width: 1
                border.color: "#050708"
                clip: true

                // As many whole rows as the frame holds: the list never ends on part of a
                // row, and the mark beside it shows when there are more.
                ListView {
                    id: list
                    objectName: "pcPresetList"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: d.listMargin
                    height: StudioMath.wholeRowsHeight(parent.height - 2 * d.listMargin, root.rowHeight, d.rowGap)
                    spacing: d.rowGap
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: !root.bridge ? [] : (root.page.pcLibraryTab === 0 ? root.bridge.builtInPresets
                                                                            : root.bridge.folderPresets)
                    delegate: SystemLibraryRow {
                        card: root
                        width: list.width
                    }

                    Text {
                        objectName: "emptyText"
                        anchors.centerIn: parent
                        visible: list.count === 0
                        text: root.page.pcLibraryTab === 0 ? "Built-in preset bank unavailable"
                                                           : "No .t388 files in selected folder"
                        color: Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                    }
                }

                ScrollMark {
                    objectName: "libraryScrollMark"
                    view: list
                }
            }

            Rectangle {
                objectName: "stagedStrip"
                Layout.fillWidth: true
                Layout.preferredHeight: 34
                radius: 7
                color: "#0B0F13"
                border.width: 1
                border.color: root.bridgeLoaded ? Theme.accentSoft : Theme.borderSoft

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 7

                    Text {
                        objectName: "stagedTag"
                        text: "PC"
                        color: Theme.amber
                        font.family: Theme.monoFamily
                        font.pixelSize: 8
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "stagedName"
                        Layout.fillWidth: true
                        text: root.bridgeLoaded ? PresetEntries.text(root.bridge.presetName) : "NO PRESET STAGED"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: root.bridgeLoaded ? Theme.text : Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "stagedBadge"
                        text: root.badgeText
                        color: root.bridgeDirty ? Theme.amber : Theme.accent
                        font.family: Theme.monoFamily
                        font.pixelSize: 7
                        font.weight: Font.Bold
                    }
                }
            }

            Text {
                objectName: "statusLine"
                Layout.fillWidth: true
                text: root.statusText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: root.lastError.length > 0 ? Theme.amber : Theme.textDim
                font.family: Theme.monoFamily
                font.pixelSize: 8
            }

            RowLayout {
                objectName: "keyRow"
                Layout.fillWidth: true
                spacing: 6

                SoftButton {
                    objectName: "openKey"
                    Layout.fillWidth: true
                    Layout.preferredWidth: d.equalShare
                    compact: true
                    text: "Open file"
                    enabled: !!root.bridge
                    onClicked: root.openRequested()
                }
                SoftButton {
                    objectName: "saveAsKey"
                    Layout.fillWidth: true
                    Layout.preferredWidth: d.equalShare
                    compact: true
                    text: "Save as"
                    enabled: root.bridgeLoaded && !root.page.linkBeingMade
                    onClicked: root.saveRequested()
                }
                SoftButton {
                    objectName: "previewUploadKey"
                    Layout.fillWidth: true
                    Layout.preferredWidth: d.equalShare
                    compact: true
                    text: root.page.offlineFileMode ? (root.page.offlineEditMode ? "Preview again" : "Preview")
                                                    : (root.storeBusy ? "Uploading…" : "Upload")
                    enabled: root.page.offlineFileMode ? root.page.stagedPresetReady : root.page.pcUploadReady
                    onClicked: root.page.previewOrUploadLoadedPreset()
                }
                SoftButton {
                    objectName: "massKey"
                    Layout.fillWidth: true
                    Layout.preferredWidth: d.equalShare
                    compact: true
                    text: root.storeBusy ? "Uploading…" : "Mass"
                    enabled: !!root.bridge && (!root.manager || root.manager.busy !== true)
                    onClicked: root.massRequested()
                }
            }
        }
    }
}
