import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "StudioMath.js" as StudioMath

// The channel rack of the processor pages. The host binds a channel list built from the
// device state map; the panel shows it as a row of mixer faders or, titled "Reverb" or
// "Echo", as three knobs beside the effect field card. User edits leave through the
// editDevicePath of the first ancestor engine, and only on the paths the title's table
// gives: everything else stays local to the panel until the next list arrives.
StudioPanel {
    id: root

    property string title: "Mic Inputs"
    property var channels: []
    property color accentColor: Theme.accent
    property bool compactCluster: title === "Reverb" || title === "Echo"
    property int selectedFader: -1
    property real fxVisual0: 0
    property real fxVisual1: 0
    property real fxVisual2: 0

    readonly property real faderHeight: 160
    readonly property bool reverbMode: title === "Reverb"
    readonly property real fxLevelNorm: StudioMath.clamp(fxVisual0 / 100, 0, 1)
    readonly property bool fxVisualActive: fxVisual0 > 0.0001

    QtObject {
        id: d
        readonly property int mixerSideMargin: 10
    }

    function syncFxVisuals() {
        if (!compactCluster || !channels || !(channels.length >= 3))
            return
        fxVisual0 = Number(channels[0]["value"])
        fxVisual1 = Number(channels[1]["value"])
        fxVisual2 = Number(channels[2]["value"])
    }

    function setFxVisual(index, value) {
        if (index === 0)
            fxVisual0 = value
        else if (index === 1)
            fxVisual1 = value
        else if (index === 2)
            fxVisual2 = value
    }

    // Looked up on every edit, so a panel moved under another host follows it.
    function studioEngine() {
        for (let item = root; item; item = item.parent) {
            const engine = item.engine
            if (engine && typeof engine.editDevicePath === "function")
                return engine
        }
        return null
    }

    // The output bus a title stands for, or empty text.
    function busOf(panelTitle) {
        switch (panelTitle) {
        case "Main Bus": return "main"
        case "Surround Bus": return "surround"
        case "Center Bus": return "center"
        case "Subwoofer Bus": return "sub"
        default: return ""
        }
    }

    function upperLabel(label) {
        return (label === undefined || label === null ? "" : String(label)).toUpperCase()
    }

    function livePathFor(label) {
        const key = upperLabel(label)
        if (title === "Mic Inputs") {
            switch (key) {
            case "MIC A": return "mic.micAVol"
            case "MIC B": return "mic.micBVol"
            case "FBX": return "mic.fbxLevel"
            default: return ""
            }
        }
        const bus = busOf(title)
        if (bus === "")
            return ""
        const prefix = "outputs." + bus + "."
        switch (key) {
        case "L": return prefix + "lVolDb"
        case "R": return prefix + "rVolDb"
        case "CTR":
        case "SUB": return prefix + "outputVolDb"
        case "MIC": return prefix + "micDirect"
        case "MUSIC": return prefix + "musicLevel"
        case "REV": return prefix + "reverbLevel"
        case "ECHO": return prefix + "echoLevel"
        default: return ""
        }
    }

    function dispatchLive(label, value) {
        const path = livePathFor(label)
        if (path === "")
            return
        const engine = studioEngine()
        if (engine)
            engine.editDevicePath(path, value)
    }

    function muteCapable(label) {
        const key = upperLabel(label)
        switch (title) {
        case "Main Bus":
        case "Surround Bus": return key === "L" || key === "R"
        case "Center Bus": return key === "CTR"
        case "Subwoofer Bus": return key === "SUB"
        default: return false
        }
    }

    accentTop: false
    // The narrowest card that shows every strip at its minimum width, or the whole effect face.
    implicitWidth: compactCluster ? fxRow.implicitWidth : mixerRow.implicitWidth + 2 * d.mixerSideMargin

    onChannelsChanged: syncFxVisuals()
    // A title switched together with its list may reach the list first.
    onCompactClusterChanged: syncFxVisuals()
    Component.onCompleted: syncFxVisuals()

    PanelHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 35
        text: root.title.toUpperCase()
        ruleOpacity: 0.72

        Text {
            objectName: "designCaption"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: root.compactCluster
            textFormat: Text.PlainText
            text: root.reverbMode ? "SPACE DESIGN" : "TIME DESIGN"
            color: Theme.textFaint
            font.family: Theme.monoFamily
            font.pixelSize: 8
            font.weight: Font.DemiBold
            font.letterSpacing: 1.15
        }
    }

    Item {
        id: content
        objectName: "contentArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom

        RowLayout {
            id: mixerRow
            objectName: "mixerRow"
            anchors.fill: parent
            anchors.leftMargin: d.mixerSideMargin
            anchors.rightMargin: d.mixerSideMargin
            anchors.topMargin: 10
            anchors.bottomMargin: 8
            spacing: 2
            visible: !root.compactCluster

            Repeater {
                objectName: "mixerChannels"
                model: root.channels

                RackMixerChannel {
                    panel: root
                }
            }
        }

        RackFxSurface {
            id: fxRow
            objectName: "fxRow"
            anchors.fill: parent
            visible: root.compactCluster
            panel: root
        }
    }
}
