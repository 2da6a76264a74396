import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "gallery.js" as GalleryKit

// Review pictures of the section EQ card at its reference size on a real engine: the Music
// section and the Mic A and Mic B pages. Runs only when T388_GALLERY_DIR names a folder;
// asserts nothing about pixels.
Item {
    id: scene
    width: 1100
    height: 540

    property var rig: null

    Rectangle {
        anchors.fill: parent
        color: Theme.bg
    }

    Component {
        id: graphComponent
        SectionEqGraph {
            x: 18
            y: 20
            width: 1064
            height: 498
        }
    }

    TestCase {
        id: testCase
        name: "GallerySectionEq"
        when: windowShown

        property string folder: Gallery.folder

        function init() {
            if (folder.length === 0)
                skip("set T388_GALLERY_DIR to write the gallery")
            scene.rig = StudioRigs.create()
        }

        function cleanup() {
            if (TestEvents.heldButtons() !== 0)
                TestEvents.release(scene, 1, 1, TestEvents.heldButtons())
            TestEvents.move(scene, 1, 1)
        }

        // The host's configured types, restored after the card's own start-up priming.
        function shoot(model, props, setup, file) {
            const g = createTemporaryObject(graphComponent, scene, Object.assign({ bandModel: model }, props))
            verify(g)
            setup(g)
            wait(200)
            Frames.waitForFrame(g)
            GalleryKit.save(testCase, folder, scene, file)
            return g
        }

        function test_music() {
            const model = scene.rig.engine.musicEqBands
            shoot(model, { sectionLabel: "Music" }, (g) => {
                model.setHpType("HP Butter 12")
                model.setLpType("LP Butter 12")
                model.setHpfHz(40)
                model.setLpfHz(16000)
                model.setBand(0, 80, 4.5, 0.8)
                model.setBandType(0, "LOW SHELF")
                model.setBand(2, 315, -3, 1.4)
                model.setBand(4, 1300, 2.5, 1.2)
                model.setBand(5, 3200, -6, 2.5)
                model.setBand(6, 8000, 3, 0.7)
                model.setBandType(6, "HIGH SHELF")
                g.selectBand(4)
            }, "sectioneq-music.png")
        }

        function test_micA() {
            const model = scene.rig.engine.micAEqBands
            shoot(model, { sectionLabel: "Mic A", showMicSelector: true, micChannel: 0 }, (g) => {
                model.setHpType("HP LR 24")
                model.setLpType("LP LR 24")
                model.setHpfHz(120)
                model.setBand(1, 125, -4, 1)
                model.setBand(3, 500, 3, 2)
                model.setBand(5, 2000, 5.5, 1.5)
                model.setBand(7, 6300, -8, 3)
                model.setBand(8, 10000, 2, 1)
                const n = findChild(findChild(g, "graph"), "bandNode5")
                TestEvents.move(n, n.width / 2, n.height / 2)
            }, "sectioneq-mica-hover.png")
        }

        function test_micBEdgeSelected() {
            const model = scene.rig.engine.micBEqBands
            shoot(model, { sectionLabel: "Mic B", showMicSelector: true, micChannel: 1 }, (g) => {
                model.setLpType("LP Butter 18")
                model.setHpfHz(20)
                model.setLpfHz(9000)
                model.setBand(0, 80, 6, 0.9)
                model.setBand(4, 1000, -5, 4)
                g.selectCrossover("lpf")
            }, "sectioneq-micb-lpf-selected.png")
        }
        // Side B lit, EQ LINK on, the EQ bypass engaged over a reverb card.
        function test_reverbBypassed() {
            const model = scene.rig.engine.reverbEqBands
            shoot(model, { sectionLabel: "Reverb" }, (g) => {
                model.setBand(0, 125, 3, 1)
                model.setBand(2, 1000, -4, 2)
                model.setBand(4, 8000, 2.5, 0.7)
                // After the card's own priming turn, which returns the switch to A.
                wait(0)
                g.selectCompareSide("B")
                g.setEqBypass(true)
            }, "sectioneq-reverb-bypassed.png")
        }

        // A dip under the selected band puts its inspector at the top of the plot.
        function test_inspectorAtTheTop() {
            const model = scene.rig.engine.mainEqBands
            shoot(model, { sectionLabel: "Main" }, (g) => {
                model.setHpType("HP Butter 12")
                model.setLpType("LP Butter 12")
                model.setBand(3, 630, -9, 1.2)
                model.setBandType(6, "HIGH SHELF")
                model.setBand(6, 8000, 4, 0.7)
                g.selectBand(3)
            }, "sectioneq-main-inspector-top.png")
        }

        function test_micBLinked() {
            const model = scene.rig.engine.micBEqBands
            shoot(model, { sectionLabel: "Mic B", showMicSelector: true, micChannel: 1, eqLinked: true }, (g) => {
                model.setHpType("HP LR 24")
                model.setLpType("LP LR 24")
                model.setBand(2, 250, 4, 1)
                model.setBand(9, 12500, -6, 1)
                model.setBandType(9, "HIGH SHELF")
                g.selectBand(9)
            }, "sectioneq-micb-linked.png")
        }

        function test_narrowCard() {
            const model = scene.rig.engine.centerEqBands
            shoot(model, { sectionLabel: "Center", width: 640, height: 420 }, (g) => {
                model.setBand(0, 20, 5, 1)
                g.selectBand(0)
            }, "sectioneq-center-narrow.png")
        }
    }
}
