import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VelquartStudio

// The update prompt: a passive view of the update manager that hands the user's choice
// back through downloadAndInstall, remindLater and skipThisVersion. It refuses to start
// an install while a preset operation writes to the processor. Every rule copes with a
// null manager.
FloatingCard {
    id: root

    required property var updateManager
    required property var deviceManager

    readonly property var presetManager: deviceManager ? (deviceManager.presetManager || null) : null
    readonly property bool deviceTransactionBusy: presetManager ? presetManager.busy === true : false

    QtObject {
        id: d
        readonly property var m: root.updateManager
        readonly property bool busy: m ? m.busy === true : false
        readonly property bool failed: m ? m.state === "error" : false
        readonly property bool idleManager: !!m && !busy
        readonly property string currentVersion: m ? m.currentVersion : "-"
        readonly property string latestVersion: m ? m.latestVersion : "-"
        readonly property string defaultNotes: "Pembaruan stabil Velquart T388 siap dipasang."
        readonly property string transactionWarning: "Tunggu Save / Upload / Mass Upload selesai sebelum memperbarui aplikasi. T388 tidak akan diputus di tengah transaksi permanen."
        readonly property string statusLine: {
            if (root.deviceTransactionBusy)
                return transactionWarning
            if (!m)
                return ""
            return m.errorText.length > 0 ? m.errorText : m.statusText
        }
        readonly property string mainLabel: busy ? "Memproses…"
                                          : root.deviceTransactionBusy ? "Tunggu transaksi"
                                          : failed ? "Coba lagi" : "Update sekarang"
    }

    width: 584
    height: 444
    closePolicy: d.busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    dimColor: "#B804070A"
    shadowReach: 9
    shadowRadius: 21
    shadowColor: "#56000000"
    cardRadius: 15
    cardBorder: "#2A353D"
    gradientTop: "#151D23"
    gradientMiddleAt: 0.46
    gradientMiddle: "#0C1217"
    gradientBottom: "#070B0F"

    component Chip: Rectangle {
        property alias text: chipText.text
        property alias textColor: chipText.color
        width: 110
        height: 27
        radius: 7
        border.width: 1
        CardText {
            id: chipText
            objectName: "chipText"
            anchors.centerIn: parent
            font.family: Theme.monoFamily
            font.pixelSize: 9
            font.weight: Font.Bold
        }
    }

    contentItem: Item {
        objectName: "updateContent"

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 13

            RowLayout {
                Layout.fillWidth: true
                spacing: 13

                Rectangle {
                    Layout.preferredWidth: 50
                    Layout.preferredHeight: 50
                    radius: 12
                    color: "#10252A"
                    border.width: 1
                    border.color: "#2D656A"
                    LucideIcon {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        name: "download"
                        strokeWidth: 1.9
                        color: Theme.accent
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    CardText {
                        objectName: "title"
                        Layout.fillWidth: true
                        text: d.m && d.m.updateAvailable ? "Velquart T388 " + d.m.latestVersion + " tersedia"
                                                         : "Software Update"
                        color: Theme.text
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    CardText {
                        Layout.fillWidth: true
                        text: "Pembaruan stabil · diverifikasi sebelum instalasi"
                        color: Theme.textSoft
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                }
                SoftButton {
                    objectName: "closeButton"
                    Layout.preferredWidth: 34
                    Layout.preferredHeight: 30
                    compact: true
                    toolbar: true
                    text: ""
                    enabled: !d.busy
                    onClicked: root.close()
                    CrossGlyph {
                        anchors.centerIn: parent
                        width: 15
                        height: 15
                        color: Theme.textSoft
                        strokeWidth: 1.9
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.borderSoft
            }

            Row {
                spacing: 8
                Chip {
                    objectName: "currentChip"
                    color: "#11181E"
                    border.color: Theme.borderSoft
                    textColor: Theme.textDim
                    text: "CURRENT  " + d.currentVersion
                }
                LucideIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: "chevron-right"
                    strokeWidth: 1.8
                    color: Theme.textDim
                }
                Chip {
                    objectName: "latestChip"
                    color: "#123036"
                    border.color: "#3F8C92"
                    textColor: Theme.accent
                    text: "LATEST  " + d.latestVersion
                }
            }

            Rectangle {
                objectName: "notesBox"
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 10
                color: "#080D11"
                border.width: 1
                border.color: "#1C252C"
                clip: true
                ScrollView {
                    objectName: "notesScroll"
                    anchors.fill: parent
                    anchors.margins: 12
                    TextArea {
                        objectName: "notes"
                        text: d.m && d.m.releaseNotes.length > 0 ? d.m.releaseNotes : d.defaultNotes
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        padding: 0
                        color: Theme.textSoft
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        renderType: Text.NativeRendering
                        background: null
                    }
                }
            }

            ColumnLayout {
                objectName: "statusBlock"
                Layout.fillWidth: true
                visible: root.deviceTransactionBusy || d.busy || d.failed
                spacing: 6
                ProgressBar {
                    objectName: "progress"
                    Layout.fillWidth: true
                    visible: d.busy
                    from: 0
                    to: 1
                    value: d.m ? d.m.progress : 0
                }
                CardText {
                    objectName: "statusLine"
                    Layout.fillWidth: true
                    text: d.statusLine
                    color: root.deviceTransactionBusy || d.failed ? Theme.amber : Theme.textDim
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SoftButton {
                    objectName: "laterButton"
                    Layout.preferredWidth: 108
                    Layout.preferredHeight: 26
                    compact: true
                    text: "Nanti"
                    enabled: d.idleManager
                    onClicked: {
                        root.updateManager.remindLater()
                        root.close()
                    }
                }
                SoftButton {
                    objectName: "skipButton"
                    Layout.preferredWidth: 128
                    Layout.preferredHeight: 26
                    compact: true
                    text: "Lewati versi"
                    enabled: d.idleManager
                    onClicked: {
                        root.updateManager.skipThisVersion()
                        root.close()
                    }
                }
                Item { Layout.fillWidth: true }
                SoftButton {
                    objectName: "installButton"
                    Layout.preferredWidth: 174
                    Layout.preferredHeight: 34
                    mixerSelect: true
                    primaryAction: true
                    checked: true
                    text: d.mainLabel
                    enabled: d.idleManager && !root.deviceTransactionBusy
                    onClicked: root.updateManager.downloadAndInstall()
                }
            }

            CardText {
                Layout.fillWidth: true
                text: "Velquart akan mengunduh Setup resmi, mencocokkan manifest + SHA-256, meminta izin Administrator Windows, memasang update, lalu membuka aplikasi kembali."
                color: Theme.textDim
                font.pixelSize: 9
                wrapMode: Text.Wrap
            }
        }
    }
}
