import QtQuick
import VelquartStudio

// Host of the System page: builds the page the first time the host is shown and keeps it
// for the rest of the run, so start-up does not pay for it and moving between sections never
// rebuilds it. Built in one step: an incubated page reads its window before it is in one, and
// its device manager lookup would never see the window.
Item {
    id: root

    required property var engine
    property bool loadRequested: false

    function requestLoadWhenShown() {
        if (visible)
            loadRequested = true
    }

    // Deferred: the stack that holds the host hides it only after the host has completed.
    Component.onCompleted: Qt.callLater(root.requestLoadWhenShown)
    onVisibleChanged: requestLoadWhenShown()

    Loader {
        id: systemWorkspaceLoader
        objectName: "systemWorkspaceLoader"
        anchors.fill: parent
        active: root.loadRequested
        asynchronous: false
        sourceComponent: systemPage
    }

    Component {
        id: systemPage
        SystemWorkspaceImpl {
            objectName: "systemWorkspaceImpl"
            engine: root.engine
        }
    }
}
