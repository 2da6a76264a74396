import QtQuick
import VelquartStudio
import "StudioMath.js" as StudioMath

// The echo picture of the effect field: a stationary tail of seven taps on a faint line,
// the first amber, the repeats cyan and fading. DELAY spreads the tail, REPEAT sets how
// slowly the repeats fade. Nothing moves: the taps change only when a value or the size does.
Item {
    id: echoField

    // The owning fader panel, untyped: typed as RackFaderPanel, the two files would depend on
    // each other, which the engine refuses.
    required property var panel

    readonly property real delayNorm: StudioMath.clamp(panel.fxVisual2 / 1000, 0, 1)
    readonly property real repeatNorm: StudioMath.clamp(panel.fxVisual1 / 100, 0, 1)

    QtObject {
        id: d
        readonly property int tapCount: 7
        readonly property int tapWidth: 24
    }

    objectName: "echoField"
    width: Math.min(0.84 * parent.width, 390)
    height: Math.min(0.82 * parent.height, 128)
    anchors.centerIn: parent
    visible: !panel.reverbMode

    Item {
        id: echoTrain
        objectName: "echoTrain"
        width: echoField.width * (0.50 + 0.38 * echoField.delayNorm)
        height: echoField.height * 0.66
        x: (echoField.width - width) / 2
        y: (echoField.height - height) / 2 - 4

        Rectangle {
            objectName: "baseline"
            y: (echoTrain.height - height) / 2
            width: echoTrain.width
            height: 1
            color: Theme.accent
            opacity: 0.10
        }

        Repeater {
            objectName: "taps"
            model: d.tapCount

            Item {
                id: tap
                required property int index
                readonly property bool first: index === 0
                readonly property real persistence: Math.max(0.08, echoField.repeatNorm)
                readonly property real tapOpacity: first ? 0.92 : Math.max(0.08, Math.pow(persistence, 0.32 + 0.26 * index))
                readonly property color tint: first ? Theme.amber : Theme.accent

                objectName: "tap" + index
                x: index * Math.max(1, (echoTrain.width - d.tapWidth) / 6)
                width: d.tapWidth
                height: echoTrain.height

                Rectangle {
                    objectName: "stem"
                    anchors.centerIn: parent
                    width: tap.first ? 4 : 3
                    height: Math.max(12, echoTrain.height * (0.76 - 0.075 * tap.index))
                    radius: width / 2
                    color: tap.tint
                    opacity: tap.tapOpacity
                }

                Rectangle {
                    objectName: "ring"
                    anchors.centerIn: parent
                    width: Math.max(7, 19 - 1.6 * tap.index)
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 1
                    border.color: tap.tint
                    opacity: 0.42 * tap.tapOpacity
                }

                Rectangle {
                    objectName: "dot"
                    anchors.centerIn: parent
                    width: tap.first ? 7 : 5
                    height: width
                    radius: width / 2
                    color: tap.tint
                    opacity: 0.82 * tap.tapOpacity
                }
            }
        }
    }

    Text {
        objectName: "echoCaption"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        textFormat: Text.PlainText
        text: "TIME  /  REPEAT TAIL"
        color: Theme.textFaint
        font.family: Theme.monoFamily
        font.pixelSize: 7
        font.weight: Font.DemiBold
        font.letterSpacing: 1.1
    }
}
