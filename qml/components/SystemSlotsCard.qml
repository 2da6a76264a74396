import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "StudioMath.js" as StudioMath

// The System page's "DEVICE PRESET SLOTS" card: the processor's ten slots under the names
// it holds, the active one marked, and the keys that recall a slot, save into it and set
// the use-init-volume option. Everything goes through the preset manager; the card only
// moves the page's selected slot.
StudioPanel {
    id: root

    required property var page

    readonly property var manager: page.presetManager
    readonly property bool busy: !!manager && manager.busy === true
    readonly property bool initVolumeTicked: !!manager && manager.useInitVolume === true
    readonly property string progressText: manager && manager.progress ? String(manager.progress) : ""

    QtObject {
        id: d
        readonly property int margin: 10
        readonly property int gap: 7
        readonly property int wellMargin: 7
        readonly property int rowGap: 3
        readonly property int minRowHeight: 27
        readonly property int wellMinimum: 311
        readonly property int progressMaxWidth: 180
        // Keys of one row take equal shares of it: equal preferred widths, all filling.
        readonly property int equalShare: 10
    }

    accentTop: false

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PanelHeader {
            Layout.fillWidth: true
            Layout.preferredHeight: 35
            text: "DEVICE PRESET SLOTS"
            ruleOpacity: 1
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: d.margin
            spacing: d.gap

            // The well keeps its 311 px while the card has room; below that it shrinks and
            // scrolls, so the keys under it stay inside the card. A shrunk well shows whole
            // rows only, and the mark beside them shows that more follow.
            Rectangle {
                id: slotWell
                objectName: "slotWell"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: d.wellMinimum
                radius: 10
                color: "#090D11"
                border.width: 1
                border.color: "#050708"
                clip: true

                Flickable {
                    id: slotFlick
                    readonly property real room: slotWell.height - 2 * d.wellMargin
                    objectName: "slotFlick"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: d.wellMargin
                    height: room >= d.wellMinimum - 2 * d.wellMargin
                            ? room : StudioMath.wholeRowsHeight(room, d.minRowHeight, d.rowGap)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    contentWidth: width
                    contentHeight: deviceSlotColumn.height
                    interactive: contentHeight > height + 0.5

                    Column {
                        id: deviceSlotColumn
                        objectName: "deviceSlotColumn"
                        readonly property real rowHeight: Math.max(d.minRowHeight, (slotFlick.height - 9 * d.rowGap) / 10)
                        width: slotFlick.width
                        spacing: d.rowGap

                        // Ten rows for the life of the card, each reading its name: a readback
                        // that brings a new list renames the rows instead of re-creating them,
                        // so a click during a readback lands on the row under the pointer.
                        Repeater {
                            model: root.page.deviceSlots.length

                            SystemSlotRow {
                                card: root
                                width: deviceSlotColumn.width
                                height: deviceSlotColumn.rowHeight
                            }
                        }
                    }
                }

                ScrollMark {
                    objectName: "slotScrollMark"
                    view: slotFlick
                    inset: d.wellMargin
                }
            }

            RowLayout {
                objectName: "modeNameRow"
                Layout.fillWidth: true
                spacing: 7

                Text {
                    Layout.preferredWidth: 68
                    text: "MODE NAME"
                    color: Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 8
                    font.letterSpacing: 1.0
                }
                Rectangle {
                    objectName: "modeNameField"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 29
                    radius: 6
                    color: "#080C10"
                    border.width: 1
                    border.color: root.page.deviceConnected ? Theme.borderSoft : "#20272D"

                    TextInput {
                        objectName: "modeNameInput"
                        anchors.fill: parent
                        anchors.leftMargin: 9
                        anchors.rightMargin: 9
                        verticalAlignment: TextInput.AlignVCenter
                        clip: true
                        readOnly: true
                        selectByMouse: true
                        activeFocusOnTab: false
                        maximumLength: 16
                        text: root.page.selectedDeviceModeName
                        color: root.page.deviceConnected ? Theme.amber : Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "modeNameHint"
                        anchors.left: parent.left
                        anchors.leftMargin: 9
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !root.page.deviceConnected
                        text: "Connect T388 to read"
                        color: Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 8
                    }
                }
                Text {
                    text: "READ ONLY"
                    color: Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 7
                    font.weight: Font.Bold
                }
            }

            RowLayout {
                objectName: "initVolumeRow"
                Layout.fillWidth: true
                spacing: 5

                Rectangle {
                    id: initVolumeCheck
                    objectName: "initVolumeCheck"
                    Layout.preferredWidth: 13
                    Layout.preferredHeight: 13
                    radius: 2
                    color: root.initVolumeTicked ? Theme.accent : "#4A5055"
                    border.width: 1
                    border.color: root.initVolumeTicked ? Theme.accentSoft : "#60676C"
                    enabled: !!root.manager && !root.busy

                    Text {
                        anchors.centerIn: parent
                        visible: root.initVolumeTicked
                        text: "✓"
                        color: "#071012"
                        font.pixelSize: 10
                        font.weight: Font.Bold
                    }
                    MouseArea {
                        objectName: "initVolumeMouse"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.manager.setUseInitVolume(!root.initVolumeTicked)
                    }
                }
                Text {
                    text: "Use init volume"
                    color: Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 9
                }
                Text {
                    objectName: "offlinePrefMark"
                    visible: root.page.offlineFileMode
                    text: "OFFLINE PREF"
                    color: Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 7
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "progressLabel"
                    Layout.maximumWidth: d.progressMaxWidth
                    visible: !!root.manager && root.progressText.length > 0
                    text: root.progressText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: root.busy ? Theme.amber : Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 8
                }
            }

            RowLayout {
                objectName: "slotKeyRow"
                Layout.fillWidth: true
                spacing: 8

                SoftButton {
                    objectName: "recallKey"
                    Layout.fillWidth: true
                    Layout.preferredWidth: d.equalShare
                    compact: true
                    text: root.manager && root.manager.recallBusy === true ? "Recalling…" : "Recall"
                    enabled: root.page.deviceConnected && !!root.manager && !root.busy
                    onClicked: root.manager.recallMode(root.page.selectedDeviceSlot + 1)
                }
                SoftButton {
                    objectName: "saveKey"
                    Layout.fillWidth: true
                    Layout.preferredWidth: d.equalShare
                    compact: true
                    text: root.manager && root.manager.storeBusy === true ? "Saving…" : "Save"
                    enabled: !!root.manager && root.manager.usbStoreAvailable === true && !root.busy
                    onClicked: root.manager.saveCurrentToSlot(root.page.selectedDeviceSlot + 1)
                }
                SoftButton {
                    objectName: "resetAllKey"
                    Layout.fillWidth: true
                    Layout.preferredWidth: d.equalShare
                    compact: true
                    text: "Reset all"
                    enabled: false
                }
            }
        }
    }
}
