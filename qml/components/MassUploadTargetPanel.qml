import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "presetEntries.js" as PresetEntries
import "StudioMath.js" as StudioMath

// The mass-upload window's right panel: the chosen presets in slot order, row i for
// device slot i + 1. A click selects a row, a double click removes it; the list and the
// selection are the window's.
StudioPanel {
    id: root

    required property var transfer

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

    // The selected row is the one just added or the one that took a removed row's place; it
    // stays in view when it lies beyond the whole rows the frame shows.
    Connections {
        target: root.transfer
        function onTargetIndexChanged() {
            if (root.transfer.targetIndex >= 0)
                targetList.positionViewAtIndex(root.transfer.targetIndex, ListView.Contain)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: d.headerHeight

            Text {
                objectName: "targetTitle"
                anchors.left: parent.left
                anchors.leftMargin: d.headerMargin
                anchors.verticalCenter: parent.verticalCenter
                text: "T388 DEVICE SLOTS"
                color: Theme.text
                font.family: Theme.monoFamily
                font.pixelSize: 9
                font.weight: Font.Bold
                font.letterSpacing: 0.9
            }
            Text {
                objectName: "targetCounter"
                anchors.right: parent.right
                anchors.rightMargin: d.headerMargin
                anchors.verticalCenter: parent.verticalCenter
                text: root.transfer.targetModel.count + " / 10"
                color: root.transfer.targetModel.count >= root.transfer.maxSlots ? Theme.amber : Theme.accent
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

        Rectangle {
            objectName: "targetFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 10
            radius: 8
            clip: true
            color: d.wellFill
            border.width: 1
            border.color: d.wellBorder

            // Whole rows only, so the last one shown keeps its border; the mark beside the
            // rows shows when more follow.
            ListView {
                id: targetList
                objectName: "targetList"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: d.listMargin
                height: StudioMath.wholeRowsHeight(parent.height - 2 * d.listMargin, d.rowHeight, d.rowGap)
                spacing: d.rowGap
                clip: true
                model: root.transfer.targetModel
                delegate: targetRow

                Text {
                    objectName: "targetPlaceholder"
                    anchors.centerIn: parent
                    width: parent.width - 30
                    visible: root.transfer.targetModel.count === 0
                    text: "Add any Velquart or Local presets from the left.\nTheir order becomes Device Slot 01…10."
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 9
                }
            }

            ScrollMark {
                objectName: "targetScrollMark"
                view: targetList
            }
        }
    }

    Component {
        id: targetRow

        Rectangle {
            id: row

            required property int index
            required property string displayName
            required property string fileName
            required property string originLabel

            readonly property bool selected: index === root.transfer.targetIndex
            readonly property string slotNumber: PresetEntries.slotNumber(index)

            objectName: "targetRow" + index
            width: ListView.view ? ListView.view.width : 0
            height: d.rowHeight
            radius: 6
            color: selected ? "#15252A" : (rowMouse.containsMouse ? "#12181D" : "#0D1115")
            border.width: 1
            border.color: selected ? Theme.accentSoft : "#252D34"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 8

                Rectangle {
                    objectName: "numberBadge"
                    Layout.preferredWidth: 30
                    Layout.preferredHeight: 21
                    Layout.alignment: Qt.AlignVCenter
                    radius: 5
                    color: "#151B20"
                    border.width: 1
                    border.color: Theme.borderSoft

                    Text {
                        objectName: "numberText"
                        anchors.centerIn: parent
                        text: row.slotNumber
                        color: Theme.amber
                        font.family: Theme.monoFamily
                        font.pixelSize: 8
                        font.weight: Font.Bold
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: -1

                    Text {
                        objectName: "nameText"
                        Layout.fillWidth: true
                        text: row.displayName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                        font.weight: Font.Bold
                    }
                    Text {
                        objectName: "originText"
                        Layout.fillWidth: true
                        text: row.originLabel + " · " + row.fileName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 7
                    }
                }

                Text {
                    objectName: "slotLabel"
                    Layout.alignment: Qt.AlignVCenter
                    text: "SLOT " + row.slotNumber
                    color: Theme.accent
                    font.family: Theme.monoFamily
                    font.pixelSize: 7
                    font.weight: Font.Bold
                }
            }

            MouseArea {
                id: rowMouse
                objectName: "targetMouse"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.transfer.targetIndex = row.index
                onDoubleClicked: {
                    root.transfer.targetIndex = row.index
                    root.transfer.removeSelected()
                }
            }
        }
    }
}
