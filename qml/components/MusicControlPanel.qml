import QtQuick
import QtQuick.Layouts
import VelquartStudio

// A self-contained music key and tone card: the key control, three tone knobs and a RESET
// key over four properties of its own. It writes nothing to the engine or the device.
Rectangle {
    id: root

    property int musicKey: 0
    property real bass: 1.2
    property real body: 0.0
    property real air: 1.8

    implicitHeight: 190
    radius: Theme.radiusLarge
    color: Theme.panel
    border.width: 1
    border.color: Theme.border

    // A compact tone knob over -6 to 6 dB, taking an equal share of the knob row.
    component ToneKnob: StudioKnob {
        Layout.fillWidth: true
        Layout.fillHeight: true
        compact: true
        from: -6
        to: 6
        defaultValue: 0
        decimals: 1
        unit: "dB"
    }

    Rectangle {
        objectName: "sheen"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: "#FFFFFF"
        opacity: 0.045
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            spacing: 8

            Text {
                textFormat: Text.PlainText
                text: "Music"
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.textL
                font.weight: Font.DemiBold
            }

            Text {
                textFormat: Text.PlainText
                text: "KEY & TONE"
                color: Theme.textDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.textXS
                font.weight: Font.DemiBold
                font.letterSpacing: 0.7
            }

            Item {
                Layout.fillWidth: true
            }

            SoftButton {
                objectName: "resetKey"
                compact: true
                text: "RESET"
                onClicked: {
                    root.musicKey = 0
                    root.bass = 0
                    root.body = 0
                    root.air = 0
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            text: "MUSIC KEY"
            color: Theme.textDim
            font.family: Theme.fontFamily
            font.pixelSize: Theme.textXS
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
        }

        KeyControl {
            objectName: "keyControl"
            Layout.fillWidth: true
            Layout.preferredHeight: 58
            key: root.musicKey
            onKeyEdited: (newKey) => { root.musicKey = newKey }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            ToneKnob {
                objectName: "bassKnob"
                title: "BASS"
                value: root.bass
                accentColor: Theme.accent
                onValueEdited: (newValue) => { root.bass = newValue }
            }

            ToneKnob {
                objectName: "bodyKnob"
                title: "BODY"
                value: root.body
                accentColor: Theme.violet
                onValueEdited: (newValue) => { root.body = newValue }
            }

            ToneKnob {
                objectName: "airKnob"
                title: "AIR"
                value: root.air
                accentColor: Theme.amber
                onValueEdited: (newValue) => { root.air = newValue }
            }
        }
    }
}
