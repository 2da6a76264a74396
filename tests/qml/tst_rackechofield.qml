import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "rackLists.js" as RackLists

TestCase {
    id: testCase
    name: "RackEchoField"
    when: windowShown
    visible: true
    width: 900
    height: 340

    // 860 px leave the field its caps: 390 x 128 px.
    Component {
        id: panelComponent
        RackFaderPanel {
            width: 860
            height: 304
            title: "Echo"
            channels: RackLists.echo()
        }
    }

    Component {
        id: bareComponent
        Item {
            property alias field: field
            property alias panel: panel
            width: 40
            height: 30
            RackFaderPanel {
                id: panel
                visible: false
                title: "Echo"
                channels: RackLists.echo()
            }
            RackEchoField {
                id: field
                panel: panel
            }
        }
    }

    function makePanel(repeat, delay) {
        const panel = createTemporaryObject(panelComponent, testCase)
        verify(panel)
        if (repeat !== undefined)
            panel.fxVisual1 = repeat
        if (delay !== undefined)
            panel.fxVisual2 = delay
        Frames.waitForFrame(panel)
        return panel
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function tap(field, i) {
        return part(part(field, "echoTrain"), "tap" + i)
    }

    function test_fieldBox() {
        const panel = makePanel()
        const field = part(panel, "echoField")
        compare(field.width, 390)
        compare(field.height, 128)
        verify(field.visible)
        verify(!part(panel, "reverbField").visible)
        const train = part(field, "echoTrain")
        fuzzyCompare(train.height, 84.48, 1e-6)
        fuzzyCompare(train.x + train.width / 2, field.width / 2, 1e-6)
        fuzzyCompare(train.y + train.height / 2, field.height / 2 - 4, 1e-6)
        const baseline = part(train, "baseline")
        compare(baseline.width, train.width)
        fuzzyCompare(baseline.opacity, 0.10, 1e-6)
        const caption = part(field, "echoCaption")
        compare(caption.text, "TIME  /  REPEAT TAIL")
        compare(caption.y + caption.height, field.height)
        fuzzyCompare(caption.x + caption.width / 2, field.width / 2, 0.5)
        compare(part(train, "taps").count, 7)
    }

    function test_tapOpacities_data() {
        return [
            { tag: "REPEAT 0", repeat: 0, o: [0.92, 0.231, 0.120, 0.08, 0.08, 0.08, 0.08] },
            { tag: "REPEAT 12", repeat: 12, o: [0.92, 0.292, 0.168, 0.097, 0.08, 0.08, 0.08] },
            { tag: "REPEAT 50", repeat: 50, o: [0.92, 0.669, 0.559, 0.467, 0.390, 0.325, 0.272] },
            { tag: "REPEAT 100", repeat: 100, o: [0.92, 1, 1, 1, 1, 1, 1] },
            { tag: "REPEAT above range", repeat: 180, o: [0.92, 1, 1, 1, 1, 1, 1] },
        ]
    }

    function test_tapOpacities(data) {
        const panel = makePanel(data.repeat, 400)
        const field = part(panel, "echoField")
        for (let i = 0; i < 7; ++i) {
            const t = tap(field, i)
            fuzzyCompare(t.tapOpacity, data.o[i], 0.0006)
            fuzzyCompare(part(t, "stem").opacity, t.tapOpacity, 1e-9)
            fuzzyCompare(part(t, "ring").opacity, 0.42 * t.tapOpacity, 1e-9)
            fuzzyCompare(part(t, "dot").opacity, 0.82 * t.tapOpacity, 1e-9)
        }
        if (data.repeat === 12) {
            fuzzyCompare(part(tap(field, 1), "ring").opacity, 0.123, 0.0006)
            fuzzyCompare(part(tap(field, 1), "dot").opacity, 0.240, 0.0006)
        }
    }

    function test_trainSpread_data() {
        return [
            { tag: "DELAY 0", delay: 0, width: 195, step: 28.5 },
            { tag: "DELAY 400", delay: 400, width: 254.28, step: 38.38 },
            { tag: "DELAY 1000", delay: 1000, width: 343.2, step: 53.2 },
            { tag: "DELAY above range", delay: 1800, width: 343.2, step: 53.2 },
        ]
    }

    function test_trainSpread(data) {
        const panel = makePanel(12, data.delay)
        const field = part(panel, "echoField")
        const train = part(field, "echoTrain")
        fuzzyCompare(train.width, data.width, 1e-6)
        for (let i = 0; i < 7; ++i)
            fuzzyCompare(tap(field, i).x, i * data.step, 1e-6)
        fuzzyCompare(tap(field, 6).x + 24, train.width, 1e-6)
    }

    function test_tapShapes_data() {
        const heights = [64.2, 57.9, 51.5, 45.2, 38.9, 32.5, 26.2]
        const rows = []
        for (let i = 0; i < 7; ++i) {
            rows.push({ tag: "tap " + i, index: i, stemWidth: i === 0 ? 4 : 3, stemHeight: heights[i],
                        ring: 19 - 1.6 * i, dot: i === 0 ? 7 : 5, colour: i === 0 ? Theme.amber : Theme.accent })
        }
        return rows
    }

    function test_tapShapes(data) {
        const panel = makePanel()
        const t = tap(part(panel, "echoField"), data.index)
        compare(t.width, 24)
        fuzzyCompare(t.height, 84.48, 1e-6)
        const stem = part(t, "stem")
        const ring = part(t, "ring")
        const dot = part(t, "dot")
        compare(stem.width, data.stemWidth)
        fuzzyCompare(stem.height, data.stemHeight, 0.06)
        compare(stem.radius, data.stemWidth / 2)
        compare(stem.color, data.colour)
        fuzzyCompare(ring.width, data.ring, 1e-9)
        compare(ring.border.color, data.colour)
        compare(ring.color, Qt.rgba(0, 0, 0, 0))
        compare(dot.width, data.dot)
        compare(dot.color, data.colour)
        for (const item of [stem, ring, dot]) {
            // Centred to the nearest whole pixel.
            fuzzyCompare(item.x + item.width / 2, 12, 0.5)
            fuzzyCompare(item.y + item.height / 2, t.height / 2, 0.5)
        }
    }

    function test_smallLayerFloors() {
        const bare = createTemporaryObject(bareComponent, testCase)
        const field = bare.field
        fuzzyCompare(field.width, 33.6, 1e-6)
        const train = part(field, "echoTrain")
        verify(train.width < 30)
        compare(tap(field, 1).x, 1)
        compare(tap(field, 6).x, 6)
        compare(part(tap(field, 6), "stem").height, 12)
        compare(part(tap(field, 6), "ring").width, 9.4)
    }

    function test_reverbModeHides() {
        const panel = makePanel()
        const field = part(panel, "echoField")
        panel.title = "Reverb"
        verify(!field.visible)
        panel.title = "Echo"
        verify(field.visible)
        panel.fxVisual0 = 0
        verify(!field.visible)
        verify(!part(panel, "activeFieldVisual").visible)
    }
}
