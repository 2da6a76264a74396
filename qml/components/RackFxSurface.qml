import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The effect face of a rack fader panel titled "Reverb" or "Echo": one premium knob per
// channel beside the field card, which shows the three effect values as chips and as the
// reverb or echo picture. A knob edit moves its knob, the panel's effect value and the
// picture, and goes to the panel's dispatch, where these titles have no live path.
Item {
    id: root

    // The owning fader panel, untyped: typed as RackFaderPanel, the two files would depend on
    // each other, which the engine refuses.
    required property var panel

    // The narrowest surface that shows the knobs and the whole field card header.
    implicitWidth: 2 * d.sideMargin + d.knobRowMinimum + d.spacing + d.fieldMinimum
    // Kept as a last guard: an owner narrower than the surface cuts the field card at its
    // own edge instead of letting it draw over the card beside it.
    clip: true

    QtObject {
        id: d
        readonly property int sideMargin: 14
        readonly property int spacing: 14
        readonly property int knobRowWidth: 318
        readonly property int knobRowMinimum: 288
        readonly property int cardPadding: 12
        // The field card keeps its chips and titles in full: no narrower than its header.
        readonly property real fieldMinimum: Math.max(310, fieldHeader.implicitWidth + 2 * cardPadding)
        readonly property int borderMs: 100
        readonly property int fadeMs: 90
        readonly property int cardHeight: 220
        readonly property int chipHeight: 23
    }

    // A rounded readout of the field card's header.
    component FieldChip: Rectangle {
        property alias text: chipText.text
        property alias textColor: chipText.color

        height: d.chipHeight
        radius: 7
        border.width: 1

        Text {
            id: chipText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.family: Theme.monoFamily
            font.pixelSize: 8
            font.weight: Font.Bold
        }
    }

    // Nearest integer, halves upward.
    function rounded(v) {
        return String(Math.floor(v + 0.5))
    }

    // Milliseconds as seconds with two decimals, rounded on the whole number of centiseconds
    // so that 1575 ms reads 1.58 (1.575 has no exact binary form and would round down).
    function seconds(ms) {
        return (Math.floor(ms / 10 + 0.5) / 100).toFixed(2)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: d.sideMargin
        anchors.rightMargin: d.sideMargin
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: d.spacing

        RowLayout {
            objectName: "knobRow"
            // Never wider than its preferred width, so the field slot takes the rest; a
            // short row shrinks it towards its minimum first.
            Layout.fillWidth: true
            Layout.preferredWidth: d.knobRowWidth
            Layout.minimumWidth: d.knobRowMinimum
            Layout.maximumWidth: d.knobRowWidth
            Layout.fillHeight: true
            spacing: 3

            Repeater {
                objectName: "knobCells"
                model: root.panel.channels

                Item {
                    id: cell
                    required property int index
                    required property var modelData
                    property real localValue: entry.value

                    objectName: "knobCell" + index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: 88
                    Layout.preferredWidth: 88

                    RackChannelEntry {
                        id: entry
                        entry: cell.modelData
                    }

                    StudioKnob {
                        objectName: "knob"
                        anchors.centerIn: parent
                        premium: true
                        compact: false
                        title: entry.label
                        value: cell.localValue
                        from: entry.from
                        to: entry.to
                        step: entry.step
                        defaultValue: entry.value
                        decimals: entry.decimals
                        unit: entry.unit
                        accentColor: root.panel.accentColor
                        onValueEdited: (newValue) => {
                            cell.localValue = newValue
                            root.panel.setFxVisual(cell.index, newValue)
                            root.panel.dispatchLive(entry.label, newValue)
                        }
                    }
                }
            }
        }

        Item {
            id: fieldSlot
            objectName: "fieldSlot"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: d.fieldMinimum

            Rectangle {
                id: fieldCard
                objectName: "fieldCard"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 4
                height: d.cardHeight
                radius: 10
                border.width: 1
                border.color: fieldMouse.containsMouse ? Theme.accentSoft : "#18242B"
                clip: true
                gradient: Gradient {
                    GradientStop { position: 0; color: "#081015" }
                    GradientStop { position: 0.52; color: "#050A0E" }
                    GradientStop { position: 1; color: "#030609" }
                }
                Behavior on border.color { ColorAnimation { duration: d.borderMs; easing.type: Easing.Linear } }

                // Hover only: the card takes no button, so clicks and drags do nothing here.
                MouseArea {
                    id: fieldMouse
                    objectName: "fieldMouse"
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                }

                Rectangle {
                    objectName: "cardTopLine"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    height: 1
                    color: Theme.accent
                    opacity: 0.16
                }

                ColumnLayout {
                    anchors.fill: parent
                    anchors.leftMargin: d.cardPadding
                    anchors.rightMargin: d.cardPadding
                    anchors.topMargin: 9
                    anchors.bottomMargin: 9
                    spacing: 3

                    RowLayout {
                        id: fieldHeader
                        objectName: "fieldHeader"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 27
                        spacing: 8

                        Column {
                            Layout.alignment: Qt.AlignVCenter
                            spacing: -1

                            Text {
                                objectName: "fieldTitle"
                                textFormat: Text.PlainText
                                text: root.panel.reverbMode ? "REVERB FIELD" : "ECHO FIELD"
                                color: Theme.text
                                font.family: Theme.monoFamily
                                font.pixelSize: 9
                                font.weight: Font.Bold
                                font.letterSpacing: 1.15
                            }

                            Text {
                                objectName: "fieldSubtitle"
                                textFormat: Text.PlainText
                                text: "PARAMETER RESPONSE"
                                color: Theme.textFaint
                                font.family: Theme.monoFamily
                                font.pixelSize: 7
                                font.weight: Font.Medium
                                font.letterSpacing: 0.9
                            }
                        }

                        Item {
                            Layout.fillWidth: true
                        }

                        FieldChip {
                            objectName: "timeChip"
                            Layout.preferredWidth: root.panel.reverbMode ? 88 : 92
                            Layout.preferredHeight: d.chipHeight
                            color: "#061014"
                            border.color: "#17333A"
                            textColor: Theme.accent
                            text: root.panel.reverbMode
                                  ? "DECAY  " + root.seconds(root.panel.fxVisual1) + " s"
                                  : "DELAY  " + root.rounded(root.panel.fxVisual2) + " ms"
                        }

                        FieldChip {
                            objectName: "preChip"
                            visible: root.panel.reverbMode
                            Layout.preferredWidth: 70
                            Layout.preferredHeight: d.chipHeight
                            color: "#070D10"
                            border.color: "#24333A"
                            textColor: Theme.textSoft
                            text: "PRE  " + root.rounded(root.panel.fxVisual2) + " ms"
                        }

                        FieldChip {
                            objectName: "levelChip"
                            Layout.preferredWidth: 70
                            Layout.preferredHeight: d.chipHeight
                            color: "#0D0B05"
                            border.color: "#392D10"
                            textColor: Theme.amber
                            text: root.panel.reverbMode
                                  ? "WET  " + root.rounded(root.panel.fxVisual0) + "%"
                                  : "REP  " + root.rounded(root.panel.fxVisual1)
                        }
                    }

                    Item {
                        id: fieldStage
                        objectName: "fieldStage"
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        Item {
                            id: activeFieldVisual
                            objectName: "activeFieldVisual"
                            anchors.fill: parent
                            visible: root.panel.fxVisualActive
                            opacity: 0.35 + root.panel.fxLevelNorm * 0.65
                            Behavior on opacity { NumberAnimation { duration: d.fadeMs; easing.type: Easing.Linear } }

                            Rectangle {
                                objectName: "centreLine"
                                anchors.centerIn: parent
                                width: parent.width * 0.84
                                height: 1
                                color: Theme.accent
                                opacity: 0.055
                            }

                            RackReverbField {
                                panel: root.panel
                            }

                            RackEchoField {
                                panel: root.panel
                            }
                        }
                    }
                }
            }
        }
    }
}
