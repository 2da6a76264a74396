import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import VelquartStudio
import "DynamicsCurve.js" as Curve

// The compressor card of the rack: threshold, ratio, attack and release knobs beside the
// soft-knee transfer curve, the threshold and ratio once more as header chips. Every knob
// edit shows at once and leaves live on the path its title and the window's section give;
// the owner sets the values again on each readback. The engine and the section come from
// the window, never from the owner.
StudioPanel {
    id: root

    property string title: "Vocal Dynamics"
    property bool includeGate: false
    property real gate: -70
    property real threshold: -12
    property real ratio: 3
    property real attack: 10
    property real release: 200
    property color accentColor: Theme.accent
    // What the knobs' reset gestures restore: the owner's fallbacks, always within range.
    property real thresholdDefault: -12
    property real ratioDefault: 3
    property real attackDefault: 10
    property real releaseDefault: 200

    QtObject {
        id: d
        readonly property int cellMinimumWidth: 72
        readonly property int cellMinimumHeight: 92
        readonly property int headerHeight: 35
        readonly property int graphHeight: 227
        // The frame does not fill its row, so it keeps this width and the card counts it whole.
        readonly property int graphWidth: root.includeGate ? 194 : 184
        readonly property int curveInset: 7
        readonly property int bodySideMargin: 12
        readonly property int bodySpacing: 10
        readonly property int columnSpacing: 4
        readonly property int columns: root.includeGate ? 3 : 2
    }

    function studioContext() {
        const win = root.Window.window
        if (!win)
            return null
        const engine = win.studioEngine
        if (!engine || typeof engine.editDevicePath !== "function")
            return null
        return { engine: engine, sectionIndex: Number(win.selectedSection) }
    }

    function busOf(sectionIndex) {
        switch (sectionIndex) {
        case 4: return "main"
        case 5: return "surround"
        case 6: return "center"
        case 7: return "sub"
        default: return ""
        }
    }

    function pathFor(field, sectionIndex) {
        const keys = { threshold: "compThresholdDb", ratio: "compRatio", attack: "attackMs", release: "releaseSec" }
        const key = keys[field]
        if (!key)
            return ""
        if (title === "Vocal Dynamics")
            return "mic." + key
        if (title === "Output Compressor") {
            const bus = busOf(sectionIndex)
            return bus === "" ? "" : "outputs." + bus + "." + key
        }
        return ""
    }

    function dispatchLive(field, value) {
        const context = studioContext()
        if (!context)
            return
        const path = pathFor(field, context.sectionIndex)
        if (path === "")
            return
        context.engine.editDevicePath(path, field === "release" ? Number(value) / 1000 : value)
    }

    accentTop: false
    // The narrowest card that shows the graph and every knob cell at its minimum width.
    implicitWidth: 2 * d.bodySideMargin + d.graphWidth + d.bodySpacing + d.columns * d.cellMinimumWidth
                   + (d.columns - 1) * d.columnSpacing

    onThresholdChanged: curve.requestPaint()
    onRatioChanged: curve.requestPaint()

    // A compact knob cell of the grid; a cell keeps at least the knob's own size.
    component DynamicsKnob: StudioKnob {
        property real resetValue: 0
        defaultValue: Curve.clamp(resetValue, from, to)
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumWidth: d.cellMinimumWidth
        Layout.minimumHeight: d.cellMinimumHeight
        compact: true
        logarithmic: false
        decimals: 0
        accentColor: root.accentColor
    }

    component Chip: Rectangle {
        property alias text: label.text
        property alias textColor: label.color
        height: 25
        radius: 8
        border.width: 1
        Text {
            id: label
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.family: Theme.monoFamily
            font.pixelSize: 9
            font.weight: Font.Bold
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PanelHeader {
            Layout.fillWidth: true
            Layout.preferredHeight: d.headerHeight
            text: root.title.toUpperCase()
            ruleOpacity: 0.72

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7

                Chip {
                    objectName: "thresholdChip"
                    width: 72
                    color: "#0A0B08"
                    border.color: "#342A10"
                    text: "TH  " + Curve.chipNumber(root.threshold) + " dB"
                    textColor: Theme.amber
                }

                Chip {
                    objectName: "ratioChip"
                    width: 44
                    color: "#071113"
                    border.color: Theme.accentSoft
                    text: "1:" + Curve.chipNumber(root.ratio)
                    textColor: Theme.accent
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: d.bodySideMargin
            Layout.rightMargin: d.bodySideMargin
            Layout.topMargin: 8
            Layout.bottomMargin: 10
            spacing: d.bodySpacing

            Rectangle {
                objectName: "graphFrame"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: d.graphWidth
                Layout.minimumWidth: 164
                Layout.maximumWidth: 216
                Layout.preferredHeight: d.graphHeight
                Layout.minimumHeight: d.graphHeight
                Layout.maximumHeight: d.graphHeight
                color: "#040608"
                border.width: 1
                border.color: "#020304"
                radius: 8

                DynamicsCurveCanvas {
                    id: curve
                    objectName: "curve"
                    anchors.fill: parent
                    anchors.margins: d.curveInset
                    threshold: root.threshold
                    ratio: root.ratio
                }
            }

            GridLayout {
                objectName: "knobGrid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                columns: d.columns
                columnSpacing: d.columnSpacing
                rowSpacing: 5

                DynamicsKnob {
                    objectName: "gateKnob"
                    visible: root.includeGate
                    title: "GATE"
                    value: root.gate
                    from: -80
                    to: 0
                    step: 1
                    unit: "dB"
                    resetValue: root.gate
                    editable: false
                }

                DynamicsKnob {
                    objectName: "thresholdKnob"
                    title: "THRES"
                    value: root.threshold
                    from: -50
                    to: 0
                    step: 1
                    unit: "dB"
                    resetValue: root.thresholdDefault
                    onValueEdited: (v) => {
                        root.threshold = v
                        root.dispatchLive("threshold", v)
                        curve.requestPaint()
                    }
                }

                DynamicsKnob {
                    objectName: "ratioKnob"
                    title: "RATIO"
                    value: root.ratio
                    from: 1
                    to: 100
                    step: 1
                    unit: ""
                    valuePrefix: "1:"
                    resetValue: root.ratioDefault
                    onValueEdited: (v) => {
                        root.ratio = v
                        root.dispatchLive("ratio", v)
                        curve.requestPaint()
                    }
                }

                DynamicsKnob {
                    objectName: "attackKnob"
                    title: "ATTACK"
                    value: root.attack
                    from: 1
                    to: 100
                    step: 1
                    unit: "ms"
                    resetValue: root.attackDefault
                    onValueEdited: (v) => {
                        root.attack = v
                        root.dispatchLive("attack", v)
                    }
                }

                DynamicsKnob {
                    objectName: "releaseKnob"
                    title: "RELEASE"
                    value: root.release
                    from: 20
                    to: 5000
                    step: 10
                    unit: "ms"
                    resetValue: root.releaseDefault
                    onValueEdited: (v) => {
                        root.release = v
                        root.dispatchLive("release", v)
                    }
                }

                Item {
                    objectName: "emptyCell"
                    visible: root.includeGate
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: d.cellMinimumWidth
                    Layout.minimumHeight: d.cellMinimumHeight
                }
            }
        }
    }
}
