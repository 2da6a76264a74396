import QtQuick
import QtTest
import VelquartStudio
import StudioTest

TestCase {
    id: testCase
    name: "MusicControlPanel"
    when: windowShown
    visible: true
    width: 460
    height: 300

    Component {
        id: harnessComponent
        EngineHarness {}
    }

    Component {
        id: hostComponent
        Item {
            property var engine
            property alias card: card
            width: 380
            height: 260
            MusicControlPanel {
                id: card
                width: 380
                height: 260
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

    function readout(card, name) {
        return part(part(card, name), "readout").text
    }

    function test_freshCard() {
        const rig = makeRig()
        compare(rig.card.implicitHeight, 190)
        compare(part(part(rig.card, "keyControl"), "keyReadout").text, "ORIGINAL")
        compare(readout(rig.card, "bassKnob"), "1.2 dB")
        compare(readout(rig.card, "bodyKnob"), "0.0 dB")
        compare(readout(rig.card, "airKnob"), "1.8 dB")
        compare(part(rig.card, "bassKnob").accentColor, Theme.accent)
        compare(part(rig.card, "bodyKnob").accentColor, Theme.violet)
        compare(part(rig.card, "airKnob").accentColor, Theme.amber)
        compare(part(rig.card, "resetKey").text, "RESET")
    }

    function test_reset() {
        const rig = makeRig()
        rig.card.musicKey = 3
        rig.card.body = -2.4
        mouseClick(part(rig.card, "resetKey"))
        compare([rig.card.musicKey, rig.card.bass, rig.card.body, rig.card.air], [0, 0, 0, 0])
        compare(readout(rig.card, "bassKnob"), "0.0 dB")
        compare(readout(rig.card, "airKnob"), "0.0 dB")
        compare(part(rig.card, "keyControl").key, 0)
    }

    function test_knobRestoreIsZero_data() {
        return [
            { tag: "bass", name: "bassKnob", property: "bass" },
            { tag: "body", name: "bodyKnob", property: "body" },
            { tag: "air", name: "airKnob", property: "air" },
        ]
    }

    function test_knobRestoreIsZero(data) {
        const rig = makeRig()
        rig.card[data.property] = 3.6
        mouseDoubleClickSequence(part(part(rig.card, data.name), "knobBox"), 32, 32)
        compare(rig.card[data.property], 0)
    }

    function test_stepsOfTwelveHundredths() {
        const rig = makeRig()
        const bass = part(rig.card, "bassKnob")
        bass.forceActiveFocus()
        keyClick(Qt.Key_Up)
        fuzzyCompare(rig.card.bass, 1.32, 1e-9)
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        fuzzyCompare(rig.card.bass, 1.332, 1e-9)
        rig.card.bass = 5.88
        keyClick(Qt.Key_Up)
        compare(rig.card.bass, 6)
        keyClick(Qt.Key_Up)
        compare(rig.card.bass, 6)
        rig.card.bass = -5.88
        keyClick(Qt.Key_Down)
        compare(rig.card.bass, -6)
    }

    function test_keyRange() {
        const rig = makeRig()
        const key = part(rig.card, "keyControl")
        key.forceActiveFocus()
        keyClick(Qt.Key_Up)
        compare(rig.card.musicKey, 1)
        rig.card.musicKey = 7
        keyClick(Qt.Key_Up)
        compare(rig.card.musicKey, 7)
        rig.card.musicKey = -7
        keyClick(Qt.Key_Down)
        compare(rig.card.musicKey, -7)
        rig.card.musicKey = 9
        compare(rig.card.musicKey, 9, "stored as written")
        compare(key.key, 9)
    }

    // Key, knobs and RESET turned every way: the engine above the card hears nothing.
    function test_noStateEdits() {
        const rig = makeRig()
        const before = [rig.engine.musicKey, rig.engine.bass, rig.engine.treble]
        const key = part(rig.card, "keyControl")
        mouseClick(part(key, "stepUp"))
        mouseClick(part(key, "stepDown"))
        mouseClick(part(key, "stepDown"))
        key.forceActiveFocus()
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Home)
        for (const name of ["bassKnob", "bodyKnob", "airKnob"]) {
            const k = part(rig.card, name)
            const box = part(k, "knobBox")
            k.forceActiveFocus()
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Down, Qt.ShiftModifier)
            TestEvents.wheel(box, 32, 32, -120)
            TestEvents.press(box, 32, 32)
            TestEvents.move(box, 32, 12)
            TestEvents.release(box, 32, 12)
            mouseDoubleClickSequence(box, 32, 32)
        }
        mouseClick(part(rig.card, "resetKey"))
        compare(rig.harness.count, 0)
        compare([rig.engine.musicKey, rig.engine.bass, rig.engine.treble], before)
    }
}
