import QtQuick
import QtQuick.Layouts
import VelquartStudio

// A static card showing the state of one preset: name, source, status and difference. Its
// texts are fixed and it reads nothing; the module carries it, but no page places it.
StudioPanel {
    id: root

    accentTop: true
    accentColor: Theme.amber
    implicitHeight: 190

    component Fact: Text {
        font.family: Theme.fontFamily
        font.pixelSize: 9
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true

            Text {
                objectName: "titleText"
                text: "DEFAULT FLAT"
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 9
                font.weight: Font.Bold
                font.letterSpacing: 0.65
            }
            Item {
                Layout.fillWidth: true
            }
            Rectangle {
                objectName: "statusDot"
                Layout.preferredWidth: 7
                Layout.preferredHeight: 7
                radius: 4
                color: Theme.green
            }
            Text {
                objectName: "statusWord"
                text: "OK"
                color: Theme.green
                font.family: Theme.fontFamily
                font.pixelSize: 8
                font.weight: Font.Bold
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.borderSoft
        }

        Text {
            text: "PRESET NAME"
            color: Theme.textDim
            font.family: Theme.fontFamily
            font.pixelSize: 8
            font.weight: Font.DemiBold
            font.letterSpacing: 0.9
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            radius: 5
            color: Theme.recessed
            border.width: 1
            border.color: Theme.borderSoft

            Text {
                objectName: "nameText"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "DEFAULT FLAT"
                color: Theme.amber
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
            }
        }

        GridLayout {
            objectName: "factsGrid"
            Layout.fillWidth: true
            columns: 2
            rowSpacing: 5

            Fact { text: "Source"; color: Theme.textDim }
            Fact {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: "DEFAULT FLAT"
                color: Theme.textSoft
                font.weight: Font.DemiBold
            }
            Fact { text: "Status"; color: Theme.textDim }
            Fact {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: "CLEAN"
                color: Theme.green
                font.weight: Font.DemiBold
            }
            Fact { text: "Diff"; color: Theme.textDim }
            Fact {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: "0 B"
                color: Theme.textSoft
                font.weight: Font.DemiBold
            }
        }
    }
}
