import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The "MUSIC INPUT" card: one console key per music source (exactly one lit) over the gain
// fader of that source. The lit key follows the processor's reported source at every
// readback; the gains are the engine's typed properties. OPTIC and UAUDIO share the one
// digital gain, so their two faders move together.
StudioPanel {
    id: root

    required property var engine
    property int selectedSource: 0
    property int selectedFader: 0
    readonly property var sourceOptions: ["INPUT1", "INPUT2", "BT", "UDISK", "OPTIC", "UAUDIO"]

    QtObject {
        id: d
        // Per source index: strip caption, engine gain property and fader accent.
        readonly property var strips: [
            { label: "INPUT1 GAIN", gain: "input1Gain", accent: Theme.blue },
            { label: "INPUT2 GAIN", gain: "input2Gain", accent: Theme.blue },
            { label: "BT GAIN", gain: "bluetoothGain", accent: Theme.accent },
            { label: "UDISK GAIN", gain: "uDiskGain", accent: Theme.violet },
            { label: "DIGITAL GAIN", gain: "digitalGain", accent: Theme.amber },
            { label: "DIGITAL GAIN", gain: "digitalGain", accent: Theme.amber }
        ]
        readonly property int lastSource: 5
        readonly property int digitalFirst: 4
        readonly property DeviceStateView deviceView: DeviceStateView { engine: root.engine }
    }

    // The active source as the device state map reports it; anything unusable is INPUT1.
    function sourceFromDevice() {
        const state = d.deviceView.map()
        const music = state ? state["music"] : undefined
        const n = music ? Number(music["sourceRaw"]) : 0
        if (isFinite(n) && n >= 0 && n <= d.lastSource)
            return Math.floor(n + 0.5)
        return 0
    }

    function chooseSource(index) {
        const n = Math.max(0, Math.min(d.lastSource, Number(index)))
        if (isNaN(n) || n === selectedSource)
            return
        selectedSource = n
        engine.editDevicePath("music.sourceRaw", n)
    }

    accentTop: false
    implicitHeight: 304

    Component.onCompleted: selectedSource = sourceFromDevice()

    Connections {
        target: d.deviceView
        function onReadback() { root.selectedSource = root.sourceFromDevice() }
    }

    PanelHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 35
        text: "MUSIC INPUT"
        ruleOpacity: 0.78
    }

    RowLayout {
        objectName: "stripRow"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: header.height + 10
        anchors.bottomMargin: 10
        spacing: 0

        Repeater {
            model: root.sourceOptions

            InputFader {
                required property int index
                required property string modelData
                readonly property var strip: d.strips[index]

                objectName: "strip" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: index >= d.digitalFirst ? 54 : 0
                sourceText: modelData
                label: strip.label
                from: -12
                to: 12
                accentColor: strip.accent
                sourceButtonMixerSelect: true
                value: root.engine ? Number(root.engine[strip.gain]) : 0
                active: root.selectedSource === index
                selected: root.selectedFader === index
                onSourceRequested: root.chooseSource(index)
                onActivated: root.selectedFader = index
                onValueEdited: (newValue) => { root.engine[strip.gain] = newValue }
            }
        }
    }
}
