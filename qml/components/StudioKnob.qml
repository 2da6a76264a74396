import QtQuick
import VelquartStudio
import "StudioMath.js" as StudioMath

// The rotary knob: caption, a 270-degree dial and a value box. Drag, wheel and keys
// report through valueEdited; the knob never writes value.
Item {
    id: root

    property string title: "GAIN"
    property real value: 0.0
    property real from: -12.0
    property real to: 12.0
    property real defaultValue: 0.0
    property int decimals: 1
    property real step: 0
    property string unit: "dB"
    property string valuePrefix: ""
    property bool logarithmic: false
    property bool compact: false
    property bool premium: false
    property bool editable: true
    property color accentColor: Theme.accent

    property real previewValue: value
    property bool dragging: false
    // A disabled knob shows no hover, drag or focus look (Qt still reports the hover).
    property bool hovered: enabled && editable && pointer.containsMouse

    signal valueEdited(real newValue)

    readonly property bool highlighted: enabled && editable && (hovered || dragging || activeFocus)

    implicitWidth: premium ? 92 : (compact ? 72 : 80)
    implicitHeight: premium ? 118 : (compact ? 102 : 110)
    activeFocusOnTab: true

    QtObject {
        id: d
        readonly property int colorMs: 75
        // Press point of the current drag; the whole drag is measured from here.
        property real pressY: 0
        property real pressNorm: 0
    }

    function valueToNorm(v) {
        let n
        if (logarithmic) {
            const safeFrom = Math.max(0.0001, from)
            n = StudioMath.clamp(Math.log(Math.max(safeFrom, v) / safeFrom) / Math.log(to / safeFrom), 0, 1)
        } else {
            n = StudioMath.clamp((v - from) / (to - from), 0, 1)
        }
        // A range without a scale (empty, or a logarithmic one that never rises) pins at the start.
        return isNaN(n) ? 0 : n
    }

    function normToValue(n) {
        if (logarithmic) {
            const safeFrom = Math.max(0.0001, from)
            return safeFrom * Math.pow(to / safeFrom, StudioMath.clamp(n, 0, 1))
        }
        return from + StudioMath.clamp(n, 0, 1) * (to - from)
    }

    function formatValue(v) {
        if (logarithmic && unit === "Hz")
            return StudioMath.hzReadout(v, Math.max(0, decimals))
        return Number(v).toFixed(Math.max(0, decimals))
    }

    function effectiveStep(fine) {
        const base = step > 0 ? step : Math.max((to - from) / 100, Math.pow(10, -decimals))
        return fine ? base / 10 : base
    }

    function quantize(v, fine) {
        return StudioMath.roundHalfAway(StudioMath.quantize(v, effectiveStep(fine), from, to), Math.max(decimals + 1, 3))
    }

    // Every user edit leaves through here: the preview shows it first; nothing that is
    // not a finite number is ever reported.
    function sendEdit(v) {
        if (!isFinite(v))
            return
        previewValue = v
        valueEdited(v)
    }

    function nudge(direction, fine) {
        if (!editable)
            return
        sendEdit(quantize(value + direction * effectiveStep(fine), fine))
    }

    onValueChanged: {
        if (!dragging)
            previewValue = value
    }
    // Qt refuses to take the focused item out of the Tab chain, so a knob that turns
    // display-only gives up its focus first.
    onEditableChanged: {
        if (!editable) {
            dragging = false
            if (activeFocus)
                focus = false
        }
        activeFocusOnTab = editable
        dial.requestPaint()
    }
    Component.onCompleted: activeFocusOnTab = editable
    onPreviewValueChanged: dial.requestPaint()
    onAccentColorChanged: dial.requestPaint()
    onPremiumChanged: dial.requestPaint()
    onHighlightedChanged: dial.requestPaint()

    Keys.onPressed: (event) => {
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
            sendEdit(defaultValue)
            break
        default:
            return
        }
        event.accepted = true
    }

    Text {
        id: titleLabel
        objectName: "titleLabel"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.title
        font.family: Theme.monoFamily
        font.pixelSize: root.premium ? 10 : 9
        font.letterSpacing: root.premium ? 0.95 : 0.75
        font.weight: root.highlighted ? Font.DemiBold : Font.Medium
        color: root.highlighted ? root.accentColor : Theme.textDim
        style: root.highlighted ? Text.Outline : Text.Normal
        styleColor: root.highlighted ? StudioMath.alpha(root.accentColor, 0.34)
                                     : "transparent"
        Behavior on color { ColorAnimation { duration: d.colorMs } }
        Behavior on styleColor { ColorAnimation { duration: d.colorMs } }
    }

    Item {
        id: knobBox
        objectName: "knobBox"
        width: root.premium ? 74 : 64
        height: width
        anchors.top: titleLabel.bottom
        anchors.topMargin: root.premium ? 4 : 3
        anchors.horizontalCenter: parent.horizontalCenter

        Canvas {
            id: dial
            objectName: "dial"
            anchors.fill: parent
            antialiasing: true

            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const premium = root.premium
                const cx = width / 2
                const cy = height / 2
                const norm = root.valueToNorm(root.previewValue)
                const start = 0.75 * Math.PI
                const sweep = 1.5 * Math.PI
                const end = start + sweep
                const activeEnd = start + sweep * norm
                const arcR = width * (premium ? 0.35 : 0.36)

                if (premium) {
                    ctx.lineCap = "round"
                    ctx.strokeStyle = "#85939C"
                    ctx.lineWidth = 1
                    for (let i = 0; i <= 16; ++i) {
                        const a = start + sweep * i / 16
                        const major = i % 4 === 0
                        const outer = arcR + (major ? 11 : 9)
                        ctx.globalAlpha = major ? 0.28 : 0.15
                        ctx.beginPath()
                        ctx.moveTo(cx + Math.cos(a) * (arcR + 7), cy + Math.sin(a) * (arcR + 7))
                        ctx.lineTo(cx + Math.cos(a) * outer, cy + Math.sin(a) * outer)
                        ctx.stroke()
                    }
                }

                ctx.lineCap = "round"
                ctx.globalAlpha = 1
                ctx.lineWidth = premium ? 3.2 : 2.6
                ctx.strokeStyle = "#020304"
                ctx.beginPath()
                ctx.arc(cx, cy, arcR, start, end, false)
                ctx.stroke()

                ctx.globalAlpha = premium ? 0.18 : 0.16
                ctx.lineWidth = premium ? 7.2 : 5.1
                ctx.strokeStyle = root.accentColor
                ctx.beginPath()
                ctx.arc(cx, cy, arcR, start, activeEnd, false)
                ctx.stroke()

                ctx.globalAlpha = root.editable ? 1 : 0.72
                ctx.lineWidth = premium ? 3.1 : 2.6
                ctx.strokeStyle = root.accentColor
                ctx.beginPath()
                ctx.arc(cx, cy, arcR, start, activeEnd, false)
                ctx.stroke()

                const capR = width * (premium ? 0.255 : 0.245)
                const gradient = ctx.createRadialGradient(cx - 0.30 * capR, cy - 0.42 * capR, 1, cx, cy, capR)
                gradient.addColorStop(0, premium ? "#68737B" : "#555E66")
                gradient.addColorStop(0.25, premium ? "#39434B" : "#30383F")
                gradient.addColorStop(0.72, "#181E23")
                gradient.addColorStop(1, "#0A0E12")
                ctx.globalAlpha = 1
                ctx.fillStyle = gradient
                ctx.beginPath()
                ctx.arc(cx, cy, capR, 0, 2 * Math.PI, false)
                ctx.fill()
                ctx.globalAlpha = root.highlighted ? 0.72 : 1
                ctx.strokeStyle = root.highlighted ? root.accentColor : "#020304"
                ctx.lineWidth = premium ? 1.3 : 1
                ctx.stroke()

                if (premium) {
                    ctx.globalAlpha = 0.20
                    ctx.strokeStyle = "#FFFFFF"
                    ctx.lineWidth = 1
                    ctx.beginPath()
                    ctx.arc(cx - 0.08 * capR, cy - 0.10 * capR, 0.72 * capR, 1.05 * Math.PI, 1.63 * Math.PI, false)
                    ctx.stroke()
                }

                ctx.globalAlpha = root.editable ? 1 : 0.78
                ctx.strokeStyle = Theme.amber
                ctx.lineWidth = premium ? 2.25 : 1.9
                ctx.lineCap = "round"
                ctx.beginPath()
                ctx.moveTo(cx + Math.cos(activeEnd) * 0.38 * capR, cy + Math.sin(activeEnd) * 0.38 * capR)
                ctx.lineTo(cx + Math.cos(activeEnd) * 0.90 * capR, cy + Math.sin(activeEnd) * 0.90 * capR)
                ctx.stroke()
            }
        }

        MouseArea {
            id: pointer
            objectName: "pointer"
            anchors.fill: parent
            enabled: root.editable
            hoverEnabled: root.editable
            cursorShape: root.editable ? Qt.SizeVerCursor : Qt.ArrowCursor

            onPressed: (mouse) => {
                root.forceActiveFocus()
                root.dragging = true
                d.pressY = mouse.y
                d.pressNorm = root.valueToNorm(root.value)
                root.previewValue = root.value
            }
            onPositionChanged: (mouse) => {
                if (!pressed || !root.dragging)
                    return
                const fine = (mouse.modifiers & Qt.ShiftModifier) !== 0
                const sensitivity = fine ? 420 : 145
                const norm = StudioMath.clamp(d.pressNorm + (d.pressY - mouse.y) / sensitivity, 0, 1)
                root.sendEdit(root.quantize(root.normToValue(norm), fine))
            }
            onReleased: root.dragging = false
            onCanceled: root.dragging = false
            onDoubleClicked: (mouse) => {
                root.sendEdit(root.defaultValue)
                // A drag that goes on after the double click starts from the default.
                d.pressY = mouse.y
                d.pressNorm = root.valueToNorm(root.defaultValue)
            }
            onWheel: (wheel) => {
                root.forceActiveFocus()
                let delta = wheel.angleDelta.y
                if (delta === 0)
                    delta = wheel.pixelDelta.y
                // A wheel event without vertical movement (a sideways scroll) steps nothing.
                if (delta === 0) {
                    wheel.accepted = false
                    return
                }
                root.nudge(delta > 0 ? 1 : -1, (wheel.modifiers & Qt.ShiftModifier) !== 0)
                wheel.accepted = true
            }
        }
    }

    Rectangle {
        id: readoutBox
        objectName: "readoutBox"
        anchors.top: knobBox.bottom
        anchors.topMargin: root.premium ? 2 : 1
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.premium ? 72 : 64
        height: root.premium ? 22 : 20
        radius: 7
        color: root.premium ? "#04080B" : "#05080A"
        border.width: 1
        border.color: (root.enabled && root.editable && (root.dragging || root.hovered)) ? root.accentColor
                    : (root.enabled && root.editable && root.activeFocus) ? Theme.focus : "#020304"
        Behavior on border.color { ColorAnimation { duration: d.colorMs } }

        Text {
            id: readout
            objectName: "readout"
            anchors.centerIn: parent
            text: root.valuePrefix + root.formatValue(root.previewValue) + (root.unit.length > 0 ? " " + root.unit : "")
            color: Theme.amber
            opacity: root.editable ? 1 : 0.90
            font.family: Theme.monoFamily
            font.pixelSize: root.premium ? 10 : 9
            font.weight: Font.Bold
        }
    }
}
