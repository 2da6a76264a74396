import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "StudioMath.js" as StudioMath

// A self-contained compressor card: the hard-knee static transfer curve of a threshold and a
// ratio, a gain-reduction readout with its meter, and four knobs. Everything it shows and
// edits is its own; it writes nothing to the engine or the device.
Rectangle {
    id: root

    property real threshold: -18.0
    property real ratio: 3.0
    property real attack: 12
    property real release: 140
    property real makeup: 1.5
    property real gainReduction: -4.7

    QtObject {
        id: d
        // Both axes span -60 dB (left, bottom) to 0 dB (right, top).
        readonly property real floorDb: -60
        readonly property real meterFullDb: 12
        readonly property int meterVelocity: 260
        readonly property int curveInset: 7
        readonly property real endMargin: 5
    }

    function clamp(v, a, b) { return StudioMath.clamp(v, a, b) }

    // A compact knob taking an equal share of the knob row; its step is the knob's own.
    component DynamicsKnob: StudioKnob {
        Layout.fillWidth: true
        Layout.fillHeight: true
        compact: true
    }

    implicitHeight: 258
    radius: Theme.radiusLarge
    color: Theme.panel
    border.width: 1
    border.color: Theme.border

    onThresholdChanged: curve.requestPaint()
    onRatioChanged: curve.requestPaint()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            spacing: 8

            Text {
                textFormat: Text.PlainText
                text: "Compressor"
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.textL
                font.weight: Font.DemiBold
            }

            Text {
                textFormat: Text.PlainText
                text: "DYNAMICS"
                color: Theme.textDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.textXS
                font.weight: Font.DemiBold
                font.letterSpacing: 0.65
            }

            Item {
                Layout.fillWidth: true
            }

            Rectangle {
                objectName: "grBadge"
                Layout.preferredWidth: 94
                Layout.preferredHeight: 24
                radius: 5
                color: "#0A0E12"
                border.width: 1
                border.color: Theme.borderSoft

                Row {
                    anchors.centerIn: parent
                    spacing: 5

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "GR"
                        color: Theme.textDim
                        font.family: Theme.fontFamily
                        font.pixelSize: 8
                        font.weight: Font.Bold
                    }

                    Text {
                        objectName: "grReadout"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: root.gainReduction.toFixed(1) + " dB"
                        color: Theme.amber
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.textXS
                        font.weight: Font.Bold
                    }
                }
            }
        }

        Rectangle {
            id: graph
            objectName: "graph"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 116
            radius: 7
            color: Theme.recessed
            border.width: 1
            border.color: Theme.borderSoft
            clip: true

            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    x: graph.width * index / 4
                    width: index === 0 ? 0 : 1
                    height: graph.height
                    color: Theme.borderSoft
                    opacity: 0.7
                }
            }

            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    y: graph.height * index / 4
                    width: index === 0 ? 0 : graph.width
                    height: 1
                    color: Theme.borderSoft
                    opacity: 0.7
                }
            }

            Canvas {
                id: curve
                objectName: "curve"
                anchors.fill: parent
                anchors.margins: d.curveInset
                antialiasing: true

                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const w = width
                    const h = height
                    const t = root.clamp((root.threshold - d.floorDb) / -d.floorDb, 0, 1)
                    const tx = t * w
                    const ty = h - t * h
                    const slope = 1 / Math.max(1, root.ratio)
                    const endY = Math.max(d.endMargin, Math.min(h - d.endMargin, ty - (w - tx) * (h / w) * slope))

                    ctx.strokeStyle = "#38434D"
                    ctx.lineWidth = 1
                    ctx.setLineDash([5, 4])
                    ctx.beginPath()
                    ctx.moveTo(0, h)
                    ctx.lineTo(w, 0)
                    ctx.stroke()
                    ctx.setLineDash([])

                    const fill = ctx.createLinearGradient(tx, ty, w, h)
                    fill.addColorStop(0, "rgba(240,185,40,0.16)")
                    fill.addColorStop(1, "rgba(240,185,40,0.025)")
                    ctx.fillStyle = fill
                    ctx.beginPath()
                    ctx.moveTo(tx, ty)
                    ctx.lineTo(w, endY)
                    ctx.lineTo(w, h)
                    ctx.lineTo(tx, h)
                    ctx.closePath()
                    ctx.fill()

                    ctx.lineCap = "round"
                    ctx.strokeStyle = Theme.amber
                    ctx.lineWidth = 2
                    ctx.beginPath()
                    ctx.moveTo(0, h)
                    ctx.lineTo(tx, ty)
                    ctx.lineTo(w, endY)
                    ctx.stroke()

                    ctx.fillStyle = Theme.amber
                    ctx.beginPath()
                    ctx.arc(tx, ty, 4.5, 0, 2 * Math.PI)
                    ctx.fill()
                }
            }
        }

        Rectangle {
            id: meter
            objectName: "grMeter"
            Layout.fillWidth: true
            Layout.preferredHeight: 8
            radius: 4
            color: "#090D10"
            border.width: 1
            border.color: Theme.borderSoft

            Rectangle {
                objectName: "grBar"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 2
                width: Math.min(meter.width - 4,
                                (meter.width - 4) * Math.min(1, Math.abs(root.gainReduction) / d.meterFullDb))
                radius: 2
                color: Theme.amber
                opacity: 0.86
                Behavior on width { SmoothedAnimation { velocity: d.meterVelocity } }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 76
            spacing: 3

            DynamicsKnob {
                objectName: "threshKnob"
                title: "THRESH"
                value: root.threshold
                from: -60
                to: 0
                defaultValue: -18
                decimals: 1
                unit: "dB"
                accentColor: Theme.amber
                onValueEdited: (newValue) => {
                    root.threshold = newValue
                    curve.requestPaint()
                }
            }

            DynamicsKnob {
                objectName: "ratioKnob"
                title: "RATIO"
                value: root.ratio
                from: 1
                to: 10
                defaultValue: 3
                decimals: 1
                unit: ":1"
                accentColor: Theme.amber
                onValueEdited: (newValue) => {
                    root.ratio = newValue
                    curve.requestPaint()
                }
            }

            DynamicsKnob {
                objectName: "attackKnob"
                title: "ATTACK"
                value: root.attack
                from: 1
                to: 100
                defaultValue: 12
                decimals: 0
                unit: "ms"
                accentColor: Theme.accent
                onValueEdited: (newValue) => { root.attack = newValue }
            }

            DynamicsKnob {
                objectName: "releaseKnob"
                title: "RELEASE"
                value: root.release
                from: 20
                to: 800
                defaultValue: 140
                decimals: 0
                unit: "ms"
                accentColor: Theme.accent
                onValueEdited: (newValue) => { root.release = newValue }
            }
        }
    }

}
