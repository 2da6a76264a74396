import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The Music page's EQ over a real engine: the card it shows and the Music crossover types
// restored through the engine once after start-up.
Item {
    id: scene
    width: 1100
    height: 560

    property var rig: null

    Component {
        id: pageComponent
        EqGraph {
            width: 1064
            height: 498
        }
    }

    SignalSpy {
        id: edits
        target: scene.rig ? scene.rig.engine : null
        signalName: "stateEdited"
    }

    TestCase {
        id: testCase
        name: "EqGraph"
        when: windowShown

        function init() {
            scene.rig = StudioRigs.create()
            edits.clear()
        }

        function paths() {
            const out = []
            for (let i = 0; i < edits.count; ++i)
                out.push(edits.signalArguments[i][0] + "=" + edits.signalArguments[i][1])
            return out
        }

        function test_card() {
            const engine = scene.rig.engine
            const page = createTemporaryObject(pageComponent, scene, { engine: engine, bandModel: engine.musicEqBands })
            compare(page.implicitHeight, 500)
            const card = findChild(page, "musicGraph")
            compare(card.sectionLabel, "Music")
            verify(!card.showMicSelector)
            compare(card.bands, engine.musicEqBands)
            compare(card.engine, engine)
            compare([card.width, card.height], [1064, 498])
            Frames.waitForFrame(page)
            compare(findChild(card, "caption").text, "PARAMETRIC EQ   ·   7 BANDS")
            verify(!findChild(card, "micGroup").visible)
        }

        function test_musicTypesThroughTheEngine() {
            const engine = scene.rig.engine
            createTemporaryObject(pageComponent, scene, { engine: engine, bandModel: engine.musicEqBands })
            compare(engine.hpType, "Bypass")
            compare(engine.lpType, "Bypass")
            tryCompare(engine, "lpType", "LP Butter 12")
            compare(engine.hpType, "HP Butter 12")
            compare(engine.musicEqBands.hpType, "HP Butter 12")
            compare(engine.musicEqBands.lpType, "LP Butter 12")
            compare(paths(), ["eq.music.crossover.hpType=Bypass", "eq.music.crossover.lpType=Bypass",
                              "eq.music.crossover.hpType=HP Butter 12", "eq.music.crossover.lpType=LP Butter 12"])
            wait(0)
            compare(scene.rig.frames, 0)
        }

        // A model without type setters hands the pick to the page, which sets the engine's.
        function test_typeRequestGoesToTheEngine() {
            const engine = scene.rig.engine
            const plain = createTemporaryQmlObject("import QtQml.Models; ListModel { property real hpfHz: 20; "
                                                   + "property real lpfHz: 20000; property string hpType: ''; property string lpType: '' }", scene)
            const page = createTemporaryObject(pageComponent, scene, { engine: engine, bandModel: plain })
            tryCompare(engine, "lpType", "LP Butter 12")
            const card = findChild(page, "musicGraph")
            card.setCrossoverType("hpf", " HP LR 24 ")
            card.setCrossoverType("lpf", "LP Bessel 18")
            compare(engine.hpType, "HP LR 24")
            compare(engine.lpType, "LP Bessel 18")
        }

        function test_withoutAnEngine() {
            const engine = scene.rig.engine
            const page = createTemporaryObject(pageComponent, scene, { bandModel: engine.musicEqBands })
            wait(0)
            wait(0)
            compare(engine.hpType, "Bypass")
            findChild(page, "musicGraph").crossoverTypeRequested("hpf", "HP LR 24")
            compare(engine.hpType, "Bypass")
        }

        function test_edgeFrequencyInputsChangeNothing() {
            const engine = scene.rig.engine
            const page = createTemporaryObject(pageComponent, scene, { engine: engine, bandModel: engine.musicEqBands })
            tryCompare(engine, "lpType", "LP Butter 12")
            edits.clear()
            page.hpfFreq = 300
            page.lpfFreq = 9000
            compare(engine.musicEqBands.hpfHz, 20)
            compare(engine.hpfHz, 20)
            compare(edits.count, 0)
        }
    }
}
