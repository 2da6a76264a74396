import QtQuick
import QtQuick.Shapes
import VelquartStudio

// A key step as the key control shows it: ♭ or ♯ followed by the digits ("♭3", "♯7").
// Plus Jakarta Sans has no ♭ or ♯, and a fallback font would draw them thin beside bold
// digits (or as boxes), so the signs are vector shapes sized and weighted from the
// digits' own font: the height of its "0" and the stem of its "l".
Row {
    id: root

    // The text to show; a leading ♭ or ♯ is drawn as a shape, the rest as text.
    property string text: ""
    property color color: Theme.text
    property int pixelSize: 9
    property int weight: Font.Medium
    property real letterSpacing: 0

    QtObject {
        id: d
        readonly property int sign: root.text.startsWith("\u266D") ? -1 : root.text.startsWith("\u266F") ? 1 : 0
        // Measured on a large copy of the font (small sizes round to whole pixels) and scaled;
        // read through metrics.font so that they follow a change of weight.
        readonly property real scale: root.pixelSize / metrics.font.pixelSize
        readonly property real digitHeight: metrics.font.weight >= 0 ? metrics.tightBoundingRect("0").height * scale : 0
        readonly property real stem: metrics.font.weight >= 0 ? metrics.tightBoundingRect("l").width * scale : 1
        readonly property real baseline: digits.baselineOffset
        // Sign and digits stand apart like two letters of the font.
        readonly property real gap: Math.max(0.3, root.pixelSize * 0.04) + root.letterSpacing
    }

    FontMetrics {
        id: metrics
        font.family: Theme.fontFamily
        font.weight: root.weight
        font.pixelSize: 200
    }

    spacing: d.sign !== 0 ? d.gap : 0

    // ♭: a stem rising above the digits, and a bowl from its middle closing on it at the baseline.
    Shape {
        id: flat
        objectName: "flatSign"
        readonly property real c: d.digitHeight
        readonly property real s: d.stem
        readonly property real x0: 0.5 + s / 2
        readonly property real bowl: x0 + c * 0.48
        readonly property real base: d.baseline
        visible: d.sign < 0
        width: visible ? Math.ceil(bowl + s / 2 + 0.5) : 0
        height: digits.height
        layer.enabled: visible
        layer.samples: 4

        ShapePath {
            strokeColor: root.color
            strokeWidth: Math.max(0.9, flat.s)
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.RoundJoin
            startX: flat.x0
            startY: flat.base - flat.c * 1.18
            PathLine { x: flat.x0; y: flat.base }
            PathMove { x: flat.x0; y: flat.base - flat.c * 0.46 }
            PathCubic {
                control1X: flat.x0 + (flat.bowl - flat.x0) * 0.55; control1Y: flat.base - flat.c * 0.66
                control2X: flat.bowl; control2Y: flat.base - flat.c * 0.56
                x: flat.bowl; y: flat.base - flat.c * 0.36
            }
            PathCubic {
                control1X: flat.bowl; control1Y: flat.base - flat.c * 0.18
                control2X: flat.x0 + (flat.bowl - flat.x0) * 0.45; control2Y: flat.base - flat.c * 0.06
                x: flat.x0; y: flat.base - flat.s * 0.3
            }
        }
    }

    // ♯: two upright strokes crossed by two heavier bars rising to the right.
    Shape {
        id: sharp
        objectName: "sharpSign"
        readonly property real c: d.digitHeight
        readonly property real s: d.stem
        readonly property real w: c * 0.72
        readonly property real x0: 0.5
        readonly property real base: d.baseline
        readonly property real rise: c * 0.12
        visible: d.sign > 0
        width: visible ? Math.ceil(w + 1) : 0
        height: digits.height
        layer.enabled: visible
        layer.samples: 4

        ShapePath {
            strokeColor: root.color
            strokeWidth: Math.max(0.9, sharp.s * 0.8)
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            startX: sharp.x0 + sharp.w * 0.34
            startY: sharp.base - sharp.c * 1.08
            PathLine { x: sharp.x0 + sharp.w * 0.34; y: sharp.base + sharp.c * 0.08 }
            PathMove { x: sharp.x0 + sharp.w * 0.68; y: sharp.base - sharp.c * 1.08 - sharp.rise * 0.5 }
            PathLine { x: sharp.x0 + sharp.w * 0.68; y: sharp.base + sharp.c * 0.08 - sharp.rise * 0.5 }
        }
        ShapePath {
            strokeColor: root.color
            strokeWidth: Math.max(1, sharp.s * 1.1)
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            startX: sharp.x0
            startY: sharp.base - sharp.c * 0.62
            PathLine { x: sharp.x0 + sharp.w; y: sharp.base - sharp.c * 0.62 - sharp.rise }
            PathMove { x: sharp.x0; y: sharp.base - sharp.c * 0.22 }
            PathLine { x: sharp.x0 + sharp.w; y: sharp.base - sharp.c * 0.22 - sharp.rise }
        }
    }

    Text {
        id: digits
        objectName: "digits"
        textFormat: Text.PlainText
        text: d.sign !== 0 ? root.text.substring(1) : root.text
        color: root.color
        font.family: Theme.fontFamily
        font.pixelSize: root.pixelSize
        font.weight: root.weight
        font.letterSpacing: root.letterSpacing
    }
}
