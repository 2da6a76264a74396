import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "StudioMath.js" as StudioMath

// The vertical fader: relative drag, keys and wheel move a preview value that is
// reported through valueEdited; the owner's value comes back through the binding.
Item {
    id: root

    property real value: -6.0
    property real from: -60.0
    property real to: 10.0
    property real defaultValue: 0.0
    property color accentColor: Theme.accent
    property bool selected: false
    property real step: 0.5

    // Working state, written only by the fader.
    property real previewValue: value
    property real dragRawValue: value
    property bool dragging: false
    // A disabled fader shows no hover or active look (Qt still reports the hover).
    property bool hovered: enabled && pointer.containsMouse

    signal valueEdited(real newValue)
    signal activated()

    readonly property bool interactionActive: enabled && (dragging || activeFocus)
    readonly property bool highlighted: interactionActive
    readonly property bool hoverPreview: hovered && !interactionActive

    implicitWidth: 48
    implicitHeight: d.faderHeight
    Layout.preferredHeight: d.faderHeight
    Layout.minimumHeight: d.faderHeight
    Layout.maximumHeight: d.faderHeight
    activeFocusOnTab: true

    QtObject {
        id: d
        readonly property int faderHeight: 160
        readonly property int fadeMs: 75
        readonly property int colorMs: 75
        readonly property int growMs: 70
        readonly property int capMs: 65
        readonly property int capColorMs: 70
        // Pointer position of the last drag step; a drag moves by the distance from it.
        property real dragLastY: 0
        // 0 dragging, 1 active, 2 hover preview, 3 idle: the columns of the look table.
        readonly property int state: (root.enabled && root.dragging) ? 0 : (root.interactionActive ? 1 : (root.hoverPreview ? 2 : 3))
    }

    function valueToNorm(v) {
        const n = StudioMath.clamp((v - from) / (to - from), 0, 1)
        // An empty range has no position; a preview equal to its only value sits at the bottom.
        return isNaN(n) ? 0 : n
    }

    function normToValue(n) {
        return from + StudioMath.clamp(n, 0, 1) * (to - from)
    }

    function quantize(v, fine) {
        return StudioMath.quantize(v, fine ? step / 5 : step, from, to)
    }

    function activate() {
        forceActiveFocus()
        activated()
    }

    function commitPreview(next) {
        next = StudioMath.clamp(next, from, to)
        if (!isFinite(next))
            return
        if (Math.abs(next - previewValue) < 0.000001)
            return
        previewValue = next
        valueEdited(next)
    }

    function nudge(direction, fine) {
        const amount = fine ? step / 5 : step
        commitPreview(quantize(previewValue + direction * amount, fine))
        dragRawValue = previewValue
    }

    function dragTo(yPos, fine) {
        const travel = Math.max(32, height - 16 - cap.height)
        const dy = yPos - d.dragLastY
        d.dragLastY = yPos
        const sensitivity = fine ? 0.20 : 1.0
        const raw = StudioMath.clamp(dragRawValue - (dy / travel) * (to - from) * sensitivity, from, to)
        if (isFinite(raw))
            dragRawValue = raw
        commitPreview(quantize(dragRawValue, fine))
    }

    function resetToDefault() {
        if (!isFinite(defaultValue))
            return
        previewValue = defaultValue
        dragRawValue = defaultValue
        valueEdited(defaultValue)
    }

    onValueChanged: {
        if (!dragging) {
            previewValue = value
            dragRawValue = value
        }
    }

    Keys.onPressed: (event) => {
        const fine = (event.modifiers & Qt.ShiftModifier) !== 0
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Right:
            activate()
            nudge(1, fine)
            break
        case Qt.Key_Down:
        case Qt.Key_Left:
            activate()
            nudge(-1, fine)
            break
        case Qt.Key_Home:
            activate()
            resetToDefault()
            break
        default:
            return
        }
        event.accepted = true
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        anchors.margins: 1
        radius: 10
        color: d.state <= 1 ? root.accentColor : "#91A3AB"
        opacity: [0.13, 0.082, 0.018, 0][d.state]
        border.width: d.state <= 1 ? 1 : 0
        border.color: root.accentColor
        Behavior on opacity { NumberAnimation { duration: d.fadeMs } }
    }

    Rectangle {
        id: track
        objectName: "track"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        width: root.interactionActive ? 9 : 8
        radius: width / 2
        border.width: 1
        border.color: d.state <= 1 ? root.accentColor : (d.state === 2 ? "#294047" : "#010203")
        opacity: d.state === 2 ? 0.96 : 1
        gradient: Gradient {
            GradientStop { position: 0; color: "#050607" }
            GradientStop { position: 0.55; color: "#010203" }
            GradientStop { position: 1; color: "#080B0E" }
        }
        Behavior on width { NumberAnimation { duration: d.growMs } }
        Behavior on border.color { ColorAnimation { duration: d.colorMs } }

        Rectangle {
            objectName: "groove"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: 2
            anchors.bottomMargin: 2
            width: 2
            radius: 1
            color: "#000000"
        }
    }

    Repeater {
        objectName: "ticks"
        model: 7
        Item {
            required property int index
            width: root.width
            height: 1
            y: 5 + index * (root.height - 10) / 6
            Rectangle {
                x: 1
                width: 8
                height: 1
                color: d.state <= 1 ? root.accentColor : "#89949C"
                opacity: d.state <= 1 ? 0.36 : 0.28
            }
            Rectangle {
                anchors.right: parent.right
                anchors.rightMargin: 1
                width: 8
                height: 1
                color: d.state <= 1 ? root.accentColor : "#89949C"
                opacity: d.state <= 1 ? 0.36 : 0.28
            }
        }
    }

    Rectangle {
        id: capShadow
        objectName: "capShadow"
        width: 29
        height: 21
        radius: 10
        anchors.horizontalCenter: parent.horizontalCenter
        y: cap.y + 2
        color: "#000000"
        opacity: d.state === 0 ? 0.66 : 0.52
        Behavior on opacity { NumberAnimation { duration: d.fadeMs } }
    }

    Rectangle {
        id: cap
        objectName: "cap"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8 + (1 - root.valueToNorm(root.previewValue)) * (root.height - height - 16)
        width: [27, 26, 25, 24][d.state]
        height: d.state === 0 ? 18 : 16
        radius: height / 2
        border.width: d.state <= 1 ? 1.5 : 1
        border.color: d.state <= 1 ? root.accentColor : (d.state === 2 ? "#42555D" : "#090C0F")
        gradient: Gradient {
            GradientStop { position: 0; color: "#6C767E" }
            GradientStop { position: 0.22; color: "#48525A" }
            GradientStop { position: 0.60; color: "#293138" }
            GradientStop { position: 1; color: "#151B20" }
        }
        Behavior on y {
            enabled: !root.dragging
            SmoothedAnimation { velocity: 1700 }
        }
        Behavior on width { NumberAnimation { duration: d.capMs } }
        Behavior on height { NumberAnimation { duration: d.capMs } }
        Behavior on border.color { ColorAnimation { duration: d.capColorMs } }

        Rectangle {
            objectName: "capSheen"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            anchors.topMargin: 2
            height: 1
            color: "#FFFFFF"
            opacity: 0.20
        }
        Rectangle {
            objectName: "centreLine"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            height: 1
            color: d.state <= 1 ? root.accentColor : (d.state === 2 ? "#C5CDD1" : "#AAB4BA")
            opacity: [0.96, 0.96, 0.58, 0.45][d.state]
        }
    }

    MouseArea {
        id: pointer
        objectName: "pointer"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        cursorShape: Qt.SizeVerCursor

        onPressed: (mouse) => {
            root.activate()
            root.dragging = true
            d.dragLastY = mouse.y
            root.dragRawValue = root.previewValue
            mouse.accepted = true
        }
        onPositionChanged: (mouse) => {
            if (pressed)
                root.dragTo(mouse.y, (mouse.modifiers & Qt.ShiftModifier) !== 0)
        }
        onReleased: (mouse) => {
            root.dragging = false
            root.dragRawValue = root.previewValue
            mouse.accepted = true
        }
        onCanceled: {
            root.dragging = false
            root.dragRawValue = root.previewValue
        }
        onDoubleClicked: (mouse) => {
            root.activate()
            root.resetToDefault()
            mouse.accepted = true
        }
        onWheel: (wheel) => {
            root.activate()
            let delta = wheel.angleDelta.y
            if (delta === 0)
                delta = wheel.pixelDelta.y
            if (delta === 0) {
                wheel.accepted = false
                return
            }
            root.nudge(delta > 0 ? 1 : -1, (wheel.modifiers & Qt.ShiftModifier) !== 0)
            wheel.accepted = true
        }
    }
}
