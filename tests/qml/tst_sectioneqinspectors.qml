import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The EQ card's inspector cards in place (which one shows, where it stands, what its edits
// do), the bypass overlay that lets every input through, and the band strip.
Item {
    id: scene
    width: 1100
    height: 560

    property var rig: null
    property var graph: null

    // Sized so the plot frame is exactly the 1040 x 354 reference: x 56..1018, y 24..316.
    Component {
        id: graphComponent
        SectionEqGraph {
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
        name: "SectionEqInspectors"
        when: windowShown

        function frame() { return findChild(scene.graph, "graph") }
        function bandCard() { return findChild(frame(), "bandInspector") }
        function edgeCard() { return findChild(frame(), "crossoverInspector") }
        function pill(i) { return findChild(scene.graph, "bandPill" + i) }

        function make(props) {
            scene.graph = createTemporaryObject(graphComponent, scene,
                                                Object.assign({ bandModel: scene.rig.engine.micAEqBands }, props || {}))
            verify(scene.graph)
            tryVerify(() => scene.graph.compareA !== null, 1000)
            Frames.waitForFrame(scene.graph)
            edits.clear()
            return scene.graph
        }

        function init() {
            scene.rig = StudioRigs.create()
            edits.clear()
        }

        function cleanup() {
            if (TestEvents.heldButtons() !== 0)
                TestEvents.release(scene, 1, 1, TestEvents.heldButtons())
            TestEvents.move(scene, 1090, 550)
        }

        function bottomY(g) { return g.plotBottom - 86 - 12 * g.nodeScale }
        function topY(g) { return g.topPad + 12 * g.nodeScale }

        function test_visibilityFollowsTheTarget() {
            const g = make()
            verify(bandCard().visible)
            verify(!edgeCard().visible)
            g.selectCrossover("hpf")
            verify(!bandCard().visible)
            verify(edgeCard().visible)
            compare(edgeCard().mode, "hpf")
            g.selectCrossover("lpf")
            compare(edgeCard().mode, "lpf")
            compare(findChild(edgeCard(), "edgeCaption").text, "LPF")
            g.selectBand(3)
            verify(bandCard().visible)
            verify(!edgeCard().visible)
            compare(findChild(bandCard(), "bandCaption").text, "BAND 4")
            compare(bandCard().accentColor, Qt.color(g.colorFor(3)))
        }

        function test_placement_data() {
            return [
                { tag: "centred over 1 kHz", f: 1000, x: (g) => g.xFor(1000) - 160 },
                { tag: "20 Hz keeps 15 px from the left", f: 20, x: () => 15 },
                { tag: "20 kHz keeps 15 px from the right", f: 20000, x: () => 1040 - 320 - 15 },
            ]
        }

        function test_placement(data) {
            const g = make()
            g.bands.setBand(4, data.f, 0, 1)
            g.selectBand(4)
            const card = bandCard()
            compare(card.width, 320)
            compare(card.height, 86)
            tryCompare(card, "x", data.x(g), 2000)
            tryCompare(card, "y", bottomY(g), 2000)
            verify(!card.stickyTop)
        }

        function test_narrowFrame() {
            const g = make({ width: 340 })
            compare(frame().width, 316)
            g.bands.setBand(0, 20000, 0, 1)
            g.selectBand(0)
            compare(bandCard().width, 286)
            tryCompare(bandCard(), "x", 15, 2000)
            compare(edgeCard().width, 286)
        }

        // Exactly -1.5 dB at the card's frequency stays at the bottom; -1.6 dB goes to the top,
        // also when only the gain changed.
        function test_sideRule_data() {
            return [
                { tag: "-1.5 dB bottom", gain: -1.5, top: false },
                { tag: "-1.6 dB top", gain: -1.6, top: true },
                { tag: "a boost bottom", gain: 6, top: false },
            ]
        }

        function test_sideRule(data) {
            const g = make()
            g.selectBand(4)
            g.setSelectedGain(data.gain)
            fuzzyCompare(g.totalDb(1000), data.gain, 1e-6)
            compare(bandCard().stickyTop, data.top)
            tryCompare(bandCard(), "y", data.top ? topY(g) : bottomY(g), 2000)
        }

        function test_crossoverCardStandsAtTheEdge() {
            const g = make()
            g.bands.setHpType("HP Butter 12")
            g.bands.setHpfHz(200)
            g.selectBand(4)
            g.selectCrossover("hpf")
            compare(g.inspectorFrequency, 200)
            verify(edgeCard().stickyTop)
            tryCompare(edgeCard(), "x", g.xFor(200) - 160, 2000)
            tryCompare(edgeCard(), "y", topY(g), 2000)
            compare(findChild(edgeCard(), "edgeWords").text, "High Pass Filter")
            g.bands.setHpType("Bypass")
            verify(!edgeCard().stickyTop)
            compare(findChild(edgeCard(), "edgeWords").text, "High Pass · Bypassed")
        }

        // The card's signals go to the card's selection functions and the model.
        function test_bandCardEdits() {
            const g = make()
            g.bands.setBand(2, 700, 5, 2)
            g.bands.setBandType(2, "LOW SHELF")
            g.selectBand(2)
            edits.clear()
            const card = bandCard()
            card.frequencyEdited(720)
            card.gainEdited(-3)
            card.qEdited(4)
            compare([g.bands.get(2).freq, g.bands.get(2).gain, g.bands.get(2).q], [720, -3, 4])
            mouseClick(findChild(card, "resetBand"))
            compare([g.selectedFreq, g.selectedGain, g.selectedQ], [250, 0, 1])
            compare(g.bands.get(2).typeName, "BELL")
            compare(edits.count, 5)
        }

        function test_crossoverCardEdits_data() {
            return [
                { tag: "hpf", which: "hpf", freq: "hpfHz", type: "hpType", limit: 20 },
                { tag: "lpf", which: "lpf", freq: "lpfHz", type: "lpType", limit: 20000 },
            ]
        }

        function test_crossoverCardEdits(data) {
            const g = make()
            g.selectCrossover(data.which)
            const card = edgeCard()
            card.frequencyEdited(1500)
            compare(g.bands[data.freq], 1500)
            compare(findChild(findChild(card, "freqField"), "valueText").text, "1.50k")
            card.typeEdited("  " + data.which.toUpperCase().slice(0, 2) + " LR 24 ")
            compare(g.bands[data.type], data.which.toUpperCase().slice(0, 2) + " LR 24")
            compare(findChild(card, "typeList").displayText, g.bands[data.type])
            edits.clear()
            mouseClick(findChild(card, "resetEdge"))
            compare(g.bands[data.freq], data.limit)
            compare(g.bands[data.type], data.which.toUpperCase().slice(0, 2) + " LR 24")
            compare(edits.count, 1)
            compare(edits.signalArguments[0][0], "eq.micA.crossover." + data.freq)
        }

        function test_crossoverTypePickThroughTheList() {
            const g = make()
            g.selectCrossover("lpf")
            const list = findChild(edgeCard(), "typeList")
            mouseClick(list)
            const view = list.popup.contentItem
            tryVerify(() => view.itemAtIndex(3) !== null, 1000)
            mouseClick(view.itemAtIndex(3))
            tryVerify(() => !list.popup.visible, 1000)
            compare(g.bands.lpType, "LP Butter 24")
            compare(list.displayText, "LP Butter 24")
            verify(!g.lpfBypassed)
        }

        // Band 1, a narrow dip just above band 0, lies under the empty middle of band 0's card
        // header: a press there goes through the card (and the veil) to the node.
        function test_pressesPassThrough_data() {
            return [
                { tag: "plain", bypass: false },
                { tag: "bypassed", bypass: true },
            ]
        }

        function test_pressesPassThrough(data) {
            const g = make()
            g.bands.setBand(0, 1000, 0, 1)
            g.bands.setBand(1, 1100, -10.7, 30)
            g.selectBand(0)
            if (data.bypass) {
                g.setEqBypass(true)
                g.bands.setBand(1, 1100, -10.7, 30)
                g.selectBand(0)
            }
            const card = bandCard()
            tryCompare(card, "y", bottomY(g), 2000)
            tryCompare(card, "x", g.xFor(1000) - 160, 2000)
            const nx = g.xFor(1100)
            const ny = g.yFor(-10.7)
            verify(ny > card.y && ny < card.y + 31, "under the card's header row")
            compare(findChild(g, "bypassOverlay").visible, data.bypass)
            TestEvents.press(frame(), nx, ny)
            compare(g.selectedIndex, 1)
            TestEvents.move(frame(), nx, ny - 40)
            TestEvents.release(frame(), nx, ny - 40)
            verify(g.bands.get(1).gain > -10.7)
        }

        function test_overlay() {
            const g = make()
            const overlay = findChild(g, "bypassOverlay")
            verify(!overlay.visible)
            g.setEqBypass(true)
            verify(overlay.visible)
            compare(overlay.width, frame().width)
            compare(overlay.height, frame().height)
            compare(overlay.z, 90)
            const veil = findChild(overlay, "bypassVeil")
            compare(veil.color.toString(), "#020406")
            compare(veil.opacity, 0.22)
            compare(findChild(overlay, "bypassTitle").text, "EQ BYPASS")
            compare(findChild(overlay, "bypassTitle").font.pixelSize, 48)
            compare(findChild(overlay, "bypassSubtitle").text, "PARAMETRIC EQ DISENGAGED")
            // The plot's wheel, a card's controls and the pills still answer.
            g.selectBand(0)
            TestEvents.wheel(frame(), 300, 60, 120)
            compare(g.bands.get(0).q, 1.1)
            mouseClick(pill(6))
            compare(g.selectedIndex, 6)
            g.bands.setBand(6, 4000, 0, 3)
            mouseClick(findChild(bandCard(), "resetBand"))
            compare(g.bands.get(6).q, 1)
            verify(g.eqBypassActive)
        }

        function test_captionSizeFollowsTheScale_data() {
            return [
                { tag: "small", w: 500, h: 400, size: 34 },
                { tag: "reference", w: 1064, h: 498, size: 48 },
                { tag: "large", w: 1600, h: 700, size: 54 },
            ]
        }

        function test_captionSizeFollowsTheScale(data) {
            const g = make({ width: data.w, height: data.h })
            g.setEqBypass(true)
            compare(findChild(g, "bypassTitle").font.pixelSize, data.size)
        }

        // The band strip.
        function test_pillTexts_data() {
            return [
                { tag: "low shelf", freq: 1250, gain: 3, type: "LOW SHELF", row: ["B1", "LS", "1.3k", "+3.0"] },
                { tag: "bell", freq: 80, gain: 0, type: "BELL", row: ["B1", "P", "80", "0.0"] },
                { tag: "cut", freq: 12500, gain: -2.5, type: "HIGH SHELF", row: ["B1", "HS", "12.5k", "-2.5"] },
                { tag: "tiny cut", freq: 80, gain: -0.04, type: "BELL", row: ["B1", "P", "80", "0.0"] },
            ]
        }

        function test_pillTexts(data) {
            const g = make()
            g.bands.setBand(0, data.freq, data.gain, 1)
            g.bands.setBandType(0, data.type)
            const p = pill(0)
            compare([findChild(p, "bandNumber").text, findChild(p, "bandType").text,
                     findChild(p, "bandFreq").text, findChild(p, "bandGain").text], data.row)
            compare(findChild(p, "bandNumber").color, Qt.color(g.colorFor(0)))
            compare(findChild(pill(9), "bandNumber").text, "B10")
        }

        function test_pillClickSelectsAndWritesNothing() {
            const g = make()
            const strip = findChild(g, "bandStrip")
            compare(strip.height, 55)
            compare(pill(0).height, 43)
            verify(pill(0).selected)
            mouseClick(pill(5))
            compare(g.selectedIndex, 5)
            compare(bandCard().bandIndex, 5)
            compare(edits.count, 0)
            const lit = []
            for (let i = 0; i < 10; ++i)
                if (pill(i).selected)
                    lit.push(i)
            compare(lit, [5])
            compare(pill(5).border.color, Theme.accentSoft)
            compare(findChild(pill(5), "bandType").color, Theme.accent)
            g.selectCrossover("hpf")
            for (let i = 0; i < 10; ++i)
                verify(!pill(i).selected)
            mouseClick(pill(2), 5, 5, Qt.RightButton)
            compare(g.selectedTarget, "hpf")
        }

        function test_pillsShareTheWidth_data() {
            return [
                { tag: "ten bands", model: "micAEqBands", count: 10, w: 1064 },
                { tag: "five bands", model: "reverbEqBands", count: 5, w: 1064 },
                { tag: "ten narrow", model: "micAEqBands", count: 10, w: 300 },
            ]
        }

        function test_pillsShareTheWidth(data) {
            const g = make({ bandModel: scene.rig.engine[data.model], width: data.w })
            const strip = findChild(g, "bandStrip")
            const share = (strip.width - 6 * (data.count - 1)) / data.count
            for (let i = 0; i < data.count; ++i)
                fuzzyCompare(pill(i).width, share, 1)
            const row = findChild(pill(0), "bandType").parent
            compare(row.children[1].width, Math.max(0, pill(0).width - 12 - 34))
        }
    }
}
