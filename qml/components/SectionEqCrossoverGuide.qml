import QtQuick
import VelquartStudio

// One crossover edge on the plot: a dashed amber strip at the edge frequency with its
// label and round node. A press selects the edge; a drag moves its frequency to the
// pointer's x. A bypassed edge keeps its place and stays draggable.
Item {
    id: guide

    required property var eq
    required property Item frame
    // "hpf" or "lpf".
    required property string kind

    readonly property bool selected: eq.selectedTarget === kind
    readonly property bool highPass: kind === "hpf"
    readonly property real frequency: Number(eq.bands ? (highPass ? eq.bands.hpfHz : eq.bands.lpfHz) : NaN)
    readonly property bool bypassed: highPass ? eq.hpfBypassed : eq.lpfBypassed

    width: d.stripWidth * eq.virtualScaleX
    height: eq.plotBottom - eq.topPad
    x: eq.xFor(frequency) - width / 2
    y: eq.topPad

    QtObject {
        id: d

        readonly property real stripWidth: 28
        readonly property int dashPitch: 9
        readonly property int dashLength: 4
        readonly property real labelGap: 12
        readonly property real labelTop: 6
        readonly property real nodeVirtual: 30
        readonly property int sizeMs: 75
    }

    Repeater {
        model: Math.max(1, Math.floor(guide.height / d.dashPitch))

        Rectangle {
            required property int index

            objectName: "dash"
            x: guide.width / 2
            y: d.dashPitch * index
            width: 1
            height: d.dashLength
            color: Theme.amber
            opacity: guide.bypassed ? 0.11 : 0.28
        }
    }

    Text {
        objectName: "edgeLabel"
        x: guide.highPass ? guide.width / 2 + d.labelGap * guide.eq.virtualScaleX
                          : guide.width / 2 - d.labelGap * guide.eq.virtualScaleX - width
        y: d.labelTop * guide.eq.virtualScaleY
        text: (guide.bypassed ? (guide.highPass ? "HP BYPASS · " : "LP BYPASS · ") : "")
              + guide.eq.fmtF(guide.frequency) + " Hz"
        color: Theme.amber
        font.family: Theme.monoFamily
        font.pixelSize: 10
        font.weight: Font.Bold
    }

    Item {
        id: node

        objectName: guide.kind + "Node"
        width: d.nodeVirtual * guide.eq.nodeScale
        height: width
        anchors.horizontalCenter: parent.horizontalCenter
        y: guide.eq.yFor(0) - guide.eq.topPad - height / 2

        Rectangle {
            objectName: "halo"
            anchors.centerIn: parent
            width: (guide.selected ? 28 : 22) * guide.eq.nodeScale
            height: width
            radius: width / 2
            antialiasing: true
            color: Theme.amber
            opacity: guide.selected ? 0.12 : 0.045
            Behavior on width { NumberAnimation { duration: d.sizeMs } }
        }

        Rectangle {
            objectName: "ring"
            anchors.centerIn: parent
            width: (guide.selected ? 23 : 19) * guide.eq.nodeScale
            height: width
            radius: width / 2
            antialiasing: true
            color: "transparent"
            border.color: Theme.amber
            border.width: guide.selected ? 1.6 : 1.1
            opacity: guide.selected ? 0.92 : 0.72
            Behavior on width { NumberAnimation { duration: d.sizeMs } }
        }

        Rectangle {
            id: core

            objectName: "core"
            anchors.centerIn: parent
            width: (guide.selected ? 17 : 15) * guide.eq.nodeScale
            height: width
            radius: width / 2
            antialiasing: true
            color: "#070B0E"
            border.color: "#5FFFBE00"
            border.width: 1

            Rectangle {
                objectName: "glint"
                x: 3 * guide.eq.nodeScale
                y: 2.5 * guide.eq.nodeScale
                width: 4 * guide.eq.nodeScale
                height: 2 * guide.eq.nodeScale
                radius: height / 2
                antialiasing: true
                color: "#FFFFFF"
                opacity: guide.selected ? 0.32 : 0.18
            }

            Text {
                objectName: "badge"
                anchors.centerIn: parent
                text: guide.highPass ? "HP" : "LP"
                color: guide.selected ? Theme.text : Theme.amber
                font.family: Theme.monoFamily
                font.pixelSize: 7
                font.weight: Font.Bold
                font.letterSpacing: -0.2
            }
        }
    }

    MouseArea {
        objectName: "guideMouse"
        anchors.fill: parent
        cursorShape: Qt.SizeHorCursor
        onPressed: {
            guide.eq.takeKeyboard()
            guide.eq.selectCrossover(guide.kind)
        }
        onPositionChanged: (mouse) => {
            if (!pressed || !guide.eq.bands)
                return
            const p = mapToItem(guide.frame, mouse.x, mouse.y)
            const f = guide.eq.freqForX(p.x)
            if (guide.highPass)
                guide.eq.bands.setHpfHz(f)
            else
                guide.eq.bands.setLpfHz(f)
        }
    }
}
