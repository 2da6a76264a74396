import QtQuick
import QtQuick.Layouts
import VelquartStudio

// One processor slot of the slots card: its number, its name and the "ACTIVE" mark. A click
// selects it, except while a preset operation runs.
Rectangle {
    id: root

    required property int index
    required property var card
    readonly property var modelData: card.page.deviceSlots[index]

    readonly property bool active: card.page.deviceConnected && index === card.page.activeDeviceSlot
    readonly property bool selected: index === card.page.selectedDeviceSlot

    objectName: "slotRow" + index
    radius: 6
    color: selected ? "#151B20" : "#0D1115"
    border.width: 1
    border.color: active ? "#8B6A08" : (selected ? Theme.accentSoft : "#252D34")

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 9
        anchors.rightMargin: 9
        spacing: 7

        Text {
            objectName: "slotNumber"
            text: String(root.index + 1)
            color: Theme.amber
            font.family: Theme.monoFamily
            font.pixelSize: 9
            font.weight: Font.Bold
        }
        Text {
            objectName: "slotName"
            Layout.fillWidth: true
            text: root.modelData === undefined || root.modelData === null ? "" : String(root.modelData)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.monoFamily
            font.pixelSize: 9
            font.weight: Font.Bold
        }
        Text {
            objectName: "slotBadge"
            text: root.active ? "ACTIVE" : ""
            color: Theme.accent
            font.family: Theme.monoFamily
            font.pixelSize: 8
            font.weight: Font.Bold
        }
    }

    MouseArea {
        objectName: "slotMouse"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        enabled: !root.card.manager || root.card.manager.busy !== true
        onClicked: root.card.page.selectedDeviceSlot = root.index
    }
}
