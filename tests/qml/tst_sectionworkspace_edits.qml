import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The rack's other edits and the readbacks after them: the Surround delays follow the user's
// edits, the other buses' delays are read-only, the mic EQ link follows toggles and readbacks,
// and edited fader strips and knobs start again from the map at a readback.
SectionWorkspaceTestCase {
    name: "SectionWorkspaceEdits"

    // Surround delay edits show until a readback rebuilds the rows, and leave after the
    // owner has kept them.
    function test_surroundDelayFollowsEdits() {
        const state = { outputs: { surround: { lDelayMs: 5, rDelayMs: 6 } } }
        const rig = makeRig(5, state)
        const filter = panel(rig.ws, "surroundRack", "filterPanel")
        const left = findChild(filter, "leftDelayRow")
        compare(left.value, 5)
        left.valueEdited(9)
        compare(left.value, 9)
        compare(rig.engine.edits, [{ path: "outputs.surround.lDelayMs", value: 9 }])
        findChild(filter, "hpfRow").valueEdited(120)
        compare(left.value, 9, "a crossover edit keeps the delay edit")
        rig.engine.deviceState = JSON.parse(JSON.stringify(state))
        compare(left.value, 5, "the readback shows the map again")
        verify(!findChild(filter, "readOnlyBadge").visible)
    }

    function test_readOnlyDelays_data() {
        return [{ tag: "main", section: 4, page: "mainRack" }, { tag: "center", section: 6, page: "centerRack" },
                { tag: "sub", section: 7, page: "subRack" }]
    }

    function test_readOnlyDelays(data) {
        const rig = makeRig(data.section, { outputs: { main: {}, center: {}, sub: {} } })
        const filter = panel(rig.ws, data.page, "filterPanel")
        verify(findChild(filter, "readOnlyBadge").visible)
        for (const name of ["leftDelayRow", "rightDelayRow", "monoDelayRow"]) {
            const row = findChild(filter, name)
            if (!row.visible)
                continue
            compare(row.value, 0)
            compare(row.editable, false)
            row.valueEdited(9)
        }
        compare(rig.engine.edits, [])
        compare(rig.harness.count, 0)
    }

    function test_eqLink() {
        const rig = makeRig(1)
        const host = findChild(rig.ws, "sectionEqHost")
        compare(rig.ws.micEqLinked, false)
        rig.engine.deviceState = { mic: { eqLink: true } }
        compare(rig.ws.micEqLinked, true)
        compare(host.eqLinked, true)
        compare(rig.engine.edits, [{ path: "mic.eqLink", value: true }], "a readback's change is forwarded")
        host.eqLinkRequested(false)
        compare(host.eqLinked, false)
        compare(rig.engine.edits.length, 2)
        compare(rig.engine.edits[1], { path: "mic.eqLink", value: false })
        rig.engine.deviceState = { mic: { eqLink: true } }
        compare(host.eqLinked, true, "the next readback sets it from the map")
        host.eqLinkRequested(false)
        compare(host.eqLinked, false, "a toggle still works after the first one")
        rig.engine.deviceState = { mic: { eqLink: false } }
        compare(host.eqLinked, false)
        rig.engine.deviceState = { mic: { eqLink: true } }
        compare(host.eqLinked, true, "readbacks still reach it")
        compare(rig.engine.edits.map((e) => e.value), [true, false, true, false, true])
        rig.engine.deviceState = { mic: { eqLink: null } }
        compare(rig.ws.micEqLinked, false)
    }

    // A readback restarts the strips and knobs from the map, also when no value changed.
    function test_readbackRestartsFaderPanels_data() {
        return [{ tag: "same values", next: { outputs: { main: { micDirect: 40 } }, effects: { reverb: { level: 30 } } } },
                { tag: "other values", next: { outputs: { main: { micDirect: 41 } }, effects: { reverb: { level: 31 } } } }]
    }

    function test_readbackRestartsFaderPanels(data) {
        const rig = makeRig(4, { outputs: { main: { micDirect: 40 } }, effects: { reverb: { level: 30 } } })
        const faders = panel(rig.ws, "mainRack", "faderPanel")
        const strip = () => findChild(findChild(faders, "mixerRow"), "channel2")
        findChild(strip(), "rackFader").valueEdited(70)
        findChild(findChild(faders, "mixerRow"), "channel0").setMuted(true)
        compare(strip().localValue, 70)
        compare(rig.engine.edits.length, 2)
        rig.engine.deviceState = data.next
        tryCompare(strip(), "localValue", data.next.outputs.main.micDirect)
        verify(!findChild(findChild(faders, "mixerRow"), "channel0").muted)
        compare(rig.engine.edits.length, 2, "a restart writes nothing")
        const reverb = panel(rig.ws, "reverbRack", "faderPanel")
        const cell = () => findChild(reverb, "knobCell0")
        findChild(cell(), "knob").valueEdited(77)
        compare(cell().localValue, 77)
        rig.engine.deviceState = JSON.parse(JSON.stringify(data.next))
        tryCompare(cell(), "localValue", data.next.effects.reverb.level)
    }
}
