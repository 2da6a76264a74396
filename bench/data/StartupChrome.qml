import QtQuick
import QtQuick.Layouts
import VelquartStudio

// Start-up floor: the window with the top bar and the drawer over empty pages, the part
// of the window every start shows whatever the page.
StartupEmptyWindow {
    id: window

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        TopBar {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            deviceManager: window.deviceManager
            engine: window.studioEngine
        }

        SectionDrawer {
            Layout.preferredWidth: 170
            Layout.fillHeight: true
        }
    }
}
