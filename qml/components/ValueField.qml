import QtQuick
import VelquartStudio
import "StudioMath.js" as StudioMath

// Compact numeric field without text entry: vertical drag, wheel and arrow keys nudge the
// value, Home and a double click ask for the default. The field only reports through
// `valueEdited`; the owner writes its model and the binding of `value` brings it back.
Item {
    id: root

    property string title: "VALUE"
    property real value: 0
    property real from: -24
    property real to: 24
    property real step: 0.1
    property real defaultValue: 0
    property int decimals: 1
    property string unit: ""
    property color accentColor: Theme.amber

    signal valueEdited(real newValue)

    implicitWidth: 104
    implicitHeight: 50
    activeFocusOnTab: true

    QtObject {
        id: d
        readonly property int colorMs: 80
        // Press point of the current drag; the whole drag is measured from here.
        property real pressY: 0
        property real pressValue: 0
    }

    function quantize(v, fine) {
        return StudioMath.roundFixed(StudioMath.quantize(v, fine ? step / 10 : step, from, to), Math.max(decimals + 1, 3))
    }

    // Every report goes through here so that nothing non-finite reaches the owner's model.
    function emitValue(v) {
        if (isFinite(v))
            valueEdited(v)
    }

    function nudge(direction, fine) {
        const s = fine ? step / 10 : step
        emitValue(quantize(value + direction * s, fine))
    }

    function formatted(v) {
        return unit === "Hz" ? StudioMath.hzReadout(v, decimals) : v.toFixed(decimals)
    }

    Keys.onPressed: (event) => {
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
            return
        }
        event.accepted = true
    }

    Text {
        id: titleText
        objectName: "title"
        anchors.left: parent.left
        anchors.top: parent.top
        textFormat: Text.PlainText
        text: root.title
        color: Theme.textDim
        font.family: Theme.monoFamily
        font.pixelSize: 9
        font.weight: Font.Medium
        font.letterSpacing: 0.8
    }

    Rectangle {
        id: box
        objectName: "valueBox"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 30
        radius: 6
        border.width: 1
        // A disabled field shows no press, hover or focus look (Qt still reports the hover).
        color: (root.enabled && pointer.pressed) ? "#0A0E11" : ((root.enabled && pointer.containsMouse) ? "#080D10" : "#04070A")
        border.color: (root.enabled && root.activeFocus) ? Theme.focus
                    : ((root.enabled && pointer.containsMouse) ? Theme.highlight : "#11181E")
        Behavior on border.color { ColorAnimation { duration: d.colorMs } }

        Row {
            anchors.centerIn: parent
            spacing: 4

            Text {
                id: valueText
                objectName: "valueText"
                textFormat: Text.PlainText
                text: root.formatted(root.value)
                color: root.accentColor
                font.family: Theme.monoFamily
                font.pixelSize: 10
                font.weight: Font.Bold
            }

            Text {
                objectName: "unitText"
                visible: root.unit !== ""
                anchors.baseline: valueText.baseline
                textFormat: Text.PlainText
                text: root.unit
                color: Theme.textDim
                font.family: Theme.monoFamily
                font.pixelSize: 7
            }
        }

        MouseArea {
            id: pointer
            objectName: "pointer"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.SizeVerCursor

            onPressed: (mouse) => {
                root.forceActiveFocus()
                d.pressY = mouse.y
                d.pressValue = root.value
            }
            onPositionChanged: (mouse) => {
                if (!pressed)
                    return
                const fine = (mouse.modifiers & Qt.ShiftModifier) !== 0
                const pixelsPerStep = fine ? 16 : 5
                root.emitValue(root.quantize(d.pressValue + (d.pressY - mouse.y) / pixelsPerStep * root.step, fine))
            }
            onDoubleClicked: root.emitValue(root.defaultValue)
            onWheel: (wheel) => {
                root.forceActiveFocus()
                root.nudge(wheel.angleDelta.y > 0 ? 1 : -1, (wheel.modifiers & Qt.ShiftModifier) !== 0)
                wheel.accepted = true
            }
        }
    }
}
