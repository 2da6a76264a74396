import QtQuick
import VelquartStudio
import "StudioMath.js" as StudioMath

// One-row slider: caption, slim track with fill, glow and handle, and a boxed readout.
// Linear or logarithmic; positions by pointer, steps by wheel and keys. The slider only
// reports through `valueEdited` and draws whatever `value` the owner binds.
Item {
    id: root

    property string label: "PARAMETER"
    property real value: 0
    property real from: -12
    property real to: 12
    property real step: 0.1
    property real defaultValue: 0
    property int decimals: 1
    property string unit: "dB"
    property color accentColor: Theme.accent
    property bool logarithmic: false
    property bool dragging: false
    property bool editable: true
    property real captionWidth: 76
    property real readoutWidth: 72
    property real controlGap: 8
    property real trackGap: 6

    // A disabled slider shows no hover, drag or focus look (Qt still reports the hover).
    readonly property bool hovered: enabled && editable && pointer.containsMouse
    readonly property bool highlighted: enabled && editable && (hovered || dragging || activeFocus)

    // A logarithmic scale needs both ends above zero; otherwise the slider maps linearly,
    // so pointer input never turns into NaN or an infinity.
    readonly property bool logScale: logarithmic && from > 0 && to > 0
    readonly property real norm: {
        const n = valueToNorm(value)
        return isFinite(n) ? n : 0
    }

    signal valueEdited(real newValue)

    implicitWidth: 250
    implicitHeight: 32
    activeFocusOnTab: editable
    opacity: editable ? 1.0 : 0.58

    QtObject {
        id: d
        readonly property int colorMs: 75
        readonly property int growMs: 70
    }

    function valueToNorm(v) {
        if (logScale)
            return Math.log(Math.max(from, v) / from) / Math.log(to / from)
        return (v - from) / (to - from)
    }

    function normToValue(n) {
        const t = Math.max(0, Math.min(1, n))
        if (logScale)
            return from * Math.pow(to / from, t)
        return from + t * (to - from)
    }

    function quantize(v, fine) {
        return StudioMath.roundFixed(StudioMath.quantize(v, fine ? step / 10 : step, from, to), Math.max(decimals + 1, 3))
    }

    // Every report goes through here so that nothing non-finite reaches the owner's model.
    function emitValue(v) {
        if (editable && isFinite(v))
            valueEdited(v)
    }

    function nudge(direction, fine) {
        if (!editable)
            return
        const s = fine ? step / 10 : step
        emitValue(quantize(value + direction * s, fine))
    }

    function display(v) {
        return unit === "Hz" ? StudioMath.hzReadout(v, decimals) : v.toFixed(decimals)
    }

    Keys.onPressed: (event) => {
        // A slider that cannot be edited still swallows its keys.
        event.accepted = true
        if (!editable)
            return
        const fine = (event.modifiers & Qt.ShiftModifier) !== 0
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Right:
            nudge(1, fine)
            break
        case Qt.Key_Down:
        case Qt.Key_Left:
            nudge(-1, fine)
            break
        case Qt.Key_Home:
            emitValue(defaultValue)
            break
        default:
            event.accepted = false
        }
    }

    onEditableChanged: if (!editable) dragging = false

    Text {
        id: caption
        objectName: "caption"
        x: 0
        width: root.captionWidth
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: root.label
        elide: Text.ElideRight
        color: root.highlighted ? root.accentColor : Theme.textDim
        style: root.highlighted ? Text.Outline : Text.Normal
        styleColor: root.highlighted ? StudioMath.alpha(root.accentColor, 0.34) : "transparent"
        font.family: Theme.monoFamily
        font.pixelSize: 8
        font.letterSpacing: 0.8
        font.weight: root.highlighted ? Font.DemiBold : Font.Medium
        Behavior on color { ColorAnimation { duration: d.colorMs } }
        Behavior on styleColor { ColorAnimation { duration: d.colorMs } }
    }

    Rectangle {
        id: track
        objectName: "track"
        x: root.captionWidth + root.trackGap
        width: root.width - root.captionWidth - root.trackGap - root.controlGap - root.readoutWidth
        height: root.highlighted ? 8 : 7
        anchors.verticalCenter: parent.verticalCenter
        radius: 4
        color: "#040608"
        border.width: 1
        border.color: root.highlighted ? root.accentColor : "#11191F"
        Behavior on height { NumberAnimation { duration: d.growMs } }
        Behavior on border.color { ColorAnimation { duration: d.colorMs } }

        Rectangle {
            id: glow
            objectName: "glow"
            z: -1
            width: 22
            height: 18
            radius: 9
            x: (track.width - 16) * root.norm - 3
            anchors.verticalCenter: parent.verticalCenter
            color: root.accentColor
            opacity: root.highlighted ? 0.16 : 0.06
            Behavior on opacity { NumberAnimation { duration: d.growMs } }
        }

        Rectangle {
            id: fill
            objectName: "fill"
            x: 2
            height: 3
            radius: 2
            width: Math.max(2, (track.width - 4) * root.norm)
            anchors.verticalCenter: parent.verticalCenter
            color: root.accentColor
            opacity: 0.88
        }

        Rectangle {
            id: handle
            objectName: "handle"
            width: 11
            height: 10
            radius: 5
            x: 2 + (track.width - 15) * root.norm
            anchors.verticalCenter: parent.verticalCenter
            color: root.accentColor
            border.width: 1
            border.color: root.highlighted ? "#C7FFFB" : "#6DE8DF"

            Rectangle {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 2
                anchors.rightMargin: 2
                height: 1
                color: "#FFFFFF"
                opacity: 0.45
            }
        }
    }

    Rectangle {
        id: readout
        objectName: "readout"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: root.readoutWidth
        height: 25
        radius: 7
        color: "#06090C"
        border.width: 1
        border.color: root.highlighted ? root.accentColor : "#1B242B"
        Behavior on border.color { ColorAnimation { duration: d.colorMs } }

        Row {
            anchors.centerIn: parent
            spacing: 3

            Text {
                id: numberText
                objectName: "numberText"
                textFormat: Text.PlainText
                text: root.display(root.value)
                color: Theme.amber
                font.family: Theme.monoFamily
                font.pixelSize: 9
                font.weight: Font.Bold
            }

            Text {
                objectName: "unitText"
                anchors.baseline: numberText.baseline
                textFormat: Text.PlainText
                text: root.unit
                color: root.highlighted ? Theme.textSoft : Theme.textDim
                font.family: Theme.monoFamily
                font.pixelSize: 7
                Behavior on color { ColorAnimation { duration: d.colorMs } }
            }
        }
    }

    MouseArea {
        id: pointer
        objectName: "pointer"
        x: track.x
        width: root.width - track.x
        height: root.height
        enabled: root.editable
        hoverEnabled: root.editable
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        cursorShape: root.editable ? Qt.PointingHandCursor : Qt.ArrowCursor

        // The area starts at the track's left edge, so x is already in track coordinates.
        function setFromX(px) {
            const n = px / Math.max(1, track.width)
            root.emitValue(root.quantize(root.normToValue(n), false))
        }

        // The readout only shows the value: a stray click on it must not send the top of
        // the range (a high-pass at 20 kHz silences the music). The gap keeps that rule.
        function overReadout(px) {
            return px + pointer.x >= readout.x
        }

        onPressed: (mouse) => {
            root.forceActiveFocus()
            if (!overReadout(mouse.x)) {
                root.dragging = true
                setFromX(mouse.x)
            }
            mouse.accepted = true
        }
        onPositionChanged: (mouse) => {
            if (pressed && root.dragging)
                setFromX(mouse.x)
        }
        onReleased: (mouse) => {
            root.dragging = false
            mouse.accepted = true
        }
        onCanceled: root.dragging = false
        onDoubleClicked: (mouse) => {
            root.forceActiveFocus()
            if (!overReadout(mouse.x))
                root.emitValue(root.defaultValue)
            mouse.accepted = true
        }
        onWheel: (wheel) => {
            root.forceActiveFocus()
            root.nudge(wheel.angleDelta.y > 0 ? 1 : -1, (wheel.modifiers & Qt.ShiftModifier) !== 0)
            wheel.accepted = true
        }
    }
}
