import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The host of the eight section EQ pages on a real engine wired to a controller: which page
// shows, the mic pages' requests, and the configured crossover types after start-up.
Item {
    id: scene
    width: 1100
    height: 560

    property var rig: null

    Component {
        id: hostComponent
        SectionEqGraphHost {
            width: 1064
            height: 498
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    SignalSpy {
        id: edits
        target: scene.rig ? scene.rig.engine : null
        signalName: "stateEdited"
    }

    TestCase {
        id: testCase
        name: "SectionEqGraphHost"
        when: windowShown

        readonly property var pageNames: ["micAPage", "micBPage", "reverbPage", "echoPage", "mainPage",
                                          "surroundPage", "centerPage", "subPage"]

        function init() {
            scene.rig = StudioRigs.create()
            edits.clear()
        }

        function make(props) {
            const host = createTemporaryObject(hostComponent, scene, Object.assign({ engine: scene.rig.engine }, props || {}))
            verify(host)
            return host
        }

        function page(host, i) { return findChild(host, testCase.pageNames[i]) }

        function test_visiblePage_data() {
            return [
                { tag: "Mic A", section: 1, mic: 0, page: 0 },
                { tag: "Mic B", section: 1, mic: 1, page: 1 },
                { tag: "any other mic channel is B", section: 1, mic: 7, page: 1 },
                { tag: "Reverb", section: 2, mic: 1, page: 2 },
                { tag: "Surround", section: 5, mic: 0, page: 5 },
                { tag: "Subwoofer", section: 7, mic: 0, page: 7 },
                { tag: "System shows Subwoofer", section: 8, mic: 0, page: 7 },
                { tag: "Music shows Reverb", section: 0, mic: 0, page: 2 },
                { tag: "below shows Reverb", section: -4, mic: 0, page: 2 },
            ]
        }

        function test_visiblePage(data) {
            const host = make({ sectionIndex: data.section, micChannel: data.mic })
            compare(host.currentIndex, data.page)
            for (let i = 0; i < 8; ++i)
                compare(page(host, i).visible, i === data.page, testCase.pageNames[i])
            compare(page(host, data.page).width, 1064)
            compare(page(host, data.page).height, 498)
        }

        function test_pages() {
            const host = make()
            const labels = ["Mic A", "Mic B", "Reverb", "Echo", "Main", "Surround", "Center", "Subwoofer"]
            const models = ["micAEqBands", "micBEqBands", "reverbEqBands", "echoEqBands", "mainEqBands",
                            "surroundEqBands", "centerEqBands", "subEqBands"]
            for (let i = 0; i < 8; ++i) {
                const p = page(host, i)
                compare(p.sectionLabel, labels[i])
                compare(p.bands, scene.rig.engine[models[i]])
                compare(p.showMicSelector, i < 2)
                compare(p.engine, scene.rig.engine)
            }
            // Choosing a section only changes the page shown: the cards stay the same objects.
            const reverb = page(host, 2)
            host.sectionIndex = 6
            host.sectionIndex = 2
            verify(page(host, 2) === reverb)
        }

        function test_pagesShrinkToTheHost() {
            const host = make({ height: 40 })
            compare(page(host, 0).height, 40)
        }

        // Creation primes every edge to "Bypass"; one turn later the host sets the configured
        // types. Live writing is off, so the controller builds no frame.
        function test_configuredTypesAfterStartUp() {
            const host = make()
            const table = {
                micAEqBands: ["HP LR 24", "LP LR 24"], micBEqBands: ["HP LR 24", "LP LR 24"],
                musicEqBands: ["HP Butter 12", "LP Butter 12"], reverbEqBands: ["HP Butter 12", "LP Butter 12"],
                echoEqBands: ["HP Butter 12", "LP Butter 12"], mainEqBands: ["HP Butter 12", "LP Butter 12"],
                surroundEqBands: ["HP Bessel 12", "LP Bessel 12"], centerEqBands: ["HP Butter 12", "LP Butter 12"],
                subEqBands: ["HP Butter 24", "LP Butter 24"]
            }
            compare(scene.rig.engine.surroundEqBands.hpType, "Bypass")
            tryCompare(scene.rig.engine.subEqBands, "lpType", "LP Butter 24")
            for (const name in table) {
                compare(scene.rig.engine[name].hpType, table[name][0], name)
                compare(scene.rig.engine[name].lpType, table[name][1], name)
            }
            compare(page(host, 5).hpfBypassed, false)
            const paths = []
            for (let i = 0; i < edits.count; ++i)
                paths.push(edits.signalArguments[i][0] + "=" + edits.signalArguments[i][1])
            verify(paths.indexOf("eq.surround.crossover.hpType=Bypass") >= 0)
            verify(paths.indexOf("eq.surround.crossover.hpType=HP Bessel 12") > paths.indexOf("eq.surround.crossover.hpType=Bypass"))
            // No Music card here: the Music model still holds the same labels, so nothing changes.
            compare(paths.filter((p) => p.indexOf("eq.music.") === 0), [])
            wait(0)
            compare(scene.rig.frames, 0)
            compare(scene.rig.controller.liveEnabled, false)
        }

        function test_withoutAnEngineNothingIsRestored() {
            const host = make({ engine: null })
            host.restoreConfiguredCrossoverTypes()
            wait(0)
            compare(edits.count, 0)
            compare(host.currentIndex, 0)
        }

        function test_micBKeyRequestsUntilFedBack() {
            const host = make({ sectionIndex: 1, micChannel: 0 })
            const requests = createTemporaryObject(spyComponent, scene, { target: host, signalName: "micChannelRequested" })
            Frames.waitForFrame(host)
            mouseClick(findChild(page(host, 0), "micBKey"))
            compare(requests.count, 1)
            compare(requests.signalArguments[0][0], 1)
            compare(host.currentIndex, 0)
            host.micChannel = 1
            compare(host.currentIndex, 1)
            verify(findChild(page(host, 1), "micBKey").checked)
            mouseClick(findChild(page(host, 1), "micAKey"))
            compare(requests.signalArguments[1][0], 0)
        }

        function test_eqLinkForwarded_data() {
            return [
                { tag: "from Mic A", mic: 0, page: 0 },
                { tag: "from Mic B", mic: 1, page: 1 },
            ]
        }

        function test_eqLinkForwarded(data) {
            const host = make({ sectionIndex: 1, micChannel: data.mic, eqLinked: true })
            const requests = createTemporaryObject(spyComponent, scene, { target: host, signalName: "eqLinkRequested" })
            Frames.waitForFrame(host)
            verify(page(host, data.page).eqLinked)
            mouseClick(findChild(page(host, data.page), "eqLinkToggle"))
            compare(requests.count, 1)
            compare(requests.signalArguments[0][0], false)
            verify(host.eqLinked, "the host changes nothing itself")
        }
    }
}
