import QtQuick
import VelquartStudio

// The 35 px band that opens every Music page and rack card: a bold mono title at the left
// and a soft rule along the bottom. Children placed in it (a caption, a dot) anchor to the
// band themselves.
Item {
    id: root

    property string text: ""
    property real ruleOpacity: 0.78

    implicitHeight: 35

    Text {
        objectName: "headerTitle"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: root.text
        color: Theme.text
        font.family: Theme.monoFamily
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 1.05
    }

    Rectangle {
        objectName: "headerRule"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.borderSoft
        opacity: root.ruleOpacity
    }
}
