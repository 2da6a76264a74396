import QtQuick
import QtQuick.Controls

// The modal card that floats over the whole window (the About card, the update prompt):
// centred in the window's overlay on whole pixels, its own dim layer, a shadow reaching
// beyond the card and the card itself with a 1 px border and a three-stop gradient. It
// fades in and out by opacity alone.
Popup {
    id: root

    property color dimColor: "#B8060A0E"
    property int shadowReach: 10
    property int shadowRadius: 22
    property color shadowColor: "#5C000000"
    property int cardRadius: 16
    property color cardBorder: "#314048"
    property color gradientTop: "#151D23"
    property real gradientMiddleAt: 0.24
    property color gradientMiddle: "#0E151A"
    property color gradientBottom: "#070B0F"

    QtObject {
        id: d
        readonly property int fadeInMs: 130
        readonly property int fadeOutMs: 90
    }

    parent: Overlay.overlay
    // Bindings, so the card stays centred while the window is resized.
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle {
        objectName: "dim"
        color: root.dimColor
    }

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: d.fadeInMs
            easing.type: Easing.OutCubic
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: d.fadeOutMs
            easing.type: Easing.InCubic
        }
    }

    background: Item {
        objectName: "cardBackground"

        Rectangle {
            objectName: "shadow"
            anchors.fill: parent
            anchors.margins: -root.shadowReach
            radius: root.shadowRadius
            color: root.shadowColor
        }
        Rectangle {
            objectName: "card"
            anchors.fill: parent
            radius: root.cardRadius
            border.width: 1
            border.color: root.cardBorder
            gradient: Gradient {
                GradientStop { position: 0; color: root.gradientTop }
                GradientStop { position: root.gradientMiddleAt; color: root.gradientMiddle }
                GradientStop { position: 1; color: root.gradientBottom }
            }
        }
    }
}
