import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The "PITCH SHIFTER" card: the music key and the five tone sliders, each bound to its typed
// engine property and writing it back on a user change.
StudioPanel {
    id: root

    required property var engine

    // A slider bound to one typed engine property, writing it on a user change.
    component ToneSlider: ParameterSlider {
        property string field
        Layout.fillWidth: true
        value: root.engine ? Number(root.engine[field]) : defaultValue
        onValueEdited: (newValue) => { root.engine[field] = newValue }
    }

    QtObject {
        id: d
        readonly property int margin: 12
    }

    accentTop: false
    // The narrowest card that holds the key control's marks inside its tape window.
    implicitWidth: body.implicitWidth + 2 * d.margin
    implicitHeight: 304

    PanelHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 35
        text: "PITCH SHIFTER"
        ruleOpacity: 0.78
    }

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.leftMargin: d.margin
        anchors.rightMargin: d.margin
        anchors.topMargin: header.height + 10
        anchors.bottomMargin: 10
        spacing: 6

        KeyControl {
            objectName: "keyControl"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            key: root.engine ? root.engine.musicKey : 0
            onKeyEdited: (newKey) => { root.engine.musicKey = newKey }
        }

        ToneSlider {
            objectName: "noiseGateSlider"
            field: "noiseGate"
            label: "NOISE GATE"
            from: -80
            to: 0
            step: 1
            defaultValue: -70
            decimals: 0
            unit: "dB"
        }

        ToneSlider {
            objectName: "bassSlider"
            field: "bass"
            label: "BASS"
            from: -12
            to: 12
            step: 0.1
            defaultValue: 0
            decimals: 1
            unit: "dB"
        }

        ToneSlider {
            objectName: "midSlider"
            field: "mid"
            label: "MID"
            from: -12
            to: 12
            step: 0.1
            defaultValue: 0
            decimals: 1
            unit: "dB"
        }

        ToneSlider {
            objectName: "midFreqSlider"
            field: "midFreq"
            label: "MID FREQ"
            from: 80
            to: 8000
            step: 10
            defaultValue: 1000
            decimals: 0
            unit: "Hz"
            logarithmic: true
        }

        ToneSlider {
            objectName: "trebleSlider"
            field: "treble"
            label: "TREBLE"
            from: -12
            to: 12
            step: 0.1
            defaultValue: 0
            decimals: 1
            unit: "dB"
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
