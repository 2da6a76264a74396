import QtQuick
import QtQuick.Shapes
import VelquartStudio

// The close cross of the floating cards: the 24-unit path "M18 6 6 18 M6 6l12 12" scaled
// to the item's size, round caps and joins, no fill.
Item {
    id: root

    property color color: Theme.textSoft
    property real strokeWidth: 1.9

    implicitWidth: 16
    implicitHeight: 16

    // Qt 6.4 has no curve renderer: the stroke antialiases by multisampling, as the icons do.
    layer.enabled: true
    layer.samples: 4

    Shape {
        objectName: "crossShape"
        width: 24
        height: 24
        anchors.centerIn: parent
        scale: Math.min(root.width, root.height) / 24
        transformOrigin: Item.Center

        ShapePath {
            strokeColor: root.color
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M18 6 6 18 M6 6l12 12" }
        }
    }
}
