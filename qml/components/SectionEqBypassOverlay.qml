import QtQuick
import VelquartStudio

// While the EQ bypass is on, a dim veil and a caption over the whole plot frame. Only a
// picture: it has no mouse area, so every press, move and wheel event reaches what lies
// beneath it.
Item {
    id: overlay

    required property var eq

    visible: eq.eqBypassActive

    Rectangle {
        objectName: "bypassVeil"
        anchors.fill: parent
        z: 90
        color: "#020406"
        opacity: 0.22
    }

    Column {
        objectName: "bypassCaption"
        anchors.centerIn: parent
        z: 91
        spacing: 4

        Text {
            objectName: "bypassTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "EQ BYPASS"
            color: Theme.text
            opacity: 0.38
            style: Text.Outline
            styleColor: "#B0000000"
            font.family: Theme.displayFamily
            font.weight: Font.Bold
            font.letterSpacing: 3.2
            font.pixelSize: Math.floor(Math.max(34, Math.min(54, 48 * overlay.eq.nodeScale)))
        }

        Text {
            objectName: "bypassSubtitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "PARAMETRIC EQ DISENGAGED"
            color: Theme.accent
            opacity: 0.42
            font.family: Theme.monoFamily
            font.weight: Font.DemiBold
            font.pixelSize: 9
            font.letterSpacing: 1.7
        }
    }
}
