import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The map a page reads: a new map is announced once, a patch between two new maps is not
// (a preview's crossover step must not build the page's lists again), and reads after a
// patch see the patched map.
TestCase {
    id: testCase
    name: "DeviceStateView"

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    Component {
        id: viewComponent
        DeviceStateView {
            property int readbacks: 0
            // A binding over the map, as a page's list is one.
            readonly property var music: { const m = map(); return m ? m.music : undefined }
            property int musicBuilds: 0
            onReadback: ++readbacks
            onMusicChanged: ++musicBuilds
        }
    }

    // A stand-in without a rebuild count, as the page tests use.
    Component {
        id: plainEngineComponent
        QtObject { property var deviceState: ({}) }
    }

    function makeView(engine) {
        const view = createTemporaryObject(viewComponent, testCase, { engine: engine })
        verify(view)
        view.readbacks = 0
        view.musicBuilds = 0
        return view
    }

    function test_aPatchIsReadButNotAnnounced() {
        const harness = createTemporaryObject(harnessComponent, testCase)
        const engine = harness.engine
        const view = makeView(engine)
        const number = view.current.number

        harness.hydrate({ 17: 9 }) // music key +2
        compare(view.readbacks, 1)
        compare(view.current.number, number + 1)
        compare(view.musicBuilds, 1)
        compare(view.map().music.key, 2)

        // The preview's crossover step: announced by the engine, not by the view.
        harness.applyPresetCrossover("music", 120, 9000, "HP LR 24", "LP LR 24")
        harness.applyPresetCrossover("sub", 45, 90, "HP LR 24", "LP LR 24")
        compare(view.readbacks, 1)
        compare(view.current.number, number + 1)
        compare(view.musicBuilds, 1, "no binding over the map is evaluated again")
        compare(view.map().eq.music.hpfHz, 120, "a read sees the patched map")
        compare(view.map().eq.sub.lpType, "LP LR 24")

        // The same image again is a new map: announced, also with no value changed.
        harness.hydrate({ 17: 9 })
        compare(view.readbacks, 2)
        compare(view.current.number, number + 2)
        compare(view.musicBuilds, 2)
    }

    function test_everyChangeOfAStandInIsANewMap() {
        const engine = createTemporaryObject(plainEngineComponent, testCase)
        const view = makeView(engine)
        engine.deviceState = { system: { musicInitVol: 30 } }
        engine.deviceState = { system: { musicInitVol: 30 } }
        compare(view.readbacks, 2)
        compare(view.map().system.musicInitVol, 30)
        engine.deviceState = null
        compare(view.readbacks, 3)
        compare(view.map(), undefined)
    }

    function test_anotherEngineIsANewMap() {
        const first = createTemporaryObject(harnessComponent, testCase)
        const second = createTemporaryObject(harnessComponent, testCase)
        first.hydrate({ 17: 10 })
        second.hydrate({ 17: 4 })
        const view = makeView(first.engine)
        compare(view.map().music.key, 3)
        // Both engines have rebuilt their map once: the count alone does not tell them apart.
        view.engine = second.engine
        compare(view.readbacks, 1)
        compare(view.map().music.key, -3)
        view.engine = null
        compare(view.readbacks, 2)
        compare(view.map(), undefined)
    }
}
