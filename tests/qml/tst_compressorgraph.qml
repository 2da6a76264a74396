import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "CompressorGraph"
    when: windowShown
    visible: true
    width: 460
    height: 340

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    // The card under an ancestor that carries a real engine, as a page would: it must not
    // reach for it.
    Component {
        id: hostComponent
        Item {
            property var engine
            property alias card: card
            width: 420
            height: 300
            CompressorGraph {
                id: card
                width: 420
                height: 300
            }
        }
    }

    function makeRig() {
        const harness = createTemporaryObject(harnessComponent, testCase)
        const host = createTemporaryObject(hostComponent, testCase, { engine: harness.engine })
        verify(host)
        Frames.waitForFrame(host)
        return { harness: harness, card: host.card, engine: harness.engine }
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function test_initialValues() {
        const rig = makeRig()
        const c = rig.card
        compare([c.threshold, c.ratio, c.attack, c.release, c.makeup, c.gainReduction], [-18, 3, 12, 140, 1.5, -4.7])
        compare(c.implicitHeight, 258)
        compare(part(c, "grReadout").text, "-4.7 dB")
        compare(part(part(c, "threshKnob"), "readout").text, "-18.0 dB")
        compare(part(part(c, "ratioKnob"), "readout").text, "3.0 :1")
        compare(part(part(c, "attackKnob"), "readout").text, "12 ms")
        compare(part(part(c, "releaseKnob"), "readout").text, "140 ms")
        compare(c.clamp(5, 0, 3), 3)
        compare(c.clamp(-5, 0, 3), 0)
    }

    function test_knobs_data() {
        return [
            { tag: "THRESH", name: "threshKnob", title: "THRESH", from: -60, to: 0, def: -18, decimals: 1, unit: "dB", accent: Theme.amber },
            { tag: "RATIO", name: "ratioKnob", title: "RATIO", from: 1, to: 10, def: 3, decimals: 1, unit: ":1", accent: Theme.amber },
            { tag: "ATTACK", name: "attackKnob", title: "ATTACK", from: 1, to: 100, def: 12, decimals: 0, unit: "ms", accent: Theme.accent },
            { tag: "RELEASE", name: "releaseKnob", title: "RELEASE", from: 20, to: 800, def: 140, decimals: 0, unit: "ms", accent: Theme.accent },
        ]
    }

    function test_knobs(data) {
        const k = part(makeRig().card, data.name)
        compare(k.title, data.title)
        compare(k.from, data.from)
        compare(k.to, data.to)
        compare(k.defaultValue, data.def)
        compare(k.decimals, data.decimals)
        compare(k.unit, data.unit)
        compare(k.accentColor, data.accent)
        compare(k.step, 0)
        verify(k.compact)
    }

    function test_releaseAutomaticStep() {
        const rig = makeRig()
        const k = part(rig.card, "releaseKnob")
        k.forceActiveFocus()
        keyClick(Qt.Key_Up)
        fuzzyCompare(rig.card.release, 148.2, 1e-9)
        compare(part(k, "readout").text, "148 ms")
        keyClick(Qt.Key_Down)
        fuzzyCompare(rig.card.release, 140.4, 1e-9)
        compare(part(k, "readout").text, "140 ms")
        keyClick(Qt.Key_Down)
        fuzzyCompare(rig.card.release, 132.6, 1e-9)
        keyClick(Qt.Key_Home)
        compare(rig.card.release, 140)
    }

    function test_meterBar_data() {
        return [
            { tag: "zero", gr: 0, fraction: 0 },
            { tag: "minus 4.7", gr: -4.7, fraction: 4.7 / 12 },
            { tag: "plus 4.7", gr: 4.7, fraction: 4.7 / 12 },
            { tag: "twelve", gr: -12, fraction: 1 },
            { tag: "beyond twelve", gr: -30, fraction: 1 },
        ]
    }

    function test_meterBar(data) {
        const rig = makeRig()
        rig.card.gainReduction = data.gr
        const meter = part(rig.card, "grMeter")
        const bar = part(rig.card, "grBar")
        tryVerify(() => Math.abs(bar.width - (meter.width - 4) * data.fraction) < 1e-6, 3000)
        compare(bar.x, 2)
        compare(bar.height, meter.height - 4)
        compare(part(rig.card, "grReadout").text, data.gr.toFixed(1) + " dB")
    }

    function amberAt(image, x, y) {
        const c = image.pixel(Math.round(x), Math.round(y))
        return c.r > 0.85 && c.g > 0.55 && c.g < 0.8 && c.b < 0.25
    }

    // The knee dot stands where the threshold meets the diagonal; a change from outside
    // repaints the curve.
    function test_kneeDot_data() {
        return [
            { tag: "initial", threshold: -18, kx: 0.7, ky: 0.3 },
            { tag: "minus 30", threshold: -30, kx: 0.5, ky: 0.5, oldX: 0.7, oldY: 0.3 },
            { tag: "below range is clamped", threshold: -90, kx: 0, ky: 1 },
        ]
    }

    function test_kneeDot(data) {
        const rig = makeRig()
        const curve = part(rig.card, "curve")
        rig.card.threshold = data.threshold
        compare(rig.card.threshold, data.threshold, "the property keeps what was written")
        // The whole window, read at the curve's own coordinates, until the repaint has been
        // drawn: a busy machine draws it later.
        const x = Math.min(curve.width - 2, Math.max(1, data.kx * curve.width))
        const y = Math.min(curve.height - 2, Math.max(1, data.ky * curve.height))
        const p = curve.mapToItem(testCase, x, y)
        const old = data.oldX !== undefined
            ? curve.mapToItem(testCase, data.oldX * curve.width, data.oldY * curve.height) : null
        tryVerify(() => {
            const image = grabImage(testCase)
            return amberAt(image, p.x, p.y) && (old === null || !amberAt(image, old.x, old.y))
        }, 5000, "knee at " + x + "," + y + (old ? ", the old knee repainted" : ""))
    }

    // Every knob turned every way: the engine above the card hears nothing.
    function test_noStateEdits() {
        const rig = makeRig()
        const before = [rig.engine.bass, rig.engine.masterFx, rig.engine.musicKey]
        for (const name of ["threshKnob", "ratioKnob", "attackKnob", "releaseKnob"]) {
            const k = part(rig.card, name)
            const box = part(k, "knobBox")
            k.forceActiveFocus()
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Down, Qt.ShiftModifier)
            keyClick(Qt.Key_Home)
            TestEvents.wheel(box, 32, 32, 120)
            TestEvents.press(box, 32, 32)
            TestEvents.move(box, 32, 10)
            TestEvents.release(box, 32, 10)
            mouseDoubleClickSequence(box, 32, 32)
        }
        rig.card.gainReduction = -9
        compare(rig.harness.count, 0)
        compare([rig.engine.bass, rig.engine.masterFx, rig.engine.musicKey], before)
    }
}
