import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The floating editor of the selected crossover edge: which edge, whether it is bypassed,
// its frequency and its filter type. It writes nothing itself; every edit is reported to
// the owner, which writes the band model. It draws no background of its own.
Item {
    id: root

    // "hpf" or "lpf"; any other text counts as the low-pass edge.
    property string mode: "hpf"
    property real frequency: 20
    property string filterType: highPass ? "HP Butter 12" : "LP Butter 12"
    property color accentColor: Theme.amber

    signal frequencyEdited(real value)
    signal typeEdited(string value)
    signal resetRequested()

    readonly property bool highPass: mode === "hpf"
    readonly property bool bypassed: filterType.trim().toUpperCase() === "BYPASS"
    // A fixed interface order, not the device's code order.
    readonly property var typeOptions: {
        const side = highPass ? "HP " : "LP "
        return ["Bypass"].concat(["Butter 12", "Butter 18", "Butter 24", "LR 24", "Bessel 12", "Bessel 18", "Bessel 24"]
                                 .map((t) => side + t))
    }

    implicitWidth: 320
    implicitHeight: 86

    ColumnLayout {
        anchors.fill: parent
        spacing: 5

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 31
            spacing: 8

            Column {
                Layout.alignment: Qt.AlignVCenter
                spacing: -1

                Text {
                    objectName: "edgeCaption"
                    text: root.highPass ? "HPF" : "LPF"
                    color: Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 8
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.2
                }

                Text {
                    objectName: "edgeWords"
                    text: root.bypassed ? (root.highPass ? "High Pass · Bypassed" : "Low Pass · Bypassed")
                                        : (root.highPass ? "High Pass Filter" : "Low Pass Filter")
                    color: root.bypassed ? Theme.amber : Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }

            Item {
                Layout.fillWidth: true
            }

            SoftButton {
                objectName: "resetEdge"
                Layout.preferredWidth: 74
                Layout.preferredHeight: 23
                Layout.alignment: Qt.AlignVCenter
                compact: true
                text: "RESET EDGE"
                onClicked: root.resetRequested()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            spacing: 8

            ValueField {
                objectName: "freqField"
                Layout.preferredWidth: 98
                Layout.fillHeight: true
                title: "FREQ"
                value: root.frequency
                from: 20
                to: 20000
                step: 5
                defaultValue: root.frequency
                decimals: 0
                unit: "Hz"
                accentColor: root.accentColor
                onValueEdited: (newValue) => root.frequencyEdited(newValue)
            }

            Column {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                spacing: 2

                Text {
                    text: "TYPE"
                    color: Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 8
                    font.letterSpacing: 1.0
                }

                StudioComboBox {
                    id: typeList
                    objectName: "typeList"
                    width: parent.width
                    height: 28
                    model: root.typeOptions
                    value: root.bypassed ? "Bypass" : root.filterType
                    accentColor: root.accentColor
                    onValueEdited: (newValue) => {
                        root.typeEdited(newValue)
                        // Back to the edge's type, whatever the pick did.
                        typeList.followValue()
                    }
                }
            }
        }
    }
}
