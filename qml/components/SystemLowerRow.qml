import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The System page's lower rack: the start-up limits, the recording volumes and the mic
// trigger on faders that only keep a local value (the studio has no write for them), and
// the live master strip.
RowLayout {
    id: root

    required property var page

    // The start-up and recording lists follow every readback, but are replaced only when a
    // value changed: a new list re-creates its channels, whose local values then start again
    // from the processor's.
    property var startupChannels: []
    property var recordingChannels: []
    readonly property var triggerChannels: [
        { label: "THRESHOLD", value: -50, from: -80, to: 0, unit: "dB" },
        { label: "HOLD TIME", value: 6, from: 0, to: 30, unit: "s" }
    ]

    function recordingEntry(label, key) {
        return { label: label, value: Number(page.systemValue(key, 4)), from: 1, to: 6 }
    }

    function sameValues(a, b) {
        if (!a || !b || a.length !== b.length)
            return false
        for (let i = 0; i < a.length; ++i) {
            if (!Object.is(a[i].value, b[i].value))
                return false
        }
        return true
    }

    function refreshLists() {
        const startup = [
            startupEntry("MUSIC INIT", "musicInitVol", 25),
            startupEntry("MUSIC MAX", "musicMaxVol", 84),
            startupEntry("MIC INIT", "micInitVol", 25),
            startupEntry("MIC MAX", "micMaxVol", 84),
            startupEntry("EFFECT INIT", "effectInitLevel", 25)
        ]
        if (!sameValues(startup, startupChannels))
            startupChannels = startup
        const recording = [recordingEntry("UDISK REC", "uDiskRecordVol"), recordingEntry("USB REC", "usbRecordVol")]
        if (!sameValues(recording, recordingChannels))
            recordingChannels = recording
    }

    function startupEntry(label, key, fallback) {
        return { label: label, value: Number(page.systemValue(key, fallback)), from: 0, to: 84, step: 1,
                 unit: "", decimals: 0 }
    }

    spacing: 12

    Component.onCompleted: refreshLists()

    Connections {
        target: root.page.deviceView
        function onReadback() {
            root.refreshLists()
        }
    }

    RackFaderPanel {
        objectName: "startupLimitsPanel"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 466
        title: "Startup Limits"
        channels: root.startupChannels
    }

    StudioPanel {
        objectName: "recordingCard"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 432
        accentTop: false

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            PanelHeader {
                Layout.fillWidth: true
                Layout.preferredHeight: 35
                text: "RECORDING / MIC TRIGGER"
                ruleOpacity: 1
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 10
                spacing: 10

                SystemLocalFaderGroup {
                    objectName: "recordingGroup"
                    title: "RECORDING"
                    channels: root.recordingChannels
                    readoutWidth: 48
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                SystemLocalFaderGroup {
                    objectName: "triggerGroup"
                    title: "MIC TRIGGER"
                    channels: root.triggerChannels
                    readoutWidth: 52
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }
    }

    MasterStripPanel {
        objectName: "masterStrip"
        Layout.fillHeight: true
        engine: root.page.engine
    }
}
