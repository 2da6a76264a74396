import QtQuick
import VelquartStudio

// A thin vertical level bar: a smoothed fill with amber and red zones, a peak line
// and five faint guide lines. Display only.
Item {
    id: root

    property real level: 0.0
    property real peak: Math.min(1.0, displayLevel + 0.07)
    property real displayLevel: level
    property color normalColor: Theme.accent

    // A glide cannot start from a level that is not a number: the next level then shows at once.
    Behavior on displayLevel {
        enabled: !isNaN(root.displayLevel)
        SmoothedAnimation { velocity: 2.8 }
    }

    implicitWidth: 12
    implicitHeight: 170

    QtObject {
        id: d
        // Levels are limited to 0..1 for drawing; a level that is not a number draws as 0.
        function unit(v) {
            return isNaN(v) ? 0 : Math.max(0, Math.min(1, v))
        }
        readonly property color levelColor: root.displayLevel > 0.94 ? Theme.red
                                          : root.displayLevel > 0.82 ? Theme.amber : root.normalColor
    }

    Rectangle {
        objectName: "well"
        anchors.fill: parent
        radius: 4
        color: "#06090B"
        border.width: 1
        border.color: Theme.borderSoft
    }

    Rectangle {
        id: fill
        objectName: "fill"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 2
        height: Math.max(2, (root.height - 4) * d.unit(root.displayLevel))
        radius: 2
        gradient: Gradient {
            GradientStop { position: 0; color: d.levelColor }
            GradientStop { position: 0.22; color: d.levelColor }
            GradientStop { position: 1.0; color: "#2A817B" }
        }
    }

    Rectangle {
        objectName: "peakLine"
        x: -2
        width: root.width + 4
        height: 1
        y: Math.max(1, (1 - d.unit(root.peak)) * root.height)
        color: root.peak > 0.94 ? Theme.red : (root.peak > 0.82 ? Theme.amber : "#D8FEFB")
        opacity: 0.9
        Behavior on y { SmoothedAnimation { velocity: 650 } }
    }

    Repeater {
        objectName: "guides"
        model: 5
        Rectangle {
            required property int index
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 2
            anchors.rightMargin: 2
            height: 1
            y: index * (root.height - 4) / 4 + 2
            color: "#FFFFFF"
            opacity: 0.055
        }
    }
}
