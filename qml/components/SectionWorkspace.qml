import QtQuick
import VelquartStudio

// Stand-in for the page of the sections 1 to 8: the interface Main binds and the mic EQ
// link flag, nothing more. The section workspace replaces this file.
PlaceholderPanel {
    id: root

    required property var engine
    property int sectionIndex: 1
    // Follows the device state's mic EQ link; every readback sets it from the map again.
    property bool micEqLinked: d.linkInState()

    QtObject {
        id: d
        readonly property var names: ["Music", "Mic", "Reverb", "Echo", "Main", "Surround", "Center", "Sub", "System"]

        function linkInState() {
            const mic = root.engine && root.engine.deviceState ? root.engine.deviceState["mic"] : undefined
            return mic !== undefined && mic !== null && mic["eqLink"] === true
        }
    }

    caption: (d.names[sectionIndex] || "").toUpperCase()

    Connections {
        target: root.engine
        function onDeviceStateChanged() { root.micEqLinked = d.linkInState() }
    }
}
