import QtQuick
import VelquartStudio
import "StudioMath.js" as StudioMath

// The console push key. Owners drive every flag; the key only reports clicked().
Rectangle {
    id: root

    property alias text: label.text
    property bool checked: false
    property bool compact: false
    property bool danger: false
    property bool amber: false
    property string iconName: ""
    property bool iconOnly: false
    property bool neonAccent: false
    property bool iconFilled: false
    property bool transport: false
    property bool accentIcon: false
    property bool toolbar: false
    property bool contextHighlighted: false
    property bool mixerSelect: false
    property bool primaryAction: false

    signal clicked()

    readonly property bool mixerLit: mixerSelect && checked
    readonly property bool activeAccent: checked || neonAccent
    readonly property color resolvedAccent: amber ? Theme.amber : Theme.accent
    readonly property real activeBorderAlpha: amber ? 0.44 : 0.54
    readonly property bool labelHighlighted: mixerSelect ? mixerLit
                                                         : (contextHighlighted || activeAccent || d.focused)
    readonly property int opticalIconSize: transport ? 15
                                         : (compact && iconName === "bluetooth") ? 15
                                         : compact ? 14 : 16
    readonly property real opticalStroke: iconName === "usb" ? 1.82
                                        : iconName === "bluetooth" ? 1.92
                                        : (iconName === "cable" || iconName === "unplug") ? 1.88
                                        : transport ? 1.90
                                        : toolbar ? 1.90 : 1.95

    // Pointer and focus as the face shows them: a disabled key shows none of them (its mouse
    // area keeps the last hover while disabled, and Qt still reports it).
    QtObject {
        id: d
        readonly property int pressMs: 55
        readonly property int borderMs: 80
        readonly property int colorMs: 75
        readonly property bool hovered: root.enabled && mouse.containsMouse
        readonly property bool pressed: root.enabled && mouse.pressed
        readonly property bool focused: root.enabled && root.activeFocus
    }

    activeFocusOnTab: true
    clip: false
    implicitWidth: transport ? 29 : (compact ? 52 : 70)
    implicitHeight: transport ? 28 : (compact ? 26 : 30)
    radius: transport ? 6 : 7
    // An owner that centres a key of odd width (or lays it out at a fraction) leaves it on a
    // half pixel, where its 1 px borders blur: the face is drawn at the nearest whole pixel.
    transform: [
        Translate {
            id: pressShift
            y: d.pressed ? 1 : 0
            Behavior on y { NumberAnimation { duration: d.pressMs; easing.type: Easing.OutQuad } }
        },
        Translate {
            objectName: "pixelSnap"
            x: Math.round(root.x) - root.x
            y: Math.round(root.y) - root.y
        }
    ]

    // Face: border, gradient and overlays, each a chain on the flags and the pointer.
    border.width: 1
    border.color: {
        if (mixerSelect) {
            if (mixerLit) return "#7BFAFD"
            if (primaryAction) return "#259BA3"
            if (d.focused) return "#60737D"
            if (d.hovered) return "#566772"
            return "#34434C"
        }
        if (d.focused) return resolvedAccent
        if (danger) return "#71323A"
        if (activeAccent) return StudioMath.alpha(resolvedAccent, activeBorderAlpha)
        if (d.hovered && toolbar) return "#46545E"
        if (d.hovered) return "#3B4851"
        if (toolbar) return "#263139"
        return "#11171C"
    }
    Behavior on border.color { ColorAnimation { duration: d.borderMs } }

    gradient: Gradient {
        GradientStop {
            position: 0
            color: {
                if (root.mixerSelect) {
                    if (root.mixerLit) return d.pressed ? "#45E6EA" : "#6AF7F9"
                    if (root.primaryAction) return d.pressed ? "#15262C" : "#284149"
                    if (d.pressed) return "#12191E"
                    if (d.hovered) return "#303B43"
                    return "#263139"
                }
                if (root.danger) return "#31181E"
                if (root.activeAccent) return root.amber ? "#2B2818" : "#193B40"
                if (d.pressed) return "#171D22"
                if (d.hovered) return root.toolbar ? "#313A42" : "#343E45"
                return root.toolbar ? "#252E35" : "#2C353C"
            }
        }
        GradientStop {
            position: 0.46
            color: {
                if (root.mixerSelect)
                    return root.mixerLit ? "#31E0E5" : (root.primaryAction ? "#122128" : "#141C21")
                if (root.danger) return "#231218"
                if (root.activeAccent) return root.amber ? "#18170E" : "#132D32"
                if (d.hovered) return "#283139"
                return root.toolbar ? "#1A2228" : "#222A30"
            }
        }
        GradientStop {
            position: 1
            color: {
                if (root.mixerSelect)
                    return root.mixerLit ? "#14B4BC" : (root.primaryAction ? "#070C10" : "#060A0D")
                return root.danger ? "#070507" : "#080C10"
            }
        }
    }

    Rectangle {
        objectName: "mixerTopHighlight"
        visible: root.mixerSelect
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        anchors.topMargin: 1
        height: 1
        radius: 1
        color: root.mixerLit ? "#E7FFFF" : (root.primaryAction ? "#8FE8EA" : "#FFFFFF")
        opacity: root.mixerLit ? 0.62 : (root.primaryAction ? 0.24 : 0.17)
    }
    Rectangle {
        objectName: "mixerBottomLip"
        visible: root.mixerSelect
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 3
        anchors.rightMargin: 3
        anchors.bottomMargin: 1
        height: 2
        radius: 1
        color: root.mixerLit ? "#08717A" : "#000000"
        opacity: d.pressed ? 0.26 : (root.mixerLit ? 0.52 : 0.68)
    }
    Rectangle {
        objectName: "mixerDropShadow"
        visible: root.mixerSelect && !d.pressed
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        anchors.bottomMargin: -2
        height: 2
        radius: 1
        color: "#000000"
        opacity: 0.62
    }
    Rectangle {
        objectName: "standardInnerRing"
        visible: !root.mixerSelect
        anchors.fill: parent
        anchors.margins: 1
        radius: Math.max(3, root.radius - 1)
        color: "transparent"
        border.width: 1
        border.color: root.activeAccent ? StudioMath.alpha(root.resolvedAccent, root.amber ? 0.13 : 0.16)
                                        : (root.toolbar ? "#0EFFFFFF" : "#12FFFFFF")
    }
    Rectangle {
        objectName: "standardTopHighlight"
        visible: !root.mixerSelect
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        anchors.topMargin: 1
        height: 1
        radius: 1
        color: root.activeAccent ? root.resolvedAccent : "#FFFFFF"
        opacity: root.activeAccent ? (root.amber ? 0.18 : 0.22)
                                   : d.hovered ? 0.13 : (root.toolbar ? 0.08 : 0.10)
    }
    Rectangle {
        objectName: "standardBottomShade"
        visible: !root.mixerSelect
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.bottomMargin: 1
        height: 1
        radius: 1
        color: "#000000"
        opacity: d.pressed ? 0.18 : 0.50
    }
    Rectangle {
        objectName: "accentHalo"
        visible: root.toolbar && root.activeAccent && !root.mixerSelect
        anchors.fill: parent
        anchors.margins: -1
        radius: root.radius + 1
        color: "transparent"
        border.width: 1
        border.color: root.resolvedAccent
        opacity: root.amber ? 0.055 : 0.075
    }
    Rectangle {
        objectName: "accentUnderline"
        visible: root.activeAccent && !root.mixerSelect
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        width: Math.max(10, root.width - 16)
        height: 1
        radius: 0.5
        color: root.resolvedAccent
        opacity: root.transport ? 0.30 : (root.amber ? 0.16 : 0.20)
    }

    Row {
        id: content
        objectName: "content"
        anchors.centerIn: parent
        spacing: (root.iconOnly || label.text.length === 0) ? 0 : 5

        LucideIcon {
            id: icon
            objectName: "icon"
            visible: root.iconName.length > 0
            width: root.opticalIconSize
            height: width
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            strokeWidth: root.opticalStroke
            filled: root.toolbar ? false : root.iconFilled
            color: {
                if (root.mixerLit) return "#021012"
                if (root.primaryAction) return Theme.accent
                if (root.danger) return "#FFD8D8"
                if (root.activeAccent || root.accentIcon) return root.resolvedAccent
                if (root.toolbar) return "#C3CFD5"
                return "#D5DDE1"
            }
        }

        Text {
            id: label
            objectName: "label"
            visible: !root.iconOnly && text.length > 0
            anchors.verticalCenter: parent.verticalCenter
            renderType: Text.NativeRendering
            font.family: Theme.fontFamily
            font.pixelSize: root.compact ? 10 : Theme.textS
            font.letterSpacing: 0.12
            font.weight: (root.mixerLit || root.primaryAction) ? Font.Bold
                       : root.labelHighlighted ? Font.DemiBold : Font.Medium
            color: {
                if (root.mixerSelect) {
                    if (root.mixerLit) return "#021012"
                    if (root.primaryAction) return "#9EF9FB"
                    return "#EFF5F7"
                }
                if (root.danger) return "#FFD8D8"
                if (root.contextHighlighted) return root.resolvedAccent
                if (root.amber && root.activeAccent) return Theme.amber
                if (root.checked) return "#EEF5F6"
                if (root.activeAccent) return "#DDF9F6"
                if (root.toolbar) return "#D2DADF"
                return "#D8DFE4"
            }
            style: (!root.mixerSelect && root.contextHighlighted) ? Text.Outline : Text.Normal
            styleColor: (!root.mixerSelect && root.contextHighlighted) ? StudioMath.alpha(root.resolvedAccent, 0.32)
                                                                       : "transparent"
            Behavior on color { ColorAnimation { duration: d.colorMs } }
            Behavior on styleColor { ColorAnimation { duration: d.colorMs } }
        }
    }

    MouseArea {
        id: mouse
        objectName: "mouse"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: root.forceActiveFocus()
        onClicked: root.clicked()
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.clicked()
            event.accepted = true
        }
    }
}
