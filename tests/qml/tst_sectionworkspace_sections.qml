import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// Section changes and the window's width: the System page loaded on its first showing, panel
// state kept across section changes, a switch right after a hidden rebuild, and the rack
// scrolling sideways in a narrow window.
SectionWorkspaceTestCase {
    name: "SectionWorkspaceSections"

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
}
