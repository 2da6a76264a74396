import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The top row of a section EQ card: the section's name and band count, the Mic A / Mic B
// keys and EQ LINK switch of the mic pages, and the audition toolbar (EQ BYPASS, EQ RESET,
// A/B). It keeps no state: every control shows a property of the card and calls the card.
Item {
    id: header

    required property var eq

    QtObject {
        id: d
        readonly property int micKeyHeight: 27
        readonly property int toolHeight: 28

        readonly property int count: header.eq.bands ? header.eq.bands.count : 0
        readonly property int abMs: 110
        readonly property int abColorMs: 80
    }

    // A switch that answers only the pointer: label on the left, sliding knob on the right.
    component HeaderSwitch: Rectangle {
        id: sw

        property bool on: false
        property alias label: switchLabel.text
        property alias hovered: switchMouse.containsMouse
        property bool hoverTracking: false
        property color litColor
        property color offColor
        property color hoverColor: offColor
        property color litBorder
        property color offBorder
        property int colorMs: 0
        property int leftMargin: 9
        property int trackWidth: 30
        property int trackHeight: 15
        property color trackOnColor
        property color trackOffColor
        property color trackOffBorder
        property int knobSize: 11
        property color knobOffColor
        property int knobMs: 90
        readonly property int knobColorMs: 90
        property alias mouseName: switchMouse.objectName

        signal pressed()
        signal clicked()

        color: on ? litColor : (hoverTracking && switchMouse.containsMouse ? hoverColor : offColor)
        border.width: 1
        border.color: on ? litBorder : offBorder
        Behavior on color { ColorAnimation { duration: sw.colorMs } }
        Behavior on border.color { ColorAnimation { duration: sw.colorMs } }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: sw.leftMargin
            anchors.rightMargin: 7
            spacing: 7

            Text {
                id: switchLabel
                objectName: "switchLabel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: sw.on ? Theme.accent : Theme.textSoft
                font.family: Theme.fontFamily
                font.pixelSize: 9
                font.weight: Font.DemiBold
            }

            Rectangle {
                objectName: "track"
                Layout.preferredWidth: sw.trackWidth
                Layout.preferredHeight: sw.trackHeight
                Layout.alignment: Qt.AlignVCenter
                radius: 8
                color: sw.on ? sw.trackOnColor : sw.trackOffColor
                border.width: 1
                border.color: sw.on ? Theme.accent : sw.trackOffBorder

                Rectangle {
                    objectName: "knob"
                    x: sw.on ? 17 : 2
                    y: 2
                    width: sw.knobSize
                    height: sw.knobSize
                    radius: 6
                    color: sw.on ? Theme.accent : sw.knobOffColor
                    Behavior on x { NumberAnimation { duration: sw.knobMs; easing.type: Easing.OutCubic } }
                    Behavior on color { ColorAnimation { duration: sw.knobColorMs } }
                }
            }
        }

        MouseArea {
            id: switchMouse
            anchors.fill: parent
            hoverEnabled: sw.hoverTracking
            cursorShape: Qt.PointingHandCursor
            onPressed: sw.pressed()
            onClicked: sw.clicked()
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        Column {
            objectName: "titleBlock"
            Layout.alignment: Qt.AlignVCenter
            spacing: -1

            Text {
                objectName: "caption"
                text: "PARAMETRIC EQ   ·   " + d.count + " BANDS"
                color: Theme.textDim
                font.family: Theme.monoFamily
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 1.35
            }

            Text {
                objectName: "sectionLabel"
                textFormat: Text.PlainText
                text: header.eq.sectionLabel
                color: Theme.text
                font.family: Theme.displayFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }

        Item {
            objectName: "filler"
            Layout.fillWidth: true
        }

        RowLayout {
            objectName: "micGroup"
            visible: header.eq.showMicSelector
            spacing: 7

            SoftButton {
                objectName: "micAKey"
                Layout.preferredWidth: 58
                Layout.preferredHeight: d.micKeyHeight
                compact: true
                text: "Mic A"
                checked: header.eq.micChannel === 0
                onClicked: header.eq.micChannelRequested(0)
            }

            SoftButton {
                objectName: "micBKey"
                Layout.preferredWidth: 58
                Layout.preferredHeight: d.micKeyHeight
                compact: true
                text: "Mic B"
                checked: header.eq.micChannel === 1
                onClicked: header.eq.micChannelRequested(1)
            }

            HeaderSwitch {
                objectName: "eqLinkToggle"
                Layout.preferredWidth: 104
                Layout.preferredHeight: d.micKeyHeight
                radius: 7
                on: header.eq.eqLinked
                label: "EQ LINK"
                litColor: "#102B2E"
                offColor: "#10161B"
                litBorder: Theme.accentSoft
                offBorder: "#29343C"
                leftMargin: 9
                trackWidth: 30
                trackHeight: 15
                trackOnColor: "#153F43"
                trackOffColor: "#080C0F"
                trackOffBorder: "#35414A"
                knobSize: 11
                knobOffColor: "#76838C"
                knobMs: 90
                onPressed: header.eq.takeKeyboard()
                onClicked: header.eq.eqLinkRequested(!header.eq.eqLinked)
            }
        }

        RowLayout {
            objectName: "toolbar"
            spacing: 7

            HeaderSwitch {
                objectName: "eqBypassToggle"
                Layout.preferredWidth: 116
                Layout.preferredHeight: d.toolHeight
                radius: 8
                on: header.eq.eqBypassActive
                label: "EQ BYPASS"
                hoverTracking: true
                mouseName: "eqBypassMouse"
                litColor: "#102C30"
                offColor: "#0C1217"
                hoverColor: "#121B21"
                litBorder: Theme.accent
                offBorder: "#2A353D"
                colorMs: 90
                leftMargin: 10
                trackWidth: 31
                trackHeight: 16
                trackOnColor: "#174148"
                trackOffColor: "#070B0E"
                trackOffBorder: "#36424A"
                knobSize: 12
                knobOffColor: "#77858E"
                knobMs: 100
                onPressed: header.eq.takeKeyboard()
                onClicked: header.eq.setEqBypass(!header.eq.eqBypassActive)
            }

            SoftButton {
                objectName: "eqResetKey"
                Layout.preferredWidth: 80
                Layout.preferredHeight: d.toolHeight
                compact: true
                amber: true
                text: "EQ RESET"
                onClicked: header.eq.resetAllVerified()
            }

            Rectangle {
                id: abToggle

                objectName: "abToggle"
                Layout.preferredWidth: 86
                Layout.preferredHeight: d.toolHeight
                radius: 8
                color: abMouse.containsMouse ? "#111A20" : "#0B1014"
                border.width: 1
                border.color: "#2C3941"
                clip: true
                Behavior on color { ColorAnimation { duration: d.abColorMs } }

                Rectangle {
                    objectName: "abSelection"
                    x: header.eq.compareSide === "B" ? abToggle.width / 2 : 2
                    y: 2
                    width: abToggle.width / 2 - 2
                    height: abToggle.height - 4
                    radius: 6
                    color: "#12343A"
                    border.width: 1
                    border.color: Theme.accentSoft
                    Behavior on x { NumberAnimation { duration: d.abMs; easing.type: Easing.OutCubic } }
                }

                Row {
                    Repeater {
                        model: ["A", "B"]

                        Text {
                            required property string modelData

                            objectName: "abLabel" + modelData
                            width: abToggle.width / 2
                            height: abToggle.height
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: modelData
                            color: header.eq.compareSide === modelData ? Theme.accent : Theme.textDim
                            font.family: Theme.monoFamily
                            font.pixelSize: 10
                            font.weight: Font.Bold
                        }
                    }
                }

                MouseArea {
                    id: abMouse
                    objectName: "abMouse"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onPressed: header.eq.takeKeyboard()
                    onClicked: (mouse) => header.eq.selectCompareSide(mouse.x < abToggle.width / 2 ? "A" : "B")
                }
            }
        }
    }
}
