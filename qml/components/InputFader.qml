import QtQuick
import QtQuick.Layouts
import VelquartStudio

// One input strip of the music input page: source key, gain fader and a whole-decibel
// readout. The owner binds `value` and `active` and answers the three signals; the strip
// keeps no copy of either.
Item {
    id: root

    property string label: "INPUT"
    property string sourceText: ""
    property real value: -3
    property real from: -12
    property real to: 12
    property color accentColor: Theme.accent
    property bool active: false
    property bool selected: false
    property bool sourceButtonVisible: true
    property bool headerVisible: true
    property bool sourceButtonMixerSelect: false

    signal valueEdited(real newValue)
    signal activated()
    signal sourceRequested()

    implicitWidth: 76
    implicitHeight: 238

    QtObject {
        id: d
        readonly property int faderHeight: 160
        readonly property int colorMs: 75
        // The strip's highlight is the fader's: dragged or holding active focus.
        readonly property bool highlighted: inputFader.highlighted
        // At the bottom of the range the readout reads minus infinity and hides its unit.
        readonly property bool atFloor: root.value <= root.from + 0.1
    }

    // Whole decibels, halves away from zero, never "-0".
    function wholeDb(v) {
        const r = Math.sign(v) * Math.round(Math.abs(v))
        return r === 0 ? "0" : String(r)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        SoftButton {
            id: sourceKey
            objectName: "sourceKey"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 58
            Layout.preferredHeight: 25
            visible: root.headerVisible && root.sourceButtonVisible
            compact: true
            text: root.sourceText !== "" ? root.sourceText : root.label
            checked: root.active
            mixerSelect: root.sourceButtonMixerSelect
            contextHighlighted: d.highlighted
            onClicked: root.sourceRequested()
        }

        Text {
            id: headerText
            objectName: "headerText"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 25
            visible: root.headerVisible && !root.sourceButtonVisible
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: root.label
            color: d.highlighted ? root.accentColor : Theme.textDim
            font.family: Theme.monoFamily
            font.pixelSize: 8
            font.weight: Font.DemiBold
            font.letterSpacing: 0.45
            Behavior on color { ColorAnimation { duration: d.colorMs } }
        }

        Item {
            Layout.preferredWidth: 1
            Layout.preferredHeight: 4
        }

        StudioFader {
            id: inputFader
            objectName: "inputFader"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 48
            Layout.preferredHeight: d.faderHeight
            Layout.minimumHeight: d.faderHeight
            Layout.maximumHeight: d.faderHeight
            value: root.value
            from: root.from
            to: root.to
            accentColor: root.accentColor
            selected: root.selected
            defaultValue: 0
            step: 0.5
            onActivated: root.activated()
            onValueEdited: (newValue) => root.valueEdited(newValue)
        }

        Rectangle {
            id: readout
            objectName: "readout"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 58
            Layout.preferredHeight: 23
            radius: 8
            border.width: 1
            color: d.highlighted ? "#081013" : "#05080A"
            border.color: d.highlighted ? root.accentColor : "#020304"
            Behavior on border.color { ColorAnimation { duration: d.colorMs } }

            Row {
                anchors.centerIn: parent
                spacing: 3

                Text {
                    id: numberText
                    objectName: "numberText"
                    textFormat: Text.PlainText
                    text: d.atFloor ? "-\u221E" : root.wholeDb(root.value)
                    color: Theme.amber
                    font.family: Theme.monoFamily
                    font.pixelSize: 9
                    font.weight: Font.Bold
                }

                Text {
                    objectName: "unitText"
                    visible: !d.atFloor
                    anchors.baseline: numberText.baseline
                    textFormat: Text.PlainText
                    text: "dB"
                    color: d.highlighted ? Theme.textSoft : Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 7
                    Behavior on color { ColorAnimation { duration: d.colorMs } }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
        }
    }
}
