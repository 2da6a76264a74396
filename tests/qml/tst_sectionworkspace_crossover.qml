import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// Where the rack's band-limit edits go: the mic channel's band model, and each page's HPF and
// LPF rows after its delay rows.
SectionWorkspaceTestCase {
    name: "SectionWorkspaceCrossover"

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
}
