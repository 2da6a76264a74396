import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "presetEntries.js" as PresetEntries
import "StudioMath.js" as StudioMath

// The mass-upload window's left panel: the PC preset collection (official presets, then
// the user's folder) to pick from. It reads and sets the window's members directly.
StudioPanel {
    id: root

    required property var transfer

    signal folderRequested()

    readonly property var bridge: transfer.fileBridge
    readonly property var presets: transfer.sourcePresets

    QtObject {
        id: d
        readonly property int headerHeight: 36
        readonly property int headerMargin: 12
        readonly property int rowHeight: 38
        readonly property int rowGap: 3
        readonly property int listMargin: 6
        readonly property color wellFill: "#090D11"
        readonly property color wellBorder: "#050708"
    }

    accentTop: false

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: d.headerHeight

            Text {
                objectName: "sourceTitle"
                anchors.left: parent.left
                anchors.leftMargin: d.headerMargin
                anchors.verticalCenter: parent.verticalCenter
                text: "PC PRESET COLLECTION"
                color: Theme.text
                font.family: Theme.monoFamily
                font.pixelSize: 9
                font.weight: Font.Bold
                font.letterSpacing: 0.9
            }
            Text {
                objectName: "sourceCount"
                anchors.right: parent.right
                anchors.rightMargin: d.headerMargin
                anchors.verticalCenter: parent.verticalCenter
                text: root.presets.length + " PRESETS"
                color: Theme.accent
                font.family: Theme.monoFamily
                font.pixelSize: 8
                font.weight: Font.Bold
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.borderSoft
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 10
            spacing: 7

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1

                    Text {
                        objectName: "catalogueLine"
                        readonly property string status: root.bridge ? PresetEntries.text(root.bridge.officialSyncStatus) : ""
                        Layout.fillWidth: true
                        text: status.length > 0 ? status : "Velquart presets ready"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: root.bridge && PresetEntries.text(root.bridge.officialSyncError).length > 0 ? Theme.amber
                                                                                                         : Theme.textSoft
                        font.family: Theme.monoFamily
                        font.pixelSize: 8
                    }
                    Text {
                        objectName: "folderLine"
                        readonly property string folder: root.bridge ? PresetEntries.text(root.bridge.presetFolder) : ""
                        Layout.fillWidth: true
                        text: "LOCAL · " + (folder.length > 0 ? folder : "choose a folder for your own presets")
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 7
                    }
                }

                SoftButton {
                    objectName: "folderKey"
                    Layout.preferredWidth: 64
                    compact: true
                    text: "Folder"
                    enabled: !!root.bridge
                    onClicked: root.folderRequested()
                }
                SoftButton {
                    objectName: "syncKey"
                    Layout.preferredWidth: 64
                    compact: true
                    text: root.bridge && root.bridge.officialSyncBusy ? "Sync…" : "Sync"
                    enabled: !!root.bridge && !root.bridge.officialSyncBusy
                    onClicked: {
                        if (root.bridge)
                            root.bridge.syncOfficialPresets()
                    }
                }
            }

            Rectangle {
                objectName: "sourceFrame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 8
                clip: true
                color: d.wellFill
                border.width: 1
                border.color: d.wellBorder

                // Whole rows only, so the last one shown keeps its border; the mark beside
                // the rows shows when more follow.
                ListView {
                    id: sourceList
                    objectName: "sourceList"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: d.listMargin
                    height: StudioMath.wholeRowsHeight(parent.height - 2 * d.listMargin, d.rowHeight, d.rowGap)
                    spacing: d.rowGap
                    clip: true
                    model: root.presets
                    delegate: sourceRow

                    Text {
                        objectName: "sourceEmptyHint"
                        anchors.centerIn: parent
                        width: parent.width - 30
                        visible: root.presets.length === 0
                        text: "Velquart presets are available automatically.\nChoose a Local Folder to add your own presets."
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        color: Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                    }
                }

                ScrollMark {
                    objectName: "sourceScrollMark"
                    view: sourceList
                }
            }
        }
    }

    Component {
        id: sourceRow

        Rectangle {
            id: row

            required property var modelData
            required property int index

            readonly property bool validPreset: modelData.valid === true
            readonly property bool selected: index === root.transfer.sourceIndex
            readonly property string origin: PresetEntries.origin(modelData)
            readonly property bool official: origin === "VELQUART"

            objectName: "sourceRow" + index
            width: ListView.view ? ListView.view.width : 0
            height: d.rowHeight
            radius: 6
            color: selected ? "#15252A" : (sourceMouse.enabled && sourceMouse.containsMouse ? "#12181D" : "#0D1115")
            border.width: 1
            border.color: selected ? Theme.accentSoft : (validPreset ? "#252D34" : "#553A32")

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 7

                Rectangle {
                    objectName: "originBadge"
                    Layout.preferredWidth: row.official ? 62 : 42
                    Layout.preferredHeight: 20
                    radius: 5
                    color: row.official ? "#18252A" : "#171B20"
                    border.width: 1
                    border.color: row.official ? Theme.accentSoft : Theme.borderSoft

                    Text {
                        objectName: "originText"
                        anchors.centerIn: parent
                        text: row.origin
                        textFormat: Text.PlainText
                        color: row.official ? Theme.accent : Theme.textSoft
                        font.family: Theme.monoFamily
                        font.pixelSize: 7
                        font.weight: Font.Bold
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: -1

                    Text {
                        objectName: "nameText"
                        Layout.fillWidth: true
                        text: PresetEntries.name(row.modelData)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: row.validPreset ? Theme.text : Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "detailText"
                        Layout.fillWidth: true
                        text: PresetEntries.detail(row.modelData)
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.textDim
                        font.family: Theme.fontFamily
                        font.pixelSize: 7
                    }
                }

                Text {
                    objectName: "stateMark"
                    text: row.validPreset ? "READY" : "INVALID"
                    color: row.validPreset ? Theme.accent : Theme.amber
                    font.family: Theme.monoFamily
                    font.pixelSize: 7
                    font.weight: Font.Bold
                }
            }

            MouseArea {
                id: sourceMouse
                objectName: "sourceMouse"
                anchors.fill: parent
                hoverEnabled: true
                enabled: row.validPreset
                cursorShape: row.validPreset ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.transfer.sourceIndex = row.index
                onDoubleClicked: {
                    root.transfer.sourceIndex = row.index
                    root.transfer.addSelected()
                }
            }
        }
    }
}
