import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// What the rack shows where the device state map lacks values: each page's fallbacks, the
// dynamics knobs' reset values, and the mic and Subwoofer dynamics from a partial map.
SectionWorkspaceTestCase {
    name: "SectionWorkspaceFallbacks"

    function test_fallbacks_data() {
        const rows = []
        for (const map of [["no map", undefined], ["empty map", {}], ["empty groups", { mic: {}, outputs: {}, effects: {} }],
                           ["null groups", { mic: null, outputs: { main: null }, effects: { reverb: null } }]]) {
            for (const page in pageChannels)
                rows.push({ tag: map[0] + " " + page, state: map[1], page: page })
        }
        return rows
    }

    // Rows of one map share a workspace: each only reads it.
    function test_fallbacks(data) {
        const rig = readerRig(1, data.state)
        compare(channelValues(rig.ws, data.page), fallbacksOf(data.page))
        const dyn = { micRack: { gate: -70, threshold: -12, ratio: 3, attack: 10, release: 200 },
                      mainRack: { threshold: -3, ratio: 18, attack: 7, release: 100 },
                      surroundRack: { threshold: -20, ratio: 100, attack: 1, release: 100 },
                      centerRack: { threshold: -20, ratio: 100, attack: 1, release: 100 },
                      subRack: { threshold: -20, ratio: 100, attack: 25, release: 100 } }[data.page]
        if (dyn) {
            const got = dynamicsValues(rig.ws, data.page)
            for (const key in dyn)
                compare(got[key], dyn[key], key)
            const p = panel(rig.ws, data.page, "dynamicsPanel")
            compare([p.thresholdDefault, p.ratioDefault, p.attackDefault, p.releaseDefault],
                    [dyn.threshold, dyn.ratio, dyn.attack, dyn.release], "reset values")
        }
        const got = fieldValues(rig.ws, data.page)
        compare(Object.keys(got), fieldsOf(data.page).map((f) => f.label), "rows in order")
        for (const f of fieldsOf(data.page))
            compare(got[f.label], edgeOr(rig, data.page, f), f.label)
    }

    function test_dynamicsFromMap() {
        const rig = makeRig(1, { mic: { releaseSec: 0.5, compThresholdDb: 0, noiseGateDb: null },
                                 outputs: { sub: { attackMs: 0, compRatio: 2 } } })
        const mic = dynamicsValues(rig.ws, "micRack")
        compare(mic.release, 500)
        compare(mic.threshold, 0)
        compare(mic.gate, -70)
        const sub = dynamicsValues(rig.ws, "subRack")
        compare(sub.attack, 0)
        compare(sub.ratio, 2)
        compare(sub.release, 100)
        compare(panel(rig.ws, "micRack", "dynamicsPanel").includeGate, true)
        compare(panel(rig.ws, "subRack", "dynamicsPanel").includeGate, false)
    }
}
