import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "presetEntries.js" as PresetEntries

// One preset of the library card's list. A valid row stages its file on a click; an
// invalid one stays listed, dimmed, and takes no click or hover.
Rectangle {
    id: root

    required property int index
    required property var modelData
    required property var card

    readonly property bool validPreset: !!modelData && modelData.valid === true
    readonly property bool loadedPreset: !!card.bridge && card.bridge.loaded === true
                                         && PresetEntries.text(card.bridge.sourceName) === PresetEntries.text(modelData ? modelData.fileName : "")
    readonly property bool bankTab: card.page.pcLibraryTab === 0
    readonly property string stateText: loadedPreset ? "STAGED" : (validPreset ? "SELECT" : "INVALID")

    objectName: "presetRow" + index
    height: card.rowHeight
    radius: 6
    color: loadedPreset ? "#142328" : (root.validPreset && presetMouse.containsMouse ? "#12181D" : "#0D1115")
    border.width: 1
    border.color: loadedPreset ? Theme.accentSoft : (validPreset ? "#252D34" : "#553A32")

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8

        Text {
            objectName: "rowNumber"
            text: PresetEntries.slotNumber(root.index)
            color: root.validPreset ? Theme.amber : Theme.textDim
            font.family: Theme.monoFamily
            font.pixelSize: 8
            font.weight: Font.Bold
        }

        Column {
            Layout.fillWidth: true
            spacing: -1

            Text {
                objectName: "rowName"
                width: parent.width
                text: PresetEntries.firstText(root.modelData || {}, ["displayName", "fileName"], "T388 PRESET")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.validPreset ? Theme.text : Theme.textDim
                font.family: Theme.monoFamily
                font.pixelSize: 9
                font.weight: Font.Bold
            }
            Text {
                objectName: "rowDescription"
                width: parent.width
                visible: root.bankTab
                text: PresetEntries.firstText(root.modelData || {}, ["description", "presetName"], "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textDim
                font.family: Theme.fontFamily
                font.pixelSize: 8
            }
        }

        Text {
            objectName: "rowState"
            text: root.stateText
            color: root.loadedPreset ? Theme.accent : (root.validPreset ? Theme.textSoft : Theme.amber)
            font.family: Theme.monoFamily
            font.pixelSize: 7
            font.weight: Font.Bold
        }
    }

    MouseArea {
        id: presetMouse
        objectName: "presetMouse"
        anchors.fill: parent
        enabled: root.validPreset
        hoverEnabled: true
        cursorShape: root.validPreset ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.card.page.loadPcLibraryEntry(root.index)
    }
}
