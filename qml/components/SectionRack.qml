import QtQuick
import QtQuick.Layouts
import VelquartStudio

// The seven rack pages of the section workspace (Mic, Reverb, Echo, Main, Surround, Center,
// Sub), built once and switched by section. Every list is a literal built in a binding over
// the device state map and the band models, so a readback or a crossover change hands the
// panels a new list; each value falls back to this page's table while the map lacks it.
// Nothing here carries an `engine`: the panels walk up to the workspace for it.
// Every page always fills the rack and only its visibility switches: a page resized on
// being shown could lay out strips a readback has just deleted, before the next frame has
// brought its layout up to date.
Item {
    id: rack

    // The owning workspace, untyped: typed as SectionWorkspace, the two files would depend on
    // each other, which the engine refuses.
    required property var workspace
    readonly property int currentIndex: Math.max(0, Math.min(6, Math.floor(workspace.sectionIndex - 1)))
    // The shown page's panels at their minimum widths, with the gaps between them.
    readonly property real minimumWidth: [micPage, reverbPage, echoPage, mainPage, surroundPage, centerPage,
                                          subPage][currentIndex].minimumWidth

    QtObject {
        id: d
        readonly property int spacing: 12
        readonly property int filterWidth: 216
        readonly property int micFaderMinimum: 246
        readonly property int micDynamicsMinimum: 400
        readonly property int effectFaderMinimum: 360
        readonly property int busFaderMinimum: 310
        readonly property int busDynamicsMinimum: 340
        // The user's Surround delay edits, shown until the next readback ([L, R]; null: none).
        property var surroundDelayEdits: [null, null]

        function clearDelayEdits() {
            if (surroundDelayEdits[0] !== null || surroundDelayEdits[1] !== null)
                surroundDelayEdits = [null, null]
        }

        function keepDelayEdit(index, value) {
            const edits = surroundDelayEdits.slice()
            edits[index] = value
            surroundDelayEdits = edits
        }
    }

    function mic(key, fallback) {
        return Number(workspace.groupValue("mic", key, fallback))
    }

    function output(bus, key, fallback) {
        return Number(workspace.nestedValue("outputs", bus, key, fallback))
    }

    function effect(section, key, fallback) {
        return Number(workspace.nestedValue("effects", section, key, fallback))
    }

    // Every entry carries the number of the readback it was built for, so each readback
    // hands the fader panels a list that differs from the last one even when no value
    // changed: their strips and knobs then start again from the map, dropping local edits
    // and mutes. It comes with the map in one value, so each list is built once per readback.
    function channel(label, value, from, to, step, unit, decimals) {
        return { label: label, value: value, from: from, to: to, step: step, unit: unit, decimals: decimals,
                 readback: workspace.deviceView.current.number }
    }

    function level(label, value) {
        return channel(label, value, -37.5, 24, 0.5, "dB", 1)
    }

    function send(label, value) {
        return channel(label, value, 0, 100, 1, "%", 0)
    }

    // The output bus's fader channels: its level channels, then the four sends.
    function busChannels(bus, levels, sends) {
        const list = levels.map((l) => level(l.label, output(bus, l.key, 12)))
        return list.concat([send("MIC", output(bus, "micDirect", sends[0])),
                            send("MUSIC", output(bus, "musicLevel", sends[1])),
                            send("REV", output(bus, "reverbLevel", sends[2])),
                            send("ECHO", output(bus, "echoLevel", sends[3]))])
    }

    function delayField(label, value, editable) {
        const field = { label: label, value: value, from: 0, to: 50, step: 1, unit: "ms", decimals: 0 }
        if (!editable)
            field.editable = false
        return field
    }

    function bandFields(model) {
        const edge = (label, value) => ({ label: label, value: value, from: 20, to: 20000, step: 1, unit: "Hz",
                                          decimals: 0 })
        return [edge("HPF", model ? model.hpfHz : 20), edge("LPF", model ? model.lpfHz : 20000)]
    }

    // Filter edits of a band-limit row go to its model's crossover; other rows are not ours.
    function editBand(model, bandIndex, index, value) {
        if (!model)
            return
        if (index === bandIndex)
            model.setHpfHz(value)
        else if (index === bandIndex + 1)
            model.setLpfHz(value)
    }

    // A panel's minimum width: the page table's, or more where the card holds more.
    function minimumOf(tableMinimum, panel) {
        return Math.max(tableMinimum, panel.implicitWidth)
    }

    function applyDynamics() {
        for (const panel of [micDynamics, mainPage.dynamics, surroundPage.dynamics, centerPage.dynamics,
                             subPage.dynamics])
            panel.follow()
    }

    Component.onCompleted: applyDynamics()

    // Every readback hands the dynamics values out again, also when they equal the last
    // ones, so a knob edit shows until then and the owner's value returns after.
    Connections {
        target: rack.workspace.deviceView
        function onReadback() {
            d.clearDelayEdits()
            rack.applyDynamics()
        }
    }

    // A dynamics panel whose values this page sets from the map on each readback; its reset
    // gestures go back to the same fallbacks.
    component Dynamics: RackDynamicsPanel {
        property var fallbacks: ({})
        // The output bus read from, or empty text for the mic group.
        property string bus: ""

        function read(key, fallback) {
            return bus === "" ? rack.mic(key, fallback) : rack.output(bus, key, fallback)
        }

        function follow() {
            if (includeGate)
                gate = read("noiseGateDb", fallbacks.gate)
            threshold = read("compThresholdDb", fallbacks.threshold)
            ratio = read("compRatio", fallbacks.ratio)
            attack = read("attackMs", fallbacks.attack)
            release = read("releaseSec", fallbacks.release) * 1000
        }

        Layout.fillWidth: true
        Layout.fillHeight: true
        thresholdDefault: fallbacks.threshold
        ratioDefault: fallbacks.ratio
        attackDefault: fallbacks.attack
        releaseDefault: fallbacks.release * 1000
    }

    component Filter: RackFilterPanel {
        property var model: null
        Layout.fillHeight: true
        Layout.preferredWidth: rack.workspace.rightPanelWidth
        Layout.minimumWidth: rack.workspace.rightPanelWidth
        Layout.maximumWidth: rack.workspace.rightPanelWidth
        hpType: model ? model.hpType : "HP LR 24"
        lpType: model ? model.lpType : "LP LR 24"
        onHpTypeEdited: (v) => { if (model) model.setHpType(v) }
        onLpTypeEdited: (v) => { if (model) model.setLpType(v) }
    }

    component Page: Item {
        property int pageIndex: 0
        // The page's panels at their minimum widths, with the gaps between them.
        property real minimumWidth: 0
        anchors.fill: parent
        visible: rack.currentIndex === pageIndex
    }


    component EffectPage: Page {
        id: effectPage
        property alias faders: effectFaders
        property string title: ""
        property var channels: []
        property var model: null
        minimumWidth: effectFaders.Layout.minimumWidth + d.spacing + d.filterWidth
        RowLayout {
            anchors.fill: parent
            spacing: d.spacing
            RackFaderPanel {
                id: effectFaders
                objectName: "faderPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: rack.minimumOf(d.effectFaderMinimum, effectFaders)
                title: effectPage.title
                channels: effectPage.channels
            }
            Filter {
                objectName: "filterPanel"
                title: "Tone"
                model: effectPage.model
                fields: rack.bandFields(model)
                onFieldEdited: (index, value) => rack.editBand(model, 0, index, value)
            }
        }
    }

    component OutputPage: Page {
        id: page
        property alias faders: busFaders
        property alias dynamics: busDynamics
        property alias filter: busFilter
        property string bus: ""
        property string title: ""
        property var levels: []
        property var sends: []
        property var compressor: ({})
        property var delays: []
        property var model: null
        readonly property int bandIndex: delays.length
        minimumWidth: busFaders.Layout.minimumWidth + busDynamics.Layout.minimumWidth + d.filterWidth + 2 * d.spacing

        RowLayout {
            anchors.fill: parent
            spacing: d.spacing
            RackFaderPanel {
                id: busFaders
                objectName: "faderPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 348
                Layout.minimumWidth: rack.minimumOf(d.busFaderMinimum, busFaders)
                title: page.title
                channels: rack.busChannels(page.bus, page.levels, page.sends)
            }
            Dynamics {
                id: busDynamics
                objectName: "dynamicsPanel"
                Layout.preferredWidth: 440
                Layout.minimumWidth: rack.minimumOf(d.busDynamicsMinimum, busDynamics)
                title: "Output Compressor"
                fallbacks: page.compressor
                bus: page.bus
            }
            Filter {
                id: busFilter
                objectName: "filterPanel"
                title: "Band Limits / Delay"
                model: page.model
                fields: page.delays.concat(rack.bandFields(page.model))
                onFieldEdited: (index, value) => {
                    if (page.bus === "surround" && index < page.bandIndex)
                        d.keepDelayEdit(index, value)
                    rack.editBand(page.model, page.bandIndex, index, value)
                }
            }
        }
    }

    Page {
        id: micPage
        objectName: "micRack"
        pageIndex: 0
        minimumWidth: micFaders.Layout.minimumWidth + micDynamics.Layout.minimumWidth + d.filterWidth + 2 * d.spacing
        RowLayout {
            anchors.fill: parent
            spacing: d.spacing
            RackFaderPanel {
                id: micFaders
                objectName: "faderPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 284
                Layout.minimumWidth: rack.minimumOf(d.micFaderMinimum, micFaders)
                title: "Mic Inputs"
                channels: [
                    rack.channel("MIC A", rack.mic("micAVol", 96), 0, 100, 1, "", 0),
                    rack.channel("MIC B", rack.mic("micBVol", 96), 0, 100, 1, "", 0),
                    Object.assign(rack.channel("FBX", rack.mic("fbxLevel", 7), 0, 20, 1, "", 0), { badge: "A+B" })
                ]
            }
            Dynamics {
                id: micDynamics
                objectName: "dynamicsPanel"
                Layout.preferredWidth: 520
                Layout.minimumWidth: rack.minimumOf(d.micDynamicsMinimum, micDynamics)
                title: "Vocal Dynamics"
                includeGate: true
                fallbacks: ({ gate: -70, threshold: -12, ratio: 3, attack: 10, release: 0.2 })
            }
            Filter {
                objectName: "filterPanel"
                title: "Band Limits"
                model: rack.workspace.activeEqModel()
                fields: rack.bandFields(model)
                onFieldEdited: (index, value) => rack.editBand(rack.workspace.activeEqModel(), 0, index, value)
            }
        }
    }

    EffectPage {
        id: reverbPage
        objectName: "reverbRack"
        pageIndex: 1
        title: "Reverb"
        model: rack.workspace.engine ? rack.workspace.engine.reverbEqBands : null
        channels: [
            rack.channel("LEVEL", rack.effect("reverb", "level", 100), 0, 100, 1, "%", 0),
            rack.channel("DECAY", rack.effect("reverb", "decayMs", 1575), 100, 5000, 5, "ms", 0),
            rack.channel("PRE", rack.effect("reverb", "predelayMs", 25), 0, 300, 1, "ms", 0)
        ]
    }

    EffectPage {
        id: echoPage
        objectName: "echoRack"
        pageIndex: 2
        title: "Echo"
        model: rack.workspace.engine ? rack.workspace.engine.echoEqBands : null
        channels: [
            rack.channel("LEVEL", rack.effect("echo", "level", 100), 0, 100, 1, "%", 0),
            rack.channel("REPEAT", rack.effect("echo", "repeat", 12), 0, 100, 1, "", 0),
            rack.channel("DELAY", rack.effect("echo", "leftDelayMs", 400), 0, 1000, 1, "ms", 0)
        ]
    }

    OutputPage {
        id: mainPage
        objectName: "mainRack"
        pageIndex: 3
        bus: "main"
        title: "Main Bus"
        levels: [{ label: "L", key: "lVolDb" }, { label: "R", key: "rVolDb" }]
        sends: [100, 100, 90, 95]
        compressor: ({ threshold: -3, ratio: 18, attack: 7, release: 0.1 })
        model: rack.workspace.engine ? rack.workspace.engine.mainEqBands : null
        delays: [rack.delayField("L DELAY", rack.output("main", "lDelayMs", 0), false),
                 rack.delayField("R DELAY", rack.output("main", "rDelayMs", 0), false)]
    }

    OutputPage {
        id: surroundPage
        objectName: "surroundRack"
        pageIndex: 4
        bus: "surround"
        title: "Surround Bus"
        levels: [{ label: "L", key: "lVolDb" }, { label: "R", key: "rVolDb" }]
        sends: [87, 85, 80, 75]
        compressor: ({ threshold: -20, ratio: 100, attack: 1, release: 0.1 })
        model: rack.workspace.engine ? rack.workspace.engine.surroundEqBands : null
        delays: [
            rack.delayField("L DELAY", d.surroundDelayEdits[0] !== null ? d.surroundDelayEdits[0]
                                                                        : rack.output("surround", "lDelayMs", 3), true),
            rack.delayField("R DELAY", d.surroundDelayEdits[1] !== null ? d.surroundDelayEdits[1]
                                                                        : rack.output("surround", "rDelayMs", 4), true)
        ]
    }

    OutputPage {
        id: centerPage
        objectName: "centerRack"
        pageIndex: 5
        bus: "center"
        title: "Center Bus"
        levels: [{ label: "CTR", key: "outputVolDb" }]
        sends: [88, 85, 87, 85]
        compressor: ({ threshold: -20, ratio: 100, attack: 1, release: 0.1 })
        model: rack.workspace.engine ? rack.workspace.engine.centerEqBands : null
        delays: [rack.delayField("OUTPUT DELAY", rack.output("center", "outputDelayMs", 0), false)]
    }

    OutputPage {
        id: subPage
        objectName: "subRack"
        pageIndex: 6
        bus: "sub"
        title: "Subwoofer Bus"
        levels: [{ label: "SUB", key: "outputVolDb" }]
        sends: [0, 88, 0, 0]
        compressor: ({ threshold: -20, ratio: 100, attack: 25, release: 0.1 })
        model: rack.workspace.engine ? rack.workspace.engine.subEqBands : null
        delays: [rack.delayField("OUTPUT DELAY", rack.output("sub", "outputDelayMs", 0), false)]
    }
}
