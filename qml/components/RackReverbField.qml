import QtQuick
import VelquartStudio
import "StudioMath.js" as StudioMath

// The reverb picture of the effect field: a fixed dry source, the pre-delay gap and a bloom
// of turning rings and orbiting dots whose size, count, brightness and tempo follow DECAY.
// It draws parameter values only. The rings and dots are fixed pools shown by index, and
// every loop runs only while the field can be seen (page shown, LEVEL above 0, Reverb mode).
Item {
    id: reverbField

    // The owning fader panel, untyped: typed as RackFaderPanel, the two files would depend on
    // each other, which the engine refuses.
    required property var panel

    readonly property real decayNorm: StudioMath.clamp((panel.fxVisual1 - 100) / 4900, 0, 1)
    readonly property real preNorm: StudioMath.clamp(panel.fxVisual2 / 300, 0, 1)
    readonly property real decayShape: Math.sqrt(decayNorm)
    readonly property int ringCount: 2 + Math.floor(6 * decayNorm + 0.5)
    readonly property int particleCount: 4 + Math.floor(10 * decayNorm + 0.5)
    readonly property real dryCenterX: 18
    readonly property real preGap: 4 + 76 * preNorm
    readonly property real bloomWidth: Math.max(110, Math.min(width - dryCenterX - preGap - 8,
                                                              width * (0.38 + 0.54 * decayShape)))
    readonly property real bloomHeight: height * (0.34 + 0.58 * decayNorm)
    readonly property real bloomStartX: Math.min(width - bloomWidth - 6, dryCenterX + preGap)

    QtObject {
        id: d
        readonly property int glideMs: 110
        // A longer decay turns the late field and pulses the bloom more slowly.
        readonly property int orbitMs: 14000 + Math.floor(9000 * reverbField.decayNorm + 0.5)
        readonly property int pulseMs: 1700 + Math.floor(1800 * reverbField.decayNorm + 0.5)
        readonly property int ringPool: 8
        readonly property int particlePool: 14
        readonly property real guideX: reverbField.dryCenterX + 7
    }

    // One full turn per period from a start angle. A new period applies at once and carries
    // on from the angle reached: a loop looks the same whatever angle it starts from.
    component Turn: NumberAnimation {
        required property Item item
        property real startAngle: 0
        property bool clockwise: true
        property real phase: 0

        from: startAngle + phase
        to: startAngle + phase + (clockwise ? 360 : -360)
        loops: Animation.Infinite

        onDurationChanged: {
            if (!running)
                return
            phase = item.rotation - startAngle
            restart()
        }
    }

    objectName: "reverbField"
    width: Math.min(0.96 * parent.width, 440)
    height: Math.min(0.96 * parent.height, 154)
    anchors.centerIn: parent
    visible: panel.reverbMode

    onVisibleChanged: if (!visible) orbit.phase = 0

    Rectangle {
        id: drySource
        objectName: "drySource"
        x: reverbField.dryCenterX - 7
        y: (reverbField.height - height) / 2
        width: 14
        height: 14
        radius: 7
        color: "#071418"
        border.width: 1
        border.color: Theme.amber
        opacity: 0.92

        Rectangle {
            anchors.centerIn: parent
            width: 4
            height: 4
            radius: 2
            color: Theme.amber
        }
    }

    Text {
        objectName: "dryLabel"
        anchors.horizontalCenter: drySource.horizontalCenter
        y: drySource.y + drySource.height + 3
        textFormat: Text.PlainText
        text: "DRY"
        color: Theme.textFaint
        font.family: Theme.monoFamily
        font.pixelSize: 6
        font.weight: Font.DemiBold
        font.letterSpacing: 0.7
    }

    Rectangle {
        id: preDelayGuide
        objectName: "preDelayGuide"
        x: d.guideX
        y: (reverbField.height - height) / 2
        width: Math.max(1, reverbField.bloomStartX - d.guideX)
        height: 1
        color: Theme.amber
        opacity: 0.10 + 0.28 * reverbField.preNorm
    }

    Rectangle {
        objectName: "onsetMarker"
        x: reverbField.bloomStartX - 1
        y: (reverbField.height - height) / 2
        width: 1
        height: reverbField.height * (0.34 + 0.26 * reverbField.preNorm)
        color: Theme.amber
        opacity: 0.12 + 0.32 * reverbField.preNorm
    }

    Text {
        objectName: "preLabel"
        visible: reverbField.preNorm > 0.06
        x: preDelayGuide.x + Math.max(0, (preDelayGuide.width - width) / 2)
        y: reverbField.height / 2 - 13 - height / 2
        textFormat: Text.PlainText
        text: "PRE"
        color: Theme.amber
        opacity: 0.42 + 0.40 * reverbField.preNorm
        font.family: Theme.monoFamily
        font.pixelSize: 6
        font.weight: Font.Bold
        font.letterSpacing: 0.8
    }

    Item {
        id: reverbBloom
        objectName: "reverbBloom"
        x: reverbField.bloomStartX
        y: (reverbField.height - height) / 2
        width: reverbField.bloomWidth
        height: reverbField.bloomHeight
        Behavior on x { NumberAnimation { duration: d.glideMs; easing.type: Easing.OutCubic } }
        Behavior on width { NumberAnimation { duration: d.glideMs; easing.type: Easing.OutCubic } }
        Behavior on height { NumberAnimation { duration: d.glideMs; easing.type: Easing.OutCubic } }

        Repeater {
            objectName: "bloomRings"
            model: d.ringPool

            Rectangle {
                id: ring
                required property int index
                readonly property bool clockwise: index % 2 === 0
                readonly property real startAngle: clockwise ? 19 * index - 7 : 19 * index + 7
                readonly property int period: 8500 + 1500 * index + Math.floor(6500 * reverbField.decayNorm + 0.5)
                readonly property alias spinning: spin.running

                objectName: "ring" + index
                visible: index < reverbField.ringCount
                anchors.centerIn: parent
                width: reverbBloom.width * Math.min(0.98, 0.38 + 0.085 * index)
                height: reverbBloom.height * Math.min(0.94, 0.27 + 0.095 * index)
                radius: height / 2
                color: "transparent"
                border.width: index < 2 ? 1.35 : 1.0
                border.color: index % 3 === 0 ? Theme.amber : Theme.accent
                opacity: 0.10 + 0.085 * reverbField.decayNorm + 0.010 * (7 - index)
                rotation: startAngle

                // Shown again, the ring starts over at its start angle.
                onVisibleChanged: if (!visible) spin.phase = 0

                Turn on rotation {
                    id: spin
                    item: ring
                    startAngle: ring.startAngle
                    clockwise: ring.clockwise
                    duration: ring.period
                    running: ring.visible
                }
            }
        }

        Item {
            id: lateParticles
            objectName: "lateParticles"
            readonly property alias spinning: orbit.running

            anchors.fill: parent
            opacity: 0.30 + 0.28 * reverbField.decayNorm

            Turn on rotation {
                id: orbit
                item: lateParticles
                duration: d.orbitMs
                running: reverbField.visible
            }

            Repeater {
                objectName: "particles"
                model: d.particlePool

                Rectangle {
                    required property int index
                    readonly property real angle: index * 2 * Math.PI / 14
                    readonly property real lane: 0.50 + 0.12 * (index % 4)
                    readonly property real centreX: lateParticles.width / 2 + Math.cos(angle) * lateParticles.width
                                                    * (0.18 + 0.28 * reverbField.decayNorm) * lane
                    readonly property real centreY: lateParticles.height / 2 + Math.sin(angle) * lateParticles.height
                                                    * (0.18 + 0.26 * reverbField.decayNorm) * lane

                    objectName: "particle" + index
                    visible: index < reverbField.particleCount
                    width: index % 4 === 0 ? 4 : 3
                    height: width
                    radius: width / 2
                    x: centreX - width / 2
                    y: centreY - height / 2
                    color: index % 5 === 0 ? Theme.amber : Theme.accent
                    opacity: 0.20 + 0.09 * (index % 4)
                }
            }
        }

        Rectangle {
            objectName: "coreGlow"
            readonly property alias pulsing: pulse.running

            anchors.centerIn: parent
            width: reverbBloom.width * (0.18 + 0.10 * reverbField.decayNorm)
            height: width
            radius: width / 2
            color: Theme.accent
            border.width: 1
            border.color: Theme.accentSoft
            opacity: 0.045 + 0.050 * reverbField.decayNorm

            ScaleAnimator on scale {
                id: pulse
                from: 0.95
                to: 1.05
                duration: d.pulseMs
                loops: Animation.Infinite
                running: reverbField.visible
                onDurationChanged: if (running) restart()
            }
        }

        Rectangle {
            objectName: "centreBadge"
            anchors.centerIn: parent
            width: 34
            height: 34
            radius: 17
            color: "#071418"
            border.width: 1
            border.color: Theme.accent

            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: "SPACE"
                color: Theme.accent
                font.family: Theme.monoFamily
                font.pixelSize: 7
                font.weight: Font.Bold
                font.letterSpacing: 0.8
            }
        }
    }
}
