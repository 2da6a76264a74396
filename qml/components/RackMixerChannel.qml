import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "StudioMath.js" as StudioMath

// One channel of a rack fader panel's mixer row: caption (with a mute key on the buses'
// own level channels), fader and readout. The local value and the mute flag live only
// here and start afresh whenever the panel's list is rebuilt. A mute sends the channel's
// floor on its own level path; while muted every fader move sends the floor again.
ColumnLayout {
    id: channel

    // The owning fader panel, untyped: typed as RackFaderPanel, the two files would depend on
    // each other, which the engine refuses.
    required property var panel
    required property int index
    required property var modelData
    property real localValue: entry.value
    property bool muted: false

    readonly property bool selected: panel.selectedFader === index
    readonly property bool canMute: panel.muteCapable(entry.label)
    readonly property real muteFloor: entry.from
    readonly property bool highlighted: fader.highlighted

    QtObject {
        id: d
        readonly property int channelWidth: 48
        readonly property int capsuleWidth: 58
        readonly property int capsuleInset: 2
        readonly property int colorMs: 75
        readonly property color accentOutline: StudioMath.alpha(channel.panel.accentColor, 0.34)
    }

    function setMuted(next) {
        if (!canMute || muted === next)
            return
        muted = next
        panel.dispatchLive(entry.label, next ? muteFloor : localValue)
    }

    objectName: "channel" + index
    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumWidth: d.channelWidth
    Layout.preferredWidth: d.channelWidth
    // A column layout stops at its widest child unless allowed further.
    Layout.maximumWidth: Infinity
    spacing: 3

    RackChannelEntry {
        id: entry
        entry: channel.modelData
    }

    Item {
        objectName: "captionCell"
        // Two pixels inside the column on each side; a preferred width bound to the
        // column's own width would feed back into the layout that sets it.
        Layout.fillWidth: true
        Layout.leftMargin: 2
        Layout.rightMargin: 2
        Layout.preferredHeight: 25

        Row {
            anchors.centerIn: parent
            spacing: channel.canMute ? 4 : 0

            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: -1

                Text {
                    objectName: "caption"
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    text: entry.label
                    color: channel.muted ? Theme.amber : (channel.highlighted ? fader.accentColor : Theme.textDim)
                    style: channel.highlighted ? Text.Outline : Text.Normal
                    styleColor: channel.highlighted ? d.accentOutline : "transparent"
                    font.family: Theme.monoFamily
                    font.pixelSize: 9
                    font.weight: (channel.highlighted || channel.muted) ? Font.Bold : Font.DemiBold
                    font.letterSpacing: 0.35
                    Behavior on color { ColorAnimation { duration: d.colorMs } }
                    Behavior on styleColor { ColorAnimation { duration: d.colorMs } }
                }

                Text {
                    objectName: "badge"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: entry.badge !== ""
                    textFormat: Text.PlainText
                    text: entry.badge
                    color: channel.highlighted ? fader.accentColor : Theme.textFaint
                    font.family: Theme.monoFamily
                    font.pixelSize: 8
                    font.weight: channel.highlighted ? Font.DemiBold : Font.Normal
                    Behavior on color { ColorAnimation { duration: d.colorMs } }
                }
            }

            Rectangle {
                id: muteKey
                objectName: "muteIconButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: channel.canMute
                width: 20
                height: 20
                radius: 6
                border.width: 1
                color: channel.muted ? "#211607" : (mutePointer.containsMouse ? "#10171C" : "#090D10")
                border.color: channel.muted ? Theme.amber : (mutePointer.containsMouse ? Theme.textDim : "#273038")
                Behavior on color { ColorAnimation { duration: d.colorMs } }
                Behavior on border.color { ColorAnimation { duration: d.colorMs } }

                LucideIcon {
                    objectName: "muteIcon"
                    anchors.centerIn: parent
                    width: 13
                    height: 13
                    name: "volume-x"
                    color: channel.muted ? Theme.amber : Theme.textSoft
                    strokeWidth: channel.muted ? 2.1 : 1.8
                }

                MouseArea {
                    id: mutePointer
                    objectName: "mutePointer"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: channel.setMuted(!channel.muted)
                }
            }
        }
    }

    Item {
        Layout.preferredWidth: 1
        Layout.preferredHeight: 2
    }

    StudioFader {
        id: fader
        objectName: "rackFader"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: d.channelWidth
        Layout.preferredHeight: channel.panel.faderHeight
        Layout.minimumHeight: channel.panel.faderHeight
        Layout.maximumHeight: channel.panel.faderHeight
        value: channel.localValue
        from: entry.from
        to: entry.to
        step: entry.step
        defaultValue: entry.value
        accentColor: channel.panel.accentColor
        selected: channel.selected
        onActivated: channel.panel.selectedFader = channel.index
        onValueEdited: (newValue) => {
            channel.localValue = newValue
            channel.panel.dispatchLive(entry.label, channel.muted ? channel.muteFloor : newValue)
        }
    }

    // The capsule keeps its width where the strip has room and narrows with a narrow strip,
    // so neighbouring capsules never touch. Sized inside a cell of its own: a width bound to
    // the column's would feed back into the layout that sets it.
    Item {
        objectName: "readoutCell"
        Layout.fillWidth: true
        Layout.leftMargin: d.capsuleInset
        Layout.rightMargin: d.capsuleInset
        Layout.preferredHeight: 23

        Rectangle {
            objectName: "readout"
            anchors.centerIn: parent
            width: Math.min(d.capsuleWidth, parent.width)
            height: parent.height
            radius: 8
            border.width: 1
            color: channel.muted ? "#171208" : (channel.highlighted ? "#081013" : "#05080A")
            border.color: channel.muted ? Theme.amber : (channel.highlighted ? channel.panel.accentColor : "#020304")
            Behavior on border.color { ColorAnimation { duration: d.colorMs } }

            Row {
                anchors.centerIn: parent
                spacing: 3

                Text {
                    id: number
                    objectName: "readoutValue"
                    textFormat: Text.PlainText
                    text: channel.localValue.toFixed(entry.decimals)
                    color: Theme.amber
                    font.family: Theme.monoFamily
                    font.pixelSize: 9
                    font.weight: Font.Bold
                }

                Text {
                    objectName: "readoutUnit"
                    visible: entry.unit !== ""
                    anchors.baseline: number.baseline
                    textFormat: Text.PlainText
                    text: entry.unit
                    color: channel.highlighted ? Theme.textSoft : Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 7
                    Behavior on color { ColorAnimation { duration: d.colorMs } }
                }
            }
        }
    }

    Item {
        Layout.fillHeight: true
        Layout.preferredWidth: 1
    }
}
