import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "gallery.js" as GalleryKit

// Review pictures of the key control, value field and parameter slider in each owner's
// configuration and each interaction state. Runs only when T388_GALLERY_DIR names a
// folder; asserts nothing about pixels.
Item {
    id: scene
    width: 1400
    height: 900

    readonly property var keyCases: [
        { label: "original (key 0)", props: { key: 0 } },
        { label: "key -3", props: { key: -3 } },
        { label: "bottom (key -7)", props: { key: -7 } },
        { label: "top (key 7)", props: { key: 7 } },
        { label: "outside range (key 9)", props: { key: 9 } },
        { label: "narrow 230 px", props: { key: 2 }, w: 230 },
        { label: "tone panel 56 px high", props: { key: -1 }, h: 56 },
    ]

    readonly property var fieldCases: [
        { label: "band FREQ 1000.5", props: { title: "FREQ", from: 20, to: 20000, step: 5, decimals: 0, unit: "", value: 1000.5 }, w: 92 },
        { label: "band Q 1.0", props: { title: "Q", from: 0.1, to: 30, step: 0.1, defaultValue: 1, decimals: 1, unit: "", value: 1 }, w: 54 },
        { label: "band GAIN -0.04", props: { title: "GAIN", from: -24, to: 24, step: 0.1, decimals: 1, unit: "", value: -0.04 }, w: 66 },
        { label: "crossover FREQ 999 Hz", props: { title: "FREQ", from: 20, to: 20000, step: 5, decimals: 0, unit: "Hz", value: 999 }, w: 98 },
        { label: "crossover FREQ 12345 Hz", props: { title: "FREQ", from: 20, to: 20000, step: 5, decimals: 0, unit: "Hz", value: 12345 }, w: 98 },
        { label: "defaults", props: {} },
        { label: "disabled (no pointer or focus look)", props: { title: "FREQ", from: 20, to: 20000, step: 5, decimals: 0, unit: "Hz", value: 999, enabled: false }, w: 98 },
    ]

    readonly property var sliderCases: [
        { label: "tone level 0 dB", props: { label: "BASS", from: -12, to: 12, step: 0.1, decimals: 1, unit: "dB", value: 0 } },
        { label: "tone level -7.5 dB amber", props: { label: "TREBLE", from: -12, to: 12, step: 0.1, decimals: 1, unit: "dB", value: -7.5, accentColor: "#FFB200" } },
        { label: "log centre 800 Hz", props: { label: "MID FREQ", from: 80, to: 8000, step: 10, decimals: 0, unit: "Hz", logarithmic: true, value: 800 } },
        { label: "log corner 20 kHz", props: { label: "LPF", from: 20, to: 20000, step: 5, decimals: 0, unit: "Hz", logarithmic: true, value: 20000 } },
        { label: "floor -80 dB", props: { label: "GATE", from: -80, to: 0, step: 1, decimals: 0, unit: "dB", value: -80 } },
        { label: "rack card 216 px, delay ms", props: { label: "L DELAY", from: 0, to: 50, step: 1, decimals: 0, unit: "ms", value: 12,
                                                     captionWidth: 28, readoutWidth: 50, controlGap: 5, trackGap: 4 }, w: 196, h: 30 },
        { label: "above range (15 dB)", props: { label: "LEVEL", from: -12, to: 12, step: 0.1, decimals: 1, unit: "dB", value: 15 } },
        { label: "read only", props: { label: "HPF", from: 20, to: 20000, step: 1, decimals: 0, unit: "Hz", logarithmic: true, value: 120, editable: false } },
        { label: "disabled (no pointer or focus look)", props: { label: "BASS", from: -12, to: 12, step: 0.1, decimals: 1, unit: "dB", value: 3, enabled: false } },
    ]

    readonly property var faderCases: [
        { label: "INPUT1 -3 dB, blue", props: { sourceText: "INPUT1", value: -3, accentColor: "#69AEEA" } },
        { label: "bottom reads minus infinity", props: { sourceText: "BT", value: -12 } },
        { label: "0.5 dB reads 1", props: { sourceText: "UDISK", value: 0.5, accentColor: "#A58AE8" } },
        { label: "-0.4 dB reads 0", props: { sourceText: "OPT", value: -0.4 } },
        { label: "top 12 dB", props: { sourceText: "USB", value: 12 } },
        { label: "console key", props: { sourceText: "INPUT2", value: -6, sourceButtonMixerSelect: true } },
        { label: "console key, active", props: { sourceText: "INPUT2", value: -6, sourceButtonMixerSelect: true, active: true } },
        { label: "plain key, active", props: { sourceText: "AUX", value: 3, active: true } },
        { label: "header text", props: { label: "MUSIC", value: 6, sourceButtonVisible: false } },
        { label: "no header", props: { value: -9, headerVisible: false } },
    ]

    Rectangle {
        id: stage
        width: 360
        height: 80
        color: Theme.bg

        Item {
            id: away
            x: 0
            y: 0
            width: 8
            height: 8
            activeFocusOnTab: true
        }
    }

    Component {
        id: keyComponent
        KeyControl {
            x: 12
            y: 9
            onKeyEdited: (newKey) => key = newKey
        }
    }

    Component {
        id: fieldComponent
        ValueField {
            x: 12
            y: 15
        }
    }

    Component {
        id: sliderComponent
        ParameterSlider {
            x: 12
            y: 24
        }
    }

    Component {
        id: faderComponent
        InputFader {
            x: 12
            y: 6
        }
    }

    GalleryBoard {
        id: board
        x: 0
        y: 100
        visible: false
        cellWidth: 360
        cellHeight: 80
        labelWidth: 200
    }

    TestCase {
        id: testCase
        name: "GalleryValueControls"
        when: windowShown

        property string folder: Gallery.folder

        function initTestCase() {
            if (folder.length === 0)
                return
            verify(Gallery.makePath(folder + "/cells"), "create " + folder)
        }

        function init() {
            if (folder.length === 0)
                skip("set T388_GALLERY_DIR to write the gallery")
        }

        // A fresh control per case, so no setting of an earlier case lingers.
        function show(component, c, width, height) {
            const props = Object.assign({ width: c.w || width, height: c.h || height }, c.props)
            const control = createTemporaryObject(component, stage, props)
            verify(control, "create " + c.label)
            return control
        }

        // Put the control into one interaction state, grab the stage, undo the state.
        function shoot(control, target, state, file) {
            // Clear a hover left behind by an earlier release, then set up the state.
            TestEvents.move(target, 2, 2)
            TestEvents.move(away, 2, 2)
            away.forceActiveFocus()
            const cx = target.width * 0.6
            const cy = target.height / 2
            if (state === "hover")
                TestEvents.move(target, cx, cy)
            else if (state === "focused")
                control.forceActiveFocus()
            else if (state === "fader focused")
                target.forceActiveFocus()
            else if (state === "source key focused")
                findChild(control, "sourceKey").forceActiveFocus()
            else if (state === "step key focused")
                findChild(control, control.key > -7 ? "stepDown" : "stepUp").forceActiveFocus()
            else if (state === "pressed")
                TestEvents.press(target, cx, cy)
            else if (state === "dragging") {
                TestEvents.press(target, cx, cy)
                TestEvents.move(target, cx, cy - 30)
            }
            else if (state === "slide start") {
                control.forceActiveFocus()
                control.slideOffset = 13
                control.slideOpacity = 0.48
            }
            GalleryKit.settle(testCase, stage)
            const result = Gallery.fileUrl(GalleryKit.save(testCase, folder, stage, "cells/" + file))
            if (state === "pressed")
                TestEvents.release(target, cx, cy)
            else if (state === "dragging")
                TestEvents.release(target, cx, cy - 30)
            if (state === "slide start") {
                control.slideOffset = 0
                control.slideOpacity = 1
            }
            return result
        }

        function sheet(title, columns, cases, component, targetOf, width, height, prefix, file, stageSize) {
            const size = stageSize || { width: 360, height: 80 }
            stage.width = size.width
            stage.height = size.height
            board.cellWidth = size.width
            board.cellHeight = size.height
            const rows = []
            for (let i = 0; i < cases.length; ++i) {
                const c = cases[i]
                const control = show(component, c, width, height)
                const images = []
                for (let s = 0; s < columns.length; ++s)
                    images.push(shoot(control, targetOf(control), columns[s], prefix + "-" + i + "-" + s + ".png"))
                rows.push({ label: c.label, images: images })
                control.destroy()
                wait(0)
            }
            board.title = title
            board.columns = columns
            board.rows = rows
            board.visible = true
            tryVerify(() => board.allLoaded(), 5000, "all cells loaded")
            Frames.waitForFrame(board)
            GalleryKit.save(testCase, folder, board, file)
            board.visible = false
        }

        function test_keyControl() {
            sheet("KeyControl: keys, bounds and focus", ["idle", "focused", "step key focused", "slide start"],
                  scene.keyCases, keyComponent, (c) => findChild(c, "tapeWindow"), 320, 62, "keycontrol",
                  "valuecontrols-keycontrol.png")
        }

        function test_valueField() {
            sheet("ValueField: the inspectors' fields", ["idle", "hover", "focused", "pressed"],
                  scene.fieldCases, fieldComponent, (c) => findChild(c, "valueBox"), 104, 50, "valuefield",
                  "valuecontrols-valuefield.png")
        }

        function test_parameterSlider() {
            sheet("ParameterSlider: owners' ranges and states", ["idle", "hover", "focused", "dragging"],
                  scene.sliderCases, sliderComponent, (c) => findChild(c, "readout"), 250, 32, "parameterslider",
                  "valuecontrols-parameterslider.png")
        }

        function test_inputFader() {
            sheet("InputFader: sources, readouts and states", ["idle", "hover", "fader focused", "source key focused", "dragging"],
                  scene.faderCases, faderComponent, (c) => findChild(c, "inputFader"), 76, 238, "inputfader",
                  "valuecontrols-inputfader.png", { width: 100, height: 250 })
        }
    }
}
