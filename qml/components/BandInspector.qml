import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The floating editor of the selected band. The type goes straight into the band model;
// frequency, Q and gain are only reported, because the card's owner holds the selected
// band's values and writes the model. It draws no background of its own.
Item {
    id: root

    property var bandModel: null
    property int bandIndex: 0
    property real frequency: 80
    property real gain: 0
    property real q: 1
    // Accepted from the owner; nothing here is drawn in it.
    property color accentColor: Theme.accent

    signal frequencyEdited(real value)
    signal gainEdited(real value)
    signal qEdited(real value)
    signal resetRequested()

    implicitWidth: 320
    implicitHeight: 86

    QtObject {
        id: d

        // The shown band's type, read again whenever the model, the row or its data change.
        property string typeName: "BELL"
        readonly property string words: typeName === "LOW SHELF" ? "Low Shelf"
                                       : typeName === "HIGH SHELF" ? "High Shelf" : "Bell"
        readonly property string shortType: root.bandModel ? shortOf(typeName) : "P"

        function shortOf(name) {
            return name === "LOW SHELF" ? "LS" : name === "HIGH SHELF" ? "HS" : "P"
        }

        function reload() {
            typeName = root.readTypeName()
        }
    }

    // The band's type name as the model holds it; an empty name reads as "BELL".
    function readTypeName() {
        if (!bandModel)
            return "BELL"
        const row = bandModel.get(bandIndex)
        const name = row && row.typeName !== undefined && row.typeName !== null ? String(row.typeName) : ""
        return name === "" ? "BELL" : name
    }

    function shortType() {
        return bandModel ? d.shortOf(readTypeName()) : "P"
    }

    onBandModelChanged: d.reload()
    onBandIndexChanged: d.reload()
    Component.onCompleted: d.reload()

    function longType(v) {
        return v === "LS" ? "LOW SHELF" : v === "HS" ? "HIGH SHELF" : "BELL"
    }

    Connections {
        target: root.bandModel
        ignoreUnknownSignals: true

        function onDataChanged() { d.reload() }
        function onModelReset() { d.reload() }
    }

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
                    objectName: "bandCaption"
                    text: "BAND " + (root.bandIndex + 1)
                    color: Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 8
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.2
                }

                Text {
                    objectName: "typeWords"
                    text: d.words
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }

            Item {
                Layout.fillWidth: true
            }

            SoftButton {
                objectName: "resetBand"
                Layout.preferredWidth: 74
                Layout.preferredHeight: 23
                Layout.alignment: Qt.AlignVCenter
                compact: true
                text: "RESET BAND"
                onClicked: root.resetRequested()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            spacing: 7

            Column {
                Layout.preferredWidth: 66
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
                    enabled: !!root.bandModel
                    model: ["P", "LS", "HS"]
                    value: d.shortType
                    accentColor: Theme.amber
                    onValueEdited: (newValue) => {
                        if (root.bandModel)
                            root.bandModel.setBandType(root.bandIndex, root.longType(newValue))
                        // Back to what the model holds, whatever the pick did.
                        typeList.followValue()
                    }
                }
            }

            ValueField {
                objectName: "freqField"
                Layout.preferredWidth: 92
                Layout.fillHeight: true
                title: "FREQ"
                value: root.frequency
                from: 20
                to: 20000
                step: 5
                defaultValue: root.frequency
                decimals: 0
                accentColor: Theme.amber
                onValueEdited: (newValue) => root.frequencyEdited(newValue)
            }

            ValueField {
                objectName: "qField"
                Layout.preferredWidth: 54
                Layout.fillHeight: true
                title: "Q"
                value: root.q
                from: 0.1
                to: 30
                step: 0.1
                defaultValue: 1
                decimals: 1
                accentColor: Theme.amber
                onValueEdited: (newValue) => root.qEdited(newValue)
            }

            ValueField {
                objectName: "gainField"
                Layout.preferredWidth: 66
                Layout.fillHeight: true
                title: "GAIN"
                value: root.gain
                from: -24
                to: 24
                step: 0.1
                defaultValue: 0
                decimals: 1
                accentColor: Theme.amber
                onValueEdited: (newValue) => root.gainEdited(newValue)
            }
        }
    }
}
