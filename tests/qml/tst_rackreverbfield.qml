import QtQuick
import QtTest
import VelquartStudio
import StudioTest
import "rackLists.js" as RackLists

TestCase {
    id: testCase
    name: "RackReverbField"
    when: windowShown
    visible: true
    width: 900
    height: 340

    // 860 px leave the field its caps: 440 x 154 px.
    Component {
        id: panelComponent
        RackFaderPanel {
            width: 860
            height: 304
            title: "Reverb"
            channels: RackLists.reverb()
        }
    }

    // A bare field in a small layer, drawn from a panel that is never shown.
    Component {
        id: bareComponent
        Item {
            property alias field: field
            property alias panel: panel
            width: 200
            height: 160
            RackFaderPanel {
                id: panel
                visible: false
                title: "Reverb"
                channels: RackLists.reverb()
            }
            RackReverbField {
                id: field
                panel: panel
            }
        }
    }

    function makePanel(decay, pre) {
        const panel = createTemporaryObject(panelComponent, testCase)
        verify(panel)
        if (decay !== undefined)
            panel.fxVisual1 = decay
        if (pre !== undefined)
            panel.fxVisual2 = pre
        Frames.waitForFrame(panel)
        return panel
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function shown(item, prefix, pool) {
        let n = 0
        for (let i = 0; i < pool; ++i) {
            if (part(item, prefix + i).visible)
                ++n
        }
        return n
    }

    function test_fieldBox() {
        const panel = makePanel()
        const field = part(panel, "reverbField")
        compare(part(panel, "fieldStage").height, 172)
        compare(field.width, 440)
        compare(field.height, 154)
        verify(field.visible)
        verify(!part(panel, "echoField").visible)
        const stage = part(panel, "fieldStage")
        const centre = field.mapToItem(stage, field.width / 2, field.height / 2)
        fuzzyCompare(centre.x, stage.width / 2, 0.01)
        fuzzyCompare(centre.y, stage.height / 2, 0.01)
    }

    function test_counts_data() {
        return [
            { tag: "100 ms", decay: 100, rings: 2, dots: 4 },
            { tag: "below range", decay: 40, rings: 2, dots: 4 },
            { tag: "340 ms", decay: 340, rings: 2, dots: 4 },
            { tag: "345 ms", decay: 345, rings: 2, dots: 5 },
            { tag: "505 ms", decay: 505, rings: 2, dots: 5 },
            { tag: "510 ms", decay: 510, rings: 3, dots: 5 },
            { tag: "1325 ms half goes up", decay: 1325, rings: 4, dots: 7 },
            { tag: "1575 ms", decay: 1575, rings: 4, dots: 7 },
            { tag: "2145 ms", decay: 2145, rings: 5, dots: 8 },
            { tag: "4595 ms", decay: 4595, rings: 8, dots: 13 },
            { tag: "4755 ms", decay: 4755, rings: 8, dots: 14 },
            { tag: "5000 ms", decay: 5000, rings: 8, dots: 14 },
            { tag: "above range", decay: 9000, rings: 8, dots: 14 },
        ]
    }

    function test_counts(data) {
        const panel = makePanel(data.decay)
        const field = part(panel, "reverbField")
        compare(field.ringCount, data.rings)
        compare(field.particleCount, data.dots)
        compare(part(field, "bloomRings").count, 8)
        compare(part(field, "particles").count, 14)
        compare(shown(field, "ring", 8), data.rings)
        compare(shown(field, "particle", 14), data.dots)
        // The lowest indices are the ones shown.
        verify(part(field, "ring" + (data.rings - 1)).visible)
        verify(part(field, "particle" + (data.dots - 1)).visible)
    }

    function test_bloomGeometry_data() {
        return [
            { tag: "start values", decay: 1575, pre: 25, w: 297.56, h: 79.25, x: 28.33 },
            { tag: "long decay, no pre-delay", decay: 5000, pre: 0, w: 404.8, h: 141.68, x: 22 },
            { tag: "long decay, longest pre-delay", decay: 5000, pre: 300, w: 334, h: 141.68, x: 98 },
            { tag: "shortest decay", decay: 100, pre: 0, w: 167.2, h: 52.36, x: 22 },
        ]
    }

    function test_bloomGeometry(data) {
        const panel = makePanel(data.decay, data.pre)
        const field = part(panel, "reverbField")
        fuzzyCompare(field.bloomWidth, data.w, 0.01)
        fuzzyCompare(field.bloomHeight, data.h, 0.01)
        fuzzyCompare(field.bloomStartX, data.x, 0.01)
        const bloom = part(field, "reverbBloom")
        tryVerify(() => Math.abs(bloom.width - field.bloomWidth) < 1e-6 && Math.abs(bloom.x - field.bloomStartX) < 1e-6
                  && Math.abs(bloom.height - field.bloomHeight) < 1e-6, 1000)
        fuzzyCompare(bloom.y + bloom.height / 2, field.height / 2, 0.01)
        const core = part(field, "coreGlow")
        fuzzyCompare(core.width, bloom.width * (0.18 + 0.10 * field.decayNorm), 0.01)
        fuzzyCompare(core.opacity, 0.045 + 0.05 * field.decayNorm, 1e-6)
        compare(part(field, "centreBadge").width, 34)
    }

    function test_bloomGlides() {
        const panel = makePanel(1575, 25)
        const field = part(panel, "reverbField")
        const bloom = part(field, "reverbBloom")
        tryCompare(bloom, "width", field.bloomWidth, 1000)
        const before = bloom.width
        panel.fxVisual1 = 5000
        panel.fxVisual2 = 300
        // Counts and gap marks change at once; the bloom is still on its way.
        compare(field.ringCount, 8)
        fuzzyCompare(part(field, "onsetMarker").x, 97, 0.01)
        verify(Math.abs(bloom.width - before) < 1, "the glide has not run yet")
        tryVerify(() => Math.abs(bloom.width - 334) < 1e-6 && Math.abs(bloom.x - 98) < 1e-6, 1000)
    }

    function test_gapMarks_data() {
        return [
            { tag: "PRE 0", pre: 0, guide: 1, marker: 52.36, markerOpacity: 0.12, guideOpacity: 0.10, label: false },
            { tag: "PRE 18", pre: 18, label: false },
            { tag: "PRE 19", pre: 19, label: true },
            { tag: "PRE 300", pre: 300, guide: 73, marker: 92.4, markerOpacity: 0.44, guideOpacity: 0.38, label: true, labelOpacity: 0.82 },
            { tag: "PRE above range", pre: 500, guide: 73, marker: 92.4, markerOpacity: 0.44, guideOpacity: 0.38, label: true, labelOpacity: 0.82 },
        ]
    }

    function test_gapMarks(data) {
        const panel = makePanel(5000, data.pre)
        const field = part(panel, "reverbField")
        const guide = part(field, "preDelayGuide")
        const marker = part(field, "onsetMarker")
        const label = part(field, "preLabel")
        compare(label.visible, data.label)
        compare(guide.x, 25)
        compare(guide.height, 1)
        fuzzyCompare(marker.x, field.bloomStartX - 1, 1e-6)
        fuzzyCompare(marker.y + marker.height / 2, field.height / 2, 1e-6)
        if (data.guide !== undefined) {
            fuzzyCompare(guide.width, data.guide, 1e-6)
            fuzzyCompare(marker.height, data.marker, 1e-6)
            fuzzyCompare(marker.opacity, data.markerOpacity, 1e-6)
            fuzzyCompare(guide.opacity, data.guideOpacity, 1e-6)
        }
        if (data.labelOpacity !== undefined) {
            fuzzyCompare(label.opacity, data.labelOpacity, 1e-6)
            fuzzyCompare(label.x + label.width / 2, guide.x + guide.width / 2, 0.01)
            fuzzyCompare(label.y + label.height / 2, field.height / 2 - 13, 0.01)
        }
        const dry = part(field, "drySource")
        compare(dry.x, 11)
        compare(dry.width, 14)
        const dryLabel = part(field, "dryLabel")
        compare(dryLabel.text, "DRY")
        compare(dryLabel.y, dry.y + 14 + 3)
    }

    function test_narrowFieldKeepsMinimumBloom() {
        const bare = createTemporaryObject(bareComponent, testCase)
        bare.panel.fxVisual1 = 5000
        bare.panel.fxVisual2 = 300
        const field = bare.field
        compare(field.width, 192)
        compare(field.bloomWidth, 110)
        compare(field.bloomStartX, 192 - 116)
        compare(field.bloomStartX + field.bloomWidth, field.width - 6)
    }

    function test_rings_data() {
        const angles = [-7, 26, 31, 64, 69, 102, 107, 140]
        const widths = [0.380, 0.465, 0.550, 0.635, 0.720, 0.805, 0.890, 0.975]
        const heights = [0.270, 0.365, 0.460, 0.555, 0.650, 0.745, 0.840, 0.935]
        const low = [0.170, 0.160, 0.150, 0.140, 0.130, 0.120, 0.110, 0.100]
        const rows = []
        for (let i = 0; i < 8; ++i) {
            rows.push({ tag: "ring " + i, index: i, angle: angles[i], w: widths[i], h: heights[i], lowOpacity: low[i],
                        highOpacity: low[i] + 0.085, border: i < 2 ? 1.35 : 1,
                        colour: i % 3 === 0 ? Theme.amber : Theme.accent, clockwise: i % 2 === 0 })
        }
        return rows
    }

    function test_rings(data) {
        const panel = makePanel(5000, 0)
        const field = part(panel, "reverbField")
        const bloom = part(field, "reverbBloom")
        tryCompare(bloom, "width", field.bloomWidth, 1000)
        const ring = part(field, "ring" + data.index)
        compare(ring.startAngle, data.angle)
        fuzzyCompare(ring.width, bloom.width * data.w, 1e-6)
        fuzzyCompare(ring.height, bloom.height * data.h, 1e-6)
        fuzzyCompare(ring.radius, ring.height / 2, 1e-6)
        compare(ring.border.width, data.border)
        compare(ring.border.color, data.colour)
        compare(ring.color, Qt.rgba(0, 0, 0, 0))
        fuzzyCompare(ring.opacity, data.highOpacity, 1e-6)
        compare(ring.period, 15000 + 1500 * data.index)
        compare(ring.clockwise, data.clockwise)
        panel.fxVisual1 = 100
        fuzzyCompare(ring.opacity, data.lowOpacity, 1e-6)
        compare(ring.period, 8500 + 1500 * data.index)
        compare(ring.visible, data.index < 2)
    }

    function test_particles_data() {
        const rows = []
        for (let i = 0; i < 14; ++i) {
            rows.push({ tag: "dot " + i, index: i, lane: 0.50 + 0.12 * (i % 4), size: i % 4 === 0 ? 4 : 3,
                        colour: i % 5 === 0 ? Theme.amber : Theme.accent, opacity: 0.20 + 0.09 * (i % 4) })
        }
        return rows
    }

    function test_particles(data) {
        const panel = makePanel(5000, 0)
        const field = part(panel, "reverbField")
        const layer = part(field, "lateParticles")
        tryCompare(layer, "width", field.bloomWidth, 1000)
        tryCompare(layer, "height", field.bloomHeight, 1000)
        const dot = part(field, "particle" + data.index)
        const a = data.index * 2 * Math.PI / 14
        fuzzyCompare(dot.x + dot.width / 2, layer.width / 2 + Math.cos(a) * layer.width * 0.46 * data.lane, 1e-6)
        fuzzyCompare(dot.y + dot.height / 2, layer.height / 2 + Math.sin(a) * layer.height * 0.44 * data.lane, 1e-6)
        compare(dot.width, data.size)
        compare(dot.height, data.size)
        compare(dot.radius, data.size / 2)
        compare(dot.color, data.colour)
        fuzzyCompare(dot.opacity, data.opacity, 1e-6)
        fuzzyCompare(layer.opacity, 0.58, 1e-6)
        panel.fxVisual1 = 100
        fuzzyCompare(layer.opacity, 0.30, 1e-6)
    }

    function running(field) {
        const out = []
        for (let i = 0; i < 8; ++i)
            out.push(part(field, "ring" + i).spinning)
        out.push(part(field, "lateParticles").spinning)
        out.push(part(field, "coreGlow").pulsing)
        return out
    }

    function test_animationsRunOnlyWhileSeen() {
        const panel = makePanel(1575, 25)
        const field = part(panel, "reverbField")
        const all = [true, true, true, true, false, false, false, false, true, true]
        const none = [false, false, false, false, false, false, false, false, false, false]
        compare(running(field), all)
        const durations = [0, 1, 2, 3].map((i) => part(field, "ring" + i).period)
        compare(durations, [8500, 10000, 11500, 13000].map((d) => d + Math.floor(6500 * field.decayNorm + 0.5)))
        // The page is left.
        panel.visible = false
        compare(running(field), none)
        panel.visible = true
        compare(running(field), all)
        // Back on the page every loop starts at its start value.
        for (let i = 0; i < 4; ++i) {
            const ring = part(field, "ring" + i)
            verify(Math.abs(ring.rotation - ring.startAngle) < 20, "ring " + i + " at " + ring.rotation)
        }
        // LEVEL 0 hides the field and stops everything.
        panel.fxVisual0 = 0
        verify(!part(panel, "activeFieldVisual").visible)
        compare(running(field), none)
        panel.fxVisual0 = 1
        compare(running(field), all)
        // A ring hidden by a shorter decay stops.
        panel.fxVisual1 = 100
        compare(running(field), [true, true, false, false, false, false, false, false, true, true])
        // Echo mode hides the reverb field.
        panel.title = "Echo"
        verify(!field.visible)
        compare(running(field), none)
    }

    // How far the item stands from an angle, either way round, in degrees.
    function angleFrom(item, angle) {
        const d = ((item.rotation - angle) % 360 + 360) % 360
        return Math.min(d, 360 - d)
    }

    function test_restartAfterDecayChange_data() {
        return [{ tag: "page left", way: "page" }, { tag: "LEVEL 0", way: "level" }, { tag: "echo and back", way: "title" }]
    }

    function setShown(panel, way, shown) {
        if (way === "page")
            panel.visible = shown
        else if (way === "level")
            panel.fxVisual0 = shown ? 100 : 0
        else
            panel.title = shown ? "Reverb" : "Echo"
    }

    // A DECAY change carries each turn on from the angle it reached; hidden and shown again
    // afterwards, every loop still starts over at its start angle.
    function test_restartAfterDecayChange(data) {
        const panel = makePanel(100, 0)
        const field = part(panel, "reverbField")
        const rings = [part(field, "ring0"), part(field, "ring1")]
        const layer = part(field, "lateParticles")
        const farRound = (item, start) => angleFrom(item, start) > 60
        // Far enough round that a start from the angle reached would show.
        tryVerify(() => rings.every((r) => farRound(r, r.startAngle)) && farRound(layer, 0), 30000,
                  "the loops have turned")
        panel.fxVisual1 = 5000
        for (const r of rings)
            verify(angleFrom(r, r.startAngle) > 40, r.objectName + " goes on from where it was")
        verify(angleFrom(layer, 0) > 40, "the late field goes on from where it was")
        setShown(panel, data.way, false)
        compare(running(field), [false, false, false, false, false, false, false, false, false, false])
        setShown(panel, data.way, true)
        verify(rings[0].spinning && layer.spinning)
        for (const r of rings)
            verify(angleFrom(r, r.startAngle) < 20, r.objectName + " at " + r.rotation + ", starts at " + r.startAngle)
        verify(angleFrom(layer, 0) < 20, "the late field at " + layer.rotation)
    }

    // Turns at one turn in 10 s on the same animation clock as the field, which on a
    // display without vsync need not be the wall clock.
    Component {
        id: referenceComponent
        Item {
            NumberAnimation on rotation {
                from: 0
                to: 360
                duration: 10000
                loops: Animation.Infinite
            }
        }
    }

    function angleMoved(item, before) {
        let d = Math.abs(item.rotation - before)
        return d > 180 ? 360 - d : d
    }

    // Turn rates of the items as multiples of one turn in 10 s, over the same half second.
    function relativeRates(items) {
        const reference = createTemporaryObject(referenceComponent, testCase)
        wait(100)
        const start = items.map((i) => i.rotation)
        const ref0 = reference.rotation
        wait(500)
        const refMoved = angleMoved(reference, ref0)
        return items.map((item, k) => angleMoved(item, start[k]) / refMoved)
    }

    // A new period takes effect at once and the turn goes on from where it was.
    function test_periodChangeAppliesAtOnce() {
        const panel = makePanel(100, 0)
        const field = part(panel, "reverbField")
        const ring = part(field, "ring1")
        const layer = part(field, "lateParticles")
        let rates = relativeRates([ring, layer])
        fuzzyCompare(rates[0], 1, 0.1)
        fuzzyCompare(rates[1], 10 / 14, 0.1)
        const before = ring.rotation
        panel.fxVisual1 = 5000
        verify(Math.abs(ring.rotation - before) < 2, "no jump back to the start angle")
        compare(ring.period, 16500)
        verify(ring.spinning)
        rates = relativeRates([ring, layer])
        fuzzyCompare(rates[0], 10 / 16.5, 0.1)
        fuzzyCompare(rates[1], 10 / 23, 0.1)
    }

    function test_loopsTurnEachWay() {
        const panel = makePanel(100, 0)
        const field = part(panel, "reverbField")
        const r0 = part(field, "ring0")
        const r1 = part(field, "ring1")
        const layer = part(field, "lateParticles")
        const start = [r0.rotation, r1.rotation, layer.rotation]
        wait(300)
        verify(r0.rotation > start[0], "ring 0 turns clockwise")
        verify(r1.rotation < start[1], "ring 1 turns anticlockwise")
        verify(layer.rotation > start[2])
        const core = part(field, "coreGlow")
        verify(core.scale >= 0.95 - 1e-6 && core.scale <= 1.05 + 1e-6)
    }
}
