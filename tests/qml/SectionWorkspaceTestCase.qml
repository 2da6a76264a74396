import QtQuick
import QtQuick.Window
import QtTest
import VelquartStudio
import StudioTest

// What the section workspace's tests share: the stand-in window and engine, the rigs built in
// them, the lookups of rack pages and panels, and each rack page's table of channels and rows.
// Each tst_sectionworkspace_*.qml holds the cases of one concern.
TestCase {
    id: testCase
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
    // One window serves every case of a file, so that the cases do not each pay for a new
    // window's scene graph; each rig sets the window's names and builds its own workspace in
    // it, in a window checked empty first.
    Component {
        id: windowComponent
        Window {
            property var studioEngine: null
            property int selectedSection: 1
            property Item workspace: null
            width: 1500
            height: 860
            visible: true
            Connections {
                target: workspace
                function onMicEqLinkedChanged() {
                    studioEngine.editDevicePath("mic.eqLink", workspace.micEqLinked)
                }
            }
        }
    }

    Component {
        id: workspaceComponent
        SectionWorkspace {
            anchors.fill: parent
            engine: parent && parent.Window.window ? parent.Window.window.studioEngine : null
            sectionIndex: parent && parent.Window.window ? parent.Window.window.selectedSection : 1
        }
    }

    property var stage: null
    // The rig of the running case; after the case it is dropped, unless it was made with
    // readerRig and so may serve the next case built the same way.
    property var rig: null
    property string readerKey: ""

    function initTestCase() {
        stage = windowComponent.createObject(testCase)
        verify(stage)
        verify(Frames.waitForFrame(stage.contentItem), "the window is shown")
    }

    function cleanupTestCase() {
        dropRig()
        stage.destroy()
    }

    function cleanup() {
        if (readerKey === "")
            dropRig()
    }

    // Workspaces in the window; the window's contentItem also holds the popup overlay.
    function workspacesLeft() {
        const children = stage.contentItem.children
        let n = 0
        for (let i = 0; i < children.length; ++i) {
            if (children[i].sectionIndex !== undefined)
                ++n
        }
        return n
    }

    // The workspace goes before the engine it reads; the window is empty again afterwards.
    function dropRig() {
        readerKey = ""
        if (stage.workspace) {
            stage.workspace.destroy()
            tryVerify(() => stage.workspace === null && workspacesLeft() === 0, 5000, "the workspace is gone")
        }
        stage.studioEngine = null
        if (rig) {
            rig.engine.destroy()
            rig.harness.destroy()
            rig = null
        }
    }

    // A workspace built afresh at the section, over an engine whose map holds the state.
    function makeRig(section, state) {
        dropRig()
        compare(workspacesLeft(), 0, "no workspace of an earlier case")
        stage.width = 1500
        stage.height = 860
        tryCompare(stage.contentItem, "width", 1500)
        tryCompare(stage.contentItem, "height", 860)
        const harness = harnessComponent.createObject(testCase)
        rig = { harness: harness, engine: fakeEngineComponent.createObject(testCase, { source: harness.engine }),
                win: stage, ws: null }
        if (state !== undefined)
            rig.engine.deviceState = state
        stage.studioEngine = rig.engine
        stage.selectedSection = section === undefined ? 1 : section
        stage.workspace = workspaceComponent.createObject(stage.contentItem)
        verify(stage.workspace)
        rig.ws = stage.workspace
        compare(rig.ws.engine, rig.engine)
        tryVerify(() => rig.ws.width > 0)
        // The EQ host restores the configured crossover types one turn after start-up;
        // the tests count only their own edits.
        tryCompare(harness.engine.subEqBands, "hpType", "HP Butter 24")
        harness.clear()
        return rig
    }

    // The same for a case that only reads what the workspace shows: the next such case built
    // the same way gets this one, checked unchanged, instead of a new build. A case that
    // edits, reads back, resizes or switches sections takes makeRig.
    function readerRig(section, state) {
        const key = JSON.stringify({ section: section, state: state === undefined ? "none" : state })
        if (rig && readerKey === key) {
            compare(rig.engine.edits, [], "the kept workspace sent nothing")
            compare(rig.harness.count, 0, "the kept workspace edited no band model")
            compare(JSON.stringify(rig.engine.deviceState), JSON.stringify(state === undefined ? {} : state),
                    "the kept workspace's map")
            compare(stage.selectedSection, section)
            compare([stage.contentItem.width, stage.contentItem.height], [1500, 860])
            compare(rig.ws.micChannel, 0)
            return rig
        }
        makeRig(section, state)
        readerKey = key
        return rig
    }

    // A workspace's rack pages, each looked up once: a search of the whole workspace is long,
    // and the rack is built once and kept, so a page found stays the page.
    property var pagesOf: null
    property var pagesFound: ({})

    function rackPage(ws, name) {
        if (pagesOf !== ws) {
            pagesOf = ws
            pagesFound = {}
        }
        if (!pagesFound[name])
            pagesFound[name] = findChild(ws, name)
        const page = pagesFound[name]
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

    // A field's fallback, or the band model's edge for the band-limit rows.
    function edgeOr(rig, page, field) {
        if (field.value !== null)
            return field.value
        const model = rig.engine[bandModels[page]]
        return field.label === "HPF" ? model.hpfHz : model.lpfHz
    }
}
