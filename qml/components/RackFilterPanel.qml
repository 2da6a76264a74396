import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "crossoverTypes.js" as CrossoverTypes

// The crossover card of the rack's 216 px column: optional output delay rows, then the
// high-pass and low-pass edges with their type lists. Rows are found in the owner's field
// list by label; the owner carries out every edit it is told of, and the card itself writes
// only the two Surround delays, after the owner has heard of them.
StudioPanel {
    id: root

    property string eyebrow: ""
    property string title: "Band Limits"
    property var fields: []
    property string hpType: "HP LR 24"
    property string lpType: "LP LR 24"
    property bool showTypes: true
    property color accentColor: Theme.amber

    signal fieldEdited(int index, real value)
    signal hpTypeEdited(string value)
    signal lpTypeEdited(string value)

    readonly property int monoDelayIndex: fieldIndex("OUTPUT DELAY") >= 0 ? fieldIndex("OUTPUT DELAY")
                                                                         : fieldIndex("DELAY")
    readonly property int leftDelayIndex: fieldIndex("L DELAY")
    readonly property int rightDelayIndex: fieldIndex("R DELAY")
    readonly property int hpfIndex: fieldIndex("HPF")
    readonly property int lpfIndex: fieldIndex("LPF")
    readonly property bool hasDelay: monoDelayIndex >= 0 || leftDelayIndex >= 0 || rightDelayIndex >= 0
    readonly property bool hasReadOnlyDelay: (monoDelayIndex >= 0 && !editableAt(monoDelayIndex))
                                             || (leftDelayIndex >= 0 && !editableAt(leftDelayIndex))
                                             || (rightDelayIndex >= 0 && !editableAt(rightDelayIndex))

    QtObject {
        id: d
        readonly property int headerHeight: 35
        readonly property int listHeight: 28
    }

    function labelOf(entry) {
        const label = entry ? entry.label : undefined
        return (label === undefined || label === null ? "" : String(label)).toUpperCase()
    }

    function fieldIndex(label) {
        const wanted = String(label).toUpperCase()
        const list = fields || []
        for (let i = 0; i < list.length; ++i) {
            if (labelOf(list[i]) === wanted)
                return i
        }
        return -1
    }

    function fieldAt(index) {
        const list = fields || []
        return index >= 0 && index < list.length && list[index] ? list[index] : ({})
    }

    function numberAt(index, key, fallback) {
        const raw = fieldAt(index)[key]
        if (raw === undefined || raw === null || raw === "")
            return fallback
        const n = Number(raw)
        return isFinite(n) ? n : fallback
    }

    function textAt(index, key, fallback) {
        const raw = fieldAt(index)[key]
        return raw === undefined || raw === null || String(raw) === "" ? fallback : String(raw)
    }

    function editableAt(index) {
        const entry = fieldAt(index)
        return entry.editable === undefined ? true : Boolean(entry.editable)
    }

    function studioContext() {
        for (let item = root; item; item = item.parent) {
            const engine = item.engine
            if (engine && typeof engine.editDevicePath === "function")
                return { engine: engine, sectionIndex: Number(item.sectionIndex) }
        }
        return null
    }

    function editField(index, value) {
        if (index < 0 || !editableAt(index))
            return
        fieldEdited(index, value)
        dispatchVerifiedAux(index, value)
    }

    function dispatchVerifiedAux(index, value) {
        const list = fields || []
        if (index < 0 || index >= list.length || !editableAt(index))
            return
        const label = labelOf(list[index])
        if (label !== "L DELAY" && label !== "R DELAY")
            return
        const context = studioContext()
        if (!context || context.sectionIndex !== 5)
            return
        context.engine.editDevicePath(label === "L DELAY" ? "outputs.surround.lDelayMs"
                                                          : "outputs.surround.rDelayMs", value)
    }

    // One row over the entry at `index`; the reset gestures give back the value shown.
    component FieldRow: ParameterSlider {
        id: row
        property int index: -1
        property real fallbackValue: 0
        property real fallbackFrom: 0
        property real fallbackTo: 50
        property string fallbackUnit: "ms"

        visible: index >= 0
        Layout.fillWidth: true
        value: root.numberAt(index, "value", fallbackValue)
        from: root.numberAt(index, "from", fallbackFrom)
        to: root.numberAt(index, "to", fallbackTo)
        step: root.numberAt(index, "step", 1)
        decimals: root.numberAt(index, "decimals", 0)
        unit: root.textAt(index, "unit", fallbackUnit)
        defaultValue: value
        editable: root.editableAt(index)
        controlGap: 5
        trackGap: 4
        onValueEdited: (v) => root.editField(row.index, v)
    }

    component DelayRow: FieldRow {
        Layout.preferredHeight: 30
        accentColor: Theme.accent
        captionWidth: 15
        readoutWidth: 50
    }

    component EdgeRow: FieldRow {
        Layout.preferredHeight: 31
        logarithmic: true
        fallbackFrom: 20
        fallbackTo: 20000
        fallbackUnit: "Hz"
        accentColor: Theme.amber
        captionWidth: 28
        readoutWidth: 56
    }

    component TypeList: StudioComboBox {
        Layout.fillWidth: true
        Layout.preferredHeight: d.listHeight
        accentColor: Theme.amber
    }

    accentTop: false

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PanelHeader {
            id: header
            Layout.fillWidth: true
            Layout.preferredHeight: d.headerHeight
            text: ""
            ruleOpacity: 0.72

            Text {
                objectName: "filterTitle"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.title.toUpperCase()
                color: Theme.text
                font.family: Theme.monoFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                font.letterSpacing: 1.05
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 4

            RowLayout {
                objectName: "delayHeading"
                visible: root.hasDelay
                Layout.fillWidth: true
                Layout.preferredHeight: 16
                spacing: 6

                Text {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    textFormat: Text.PlainText
                    text: "OUTPUT DELAY"
                    color: Theme.textDim
                    font.family: Theme.monoFamily
                    font.pixelSize: 8
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.9
                }

                Rectangle {
                    objectName: "readOnlyBadge"
                    visible: root.hasReadOnlyDelay
                    Layout.preferredWidth: 62
                    Layout.preferredHeight: 16
                    radius: 5
                    color: "#090D11"
                    border.width: 1
                    border.color: Theme.borderSoft

                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: "READ ONLY"
                        color: Theme.textDim
                        font.family: Theme.monoFamily
                        font.pixelSize: 7
                        font.weight: Font.Bold
                        font.letterSpacing: 0.45
                    }
                }
            }

            DelayRow {
                objectName: "monoDelayRow"
                index: root.monoDelayIndex
                label: "D"
            }

            DelayRow {
                objectName: "leftDelayRow"
                index: root.leftDelayIndex
                label: "L"
            }

            DelayRow {
                objectName: "rightDelayRow"
                index: root.rightDelayIndex
                label: "R"
            }

            Rectangle {
                objectName: "delayDivider"
                visible: root.hasDelay
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                color: Theme.borderSoft
                opacity: 0.48
            }

            EdgeRow {
                objectName: "hpfRow"
                index: root.hpfIndex
                label: "HPF"
                fallbackValue: 20
            }

            TypeList {
                objectName: "hpTypeList"
                visible: root.showTypes && root.hpfIndex >= 0
                model: CrossoverTypes.highPass
                value: root.hpType
                onValueEdited: (v) => root.hpTypeEdited(v)
            }

            EdgeRow {
                objectName: "lpfRow"
                index: root.lpfIndex
                label: "LPF"
                fallbackValue: 20000
            }

            TypeList {
                objectName: "lpTypeList"
                visible: root.showTypes && root.lpfIndex >= 0
                model: CrossoverTypes.lowPass
                value: root.lpType
                onValueEdited: (v) => root.lpTypeEdited(v)
            }

            Item {
                Layout.fillHeight: true
            }
        }
    }
}
