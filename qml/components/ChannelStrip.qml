import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "StudioMath.js" as StudioMath

// A self-contained mixer strip: name, trim knob, meter and fader, level readout and
// SEL / MUTE keys. It keeps its values itself and assigns them from its children.
Item {
    id: root

    property string channelName: "MUSIC"
    property color accentColor: Theme.accent
    property real faderValue: -3.0
    property real trimValue: 0.0
    property real meterLevel: 0.5
    property bool muted: false
    property bool selected: false

    signal selectedRequested()

    implicitWidth: 132
    implicitHeight: 260

    QtObject {
        id: d
        readonly property int columnWidth: 72
        readonly property int colorMs: 75
        readonly property int fadeMs: 110
        readonly property real level: root.muted ? 0 : root.meterLevel
        // A level that rounds to zero reads "0.0", never "-0.0".
        readonly property string readout: root.faderValue <= -59.5 ? "-\u221E dB"
                                        : root.faderValue.toFixed(1).replace(/^-(0\.0)$/, "$1") + " dB"
    }

    Rectangle {
        objectName: "selectionBackdrop"
        anchors.fill: parent
        radius: 7
        color: root.selected ? "#151D23" : "transparent"
        opacity: root.selected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: d.fadeMs } }
    }

    Rectangle {
        objectName: "accentBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 2
        radius: 1
        color: root.accentColor
        opacity: root.selected ? 1 : 0.26
    }

    Rectangle {
        objectName: "divider"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.borderSoft
        opacity: 0.92
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 7
        spacing: 3

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            spacing: 5

            Rectangle {
                objectName: "accentTab"
                Layout.alignment: Qt.AlignVCenter
                Layout.preferredWidth: 4
                Layout.preferredHeight: 13
                radius: 2
                color: root.accentColor
            }
            Text {
                id: nameLabel
                objectName: "nameLabel"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: root.channelName
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.textS
                font.letterSpacing: 0.4
                font.weight: channelFader.highlighted ? Font.Bold : Font.DemiBold
                color: channelFader.highlighted ? root.accentColor : (root.selected ? Theme.text : Theme.textSoft)
                style: channelFader.highlighted ? Text.Outline : Text.Normal
                styleColor: channelFader.highlighted ? StudioMath.alpha(root.accentColor, 0.34)
                                                     : "transparent"
                Behavior on color { ColorAnimation { duration: d.colorMs } }
                Behavior on styleColor { ColorAnimation { duration: d.colorMs } }
            }
            Rectangle {
                objectName: "stateDot"
                Layout.alignment: Qt.AlignVCenter
                Layout.preferredWidth: 5
                Layout.preferredHeight: 5
                radius: 3
                opacity: 0.85
                color: root.muted ? Theme.red : (root.meterLevel > 0.02 ? Theme.green : Theme.textFaint)
            }
        }

        StudioKnob {
            id: trimKnob
            objectName: "trimKnob"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: d.columnWidth
            Layout.preferredHeight: 78
            compact: true
            title: "TRIM"
            from: -12
            to: 12
            defaultValue: 0
            decimals: 1
            unit: "dB"
            value: root.trimValue
            accentColor: root.accentColor
            onValueEdited: (newValue) => root.trimValue = newValue
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 130
            spacing: 5

            Item { Layout.fillWidth: true }
            LevelMeter {
                id: meter
                objectName: "meter"
                Layout.preferredWidth: 13
                Layout.fillHeight: true
                level: d.level
                peak: Math.min(1, d.level + 0.05)
            }
            StudioFader {
                id: channelFader
                objectName: "channelFader"
                Layout.preferredWidth: 64
                Layout.fillHeight: true
                value: root.faderValue
                accentColor: root.accentColor
                selected: root.selected
                onValueEdited: (newValue) => root.faderValue = newValue
                onActivated: root.selectedRequested()
            }
            Item { Layout.fillWidth: true }
        }

        Rectangle {
            objectName: "faderReadoutBox"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: d.columnWidth
            Layout.preferredHeight: 22
            radius: 4
            color: "#080C10"
            border.width: 1
            border.color: channelFader.highlighted ? root.accentColor : Theme.borderSoft
            Behavior on border.color { ColorAnimation { duration: d.colorMs } }

            Text {
                objectName: "faderReadout"
                anchors.centerIn: parent
                text: d.readout
                color: channelFader.highlighted ? Theme.text : Theme.textSoft
                font.family: Theme.fontFamily
                font.pixelSize: Theme.textXS
                font.weight: Font.DemiBold
                Behavior on color { ColorAnimation { duration: d.colorMs } }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 25
            spacing: 4

            SoftButton {
                objectName: "selKey"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                compact: true
                text: "SEL"
                checked: root.selected
                onClicked: root.selected = !root.selected
            }
            SoftButton {
                objectName: "muteKey"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                compact: true
                text: "MUTE"
                checked: root.muted
                danger: root.muted
                onClicked: root.muted = !root.muted
            }
        }
    }
}
