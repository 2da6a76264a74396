import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "StudioMath.js" as StudioMath

// A sub-card of the recording card: a caption and a row of faders whose edits change only
// their channel's local value. Nothing is written: the studio has no write for these.
Rectangle {
    id: root

    property string title: ""
    property var channels: []
    property int readoutWidth: 48

    QtObject {
        id: d
        readonly property int colorMs: 75
    }

    // The value as the shortest decimal text, without the noise a fine step can leave
    // ("4.2", not "4.200000000000001").
    function readoutText(value) {
        const v = Number(value)
        if (!isFinite(v))
            return String(v)
        const clean = Number(v.toPrecision(12))
        return String(clean === 0 ? 0 : clean)
    }

    radius: 10
    color: "#151B21"
    border.width: 1
    border.color: Theme.borderSoft

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 5

        Text {
            objectName: "groupTitle"
            text: root.title
            color: Theme.textDim
            font.family: Theme.monoFamily
            font.pixelSize: 8
            font.letterSpacing: 1.1
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 7

            Repeater {
                objectName: "channelRepeater"
                model: root.channels

                ColumnLayout {
                    id: channel
                    required property int index
                    required property var modelData
                    property real localValue: Number(modelData.value)
                    readonly property string unit: modelData.unit === undefined ? "" : String(modelData.unit)
                    readonly property bool highlighted: fader.highlighted

                    objectName: "localChannel" + index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 3

                    // Filling the width, the caption lets the channel take its share of the
                    // row (the fader and readout alone would cap it at their own widths).
                    Text {
                        objectName: "caption"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: channel.modelData.label
                        color: channel.highlighted ? fader.accentColor : Theme.textDim
                        style: channel.highlighted ? Text.Outline : Text.Normal
                        styleColor: channel.highlighted ? StudioMath.alpha(fader.accentColor, 0.34) : "transparent"
                        font.family: Theme.monoFamily
                        font.pixelSize: 8
                        font.weight: channel.highlighted ? Font.DemiBold : Font.Normal

                        Behavior on color { ColorAnimation { duration: d.colorMs } }
                        Behavior on styleColor { ColorAnimation { duration: d.colorMs } }
                    }

                    StudioFader {
                        id: fader
                        objectName: "localFader"
                        Layout.preferredWidth: 48
                        Layout.fillHeight: true
                        Layout.alignment: Qt.AlignHCenter
                        value: channel.localValue
                        from: Number(channel.modelData.from)
                        to: Number(channel.modelData.to)
                        step: 1
                        defaultValue: Number(channel.modelData.value)
                        onValueEdited: (newValue) => { channel.localValue = newValue }
                    }

                    Rectangle {
                        objectName: "readoutBox"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: root.readoutWidth
                        Layout.preferredHeight: 23
                        radius: 8
                        color: "#080C10"
                        border.width: 1
                        border.color: channel.highlighted ? fader.accentColor : "#050708"

                        Behavior on border.color { ColorAnimation { duration: d.colorMs } }

                        Row {
                            anchors.centerIn: parent
                            spacing: 3

                            Text {
                                id: readoutValue
                                objectName: "readoutValue"
                                text: root.readoutText(channel.localValue)
                                color: Theme.amber
                                font.family: Theme.monoFamily
                                font.pixelSize: 9
                                font.weight: Font.Bold
                            }
                            Text {
                                objectName: "readoutUnit"
                                visible: channel.unit.length > 0
                                anchors.baseline: readoutValue.baseline
                                text: channel.unit
                                color: channel.highlighted ? Theme.textSoft : Theme.textDim
                                font.family: Theme.monoFamily
                                font.pixelSize: 7

                                Behavior on color { ColorAnimation { duration: d.colorMs } }
                            }
                        }
                    }
                }
            }
        }
    }
}
