import QtQuick
import QtQuick.Layouts
import QtTest
import VelquartStudio
import StudioTest
import "gallery.js" as GalleryKit
import "rackLists.js" as RackLists

// Review pictures of the processor page cards at their rack sizes, before and after a
// readback and in their interaction states. Runs only when T388_GALLERY_DIR names a
// folder; asserts nothing about pixels.
Item {
    id: scene
    width: 1500
    height: 420

    property var engine: harness.engine

    EngineHarness {
        id: harness
    }

    Rectangle {
        id: stage
        width: 1480
        height: 400
        color: Theme.bg
    }

    Component {
        id: musicInput
        MusicInputPanel { engine: scene.engine }
    }
    Component {
        id: musicTone
        MusicTonePanel { engine: scene.engine }
    }
    Component {
        id: filter
        FilterPanel { engine: scene.engine }
    }
    Component {
        id: master
        MasterStripPanel { engine: scene.engine }
    }
    Component {
        id: rack
        RackFaderPanel {
            channels: RackLists.forTitle(title, scene.engine.deviceState)
        }
    }
    Component {
        id: compressor
        CompressorGraph {}
    }
    Component {
        id: musicControl
        MusicControlPanel {}
    }

    // The Music page's lower rack as the window lays it out.
    Component {
        id: musicRack
        RowLayout {
            spacing: 12
            MusicInputPanel {
                engine: scene.engine
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 557
                Layout.minimumWidth: 440
            }
            MusicTonePanel {
                engine: scene.engine
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 316
                Layout.minimumWidth: 224
            }
            FilterPanel {
                engine: scene.engine
                Layout.fillHeight: true
                Layout.preferredWidth: 216
                Layout.minimumWidth: 216
                Layout.maximumWidth: 216
            }
            MasterStripPanel {
                engine: scene.engine
                Layout.fillHeight: true
            }
        }
    }

    TestCase {
        id: testCase
        name: "GalleryProcessorPanels"
        when: windowShown

        property string folder: Gallery.folder

        function initTestCase() {
            if (folder.length === 0)
                return
            verify(Gallery.makePath(folder + "/panels"), "create " + folder)
        }

        function init() {
            if (folder.length === 0)
                skip("set T388_GALLERY_DIR to write the gallery")
        }

        function shoot(component, name, width, height, props, prepare) {
            stage.width = width + 24
            stage.height = height + 24
            const item = createTemporaryObject(component, stage, Object.assign({ x: 12, y: 12, width: width, height: height }, props || {}))
            verify(item, name)
            TestEvents.move(scene, scene.width - 2, scene.height - 2)
            if (prepare)
                prepare(item)
            Frames.waitForFrame(stage)
            wait(250)
            GalleryKit.save(testCase, folder + "/panels", stage, name + ".png")
            // Nothing of this shot may show under the next one.
            item.visible = false
            item.destroy()
            wait(0)
        }

        function test_a_beforeReadback() {
            shoot(musicInput, "music-input-557", 557, 304)
            shoot(musicTone, "music-tone-316", 316, 304)
            shoot(filter, "filter-216", 216, 304)
            shoot(master, "master-strip-216", 216, 304)
            for (const title of RackLists.titles) {
                const w = title === "Mic Inputs" ? 284 : title === "Startup Limits" ? 466
                        : (title === "Reverb" || title === "Echo") ? 700 : 348
                shoot(rack, "rack-" + title.replace(" ", "-").toLowerCase() + "-" + w, w, 304, { title: title })
            }
            shoot(compressor, "compressor-card", 420, 258)
            shoot(musicControl, "music-control-card", 380, 190)
            shoot(musicRack, "music-lower-rack-1200", 1200, 304)
        }

        function test_b_afterReadback() {
            harness.hydrate({ "14": 5, "17": 4 })
            shoot(musicInput, "music-input-440-readback", 440, 304)
            shoot(musicTone, "music-tone-298-readback", 298, 304)
            shoot(filter, "filter-216-readback", 216, 304)
            shoot(master, "master-strip-readback", 216, 304)
            shoot(rack, "rack-mic-inputs-246-readback", 246, 304, { title: "Mic Inputs" })
            shoot(rack, "rack-main-bus-318-readback", 318, 304, { title: "Main Bus" })
            shoot(rack, "rack-reverb-710-readback", 710, 304, { title: "Reverb" })
            shoot(rack, "rack-echo-640-readback", 640, 304, { title: "Echo" })
            shoot(rack, "rack-reverb-880-long-decay", 880, 304, { title: "Reverb" }, (p) => {
                p.fxVisual1 = 5000
                p.fxVisual2 = 300
            })
            shoot(rack, "rack-echo-880-long-tail", 880, 304, { title: "Echo" }, (p) => {
                p.fxVisual1 = 60
                p.fxVisual2 = 1000
            })
            shoot(rack, "rack-reverb-level-0", 700, 304, { title: "Reverb" }, (p) => { p.fxVisual0 = 0 })
            shoot(rack, "rack-reverb-level-1", 700, 304, { title: "Reverb" }, (p) => { p.fxVisual0 = 1 })
        }

        function test_c_states() {
            shoot(rack, "rack-main-bus-muted-focused", 348, 304, { title: "Main Bus" }, (p) => {
                const row = findChild(p, "mixerRow")
                mouseClick(findChild(findChild(row, "channel0"), "muteIconButton"))
                findChild(findChild(row, "channel0"), "rackFader").forceActiveFocus()
                findChild(findChild(row, "channel3"), "rackFader").forceActiveFocus()
                findChild(findChild(row, "channel0"), "rackFader").forceActiveFocus()
            })
            shoot(rack, "rack-mic-inputs-focused-fbx", 284, 304, { title: "Mic Inputs" }, (p) => {
                findChild(findChild(findChild(p, "mixerRow"), "channel2"), "rackFader").forceActiveFocus()
            })
            shoot(rack, "rack-center-bus-mute-hover", 348, 304, { title: "Center Bus" }, (p) => {
                const key = findChild(findChild(findChild(p, "mixerRow"), "channel0"), "muteIconButton")
                TestEvents.move(key, 10, 10)
            })
            shoot(rack, "rack-echo-card-hover", 700, 304, { title: "Echo" }, (p) => {
                TestEvents.move(findChild(p, "fieldCard"), 60, 60)
                findChild(findChild(p, "knobCell1"), "knob").forceActiveFocus()
            })
            shoot(master, "master-strip-focused-mic", 216, 304, {}, (p) => {
                findChild(findChild(p, "channel1"), "fader").forceActiveFocus()
            })
            shoot(musicInput, "music-input-focused-bt", 557, 304, {}, (p) => {
                findChild(findChild(p, "strip2"), "inputFader").forceActiveFocus()
            })
        }
    }
}
