import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "crossoverTypes.js" as CrossoverTypes

// The "HPF / LPF" card of the Music page: the Music channel's low-pass and high-pass edges,
// each a logarithmic frequency slider over a filter-type list. Every control shows and writes
// one of the engine's four Music crossover properties, which the Music EQ graph edits too.
StudioPanel {
    id: root

    required property var engine

    function setHpType(value) {
        engine.hpType = value
    }

    function setLpType(value) {
        engine.lpType = value
    }

    // The narrow metrics of the 216 px column.
    component EdgeSlider: ParameterSlider {
        Layout.fillWidth: true
        Layout.preferredHeight: 32
        from: 20
        to: 20000
        logarithmic: true
        decimals: 0
        unit: "Hz"
        accentColor: Theme.accent
        captionWidth: 25
        readoutWidth: 56
        controlGap: 5
        trackGap: 5
    }

    accentTop: false
    implicitWidth: 216
    implicitHeight: 304

    PanelHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 35
        text: "HPF / LPF"
        ruleOpacity: 0.78
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: header.height + 9
        anchors.bottomMargin: 9
        spacing: 5

        EdgeSlider {
            objectName: "lpfSlider"
            label: "LPF"
            step: 10
            defaultValue: 20000
            value: root.engine ? root.engine.lpfHz : 20000
            onValueEdited: (newValue) => { root.engine.lpfHz = newValue }
        }

        StudioComboBox {
            objectName: "lpTypeList"
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            model: CrossoverTypes.lowPass
            value: root.engine ? String(root.engine.lpType) : ""
            onValueEdited: (newValue) => root.setLpType(newValue)
        }

        Rectangle {
            objectName: "edgeDivider"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            color: Theme.borderSoft
            opacity: 0.45
        }

        EdgeSlider {
            objectName: "hpfSlider"
            label: "HPF"
            step: 5
            defaultValue: 20
            value: root.engine ? root.engine.hpfHz : 20
            onValueEdited: (newValue) => { root.engine.hpfHz = newValue }
        }

        StudioComboBox {
            objectName: "hpTypeList"
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            model: CrossoverTypes.highPass
            value: root.engine ? String(root.engine.hpType) : ""
            onValueEdited: (newValue) => root.setHpType(newValue)
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
