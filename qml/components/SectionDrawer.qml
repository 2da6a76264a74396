import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The left-hand column of the nine processor sections. It only shows the owner's
// selectedSection and reports clicks; the owner writes the index back.
StudioPanel {
    id: root

    property int selectedSection: 0

    signal sectionSelected(int index)

    readonly property var sections: [
        { name: "Music", sub: "Source & tone", icon: "music-2" },
        { name: "Mic", sub: "Dual vocal input", icon: "mic-2" },
        { name: "Reverb", sub: "Room tail", icon: "sparkles" },
        { name: "Echo", sub: "Delay engine", icon: "repeat" },
        { name: "Main", sub: "Front output", icon: "speaker" },
        { name: "Surround", sub: "Rear field", icon: "waves" },
        { name: "Center", sub: "Vocal focus", icon: "radio-tower" },
        { name: "Sub", sub: "Bass management", icon: "activity" },
        { name: "System", sub: "Global setup", icon: "settings-2" }
    ]

    QtObject {
        id: d
        readonly property int margin: 8
        readonly property int spacing: 4
        readonly property int captionHeight: 28
        readonly property int entryHeight: 48
        readonly property int borderMs: 80
        readonly property int pressMs: 50
        readonly property color idleFill: "#00101418"
    }

    accentTop: false

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: d.margin
        spacing: d.spacing

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: d.captionHeight

            Text {
                objectName: "drawerCaption"
                anchors.left: parent.left
                anchors.leftMargin: 7
                anchors.verticalCenter: parent.verticalCenter
                text: "SECTIONS"
                color: Theme.textDim
                font.family: Theme.monoFamily
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 1.25
                renderType: Text.NativeRendering
            }
        }

        Repeater {
            model: root.sections

            delegate: Rectangle {
                id: navItem

                required property var modelData
                required property int index
                readonly property bool active: index === root.selectedSection
                readonly property bool hovered: navPointer.containsMouse && !active

                objectName: "drawerEntry" + index
                Layout.fillWidth: true
                Layout.preferredHeight: d.entryHeight
                radius: 8
                border.width: 1
                border.color: active ? "#4724E9F2" : hovered ? "#27343D" : "transparent"
                Behavior on border.color { ColorAnimation { duration: d.borderMs } }
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: navItem.active ? "#1724E9F2" : navItem.hovered ? "#09FFFFFF" : d.idleFill
                    }
                    GradientStop {
                        position: 0.58
                        color: navItem.active ? "#0924E9F2" : navItem.hovered ? "#04FFFFFF" : d.idleFill
                    }
                    GradientStop { position: 1; color: d.idleFill }
                }
                transform: Translate {
                    y: navPointer.pressed ? 1 : 0
                    Behavior on y { NumberAnimation { duration: d.pressMs; easing.type: Easing.OutQuad } }
                }

                Rectangle {
                    objectName: "activeMarker"
                    visible: navItem.active
                    x: 1
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 25
                    radius: 0.5
                    color: Theme.accent
                    opacity: 0.58
                }
                Rectangle {
                    objectName: "innerEdge"
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: 7
                    color: "transparent"
                    border.width: 1
                    border.color: navItem.active ? "#1024E9F2" : navItem.hovered ? "#0AFFFFFF" : "transparent"
                }
                Rectangle {
                    objectName: "topGleam"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    anchors.topMargin: 1
                    height: 1
                    radius: 0.5
                    color: navItem.active ? Theme.accent : "#FFFFFF"
                    opacity: navItem.active ? 0.11 : navItem.hovered ? 0.05 : 0
                }
                Rectangle {
                    id: iconShell
                    objectName: "iconShell"
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 27
                    height: 27
                    radius: 6
                    color: navItem.active ? "#0C242B2F" : "#07101518"
                    border.width: 1
                    border.color: navItem.active ? "#6824E9F2" : navItem.hovered ? "#35434C" : Theme.borderSoft

                    Rectangle {
                        objectName: "shellGleam"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        anchors.topMargin: 1
                        height: 1
                        radius: 0.5
                        color: navItem.active ? Theme.accent : "#FFFFFF"
                        opacity: navItem.active ? 0.15 : 0.04
                    }
                    LucideIcon {
                        objectName: "entryIcon"
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        strokeWidth: 1.85
                        name: navItem.modelData.icon
                        color: navItem.active ? Theme.accent : navItem.hovered ? Theme.textSoft : Theme.textDim
                    }
                }
                Column {
                    anchors.left: iconShell.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.rightMargin: 7
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: -1

                    Text {
                        objectName: "entryName"
                        width: parent.width
                        text: navItem.modelData.name
                        color: navItem.active ? Theme.accent : Theme.text
                        font.family: Theme.displayFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        renderType: Text.NativeRendering
                    }
                    Text {
                        objectName: "entryDescription"
                        width: parent.width
                        text: navItem.modelData.sub
                        elide: Text.ElideRight
                        color: Theme.textDim
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        renderType: Text.NativeRendering
                    }
                }
                MouseArea {
                    id: navPointer
                    objectName: "navPointer"
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.sectionSelected(navItem.index)
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
