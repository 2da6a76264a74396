import QtQuick
import VelquartStudio

// The Music page's EQ: one section EQ card over the engine's Music band model. Once after
// start-up it restores the Music crossover types through the engine's own properties,
// after the card has primed both edges to "Bypass".
Item {
    id: page

    required property var bandModel
    property var engine: null
    // The window binds them to the engine's edge frequencies; the page does not read them.
    property real hpfFreq: 20
    property real lpfFreq: 20000

    implicitHeight: 500

    Component.onCompleted: Qt.callLater(() => {
        if (!page || !page.engine)
            return
        page.engine.hpType = "HP Butter 12"
        page.engine.lpType = "LP Butter 12"
    })

    SectionEqGraph {
        objectName: "musicGraph"
        anchors.fill: parent
        engine: page.engine
        bandModel: page.bandModel
        sectionLabel: "Music"
        showMicSelector: false
        onCrossoverTypeRequested: (which, value) => {
            if (!page.engine)
                return
            if (which === "hpf")
                page.engine.hpType = value
            else
                page.engine.lpType = value
        }
    }
}
