import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// Where the rack's edits go: the mic channel's band model, each page's band limits, the
// Surround delays and the read-only ones, and the mic EQ link.
SectionWorkspaceTestCase {
    name: "SectionWorkspaceEdits"

    function test_micChannelChoosesModel() {
        const rig = makeRig(1)
        const host = findChild(rig.ws, "sectionEqHost")
        const filter = panel(rig.ws, "micRack", "filterPanel")
        host.micChannelRequested(1)
        compare(rig.ws.micChannel, 1)
        compare(host.micChannel, 1)
        findChild(filter, "hpfRow").valueEdited(150)
        compare(rig.harness.valuesFor("eq.micB.crossover.hpfHz"), [150])
        compare(rig.harness.valuesFor("eq.micA.crossover.hpfHz"), [])
        compare(fieldValues(rig.ws, "micRack").HPF, 150)
        host.micChannelRequested(0)
        compare(fieldValues(rig.ws, "micRack").HPF, rig.harness.engine.micAEqBands.hpfHz)
        filter.hpTypeEdited("HP Bessel 18")
        compare(rig.harness.engine.micAEqBands.hpType, "HP Bessel 18")
        compare(findChild(filter, "hpTypeList").currentText, "HP Bessel 18")
        compare(channelValues(rig.ws, "micRack")["MIC B"], 96, "both mic faders stay")
    }

    function test_bandLimitIndexes_data() {
        return [
            { tag: "reverb", section: 2, page: "reverbRack", model: "reverb", hpf: 0 },
            { tag: "echo", section: 3, page: "echoRack", model: "echo", hpf: 0 },
            { tag: "main", section: 4, page: "mainRack", model: "main", hpf: 2 },
            { tag: "surround", section: 5, page: "surroundRack", model: "surround", hpf: 2 },
            { tag: "center", section: 6, page: "centerRack", model: "center", hpf: 1 },
            { tag: "sub", section: 7, page: "subRack", model: "sub", hpf: 1 },
        ]
    }

    function test_bandLimitIndexes(data) {
        const rig = makeRig(data.section)
        const filter = panel(rig.ws, data.page, "filterPanel")
        for (let i = 0; i < data.hpf; ++i)
            filter.fieldEdited(i, 33)
        compare(rig.harness.count, 0, "delay rows reach no band model")
        filter.fieldEdited(data.hpf, 150)
        filter.fieldEdited(data.hpf + 1, 9000)
        compare(rig.harness.edits, [{ path: "eq." + data.model + ".crossover.hpfHz", value: 150 },
                                    { path: "eq." + data.model + ".crossover.lpfHz", value: 9000 }])
        compare(fieldValues(rig.ws, data.page).HPF, 150)
        filter.lpTypeEdited("LP Bessel 24")
        compare(rig.harness.engine[data.model + "EqBands"].lpType, "LP Bessel 24")
    }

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
