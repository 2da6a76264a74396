import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The page of sections 1 to 8: the selected section's EQ editor above the rack of its
// fader, dynamics and filter panels and the master strip, or the System page for section 8.
// It owns the mic channel choice, the mic EQ link and every rack control's fallback; the
// rack panels find their engine and section here by walking up to it.
Item {
    id: root

    required property var engine
    property int sectionIndex: 1
    property int micChannel: 0
    // Set from the map at every readback and by the user's toggle in between; never bound,
    // so a toggle cannot cut it off from later readbacks.
    property bool micEqLinked: false

    readonly property int lowerRackHeight: 304
    readonly property int rightPanelWidth: 216
    // The map the rack's lists and lookups read, and the readbacks that rebuild them.
    readonly property DeviceStateView deviceView: DeviceStateView { engine: root.engine }

    QtObject {
        id: d
        readonly property int spacing: 12
        property bool rackRequested: false
        readonly property real rackAreaHeight: rackLoader.status === Loader.Ready ? rackLoader.implicitHeight
                                                                                  : root.lowerRackHeight

        function requestRackWhenShown() {
            if (root.visible)
                rackRequested = true
        }
    }

    // The map the lookups read: the view's, or the engine's own while the view has not yet
    // followed a new engine (while the page is built).
    function deviceMap() {
        if (deviceView.engine === engine)
            return deviceView.map()
        return engine && engine.deviceState ? engine.deviceState : undefined
    }

    function groupValue(group, key, fallback) {
        const state = deviceMap()
        const members = state ? state[group] : undefined
        const value = members ? members[key] : undefined
        return value === undefined || value === null ? fallback : value
    }

    function nestedValue(group, section, key, fallback) {
        const state = deviceMap()
        const members = state ? state[group] : undefined
        const part = members ? members[section] : undefined
        const value = part ? part[key] : undefined
        return value === undefined || value === null ? fallback : value
    }

    function activeEqModel() {
        if (!engine)
            return null
        switch (sectionIndex) {
        case 1: return micChannel === 0 ? engine.micAEqBands : engine.micBEqBands
        case 2: return engine.reverbEqBands
        case 3: return engine.echoEqBands
        case 4: return engine.mainEqBands
        case 5: return engine.surroundEqBands
        case 6: return engine.centerEqBands
        case 7: return engine.subEqBands
        default: return engine.micAEqBands
        }
    }

    function followEqLink() {
        micEqLinked = Boolean(groupValue("mic", "eqLink", false))
    }

    Component.onCompleted: {
        followEqLink()
        // Deferred: the stack that holds the page hides it only after it has completed.
        Qt.callLater(d.requestRackWhenShown)
    }
    onEngineChanged: followEqLink()
    onVisibleChanged: d.requestRackWhenShown()

    Connections {
        target: root.deviceView
        function onReadback() { root.followEqLink() }
    }

    StackLayout {
        objectName: "workspaceStack"
        anchors.fill: parent
        currentIndex: root.sectionIndex === 8 ? 1 : 0

        Item {
            objectName: "sectionPage"

            ColumnLayout {
                anchors.fill: parent
                spacing: d.spacing

                SectionEqGraphHost {
                    id: eqHost
                    objectName: "sectionEqHost"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 0
                    engine: root.engine
                    sectionIndex: root.sectionIndex
                    micChannel: root.micChannel
                    eqLinked: root.micEqLinked
                    onMicChannelRequested: (channel) => root.micChannel = channel
                    onEqLinkRequested: (linked) => root.micEqLinked = linked
                }

                // Built the first time the workspace is shown, then kept: start-up pays only
                // for the EQ host, which must exist from the start. Built in one step: an
                // incubated canvas (a knob's dial) paints nothing until its value changes,
                // and the frame that first shows the page shows the whole rack.
                Loader {
                    id: rackLoader
                    objectName: "rackLoader"
                    Layout.fillWidth: true
                    // The rack, and below it the scroll bar while the rack scrolls.
                    Layout.preferredHeight: d.rackAreaHeight
                    Layout.minimumHeight: d.rackAreaHeight
                    Layout.maximumHeight: d.rackAreaHeight
                    active: d.rackRequested
                    asynchronous: false
                    sourceComponent: lowerRackComponent
                }
            }
        }

        SystemWorkspace {
            objectName: "systemWorkspace"
            engine: root.engine
        }
    }

    // Below the rack's minimum width (a narrow window) the rack pages scroll sideways instead
    // of letting their panels overlap; the master strip stays in view at the right end.
    Component {
        id: lowerRackComponent

        RowLayout {
            objectName: "lowerRack"
            spacing: d.spacing

            RackScroller {
                id: rackView
                objectName: "rackView"
                Layout.fillWidth: true
                Layout.fillHeight: true
                panelHeight: root.lowerRackHeight
                minimumContentWidth: rack.minimumWidth

                SectionRack {
                    id: rack
                    objectName: "lowerStack"
                    width: rackView.contentWidth
                    height: root.lowerRackHeight
                    workspace: root
                }
            }

            MasterStripPanel {
                objectName: "masterStrip"
                Layout.alignment: Qt.AlignTop
                Layout.preferredHeight: root.lowerRackHeight
                Layout.preferredWidth: root.rightPanelWidth
                Layout.minimumWidth: root.rightPanelWidth
                Layout.maximumWidth: root.rightPanelWidth
                engine: root.engine
            }
        }
    }
}
