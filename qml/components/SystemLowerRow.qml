import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The System page's lower rack: the start-up limits, the recording volumes and the mic
// trigger on faders that only keep a local value (the studio has no write for them), and
// the live master strip.
RowLayout {
    id: root

    required property var page

    // Every readback hands out all three lists anew, also when no value changed: the
    // channels are made again, so every local value starts again from the processor's (the
    // trigger's from its constants), as the section rack's knobs and mutes do.
    property var startupChannels: []
    property var recordingChannels: []
    property var triggerChannels: []

    // Every entry carries the number of the readback it was built for: a repeater keeps its
    // channels for a list equal to the last one, and a list after a readback must differ.
    function readbackNumber() {
        return page.deviceView.current.number
    }

    function recordingEntry(label, key) {
        return { label: label, value: Number(page.systemValue(key, 4)), from: 1, to: 6, readback: readbackNumber() }
    }

    function startupEntry(label, key, fallback) {
        return { label: label, value: Number(page.systemValue(key, fallback)), from: 0, to: 84, step: 1,
                 unit: "", decimals: 0, readback: readbackNumber() }
    }

    function triggerEntry(label, value, from, to, unit) {
        return { label: label, value: value, from: from, to: to, unit: unit, readback: readbackNumber() }
    }

    function refreshLists() {
        startupChannels = [
            startupEntry("MUSIC INIT", "musicInitVol", 25),
            startupEntry("MUSIC MAX", "musicMaxVol", 84),
            startupEntry("MIC INIT", "micInitVol", 25),
            startupEntry("MIC MAX", "micMaxVol", 84),
            startupEntry("EFFECT INIT", "effectInitLevel", 25)
        ]
        recordingChannels = [recordingEntry("UDISK REC", "uDiskRecordVol"), recordingEntry("USB REC", "usbRecordVol")]
        triggerChannels = [triggerEntry("THRESHOLD", -50, -80, 0, "dB"), triggerEntry("HOLD TIME", 6, 0, 30, "s")]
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
