import QtQuick
import VelquartStudio

// The top bar's player keys and mute in their well. The keys work only while the link is
// connected; the play key's look follows the owner's play state.
Rectangle {
    id: root

    required property var deviceManager
    property bool playing: false

    // After the play/pause frame was asked for; the owner inverts its play state.
    signal playPauseClicked()

    readonly property bool keysEnabled: !!deviceManager && deviceManager.connected

    QtObject {
        id: d
        readonly property int keyWidth: 27
        readonly property int inset: 4
    }

    objectName: "playerGroup"
    radius: 9
    color: "#080D11"
    border.width: 1
    border.color: "#26323A"

    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: "#0AFFFFFF"
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.topMargin: 1
        height: 1
        color: "#FFFFFF"
        opacity: 0.07
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.bottomMargin: 1
        height: 1
        color: "#000000"
        opacity: 0.52
    }
    // Inset 4 px; the keys are narrower than the frame, so the row is centred
    // rather than leaving the spare width after the mute key.
    Row {
        anchors.centerIn: parent
        height: parent.height - 2 * d.inset
        spacing: 3

        SoftButton {
            objectName: "rewindKey"
            width: d.keyWidth
            height: parent.height
            transport: true
            toolbar: true
            iconOnly: true
            iconName: "skip-back"
            enabled: root.keysEnabled
            onClicked: root.deviceManager.sendPlayerCommand("rewind")
        }
        SoftButton {
            objectName: "playPauseKey"
            width: 31
            height: parent.height
            transport: true
            toolbar: true
            iconOnly: true
            iconName: root.playing ? "pause" : "play"
            checked: root.playing
            neonAccent: root.playing
            accentIcon: true
            enabled: root.keysEnabled
            onClicked: {
                root.deviceManager.sendPlayerCommand("playPause")
                root.playPauseClicked()
            }
        }
        SoftButton {
            objectName: "forwardKey"
            width: d.keyWidth
            height: parent.height
            transport: true
            toolbar: true
            iconOnly: true
            iconName: "skip-forward"
            enabled: root.keysEnabled
            onClicked: root.deviceManager.sendPlayerCommand("forward")
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 16
            color: "#344049"
            opacity: 0.58
        }
        SoftButton {
            objectName: "muteKey"
            width: d.keyWidth
            height: parent.height
            transport: true
            toolbar: true
            iconOnly: true
            iconName: "volume-x"
            checked: !!root.deviceManager && root.deviceManager.muted
            danger: checked
            enabled: root.keysEnabled
            onClicked: root.deviceManager.toggleMute()
        }
    }
}
