import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// The rack's other edits: the Surround delays follow the user's edits, the other buses' delays
// are read-only, and the mic EQ link follows toggles and readbacks.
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
}
