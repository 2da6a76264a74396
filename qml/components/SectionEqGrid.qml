import QtQuick
import VelquartStudio
import "SectionEqMath.js" as EqMath

// The plot's grid: logarithmic frequency columns and the -24 to +24 dB gain rows, each
// with its caption. Everything follows the card's mapping, so it scales with the frame.
Item {
    id: grid

    required property var eq

    QtObject {
        id: d

        readonly property var frequencies: [20, 30, 50, 70, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]
        readonly property var gains: [-24, -18, -12, -6, 0, 6, 12, 18, 24]
        readonly property color lineColor: "#FFFFFF"
        readonly property real lineOpacity: 0.06
        readonly property color labelColor: "#A6B1BA"
        readonly property int labelSize: 10
        readonly property real labelGap: 10
    }

    Repeater {
        model: d.frequencies

        Item {
            id: column

            required property real modelData

            objectName: "freqGrid_" + modelData
            x: grid.eq.xFor(modelData) - 0.5
            y: 0
            width: 1
            height: grid.height

            Rectangle {
                x: 0
                y: grid.eq.topPad
                width: 1
                height: grid.eq.plotBottom - grid.eq.topPad
                color: d.lineColor
                opacity: d.lineOpacity
            }

            Text {
                objectName: "freqLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                y: grid.eq.plotBottom + d.labelGap * grid.eq.virtualScaleY
                text: grid.eq.fmtF(column.modelData)
                color: d.labelColor
                font.family: Theme.monoFamily
                font.pixelSize: d.labelSize
                font.weight: Font.Medium
            }
        }
    }

    Repeater {
        model: d.gains

        Item {
            id: row

            required property real modelData
            readonly property bool zero: modelData === 0

            objectName: "gainGrid_" + modelData
            x: 0
            y: grid.eq.yFor(modelData) - 0.5
            width: grid.width
            height: 1

            Rectangle {
                id: hGridLine
                objectName: "hGridLine"
                x: grid.eq.leftPad
                width: grid.width - grid.eq.leftPad - grid.eq.rightPad
                height: row.zero ? 1.1 : 1
                color: row.zero ? grid.eq.curveAccent : d.lineColor
                opacity: row.zero ? 0.18 : d.lineOpacity
            }

            Text {
                objectName: "gainLabel"
                anchors.right: hGridLine.left
                anchors.rightMargin: d.labelGap * grid.eq.virtualScaleX
                anchors.verticalCenter: hGridLine.verticalCenter
                text: EqMath.gainLabel(row.modelData)
                color: d.labelColor
                font.family: Theme.monoFamily
                font.pixelSize: d.labelSize
                font.weight: Font.Medium
            }
        }
    }
}
