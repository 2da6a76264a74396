import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VelquartStudio

// The studio's one window: the top bar over the section drawer and the page stack of the
// Music page and the section workspace. The window holds the selected section (the
// drawer, the stack and the workspace follow it), owns the About card and the update
// prompt, runs the automatic update checks and forwards the mic EQ link to the engine.
ApplicationWindow {
    id: window

    required property var studioEngine
    required property var deviceManager
    property int selectedSection: 0
    readonly property int lowerRackHeight: 304
    readonly property int rightPanelWidth: 216

    QtObject {
        id: d
        readonly property int margin: 12
        readonly property int spacing: 12
        readonly property int topBarHeight: 52
        readonly property int drawerWidth: 170
        readonly property int inputPanelWidth: 557
        readonly property int inputPanelMinimum: 440
        readonly property int tonePanelWidth: 316
        readonly property int tonePanelMinimum: 224
        readonly property int initialCheckMs: 2500
        readonly property int periodicCheckMs: 6 * 60 * 60 * 1000
        // The value the workspace's flag takes while the window is built is not forwarded.
        property bool complete: false
    }

    width: 1484
    height: 920
    minimumWidth: 1260
    minimumHeight: 800
    visible: true
    title: "Velquart T388 — Karaoke Processor"
    color: Theme.bg

    Component.onCompleted: d.complete = true

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0; color: "#0C1116" }
            GradientStop { position: 0.48; color: Theme.bg }
            GradientStop { position: 1; color: "#04070A" }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: d.margin
        spacing: d.spacing

        TopBar {
            id: topBar
            objectName: "topBar"
            Layout.fillWidth: true
            Layout.preferredHeight: d.topBarHeight
            Layout.minimumHeight: d.topBarHeight
            Layout.maximumHeight: d.topBarHeight
            deviceManager: window.deviceManager
            engine: window.studioEngine
            onAboutRequested: aboutDialog.open()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: d.spacing

            SectionDrawer {
                id: sectionDrawer
                objectName: "sectionDrawer"
                Layout.preferredWidth: d.drawerWidth
                Layout.minimumWidth: d.drawerWidth
                Layout.maximumWidth: d.drawerWidth
                Layout.fillHeight: true
                selectedSection: window.selectedSection
                onSectionSelected: (index) => window.selectedSection = index
            }

            StackLayout {
                id: pageStack
                objectName: "pageStack"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: window.selectedSection === 0 ? 0 : 1

                ColumnLayout {
                    id: musicPage
                    objectName: "musicPage"
                    spacing: d.spacing

                    EqGraph {
                        objectName: "eqGraph"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 0
                        bandModel: window.studioEngine.musicEqBands
                        engine: window.studioEngine
                        hpfFreq: window.studioEngine.hpfHz
                        lpfFreq: window.studioEngine.lpfHz
                    }

                    // The music rack: its first three panels scroll sideways in a narrow
                    // window, the master strip stays in view at the right end.
                    RowLayout {
                        objectName: "musicRackRow"
                        Layout.fillWidth: true
                        Layout.preferredHeight: rackView.implicitHeight
                        Layout.minimumHeight: rackView.implicitHeight
                        Layout.maximumHeight: rackView.implicitHeight
                        spacing: d.spacing

                        RackScroller {
                            id: rackView
                            objectName: "musicRackView"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            panelHeight: window.lowerRackHeight
                            minimumContentWidth: inputPanel.Layout.minimumWidth + tonePanel.Layout.minimumWidth
                                                 + window.rightPanelWidth + 2 * d.spacing

                            RowLayout {
                                id: musicRack
                                objectName: "musicRack"
                                width: rackView.contentWidth
                                height: window.lowerRackHeight
                                spacing: d.spacing

                                MusicInputPanel {
                                    id: inputPanel
                                    objectName: "musicInputPanel"
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    Layout.preferredWidth: d.inputPanelWidth
                                    Layout.minimumWidth: d.inputPanelMinimum
                                    engine: window.studioEngine
                                }
                                MusicTonePanel {
                                    id: tonePanel
                                    objectName: "musicTonePanel"
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    Layout.preferredWidth: d.tonePanelWidth
                                    // Never narrower than what the card holds.
                                    Layout.minimumWidth: Math.max(d.tonePanelMinimum, implicitWidth)
                                    engine: window.studioEngine
                                }
                                FilterPanel {
                                    objectName: "filterPanel"
                                    Layout.fillHeight: true
                                    Layout.preferredWidth: window.rightPanelWidth
                                    Layout.minimumWidth: window.rightPanelWidth
                                    Layout.maximumWidth: window.rightPanelWidth
                                    engine: window.studioEngine
                                }
                            }
                        }

                        MasterStripPanel {
                            objectName: "masterStripPanel"
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredHeight: window.lowerRackHeight
                            Layout.preferredWidth: window.rightPanelWidth
                            Layout.minimumWidth: window.rightPanelWidth
                            Layout.maximumWidth: window.rightPanelWidth
                            engine: window.studioEngine
                        }
                    }
                }

                SectionWorkspace {
                    id: sectionWorkspace
                    objectName: "sectionWorkspace"
                    engine: window.studioEngine
                    sectionIndex: window.selectedSection
                }
            }
        }
    }

    AboutDialog {
        id: aboutDialog
        objectName: "aboutDialog"
    }

    UpdateDialog {
        id: updateDialog
        objectName: "updateDialog"
        updateManager: AppUpdater
        deviceManager: window.deviceManager
    }

    Connections {
        target: AppUpdater
        function onUpdateChanged() {
            if (AppUpdater.updateAvailable && !updateDialog.opened)
                updateDialog.open()
        }
    }

    Timer {
        id: initialUpdateCheck
        objectName: "initialUpdateCheck"
        interval: d.initialCheckMs
        running: true
        onTriggered: AppUpdater.checkForUpdates(false)
    }

    Timer {
        id: periodicUpdateCheck
        objectName: "periodicUpdateCheck"
        interval: d.periodicCheckMs
        repeat: true
        running: true
        onTriggered: AppUpdater.checkForUpdates(false)
    }

    Connections {
        target: sectionWorkspace
        enabled: d.complete
        function onMicEqLinkedChanged() {
            window.studioEngine.editDevicePath("mic.eqLink", sectionWorkspace.micEqLinked)
        }
    }
}
