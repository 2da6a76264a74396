import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VelquartStudio

// The studio's one window: the top bar over the section drawer and the page stack. The
// window holds the selected section; the drawer, the stack and the section workspace
// follow it.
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
    }

    width: 1484
    height: 920
    minimumWidth: 1260
    minimumHeight: 800
    visible: true
    title: "Velquart T388 — Karaoke Processor"
    color: Theme.bg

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

                Item {
                    id: musicPage
                    objectName: "musicPage"
                }
                Item {
                    id: sectionWorkspace
                    objectName: "sectionWorkspace"
                }
            }
        }
    }
}
