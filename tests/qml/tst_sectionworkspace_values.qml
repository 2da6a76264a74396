import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// What each rack page shows from the device state map at start-up: every channel and filter row
// as its table gives it, the fallbacks of values the map lacks, and the values it holds.
SectionWorkspaceTestCase {
    name: "SectionWorkspaceValues"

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

    function test_pageEntries_data() {
        return Object.keys(pageChannels).map((page) => ({ tag: page, page: page }))
    }

    // Every channel and filter row of each page as its table gives it, in the list the page
    // hands over and in the fader, knob and slider built from it.
    function test_pageEntries(data) {
        const rig = makeRig(pageSections[data.page])
        const faders = panel(rig.ws, data.page, "faderPanel")
        const channels = pageChannels[data.page]
        compare(faders.channels.length, channels.length, "channel count")
        for (let i = 0; i < channels.length; ++i) {
            const want = channels[i]
            const got = faders.channels[i]
            const tag = data.page + " " + want.label
            compare([got.label, got.value, got.from, got.to, got.step, got.unit, got.decimals, got.badge || ""],
                    [want.label, want.value, want.from, want.to, want.step, want.unit, want.decimals, want.badge || ""],
                    tag)
            if (faders.compactCluster) {
                const knob = findChild(findChild(faders, "knobCell" + i), "knob")
                compare([knob.from, knob.to, knob.step, knob.defaultValue, knob.unit, knob.decimals],
                        [want.from, want.to, want.step, want.value, want.unit, want.decimals], tag + " knob")
            } else {
                const strip = findChild(findChild(faders, "mixerRow"), "channel" + i)
                const fader = findChild(strip, "rackFader")
                compare([fader.from, fader.to, fader.step, fader.defaultValue],
                        [want.from, want.to, want.step, want.value], tag + " fader")
                compare(strip.muteFloor, want.from, tag + " mute floor")
                compare(findChild(strip, "readoutValue").text, want.value.toFixed(want.decimals), tag + " readout")
                compare(findChild(strip, "readoutUnit").visible, want.unit !== "", tag + " unit shown")
                compare(findChild(strip, "readoutUnit").text, want.unit, tag + " unit")
            }
        }
        const filter = panel(rig.ws, data.page, "filterPanel")
        const fields = fieldsOf(data.page)
        compare(filter.fields.length, fields.length, "field count")
        for (let i = 0; i < fields.length; ++i) {
            const want = fields[i]
            const got = filter.fields[i]
            compare([got.label, got.value, got.from, got.to, got.step, got.unit, got.decimals, got.editable !== false],
                    [want.label, edgeOr(rig, data.page, want), want.from, want.to, want.step, want.unit, want.decimals,
                     want.editable], data.page + " " + want.label)
        }
    }

    // 0 is a value; null and missing keys fall back.
    function test_mapValues_data() {
        return [
            { tag: "main micDirect 0", state: { outputs: { main: { micDirect: 0 } } }, page: "mainRack", label: "MIC", value: 0 },
            { tag: "main micDirect null", state: { outputs: { main: { micDirect: null } } }, page: "mainRack", label: "MIC", value: 100 },
            { tag: "main micDirect missing", state: { outputs: { main: { musicLevel: 3 } } }, page: "mainRack", label: "MIC", value: 100 },
            { tag: "main L -37.5", state: { outputs: { main: { lVolDb: -37.5 } } }, page: "mainRack", label: "L", value: -37.5 },
            { tag: "center ctr", state: { outputs: { center: { outputVolDb: 3.5 } } }, page: "centerRack", label: "CTR", value: 3.5 },
            { tag: "sub music", state: { outputs: { sub: { musicLevel: 40 } } }, page: "subRack", label: "MUSIC", value: 40 },
            { tag: "mic A 0", state: { mic: { micAVol: 0 } }, page: "micRack", label: "MIC A", value: 0 },
            { tag: "mic B text", state: { mic: { micBVol: "55" } }, page: "micRack", label: "MIC B", value: 55 },
            { tag: "fbx null", state: { mic: { fbxLevel: null } }, page: "micRack", label: "FBX", value: 7 },
            { tag: "reverb decay", state: { effects: { reverb: { decayMs: 1250 } } }, page: "reverbRack", label: "DECAY", value: 1250 },
            { tag: "echo delay 0", state: { effects: { echo: { leftDelayMs: 0 } } }, page: "echoRack", label: "DELAY", value: 0 },
        ]
    }

    function test_mapValues(data) {
        const rig = makeRig(1, data.state)
        compare(channelValues(rig.ws, data.page)[data.label], data.value)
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
