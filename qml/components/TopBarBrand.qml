import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The top bar's brand block: the logo tile and the product's name; the rest of the
// block's width stays empty.
RowLayout {
    id: root

    spacing: 10

    Rectangle {
        objectName: "logoTile"
        Layout.preferredWidth: 38
        Layout.preferredHeight: 38
        Layout.alignment: Qt.AlignVCenter
        radius: 7
        border.width: 1
        border.color: "#0A0E12"
        gradient: Gradient {
            GradientStop { position: 0; color: "#2B343B" }
            GradientStop { position: 0.34; color: "#171F25" }
            GradientStop { position: 1; color: "#080C10" }
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: "#12FFFFFF"
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 5
            anchors.rightMargin: 5
            anchors.topMargin: 1
            height: 1
            color: "#FFFFFF"
            opacity: 0.10
        }
        Image {
            anchors.fill: parent
            anchors.margins: 3
            source: "qrc:/assets/Velquart-t388-logo.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
    }

    Column {
        Layout.alignment: Qt.AlignVCenter
        spacing: -1

        Row {
            spacing: 3

            Text {
                objectName: "brandName"
                text: "Velquart"
                color: Theme.text
                font.family: Theme.displayFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            Text {
                objectName: "brandModel"
                text: "T388"
                color: Theme.amber
                font.family: Theme.displayFamily
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
        Text {
            objectName: "brandCaption"
            text: "KARAOKE PROCESSOR"
            color: Theme.textDim
            font.family: Theme.monoFamily
            font.pixelSize: 9
            font.weight: Font.Medium
            font.letterSpacing: 1.15
            renderType: Text.NativeRendering
        }
    }

    Item { Layout.fillWidth: true }
}
