import QtQuick
import QtQuick.Window
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "SectionWorkspace"
    when: windowShown

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    // An engine whose device state map the test writes freely (0, null, missing keys); the
    // band models are a real engine's, whose crossover edits the harness records.
    Component {
        id: fakeEngineComponent
        QtObject {
            property var source
            property var deviceState: ({})
            property var edits: []
            property real masterMusic: 35
            property real masterMic: 35
            property real masterFx: 35
            readonly property var micAEqBands: source.micAEqBands
            readonly property var micBEqBands: source.micBEqBands
            readonly property var reverbEqBands: source.reverbEqBands
            readonly property var echoEqBands: source.echoEqBands
            readonly property var mainEqBands: source.mainEqBands
            readonly property var surroundEqBands: source.surroundEqBands
            readonly property var centerEqBands: source.centerEqBands
            readonly property var subEqBands: source.subEqBands
            function editDevicePath(path, value) {
                edits = edits.concat([{ path: path, value: value }])
            }
        }
    }

    // Stands in for the main window: the names the panels read, and the EQ link forwarding.
    Component {
        id: windowComponent
        Window {
            property var studioEngine
            property int selectedSection: 1
            property alias workspace: workspace
            width: 1500
            height: 860
            visible: true
            SectionWorkspace {
                id: workspace
                anchors.fill: parent
                engine: parent.Window.window ? parent.Window.window.studioEngine : null
                sectionIndex: parent.Window.window ? parent.Window.window.selectedSection : 1
            }
            Connections {
                target: workspace
                function onMicEqLinkedChanged() {
                    studioEngine.editDevicePath("mic.eqLink", workspace.micEqLinked)
                }
            }
        }
    }

    function makeRig(section, state) {
        const harness = createTemporaryObject(harnessComponent, testCase)
        const engine = createTemporaryObject(fakeEngineComponent, testCase, { source: harness.engine })
        if (state !== undefined)
            engine.deviceState = state
        const win = createTemporaryObject(windowComponent, testCase,
                                          { studioEngine: engine, selectedSection: section === undefined ? 1 : section })
        tryVerify(() => win.workspace.width > 0)
        // The EQ host restores the configured crossover types one turn after start-up;
        // the tests count only their own edits.
        tryCompare(harness.engine.subEqBands, "hpType", "HP Butter 24")
        harness.clear()
        return { harness: harness, engine: engine, win: win, ws: win.workspace }
    }

    function rackPage(ws, name) {
        const page = findChild(ws, name)
        verify(page, name)
        return page
    }

    function panel(ws, page, name) {
        const found = findChild(rackPage(ws, page), name)
        verify(found, page + "/" + name)
        return found
    }

    function channelValues(ws, page) {
        const out = {}
        for (const c of panel(ws, page, "faderPanel").channels)
            out[c.label] = c.value
        return out
    }

    function fieldValues(ws, page) {
        const out = {}
        for (const f of panel(ws, page, "filterPanel").fields)
            out[f.label] = f.value
        return out
    }

    function dynamicsValues(ws, page) {
        const p = panel(ws, page, "dynamicsPanel")
        return { gate: p.gate, threshold: p.threshold, ratio: p.ratio, attack: p.attack, release: p.release }
    }

    // One table per rack page: each fader channel as the page gives it, in order, with its
    // fallback (also the fader's reset value), range, step, unit, decimals and badge.
    readonly property var pageChannels: ({
        micRack: [
            { label: "MIC A", value: 96, from: 0, to: 100, step: 1, unit: "", decimals: 0 },
            { label: "MIC B", value: 96, from: 0, to: 100, step: 1, unit: "", decimals: 0 },
            { label: "FBX", value: 7, from: 0, to: 20, step: 1, unit: "", decimals: 0, badge: "A+B" }
        ],
        reverbRack: [
            { label: "LEVEL", value: 100, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "DECAY", value: 1575, from: 100, to: 5000, step: 5, unit: "ms", decimals: 0 },
            { label: "PRE", value: 25, from: 0, to: 300, step: 1, unit: "ms", decimals: 0 }
        ],
        echoRack: [
            { label: "LEVEL", value: 100, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "REPEAT", value: 12, from: 0, to: 100, step: 1, unit: "", decimals: 0 },
            { label: "DELAY", value: 400, from: 0, to: 1000, step: 1, unit: "ms", decimals: 0 }
        ],
        mainRack: [
            { label: "L", value: 12, from: -37.5, to: 24, step: 0.5, unit: "dB", decimals: 1 },
            { label: "R", value: 12, from: -37.5, to: 24, step: 0.5, unit: "dB", decimals: 1 },
            { label: "MIC", value: 100, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "MUSIC", value: 100, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "REV", value: 90, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "ECHO", value: 95, from: 0, to: 100, step: 1, unit: "%", decimals: 0 }
        ],
        surroundRack: [
            { label: "L", value: 12, from: -37.5, to: 24, step: 0.5, unit: "dB", decimals: 1 },
            { label: "R", value: 12, from: -37.5, to: 24, step: 0.5, unit: "dB", decimals: 1 },
            { label: "MIC", value: 87, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "MUSIC", value: 85, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "REV", value: 80, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "ECHO", value: 75, from: 0, to: 100, step: 1, unit: "%", decimals: 0 }
        ],
        centerRack: [
            { label: "CTR", value: 12, from: -37.5, to: 24, step: 0.5, unit: "dB", decimals: 1 },
            { label: "MIC", value: 88, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "MUSIC", value: 85, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "REV", value: 87, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "ECHO", value: 85, from: 0, to: 100, step: 1, unit: "%", decimals: 0 }
        ],
        subRack: [
            { label: "SUB", value: 12, from: -37.5, to: 24, step: 0.5, unit: "dB", decimals: 1 },
            { label: "MIC", value: 0, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "MUSIC", value: 88, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "REV", value: 0, from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
            { label: "ECHO", value: 0, from: 0, to: 100, step: 1, unit: "%", decimals: 0 }
        ]
    })

    // The same for the filter rows; a value of null stands for the band model's own edge.
    readonly property var pageFields: ({
        micRack: [
            { label: "HPF", value: null, from: 20, to: 20000, step: 1, unit: "Hz", decimals: 0, editable: true },
            { label: "LPF", value: null, from: 20, to: 20000, step: 1, unit: "Hz", decimals: 0, editable: true }
        ],
        mainRack: [
            { label: "L DELAY", value: 0, from: 0, to: 50, step: 1, unit: "ms", decimals: 0, editable: false },
            { label: "R DELAY", value: 0, from: 0, to: 50, step: 1, unit: "ms", decimals: 0, editable: false },
            { label: "HPF", value: null, from: 20, to: 20000, step: 1, unit: "Hz", decimals: 0, editable: true },
            { label: "LPF", value: null, from: 20, to: 20000, step: 1, unit: "Hz", decimals: 0, editable: true }
        ],
        surroundRack: [
            { label: "L DELAY", value: 3, from: 0, to: 50, step: 1, unit: "ms", decimals: 0, editable: true },
            { label: "R DELAY", value: 4, from: 0, to: 50, step: 1, unit: "ms", decimals: 0, editable: true },
            { label: "HPF", value: null, from: 20, to: 20000, step: 1, unit: "Hz", decimals: 0, editable: true },
            { label: "LPF", value: null, from: 20, to: 20000, step: 1, unit: "Hz", decimals: 0, editable: true }
        ],
        centerRack: [
            { label: "OUTPUT DELAY", value: 0, from: 0, to: 50, step: 1, unit: "ms", decimals: 0, editable: false },
            { label: "HPF", value: null, from: 20, to: 20000, step: 1, unit: "Hz", decimals: 0, editable: true },
            { label: "LPF", value: null, from: 20, to: 20000, step: 1, unit: "Hz", decimals: 0, editable: true }
        ]
    })

    readonly property var pageSections: ({ micRack: 1, reverbRack: 2, echoRack: 3, mainRack: 4, surroundRack: 5,
                                           centerRack: 6, subRack: 7 })

    readonly property var bandModels: ({ micRack: "micAEqBands", reverbRack: "reverbEqBands", echoRack: "echoEqBands",
                                         mainRack: "mainEqBands", surroundRack: "surroundEqBands",
                                         centerRack: "centerEqBands", subRack: "subEqBands" })

    function fieldsOf(page) {
        switch (page) {
        case "reverbRack":
        case "echoRack": return pageFields.micRack
        case "subRack": return pageFields.centerRack
        default: return pageFields[page]
        }
    }

    function fallbacksOf(page) {
        const out = {}
        for (const c of pageChannels[page])
            out[c.label] = c.value
        return out
    }

    function test_fallbacks_data() {
        const rows = []
        for (const map of [["no map", undefined], ["empty map", {}], ["empty groups", { mic: {}, outputs: {}, effects: {} }],
                           ["null groups", { mic: null, outputs: { main: null }, effects: { reverb: null } }]]) {
            for (const page in pageChannels)
                rows.push({ tag: map[0] + " " + page, state: map[1], page: page })
        }
        return rows
    }

    function test_fallbacks(data) {
        const rig = makeRig(1, data.state)
        compare(channelValues(rig.ws, data.page), fallbacksOf(data.page))
        const dyn = { micRack: { gate: -70, threshold: -12, ratio: 3, attack: 10, release: 200 },
                      mainRack: { threshold: -3, ratio: 18, attack: 7, release: 100 },
                      surroundRack: { threshold: -20, ratio: 100, attack: 1, release: 100 },
                      centerRack: { threshold: -20, ratio: 100, attack: 1, release: 100 },
                      subRack: { threshold: -20, ratio: 100, attack: 25, release: 100 } }[data.page]
        if (dyn) {
            const got = dynamicsValues(rig.ws, data.page)
            for (const key in dyn)
                compare(got[key], dyn[key], key)
            const p = panel(rig.ws, data.page, "dynamicsPanel")
            compare([p.thresholdDefault, p.ratioDefault, p.attackDefault, p.releaseDefault],
                    [dyn.threshold, dyn.ratio, dyn.attack, dyn.release], "reset values")
        }
        const got = fieldValues(rig.ws, data.page)
        compare(Object.keys(got), fieldsOf(data.page).map((f) => f.label), "rows in order")
        for (const f of fieldsOf(data.page))
            compare(got[f.label], edgeOr(rig, data.page, f), f.label)
    }

    // A field's fallback, or the band model's edge for the band-limit rows.
    function edgeOr(rig, page, field) {
        if (field.value !== null)
            return field.value
        const model = rig.engine[bandModels[page]]
        return field.label === "HPF" ? model.hpfHz : model.lpfHz
    }

    function test_pageEntries_data() {
        return Object.keys(pageChannels).map((page) => ({ tag: page, page: page }))
    }

    // Every channel and filter row of each page as its table gives it, in the list the page
    // hands over and in the fader, knob and slider built from it.
    function test_pageEntries(data) {
        const rig = makeRig(pageSections[data.page])
        const faders = panel(rig.ws, data.page, "faderPanel")
        const channels = pageChannels[data.page]
        compare(faders.channels.length, channels.length, "channel count")
        for (let i = 0; i < channels.length; ++i) {
            const want = channels[i]
            const got = faders.channels[i]
            const tag = data.page + " " + want.label
            compare([got.label, got.value, got.from, got.to, got.step, got.unit, got.decimals, got.badge || ""],
                    [want.label, want.value, want.from, want.to, want.step, want.unit, want.decimals, want.badge || ""],
                    tag)
            if (faders.compactCluster) {
                const knob = findChild(findChild(faders, "knobCell" + i), "knob")
                compare([knob.from, knob.to, knob.step, knob.defaultValue, knob.unit, knob.decimals],
                        [want.from, want.to, want.step, want.value, want.unit, want.decimals], tag + " knob")
            } else {
                const strip = findChild(findChild(faders, "mixerRow"), "channel" + i)
                const fader = findChild(strip, "rackFader")
                compare([fader.from, fader.to, fader.step, fader.defaultValue],
                        [want.from, want.to, want.step, want.value], tag + " fader")
                compare(strip.muteFloor, want.from, tag + " mute floor")
                compare(findChild(strip, "readoutValue").text, want.value.toFixed(want.decimals), tag + " readout")
                compare(findChild(strip, "readoutUnit").visible, want.unit !== "", tag + " unit shown")
                compare(findChild(strip, "readoutUnit").text, want.unit, tag + " unit")
            }
        }
        const filter = panel(rig.ws, data.page, "filterPanel")
        const fields = fieldsOf(data.page)
        compare(filter.fields.length, fields.length, "field count")
        for (let i = 0; i < fields.length; ++i) {
            const want = fields[i]
            const got = filter.fields[i]
            compare([got.label, got.value, got.from, got.to, got.step, got.unit, got.decimals, got.editable !== false],
                    [want.label, edgeOr(rig, data.page, want), want.from, want.to, want.step, want.unit, want.decimals,
                     want.editable], data.page + " " + want.label)
        }
    }

    // Every readback sets the dynamics knobs from the map, the read-only mic gate too.
    function test_dynamicsFollowReadbacks_data() {
        const mic = (key, value) => ({ mic: { [key]: value } })
        const bus = (name, key, value) => ({ outputs: { [name]: { [key]: value } } })
        return [
            { tag: "mic gate", section: 1, page: "micRack", knob: "gateKnob",
              maps: [mic("noiseGateDb", -40), mic("noiseGateDb", -52), {}], shown: [-40, -52, -70] },
            { tag: "mic threshold", section: 1, page: "micRack", knob: "thresholdKnob",
              maps: [mic("compThresholdDb", -30), mic("compThresholdDb", 0), {}], shown: [-30, 0, -12] },
            { tag: "mic release", section: 1, page: "micRack", knob: "releaseKnob",
              maps: [mic("releaseSec", 0.3), mic("releaseSec", 1.5), {}], shown: [300, 1500, 200] },
            { tag: "surround ratio", section: 5, page: "surroundRack", knob: "ratioKnob",
              maps: [bus("surround", "compRatio", 4), bus("surround", "compRatio", 60), {}], shown: [4, 60, 100] },
            { tag: "center attack", section: 6, page: "centerRack", knob: "attackKnob",
              maps: [bus("center", "attackMs", 40), bus("center", "attackMs", 2), {}], shown: [40, 2, 1] },
        ]
    }

    function test_dynamicsFollowReadbacks(data) {
        const rig = makeRig(data.section)
        const knob = findChild(panel(rig.ws, data.page, "dynamicsPanel"), data.knob)
        verify(knob, data.knob)
        for (let i = 0; i < data.maps.length; ++i) {
            rig.engine.deviceState = data.maps[i]
            compare(knob.value, data.shown[i], "readback " + i)
        }
        compare(rig.engine.edits, [], "a readback sends nothing")
    }

    // 0 is a value; null and missing keys fall back.
    function test_mapValues_data() {
        return [
            { tag: "main micDirect 0", state: { outputs: { main: { micDirect: 0 } } }, page: "mainRack", label: "MIC", value: 0 },
            { tag: "main micDirect null", state: { outputs: { main: { micDirect: null } } }, page: "mainRack", label: "MIC", value: 100 },
            { tag: "main micDirect missing", state: { outputs: { main: { musicLevel: 3 } } }, page: "mainRack", label: "MIC", value: 100 },
            { tag: "main L -37.5", state: { outputs: { main: { lVolDb: -37.5 } } }, page: "mainRack", label: "L", value: -37.5 },
            { tag: "center ctr", state: { outputs: { center: { outputVolDb: 3.5 } } }, page: "centerRack", label: "CTR", value: 3.5 },
            { tag: "sub music", state: { outputs: { sub: { musicLevel: 40 } } }, page: "subRack", label: "MUSIC", value: 40 },
            { tag: "mic A 0", state: { mic: { micAVol: 0 } }, page: "micRack", label: "MIC A", value: 0 },
            { tag: "mic B text", state: { mic: { micBVol: "55" } }, page: "micRack", label: "MIC B", value: 55 },
            { tag: "fbx null", state: { mic: { fbxLevel: null } }, page: "micRack", label: "FBX", value: 7 },
            { tag: "reverb decay", state: { effects: { reverb: { decayMs: 1250 } } }, page: "reverbRack", label: "DECAY", value: 1250 },
            { tag: "echo delay 0", state: { effects: { echo: { leftDelayMs: 0 } } }, page: "echoRack", label: "DELAY", value: 0 },
        ]
    }

    function test_mapValues(data) {
        const rig = makeRig(1, data.state)
        compare(channelValues(rig.ws, data.page)[data.label], data.value)
    }

    function test_dynamicsFromMap() {
        const rig = makeRig(1, { mic: { releaseSec: 0.5, compThresholdDb: 0, noiseGateDb: null },
                                 outputs: { sub: { attackMs: 0, compRatio: 2 } } })
        const mic = dynamicsValues(rig.ws, "micRack")
        compare(mic.release, 500)
        compare(mic.threshold, 0)
        compare(mic.gate, -70)
        const sub = dynamicsValues(rig.ws, "subRack")
        compare(sub.attack, 0)
        compare(sub.ratio, 2)
        compare(sub.release, 100)
        compare(panel(rig.ws, "micRack", "dynamicsPanel").includeGate, true)
        compare(panel(rig.ws, "subRack", "dynamicsPanel").includeGate, false)
    }

    // An edit shows at once; the next readback brings the map's value back, also when it
    // equals the value before the edit.
    function test_dynamicsEditThenReadback() {
        const state = { outputs: { main: { compThresholdDb: -6 } } }
        const rig = makeRig(4, state)
        const p = panel(rig.ws, "mainRack", "dynamicsPanel")
        const thres = findChild(p, "thresholdKnob")
        thres.valueEdited(-30)
        compare(p.threshold, -30)
        compare(rig.engine.edits, [{ path: "outputs.main.compThresholdDb", value: -30 }])
        rig.engine.deviceState = JSON.parse(JSON.stringify(state))
        compare(p.threshold, -6)
        compare(thres.value, -6)
        thres.valueEdited(-40)
        rig.engine.deviceState = { outputs: { main: { compThresholdDb: -9 } } }
        compare(p.threshold, -9)
    }

    function test_pages_data() {
        return [
            { tag: "0", section: 0, outer: 0, rack: 0 }, { tag: "1", section: 1, outer: 0, rack: 0 },
            { tag: "2", section: 2, outer: 0, rack: 1 }, { tag: "3", section: 3, outer: 0, rack: 2 },
            { tag: "4", section: 4, outer: 0, rack: 3 }, { tag: "5", section: 5, outer: 0, rack: 4 },
            { tag: "6", section: 6, outer: 0, rack: 5 }, { tag: "7", section: 7, outer: 0, rack: 6 },
            { tag: "8", section: 8, outer: 1, rack: 6 }, { tag: "9", section: 9, outer: 0, rack: 6 },
            { tag: "-1", section: -1, outer: 0, rack: 0 },
        ]
    }

    function test_pages(data) {
        const rig = makeRig(data.section)
        compare(findChild(rig.ws, "workspaceStack").currentIndex, data.outer)
        compare(findChild(rig.ws, "lowerStack").currentIndex, data.rack)
        compare(findChild(rig.ws, "sectionPage").visible, data.outer === 0)
        compare(findChild(rig.ws, "systemWorkspace").visible, data.outer === 1)
        const pages = ["micRack", "reverbRack", "echoRack", "mainRack", "surroundRack", "centerRack", "subRack"]
        for (let i = 0; i < pages.length; ++i)
            compare(rackPage(rig.ws, pages[i]).visible, data.outer === 0 && i === data.rack, pages[i])
    }

    function test_panelTitlesAndWidths() {
        const rig = makeRig(4)
        const main = rackPage(rig.ws, "mainRack")
        compare(panel(rig.ws, "mainRack", "faderPanel").title, "Main Bus")
        compare(panel(rig.ws, "mainRack", "dynamicsPanel").title, "Output Compressor")
        compare(panel(rig.ws, "mainRack", "filterPanel").title, "Band Limits / Delay")
        compare(panel(rig.ws, "mainRack", "filterPanel").width, 216)
        compare(findChild(rig.ws, "masterStrip").width, 216)
        compare(findChild(rig.ws, "lowerRack").height, 304)
        compare(panel(rig.ws, "reverbRack", "filterPanel").title, "Tone")
        compare(panel(rig.ws, "micRack", "filterPanel").title, "Band Limits")
        compare(panel(rig.ws, "subRack", "faderPanel").title, "Subwoofer Bus")
    }

    function test_micChannelChoosesModel() {
        const rig = makeRig(1)
        const host = findChild(rig.ws, "sectionEqHost")
        const filter = panel(rig.ws, "micRack", "filterPanel")
        host.micChannelRequested(1)
        compare(rig.ws.micChannel, 1)
        compare(host.micChannel, 1)
        findChild(filter, "hpfRow").valueEdited(150)
        compare(rig.harness.valuesFor("eq.micB.crossover.hpfHz"), [150])
        compare(rig.harness.valuesFor("eq.micA.crossover.hpfHz"), [])
        compare(fieldValues(rig.ws, "micRack").HPF, 150)
        host.micChannelRequested(0)
        compare(fieldValues(rig.ws, "micRack").HPF, rig.harness.engine.micAEqBands.hpfHz)
        filter.hpTypeEdited("HP Bessel 18")
        compare(rig.harness.engine.micAEqBands.hpType, "HP Bessel 18")
        compare(findChild(filter, "hpTypeList").currentText, "HP Bessel 18")
        compare(channelValues(rig.ws, "micRack")["MIC B"], 96, "both mic faders stay")
    }

    function test_bandLimitIndexes_data() {
        return [
            { tag: "reverb", section: 2, page: "reverbRack", model: "reverb", hpf: 0 },
            { tag: "echo", section: 3, page: "echoRack", model: "echo", hpf: 0 },
            { tag: "main", section: 4, page: "mainRack", model: "main", hpf: 2 },
            { tag: "surround", section: 5, page: "surroundRack", model: "surround", hpf: 2 },
            { tag: "center", section: 6, page: "centerRack", model: "center", hpf: 1 },
            { tag: "sub", section: 7, page: "subRack", model: "sub", hpf: 1 },
        ]
    }

    function test_bandLimitIndexes(data) {
        const rig = makeRig(data.section)
        const filter = panel(rig.ws, data.page, "filterPanel")
        for (let i = 0; i < data.hpf; ++i)
            filter.fieldEdited(i, 33)
        compare(rig.harness.count, 0, "delay rows reach no band model")
        filter.fieldEdited(data.hpf, 150)
        filter.fieldEdited(data.hpf + 1, 9000)
        compare(rig.harness.edits, [{ path: "eq." + data.model + ".crossover.hpfHz", value: 150 },
                                    { path: "eq." + data.model + ".crossover.lpfHz", value: 9000 }])
        compare(fieldValues(rig.ws, data.page).HPF, 150)
        filter.lpTypeEdited("LP Bessel 24")
        compare(rig.harness.engine[data.model + "EqBands"].lpType, "LP Bessel 24")
    }

    // Surround delay edits show until a readback rebuilds the rows, and leave after the
    // owner has kept them.
    function test_surroundDelayFollowsEdits() {
        const state = { outputs: { surround: { lDelayMs: 5, rDelayMs: 6 } } }
        const rig = makeRig(5, state)
        const filter = panel(rig.ws, "surroundRack", "filterPanel")
        const left = findChild(filter, "leftDelayRow")
        compare(left.value, 5)
        left.valueEdited(9)
        compare(left.value, 9)
        compare(rig.engine.edits, [{ path: "outputs.surround.lDelayMs", value: 9 }])
        findChild(filter, "hpfRow").valueEdited(120)
        compare(left.value, 9, "a crossover edit keeps the delay edit")
        rig.engine.deviceState = JSON.parse(JSON.stringify(state))
        compare(left.value, 5, "the readback shows the map again")
        verify(!findChild(filter, "readOnlyBadge").visible)
    }

    function test_readOnlyDelays_data() {
        return [{ tag: "main", section: 4, page: "mainRack" }, { tag: "center", section: 6, page: "centerRack" },
                { tag: "sub", section: 7, page: "subRack" }]
    }

    function test_readOnlyDelays(data) {
        const rig = makeRig(data.section, { outputs: { main: {}, center: {}, sub: {} } })
        const filter = panel(rig.ws, data.page, "filterPanel")
        verify(findChild(filter, "readOnlyBadge").visible)
        for (const name of ["leftDelayRow", "rightDelayRow", "monoDelayRow"]) {
            const row = findChild(filter, name)
            if (!row.visible)
                continue
            compare(row.value, 0)
            compare(row.editable, false)
            row.valueEdited(9)
        }
        compare(rig.engine.edits, [])
        compare(rig.harness.count, 0)
    }

    function test_eqLink() {
        const rig = makeRig(1)
        const host = findChild(rig.ws, "sectionEqHost")
        compare(rig.ws.micEqLinked, false)
        rig.engine.deviceState = { mic: { eqLink: true } }
        compare(rig.ws.micEqLinked, true)
        compare(host.eqLinked, true)
        compare(rig.engine.edits, [{ path: "mic.eqLink", value: true }], "a readback's change is forwarded")
        host.eqLinkRequested(false)
        compare(host.eqLinked, false)
        compare(rig.engine.edits.length, 2)
        compare(rig.engine.edits[1], { path: "mic.eqLink", value: false })
        rig.engine.deviceState = { mic: { eqLink: true } }
        compare(host.eqLinked, true, "the next readback sets it from the map")
        host.eqLinkRequested(false)
        compare(host.eqLinked, false, "a toggle still works after the first one")
        rig.engine.deviceState = { mic: { eqLink: false } }
        compare(host.eqLinked, false)
        rig.engine.deviceState = { mic: { eqLink: true } }
        compare(host.eqLinked, true, "readbacks still reach it")
        compare(rig.engine.edits.map((e) => e.value), [true, false, true, false, true])
        rig.engine.deviceState = { mic: { eqLink: null } }
        compare(rig.ws.micEqLinked, false)
    }

    function test_systemPageLoadsOnFirstShow() {
        const rig = makeRig(1)
        for (const section of [2, 4, 7, 1]) {
            rig.win.selectedSection = section
            wait(50)
            verify(!findChild(rig.ws, "systemWorkspaceImpl"), "no System page before it is shown")
        }
        compare(findChild(rig.ws, "systemWorkspace").loadRequested, false)
        rig.win.selectedSection = 8
        tryVerify(() => findChild(rig.ws, "systemWorkspaceImpl") !== null, 5000)
        const page = findChild(rig.ws, "systemWorkspaceImpl")
        compare(page.engine, rig.engine)
        compare(page.width, rig.ws.width)
        rig.win.selectedSection = 3
        rig.win.selectedSection = 8
        compare(findChild(rig.ws, "systemWorkspaceImpl"), page, "the same page object")
    }

    function test_systemPageAtStart() {
        const rig = makeRig(8)
        tryVerify(() => findChild(rig.ws, "systemWorkspaceImpl") !== null, 5000)
    }

    // Section changes keep each panel's local state; a readback rebuilds the fader lists.
    function test_sectionChangeKeepsPanelState() {
        const rig = makeRig(4)
        const faders = panel(rig.ws, "mainRack", "faderPanel")
        const strip = findChild(findChild(faders, "mixerRow"), "channel0")
        strip.setMuted(true)
        const lists = faders.channels
        rig.win.selectedSection = 1
        rig.win.selectedSection = 4
        verify(findChild(findChild(faders, "mixerRow"), "channel0").muted)
        verify(faders.channels === lists, "no list rebuilt by a section change")
        rig.engine.deviceState = { outputs: { main: { lVolDb: 3 } } }
        tryVerify(() => !findChild(findChild(faders, "mixerRow"), "channel0").muted)
    }

    // A readback that rebuilds a hidden page's strips, and a switch to that page before the
    // next frame, must not reach the deleted strips.
    function test_switchRightAfterAHiddenRebuild() {
        const rig = makeRig(1)
        for (let n = 0; n < 3; ++n) {
            rig.engine.deviceState = { outputs: { main: { micDirect: 10 + n }, center: { micDirect: 20 + n } } }
            // Deferred deletions run; no frame has polished the layouts yet.
            wait(0)
            rig.win.selectedSection = n % 2 === 0 ? 4 : 6
            rig.win.selectedSection = 1
        }
        rig.win.selectedSection = 4
        Frames.waitForFrame(rig.ws)
        compare(channelValues(rig.ws, "mainRack").MIC, 12)
    }

    // In a narrow window the rack pages scroll sideways, never narrower than what their cards
    // hold; the master strip stays in view at the right end and the scroll bar stands below
    // the panels.
    function test_narrowRackScrolls_data() {
        return [
            { tag: "mic wide", section: 1, width: 1500, content: 1500 - 228 },
            { tag: "mic narrow", section: 1, width: 1054, content: 246 + 452 + 216 + 24 },
            { tag: "reverb narrow", section: 2, width: 1054, content: -1 },
            { tag: "main narrow", section: 4, width: 1054, content: 318 + 366 + 216 + 24 },
            { tag: "sub narrow", section: 7, width: 1054, content: 310 + 366 + 216 + 24 },
        ]
    }

    function test_narrowRackScrolls(data) {
        const rig = makeRig(data.section)
        rig.win.width = data.width
        const view = findChild(rig.ws, "rackView")
        tryCompare(view, "width", data.width - 12 - 216)
        const page = ["micRack", "reverbRack", "echoRack", "mainRack", "surroundRack", "centerRack", "subRack"][data.section - 1]
        const panels = ["faderPanel", "dynamicsPanel", "filterPanel"].map((n) => findChild(rackPage(rig.ws, page), n))
            .filter((p) => p !== null)
        // The effect face's minimum follows its field card's header, so its own text metrics.
        const content = data.content >= 0 ? data.content : panels[0].implicitWidth + 12 + 216
        compare(view.contentWidth, content)
        const scrolling = content > view.width
        compare(view.clip, scrolling)
        Frames.waitForFrame(rig.ws)
        for (let i = 1; i < panels.length; ++i) {
            const a = panels[i - 1].mapToItem(rig.ws, 0, 0).x + panels[i - 1].width
            const b = panels[i].mapToItem(rig.ws, 0, 0).x
            compare(b - a, 12, "gap before panel " + i)
        }
        const master = findChild(rig.ws, "masterStrip")
        compare(master.mapToItem(rig.ws, 0, 0).x, view.mapToItem(rig.ws, 0, 0).x + view.width + 12)
        compare(master.mapToItem(rig.ws, 0, 0).x + master.width, rig.ws.width)
        compare(master.height, 304)
        const bar = findChild(view, "rackScrollBar")
        compare(bar.visible, scrolling)
        if (scrolling) {
            verify(bar.mapToItem(rig.ws, 0, 0).y >= panels[0].mapToItem(rig.ws, 0, 0).y + 304)
            compare(findChild(rig.ws, "lowerRack").height, view.implicitHeight)
            verify(view.implicitHeight > 304)
        } else {
            compare(findChild(rig.ws, "lowerRack").height, 304)
        }
    }

    // A readback restarts the strips and knobs from the map, also when no value changed.
    function test_readbackRestartsFaderPanels_data() {
        return [{ tag: "same values", next: { outputs: { main: { micDirect: 40 } }, effects: { reverb: { level: 30 } } } },
                { tag: "other values", next: { outputs: { main: { micDirect: 41 } }, effects: { reverb: { level: 31 } } } }]
    }

    function test_readbackRestartsFaderPanels(data) {
        const rig = makeRig(4, { outputs: { main: { micDirect: 40 } }, effects: { reverb: { level: 30 } } })
        const faders = panel(rig.ws, "mainRack", "faderPanel")
        const strip = () => findChild(findChild(faders, "mixerRow"), "channel2")
        findChild(strip(), "rackFader").valueEdited(70)
        findChild(findChild(faders, "mixerRow"), "channel0").setMuted(true)
        compare(strip().localValue, 70)
        compare(rig.engine.edits.length, 2)
        rig.engine.deviceState = data.next
        tryCompare(strip(), "localValue", data.next.outputs.main.micDirect)
        verify(!findChild(findChild(faders, "mixerRow"), "channel0").muted)
        compare(rig.engine.edits.length, 2, "a restart writes nothing")
        const reverb = panel(rig.ws, "reverbRack", "faderPanel")
        const cell = () => findChild(reverb, "knobCell0")
        findChild(cell(), "knob").valueEdited(77)
        compare(cell().localValue, 77)
        rig.engine.deviceState = JSON.parse(JSON.stringify(data.next))
        tryCompare(cell(), "localValue", data.next.effects.reverb.level)
    }
}
