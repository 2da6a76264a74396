import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The EQ cards of the eight sections other than Music, each bound for its whole life to one
// band model of the engine; choosing a section only changes the page shown. Once after
// start-up it restores every section's configured crossover types, which each card first
// sets to "Bypass" and which the device memory does not carry.
StackLayout {
    id: host

    required property var engine
    property int sectionIndex: 1
    property int micChannel: 0
    property bool eqLinked: false

    signal micChannelRequested(int channel)
    signal eqLinkRequested(bool linked)

    QtObject {
        id: d

        // Model name, high-pass type, low-pass type; in this order.
        readonly property var configuredTypes: [
            ["micAEqBands", "HP LR 24", "LP LR 24"],
            ["micBEqBands", "HP LR 24", "LP LR 24"],
            ["musicEqBands", "HP Butter 12", "LP Butter 12"],
            ["reverbEqBands", "HP Butter 12", "LP Butter 12"],
            ["echoEqBands", "HP Butter 12", "LP Butter 12"],
            ["mainEqBands", "HP Butter 12", "LP Butter 12"],
            ["surroundEqBands", "HP Bessel 12", "LP Bessel 12"],
            ["centerEqBands", "HP Butter 12", "LP Butter 12"],
            ["subEqBands", "HP Butter 24", "LP Butter 24"]
        ]
    }

    function restoreConfiguredCrossoverTypes() {
        if (!engine)
            return
        for (const [name, hp, lp] of d.configuredTypes) {
            const model = engine[name]
            if (!model)
                continue
            model.setHpType(hp)
            model.setLpType(lp)
        }
    }

    // Mic A or B on the mic section; Music and anything below shows Reverb, anything
    // beyond the last section shows Subwoofer.
    currentIndex: sectionIndex === 1 ? (micChannel === 0 ? 0 : 1) : Math.max(2, Math.min(7, sectionIndex))

    // Runs after every card's own completion step has primed its edges to "Bypass".
    Component.onCompleted: Qt.callLater(() => {
        if (host)
            host.restoreConfiguredCrossoverTypes()
    })

    // Every page fills the stack and may shrink to nothing.
    component Page: SectionEqGraph {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 0
    }

    Page {
        objectName: "micAPage"
        engine: host.engine
        bandModel: host.engine ? host.engine.micAEqBands : null
        sectionLabel: "Mic A"
        showMicSelector: true
        micChannel: host.micChannel
        eqLinked: host.eqLinked
        onMicChannelRequested: (channel) => host.micChannelRequested(channel)
        onEqLinkRequested: (linked) => host.eqLinkRequested(linked)
    }

    Page {
        objectName: "micBPage"
        engine: host.engine
        bandModel: host.engine ? host.engine.micBEqBands : null
        sectionLabel: "Mic B"
        showMicSelector: true
        micChannel: host.micChannel
        eqLinked: host.eqLinked
        onMicChannelRequested: (channel) => host.micChannelRequested(channel)
        onEqLinkRequested: (linked) => host.eqLinkRequested(linked)
    }

    Page {
        objectName: "reverbPage"
        engine: host.engine
        bandModel: host.engine ? host.engine.reverbEqBands : null
        sectionLabel: "Reverb"
    }

    Page {
        objectName: "echoPage"
        engine: host.engine
        bandModel: host.engine ? host.engine.echoEqBands : null
        sectionLabel: "Echo"
    }

    Page {
        objectName: "mainPage"
        engine: host.engine
        bandModel: host.engine ? host.engine.mainEqBands : null
        sectionLabel: "Main"
    }

    Page {
        objectName: "surroundPage"
        engine: host.engine
        bandModel: host.engine ? host.engine.surroundEqBands : null
        sectionLabel: "Surround"
    }

    Page {
        objectName: "centerPage"
        engine: host.engine
        bandModel: host.engine ? host.engine.centerEqBands : null
        sectionLabel: "Center"
    }

    Page {
        objectName: "subPage"
        engine: host.engine
        bandModel: host.engine ? host.engine.subEqBands : null
        sectionLabel: "Subwoofer"
    }
}
