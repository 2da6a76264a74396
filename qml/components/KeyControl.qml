import QtQuick
import QtQuick.Layouts
import VelquartStudio

// Music key selector: a sliding tape of five marks around the current key with a step key
// on each side. The owner binds `key` and writes its model in `keyEdited`; the control
// never assigns `key` itself.
Item {
    id: root

    property int key: 0

    // Horizontal displacement and opacity of the marks row while it settles after a user step.
    property real slideOffset: 0
    property real slideOpacity: 1

    signal keyEdited(int newKey)

    // The narrowest control whose five marks stay inside the tape window between the keys.
    implicitWidth: 2 * (d.stepKeySize + d.rowSpacing) + 5 * d.markWidth
    implicitHeight: 62
    activeFocusOnTab: true

    QtObject {
        id: d
        readonly property int settleMs: 145
        readonly property int fadeInMs: 115
        readonly property int colorMs: 80
        readonly property int minKey: -7
        readonly property int maxKey: 7
        readonly property int markWidth: 38
        readonly property int markHeight: 28
        readonly property int stepKeySize: 34
        readonly property int rowSpacing: 8
        // The faint amber strip behind the centre mark of the tape.
        readonly property int centreGlowWidth: 34
    }

    function formatStep(step) {
        if (step < 0)
            return "\u266D" + Math.abs(step)
        if (step > 0)
            return "\u266F" + step
        return "0"
    }

    // The one door for every gesture: round (halves up), clamp, drop a no-op, then slide
    // the tape the way it moved and report.
    function commit(nextValue) {
        const next = Math.max(d.minKey, Math.min(d.maxKey, Math.round(nextValue)))
        if (next === key)
            return
        settleAnimation.stop()
        slideOffset = next > key ? 13 : -13
        slideOpacity = 0.48
        keyEdited(next)
        settleAnimation.restart()
    }

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Left:
        case Qt.Key_Down:
            commit(key - 1)
            break
        case Qt.Key_Right:
        case Qt.Key_Up:
            commit(key + 1)
            break
        case Qt.Key_Home:
            commit(0)
            break
        default:
            return
        }
        event.accepted = true
    }

    ParallelAnimation {
        id: settleAnimation
        NumberAnimation {
            target: root
            property: "slideOffset"
            to: 0
            duration: d.settleMs
            easing.type: Easing.OutCubic
        }
        NumberAnimation {
            target: root
            property: "slideOpacity"
            to: 1
            duration: d.fadeInMs
            easing.type: Easing.OutQuad
        }
    }

    // Packed from the top; a control lower than the rows' 59 px shrinks both rows.
    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Math.min(root.height, implicitHeight)
        spacing: 3

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 40
            Layout.minimumHeight: 0
            spacing: d.rowSpacing

            SoftButton {
                id: stepDown
                objectName: "stepDown"
                Layout.preferredWidth: d.stepKeySize
                Layout.preferredHeight: d.stepKeySize
                Layout.alignment: Qt.AlignVCenter
                transport: true
                iconOnly: true
                accentIcon: true
                iconName: "chevron-left"
                enabled: root.key > d.minKey
                opacity: enabled ? 1 : 0.38
                onClicked: root.commit(root.key - 1)
            }

            Item {
                id: tapeWindow
                objectName: "tapeWindow"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 40

                Rectangle {
                    id: halo
                    anchors.fill: parent
                    anchors.margins: -4
                    radius: 11
                    color: Theme.amber
                    opacity: root.activeFocus ? 0.07 : 0.025
                }

                Rectangle {
                    id: windowFrame
                    objectName: "windowFrame"
                    anchors.fill: parent
                    radius: 7
                    color: "#05080A"
                    border.width: 1
                    border.color: root.activeFocus ? Theme.focus : "#4A3B13"
                }

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 3
                    radius: 5
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: "#090D11" }
                        GradientStop { position: 0.28; color: "#0B0D0D" }
                        GradientStop { position: 0.5; color: "#171307" }
                        GradientStop { position: 0.72; color: "#0B0D0D" }
                        GradientStop { position: 1.0; color: "#090D11" }
                    }
                }

                Rectangle {
                    width: d.centreGlowWidth
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.margins: 4
                    radius: 4
                    color: Theme.amber
                    opacity: 0.035
                }

                Rectangle {
                    width: 1
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.margins: 5
                    color: Theme.amber
                    opacity: 0.43
                }

                Rectangle {
                    height: 1
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    color: "#FFFFFF"
                    opacity: 0.08
                }

                Row {
                    id: marksRow
                    objectName: "marksRow"
                    spacing: 0
                    width: d.markWidth * 5
                    height: d.markHeight
                    x: Math.round((tapeWindow.width - width) / 2 + root.slideOffset)
                    anchors.verticalCenter: parent.verticalCenter
                    opacity: root.slideOpacity

                    Repeater {
                        model: 5
                        delegate: Item {
                            id: mark
                            required property int index
                            readonly property int stepValue: root.key + index - 2
                            readonly property bool inRange: stepValue >= d.minKey && stepValue <= d.maxKey
                            readonly property bool centre: index === 2
                            readonly property alias text: markText.text

                            objectName: "mark" + index
                            width: d.markWidth
                            height: d.markHeight

                            KeyStepText {
                                id: markText
                                anchors.centerIn: parent
                                text: mark.inRange ? root.formatStep(mark.stepValue) : "\u00B7"
                                color: mark.centre ? Theme.amber : Theme.textDim
                                opacity: mark.centre ? 1 : 0.70
                                pixelSize: mark.centre ? 13 : 9
                                weight: mark.centre ? Font.Bold : Font.Medium
                                Behavior on color { ColorAnimation { duration: d.colorMs } }
                            }

                            MouseArea {
                                anchors.fill: parent
                                enabled: mark.inRange
                                cursorShape: mark.inRange ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: {
                                    root.forceActiveFocus()
                                    root.commit(mark.stepValue)
                                }
                            }
                        }
                    }
                }

                // Over the marks but taking no buttons, so clicks still reach them.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    onWheel: (wheel) => {
                        root.forceActiveFocus()
                        root.commit(root.key + (wheel.angleDelta.y > 0 ? 1 : -1))
                        wheel.accepted = true
                    }
                }
            }

            SoftButton {
                id: stepUp
                objectName: "stepUp"
                Layout.preferredWidth: d.stepKeySize
                Layout.preferredHeight: d.stepKeySize
                Layout.alignment: Qt.AlignVCenter
                transport: true
                iconOnly: true
                accentIcon: true
                iconName: "chevron-right"
                enabled: root.key < d.maxKey
                opacity: enabled ? 1 : 0.38
                onClicked: root.commit(root.key + 1)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 16
            Layout.minimumHeight: 0
            Layout.leftMargin: 42
            Layout.rightMargin: 42
            spacing: 0

            Text {
                textFormat: Text.PlainText
                text: "KEY DOWN"
                color: Theme.textDim
                font.family: Theme.fontFamily
                font.pixelSize: 7
                font.weight: Font.DemiBold
                font.letterSpacing: 0.55
            }

            Item { Layout.fillWidth: true }

            KeyStepText {
                id: readout
                objectName: "keyReadout"
                text: root.key === 0 ? "ORIGINAL" : root.formatStep(root.key)
                color: root.key === 0 ? Theme.accent : Theme.amber
                pixelSize: 8
                weight: Font.Bold
                letterSpacing: 0.75
            }

            Item { Layout.fillWidth: true }

            Text {
                textFormat: Text.PlainText
                text: "KEY UP"
                color: Theme.textDim
                font.family: Theme.fontFamily
                font.pixelSize: 7
                font.weight: Font.DemiBold
                font.letterSpacing: 0.55
            }
        }
    }
}
