import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The row of band pills under the plot: number, type, frequency and gain of every band,
// the selected one lit. A click selects a band and writes nothing.
RowLayout {
    id: strip

    required property var eq

    spacing: 6

    Repeater {
        model: strip.eq.bands

        delegate: Rectangle {
            id: bandPill

            required property int index
            required property real freq
            required property real gain
            required property string typeName

            readonly property bool selected: strip.eq.selectedTarget === "band" && index === strip.eq.selectedIndex
            readonly property color bandColor: strip.eq.colorFor(index)

            objectName: "bandPill" + index
            Layout.fillWidth: true
            // Equal shares: every pill asks for the same width.
            Layout.preferredWidth: 1
            Layout.preferredHeight: 43
            radius: 10
            border.width: 1
            border.color: selected ? Theme.accentSoft : "#242C33"
            gradient: Gradient {
                GradientStop { position: 0; color: bandPill.selected ? "#103136" : "#11171C" }
                GradientStop { position: 1; color: bandPill.selected ? "#081719" : "#090D11" }
            }

            Column {
                id: content

                anchors.fill: parent
                anchors.margins: 6
                spacing: 0

                Row {
                    Text {
                        objectName: "bandNumber"
                        text: "B" + (bandPill.index + 1)
                        color: bandPill.bandColor
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                        font.weight: Font.DemiBold
                    }
                    Item {
                        width: Math.max(0, content.width - 34)
                        height: 1
                    }
                    Text {
                        objectName: "bandType"
                        text: strip.eq.typeShort(bandPill.typeName)
                        color: bandPill.selected ? Theme.accent : Theme.textSoft
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                        font.weight: Font.Bold
                    }
                }

                Row {
                    Text {
                        objectName: "bandFreq"
                        text: strip.eq.fmtF(bandPill.freq)
                        color: bandPill.bandColor
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                        font.weight: Font.Bold
                    }
                    Item {
                        width: Math.max(0, content.width - 54)
                        height: 1
                    }
                    Text {
                        objectName: "bandGain"
                        // One decimal, "+" above 0, never "-0.0".
                        text: {
                            const t = bandPill.gain.toFixed(1)
                            return bandPill.gain > 0 ? "+" + t : (t === "-0.0" ? "0.0" : t)
                        }
                        color: Theme.textSoft
                        font.family: Theme.monoFamily
                        font.pixelSize: 9
                    }
                }
            }

            MouseArea {
                objectName: "pillMouse"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.PointingHandCursor
                onPressed: strip.eq.takeKeyboard()
                onClicked: strip.eq.selectBand(bandPill.index)
            }
        }
    }
}
