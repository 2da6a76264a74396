import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "StudioMath.js" as StudioMath

// The "MASTER STRIP" card: the processor's top-level music, mic and effect volumes on three
// faders. Every page makes its own instance over the one engine, so all of them show and
// change the same three values. The card is always 216 px wide.
StudioPanel {
    id: root

    required property var engine
    property int selectedFader: -1

    QtObject {
        id: d
        readonly property int channelWidth: 48
        readonly property int fixedWidth: 216
        readonly property int colorMs: 75
        // The processor's volume scale; the engine itself accepts up to 100.
        readonly property real scaleTop: 84
        readonly property real restoreValue: 35
        readonly property var channels: [
            { label: "MUSIC", field: "music", property: "masterMusic" },
            { label: "MIC", field: "mic", property: "masterMic" },
            { label: "FX", field: "fx", property: "masterFx" }
        ]
    }

    // Sends a fader edit to the engine property of the channel's field.
    function writeChannel(field, value) {
        if (field === "music")
            engine.masterMusic = value
        else if (field === "mic")
            engine.masterMic = value
        else
            engine.masterFx = value
    }

    accentTop: false
    implicitWidth: d.fixedWidth
    implicitHeight: 304
    Layout.minimumWidth: d.fixedWidth
    Layout.preferredWidth: d.fixedWidth
    Layout.maximumWidth: d.fixedWidth

    PanelHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 35
        text: "MASTER STRIP"
        ruleOpacity: 0.72

        Rectangle {
            objectName: "headerDot"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: Theme.amber
        }
    }

    RowLayout {
        objectName: "channelRow"
        anchors.fill: parent
        anchors.leftMargin: 7
        anchors.rightMargin: 7
        anchors.topMargin: header.height + 10
        anchors.bottomMargin: 10
        spacing: 1

        Repeater {
            model: d.channels

            ColumnLayout {
                id: channel
                required property int index
                required property var modelData
                readonly property real liveValue: root.engine ? Number(root.engine[modelData.property]) : 0
                readonly property bool highlighted: fader.highlighted

                objectName: "channel" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                // A column layout stops at its widest child unless allowed further.
                Layout.maximumWidth: Infinity
                spacing: 4

                Item {
                    objectName: "labelBox"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: d.channelWidth
                    Layout.preferredHeight: 25

                    Text {
                        objectName: "label"
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: channel.modelData.label
                        color: channel.highlighted ? fader.accentColor : Theme.textDim
                        style: channel.highlighted ? Text.Outline : Text.Normal
                        styleColor: channel.highlighted
                                    ? StudioMath.alpha(fader.accentColor, 0.34)
                                    : "transparent"
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                        font.weight: channel.highlighted ? Font.Bold : Font.DemiBold
                        font.letterSpacing: 0.35
                        Behavior on color { ColorAnimation { duration: d.colorMs } }
                        Behavior on styleColor { ColorAnimation { duration: d.colorMs } }
                    }
                }

                Item {
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 4
                }

                StudioFader {
                    id: fader
                    objectName: "fader"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: d.channelWidth
                    value: channel.liveValue
                    from: 0
                    to: d.scaleTop
                    step: 1
                    defaultValue: d.restoreValue
                    accentColor: Theme.accent
                    selected: root.selectedFader === channel.index
                    onActivated: root.selectedFader = channel.index
                    onValueEdited: (newValue) => root.writeChannel(channel.modelData.field, newValue)
                }

                Rectangle {
                    objectName: "capsule"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 54
                    Layout.preferredHeight: 23
                    radius: 8
                    border.width: 1
                    color: channel.highlighted ? "#081013" : "#05080A"
                    border.color: channel.highlighted ? Theme.accentSoft : "#020304"
                    Behavior on border.color { ColorAnimation { duration: d.colorMs } }

                    Text {
                        objectName: "capsuleText"
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: String(Math.floor(channel.liveValue + 0.5))
                        color: Theme.amber
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                        font.weight: Font.Bold
                    }
                }

                Item {
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                }
            }
        }
    }
}
