import QtQuick
import QtQuick.Layouts
import VelquartStudio
import "StudioMath.js" as StudioMath

// The console strip across the window: brand, the processor's player keys and mute, the
// preset context, LIVE, the transport switch, connect and the link status. It holds no
// device logic: it shows the device manager, its preset objects and the engine, and calls
// the device manager's invokables.
StudioPanel {
    id: root

    required property var deviceManager
    required property var engine
    property bool transportPlaying: false

    signal aboutRequested()

    readonly property bool deviceBusy: !!deviceManager
                                       && (deviceManager.status === "connecting" || deviceManager.status === "syncing")
    readonly property bool deviceConnected: !!deviceManager && deviceManager.connected
    readonly property string deviceStatusText: {
        switch (deviceManager ? deviceManager.status : "") {
        case "connected": return "ONLINE"
        case "connecting": return "CONNECT"
        case "syncing": return "SYNC"
        case "error": return "ERROR"
        default: return "OFFLINE"
        }
    }
    readonly property color deviceStatusAccent: {
        if (deviceManager && deviceManager.status === "error")
            return d.errorColor
        if (deviceConnected)
            return Theme.accent
        if (deviceBusy)
            return Theme.amber
        return Theme.textDim
    }
    readonly property var presetManager: deviceManager ? deviceManager.presetManager : null
    readonly property var presetFileBridge: deviceManager ? deviceManager.presetFileBridge : null
    readonly property bool deviceSlotKnown: deviceConnected && !!presetManager && presetManager.activeSlot > 0
    readonly property string presetContextKind: {
        if (deviceSlotKnown)
            return "DEVICE SLOT " + slotLabel(presetManager.activeSlot)
        if (presetFileBridge && presetFileBridge.loaded) {
            if (!presetFileBridge.editPersistenceEnabled)
                return "PC STAGED"
            return presetFileBridge.dirty ? "PC PREVIEW · EDITED" : "PC PREVIEW"
        }
        return deviceConnected ? "DEVICE STATE" : "NO PRESET"
    }
    readonly property string presetContextName: {
        if (deviceSlotKnown) {
            const mode = deviceModeName(presetManager.activeSlot)
            return mode !== "" ? mode : "SLOT " + slotLabel(presetManager.activeSlot)
        }
        const pcName = pcPresetName()
        if (pcName !== "")
            return pcName
        return deviceConnected ? "CURRENT DEVICE" : "OFFLINE"
    }
    readonly property color presetContextAccent: {
        if (deviceConnected)
            return Theme.accent
        if (presetFileBridge && presetFileBridge.loaded)
            return presetFileBridge.dirty ? Theme.amber : Theme.accent
        return Theme.textDim
    }

    QtObject {
        id: d
        readonly property int keyHeight: 30
        readonly property color errorColor: "#FF6B75"
        readonly property color wellFill: "#080D11"
        readonly property int tipMs: 350
        readonly property int aboutTipMs: 300
        readonly property string reportFileName: "Velquart-T388-support-report.json"
        // Where the last report was saved: the next one starts there.
        property url lastReportFolder
        // The report waiting for the answer to the replace question.
        property url pendingReport
        readonly property bool noPreset: root.presetContextKind === "NO PRESET"
        readonly property bool statusOffline: root.deviceManager ? root.deviceManager.status === "disconnected" : true
        readonly property bool statusStrong: root.deviceConnected || root.deviceBusy
                                             || (root.deviceManager && root.deviceManager.status === "error")
        readonly property string statusTip: {
            if (!root.deviceManager)
                return ""
            return root.deviceManager.lastError !== "" ? root.deviceManager.lastError : root.deviceManager.portLabel
        }

        // Saves the report, asking first when the file that would be written exists.
        function saveReport(url) {
            if (!root.deviceManager)
                return
            const path = SaveTarget.reportPath(url)
            if (SaveTarget.replaces(path)) {
                d.pendingReport = url
                replaceReportDialog.text = "Replace " + path + "?"
                replaceReportDialog.open()
                return
            }
            writeReport(url)
        }

        function writeReport(url) {
            if (root.deviceManager.saveSupportReport(url))
                d.lastReportFolder = SaveDialogPaths.folderOf(url)
        }

        function wholeNumber(value) {
            const n = Number(value)
            return isNaN(n) ? 0 : Math.round(n)
        }
    }

    // "01" to "09", then the plain number; 0 (or anything that is not a slot) gives "".
    function slotLabel(slotOneBased) {
        const slot = Math.max(0, d.wholeNumber(slotOneBased))
        if (slot === 0)
            return ""
        return slot < 10 ? "0" + slot : String(slot)
    }

    // The processor's own name of a mode slot, read from the last readback.
    function deviceModeName(slotOneBased) {
        const slot = d.wholeNumber(slotOneBased)
        if (slot < 1 || !engine || !engine.deviceState)
            return ""
        const system = engine.deviceState.system
        const names = system ? system.deviceModeNames : undefined
        if (!names || slot > names.length)
            return ""
        const name = names[slot - 1]
        return name === undefined || name === null ? "" : String(name).trim()
    }

    // Opens the report dialog in the folder of the last report, else the documents folder,
    // with the suggested name.
    function openSupportReportDialog() {
        supportReportDialog.open(SaveDialogPaths.startFolder([d.lastReportFolder]), d.reportFileName)
    }


    // The staged file's name field, else its file name without ".t388".
    function pcPresetName() {
        if (!presetFileBridge || !presetFileBridge.loaded)
            return ""
        const field = String(presetFileBridge.presetName).trim()
        if (field !== "")
            return field
        const source = String(presetFileBridge.sourceName).trim()
        return source.toLowerCase().endsWith(".t388") ? source.slice(0, source.length - 5) : source
    }

    accentTop: false
    implicitHeight: 52

    Connections {
        target: root.deviceManager
        function onStatusChanged() {
            if (!root.deviceManager.connected)
                root.transportPlaying = false
        }
    }

    // A hover-only area over its parent that shows a plain-text tooltip. The hover is taken
    // by a handler on the parent itself, which shares the pointer with what the parent holds:
    // a key keeps its own hover face and cursor, and takes every press.
    component TipArea: Item {
        id: tipArea
        property alias tip: tipPopup.text
        property alias tipDelay: tipPopup.delay
        property alias tipName: tipPopup.objectName
        property alias cursorShape: hover.cursorShape
        readonly property alias containsMouse: hover.hovered

        anchors.fill: parent

        HoverHandler {
            id: hover
            parent: tipArea.parent
        }

        PlainToolTip {
            id: tipPopup
            delay: d.tipMs
            visible: hover.hovered && text !== ""
        }
    }

    // A caption in the bar's narrow capitals, hinted for crisp small sizes.
    component CapsText: Text {
        font.family: Theme.monoFamily
        font.pixelSize: 9
        font.weight: Font.Bold
        renderType: Text.NativeRendering
    }

    // A 1 px line inset along the top edge of a well.
    component TopLine: Rectangle {
        property int inset: 6
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: inset
        anchors.rightMargin: inset
        anchors.topMargin: 1
        height: 1
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 8

        TopBarBrand {
            Layout.preferredWidth: 288
            Layout.minimumWidth: 252
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }

        Item { Layout.fillWidth: true }

        TopBarPlayerGroup {
            Layout.preferredWidth: 142
            Layout.preferredHeight: 34
            Layout.alignment: Qt.AlignVCenter
            deviceManager: root.deviceManager
            playing: root.transportPlaying
            onPlayPauseClicked: root.transportPlaying = !root.transportPlaying
        }

        Rectangle {
            objectName: "presetContextChip"
            Layout.preferredWidth: 144
            Layout.preferredHeight: 34
            Layout.alignment: Qt.AlignVCenter
            radius: 9
            color: d.wellFill
            border.width: 1
            border.color: StudioMath.alpha(root.presetContextAccent, d.noPreset ? 0.18 : 0.42)

            TopLine {
                objectName: "presetContextTopLine"
                inset: 8
                color: root.presetContextAccent
                opacity: d.noPreset ? 0.07 : 0.18
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: -1

                CapsText {
                    objectName: "presetKindLine"
                    width: parent.width
                    text: root.presetContextKind
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: root.presetContextAccent
                    font.letterSpacing: 0.60
                }
                Text {
                    objectName: "presetNameLine"
                    width: parent.width
                    text: root.presetContextName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: d.noPreset ? Theme.textDim : Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    renderType: Text.NativeRendering
                }
            }
            TipArea {
                objectName: "presetContextHover"
                cursorShape: Qt.ArrowCursor
                tipName: "presetContextToolTip"
                tip: root.presetContextKind + " — " + root.presetContextName
            }
        }

        RowLayout {
            objectName: "linkCluster"
            Layout.alignment: Qt.AlignVCenter
            spacing: 6

            Row {
                objectName: "liveIndicator"
                Layout.alignment: Qt.AlignVCenter
                visible: root.deviceManager ? root.deviceManager.liveEnabled : false
                spacing: 5

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.accent
                }
                CapsText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "LIVE"
                    color: Theme.accent
                    font.letterSpacing: 0.65
                }
            }

            Rectangle {
                objectName: "transportModeSegment"
                Layout.preferredWidth: 104
                Layout.preferredHeight: 29
                radius: 7
                color: "#070B0E"
                border.width: 1
                border.color: "#26343D"

                Row {
                    id: segmentRow
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 1

                    SoftButton {
                        objectName: "btKey"
                        width: (segmentRow.width - 1) / 2
                        height: segmentRow.height
                        radius: 5
                        compact: true
                        toolbar: true
                        mixerSelect: true
                        text: "BT"
                        iconName: "bluetooth"
                        checked: root.deviceManager ? root.deviceManager.transportMode === "bt" : false
                        enabled: !root.deviceBusy
                        onClicked: root.deviceManager.setTransportMode("bt")
                    }
                    SoftButton {
                        objectName: "usbKey"
                        width: (segmentRow.width - 1) / 2
                        height: segmentRow.height
                        radius: 5
                        compact: true
                        toolbar: true
                        mixerSelect: true
                        text: "USB"
                        iconName: "usb"
                        checked: root.deviceManager ? root.deviceManager.transportMode === "usb" : false
                        enabled: !root.deviceBusy
                        onClicked: root.deviceManager.setTransportMode("usb")
                    }
                }
            }

            SoftButton {
                objectName: "connectKey"
                Layout.preferredWidth: 94
                Layout.preferredHeight: d.keyHeight
                compact: true
                toolbar: true
                mixerSelect: true
                primaryAction: true
                text: root.deviceConnected || root.deviceBusy ? "Disconnect" : "Connect"
                iconName: root.deviceConnected ? "unplug" : "cable"
                checked: root.deviceConnected
                enabled: !root.deviceBusy
                onClicked: root.deviceManager.toggleConnection()
            }
        }

        Rectangle {
            objectName: "statusDisplay"
            Layout.preferredWidth: 76
            Layout.preferredHeight: 29
            Layout.alignment: Qt.AlignVCenter
            radius: 8
            color: d.wellFill
            border.width: 1
            border.color: StudioMath.alpha(root.deviceStatusAccent, d.statusStrong ? 0.48 : 0.22)

            TopLine {
                objectName: "statusTopLine"
                inset: 7
                color: root.deviceStatusAccent
                opacity: root.deviceConnected || root.deviceBusy ? 0.22 : 0.08
            }
            Row {
                anchors.centerIn: parent
                spacing: 6

                Rectangle {
                    objectName: "statusDot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 5
                    height: 5
                    radius: 3
                    color: root.deviceStatusAccent
                    opacity: d.statusOffline ? 0.55 : 1
                }
                CapsText {
                    objectName: "statusWord"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.deviceStatusText
                    color: root.deviceStatusAccent
                    font.letterSpacing: 0.55
                }
            }
            TipArea {
                objectName: "statusHover"
                cursorShape: Qt.ArrowCursor
                tipName: "statusToolTip"
                tip: d.statusTip
            }
        }

        Item { Layout.fillWidth: true }

        SoftButton {
            objectName: "aboutKey"
            Layout.preferredWidth: 32
            Layout.preferredHeight: d.keyHeight
            Layout.alignment: Qt.AlignVCenter
            compact: true
            toolbar: true
            text: "i"
            onClicked: root.aboutRequested()

            TipArea {
                objectName: "aboutHover"
                tipName: "aboutToolTip"
                tip: "About Velquart T388"
                tipDelay: d.aboutTipMs
            }
        }

        SoftButton {
            objectName: "supportKey"
            Layout.preferredWidth: 94
            Layout.preferredHeight: d.keyHeight
            Layout.alignment: Qt.AlignVCenter
            compact: true
            toolbar: true
            text: "Support"
            iconName: "file-down"
            onClicked: root.openSupportReportDialog()

            TipArea {
                objectName: "supportHover"
                tipName: "supportToolTip"
                tip: "Export bounded T388 diagnostics"
            }
        }
    }

    // The bar asks itself, about the file the report is really written to.
    DesktopFileDialog {
        id: supportReportDialog
        objectName: "supportReportDialog"
        title: "Save T388 support report"
        fileMode: DesktopFileDialog.SaveFile
        acceptLabel: "Save"
        nameFilters: ["JSON support report (*.json)"]
        onAccepted: d.saveReport(selectedFile)
    }

    DesktopQuestion {
        id: replaceReportDialog
        objectName: "replaceReportDialog"
        title: "Save T388 support report"
        onAccepted: {
            if (root.deviceManager)
                d.writeReport(d.pendingReport)
        }
    }
}
