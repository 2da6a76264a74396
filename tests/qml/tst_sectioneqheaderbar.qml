import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The EQ card's header bar on a real engine: section caption and band count, the mic group
// of the mic pages, and the audition toolbar driving the card.
Item {
    id: scene
    width: 1100
    height: 560

    property var rig: null

    Component {
        id: graphComponent
        SectionEqGraph {
            width: 1064
            height: 498
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        id: testCase
        name: "SectionEqHeaderBar"
        when: windowShown

        function init() {
            scene.rig = StudioRigs.create()
        }

        function cleanup() {
            TestEvents.move(scene, 1099, 559)
        }

        function make(model, props) {
            const g = createTemporaryObject(graphComponent, scene, Object.assign({ bandModel: scene.rig.engine[model] }, props || {}))
            verify(g)
            tryVerify(() => g.compareA !== null, 1000)
            Frames.waitForFrame(g)
            return g
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, scene, { target: target, signalName: signalName })
        }

        function test_caption_data() {
            return [
                { tag: "Mic A", model: "micAEqBands", label: "Mic A", bands: 10, mic: true },
                { tag: "Mic B", model: "micBEqBands", label: "Mic B", bands: 10, mic: true },
                { tag: "Music", model: "musicEqBands", label: "Music", bands: 7 },
                { tag: "Main", model: "mainEqBands", label: "Main", bands: 7 },
                { tag: "Reverb", model: "reverbEqBands", label: "Reverb", bands: 5 },
                { tag: "Echo", model: "echoEqBands", label: "Echo", bands: 5 },
                { tag: "Surround", model: "surroundEqBands", label: "Surround", bands: 5 },
                { tag: "Center", model: "centerEqBands", label: "Center", bands: 5 },
                { tag: "Subwoofer", model: "subEqBands", label: "Subwoofer", bands: 5 },
            ]
        }

        function test_caption(data) {
            const g = make(data.model, { sectionLabel: data.label, showMicSelector: !!data.mic })
            const header = findChild(g, "headerBar")
            compare(findChild(header, "caption").text, "PARAMETRIC EQ   ·   " + data.bands + " BANDS")
            compare(findChild(header, "sectionLabel").text, data.label)
            compare(header.height, 52)
            const micGroup = findChild(header, "micGroup")
            compare(micGroup.visible, !!data.mic)
            // The toolbar always ends 16 px from the card's right edge; without the mic
            // group it sits right after the filler.
            const toolbar = findChild(header, "toolbar")
            const right = toolbar.mapToItem(header, toolbar.width, 0).x
            compare(right, header.width - 16)
            const filler = findChild(header, "filler")
            const fillerEnd = filler.mapToItem(header, filler.width, 0).x
            if (data.mic)
                compare(micGroup.mapToItem(header, 0, 0).x, fillerEnd + 8)
            else
                compare(toolbar.mapToItem(header, 0, 0).x, fillerEnd + 8)
            compare(toolbar.width, 116 + 80 + 86 + 2 * 7)
        }

        function test_micKeysRequestOnly() {
            const g = make("micAEqBands", { showMicSelector: true, micChannel: 0 })
            const requests = spy(g, "micChannelRequested")
            const a = findChild(g, "micAKey")
            const b = findChild(g, "micBKey")
            verify(a.checked)
            verify(!b.checked)
            compare([a.width, a.height], [58, 27])
            mouseClick(b)
            compare(requests.count, 1)
            compare(requests.signalArguments[0][0], 1)
            verify(!b.checked, "lights only when fed back")
            compare(g.micChannel, 0)
            g.micChannel = 1
            verify(b.checked && !a.checked)
            compare(g.curveAccent.toString(), "#ff626e")
            // Keys also answer the keyboard once focused.
            a.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(requests.count, 3)
            compare(requests.signalArguments[2][0], 0)
        }

        function test_eqLinkRequestedTwiceWithoutFeedback() {
            const g = make("micAEqBands", { showMicSelector: true, eqLinked: false })
            const requests = spy(g, "eqLinkRequested")
            const link = findChild(g, "eqLinkToggle")
            compare([link.width, link.height], [104, 27])
            mouseClick(link)
            mouseClick(link)
            compare(requests.count, 2)
            compare(requests.signalArguments[0][0], true)
            compare(requests.signalArguments[1][0], true)
            compare(findChild(link, "knob").x, 2)
            g.eqLinked = true
            tryCompare(findChild(link, "knob"), "x", 17)
            compare(link.color.toString(), "#102b2e")
            compare(findChild(link, "switchLabel").color, Theme.accent)
            mouseClick(link)
            compare(requests.signalArguments[2][0], false)
            verify(!link.activeFocus, "the switches answer only the pointer")
        }

        function test_bypassSwitch() {
            const g = make("reverbEqBands")
            const sw = findChild(g, "eqBypassToggle")
            const hover = findChild(sw, "eqBypassMouse")
            verify(hover)
            compare([sw.width, sw.height], [116, 28])
            tryCompare(sw, "color", Qt.color("#0c1217"))
            mouseMove(sw, sw.width / 2, sw.height / 2)
            tryCompare(sw, "color", Qt.color("#121b21"))
            mouseClick(sw)
            verify(g.eqBypassActive)
            // On, the hover colour gives way to the lit one.
            tryCompare(sw, "color", Qt.color("#102c30"))
            compare(sw.border.color, Theme.accent)
            tryCompare(findChild(sw, "knob"), "x", 17)
            verify(findChild(g, "bypassOverlay").visible)
            mouseClick(sw)
            verify(!g.eqBypassActive)
            tryCompare(sw, "color", Qt.color("#121b21"))
            verify(!findChild(g, "bypassOverlay").visible)
        }

        function test_abHalves_data() {
            return [
                { tag: "left edge", x: 1, side: "A" },
                { tag: "just left of the middle", x: 42.5, side: "A" },
                { tag: "middle", x: 43, side: "B" },
                { tag: "right edge", x: 85, side: "B" },
            ]
        }

        function test_abHalves(data) {
            const g = make("echoEqBands")
            const ab = findChild(g, "abToggle")
            compare([ab.width, ab.height], [86, 28])
            TestEvents.click(findChild(ab, "abMouse"), data.x, 14)
            compare(g.compareSide, data.side)
        }

        function test_eqResetKey() {
            const g = make("mainEqBands")
            const key = findChild(g, "eqResetKey")
            compare([key.width, key.height], [80, 28])
            verify(key.amber)
            g.bands.setBand(2, 700, 9, 3)
            mouseClick(key)
            compare(g.bands.get(2).gain, 0)
            g.bands.setBand(2, 700, 9, 3)
            key.forceActiveFocus()
            keyClick(Qt.Key_Enter)
            compare(g.bands.get(2).gain, 0)
        }
    }
}
