import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// What a readback does to the rack's dynamics knobs: they follow every one, also after an edit.
SectionWorkspaceTestCase {
    name: "SectionWorkspaceReadbacks"

    // Every readback sets the dynamics knobs from the map, the read-only mic gate too.
    function test_dynamicsFollowReadbacks_data() {
        const mic = (key, value) => ({ mic: { [key]: value } })
        const bus = (name, key, value) => ({ outputs: { [name]: { [key]: value } } })
        return [
            { tag: "mic gate", section: 1, page: "micRack", knob: "gateKnob",
              maps: [mic("noiseGateDb", -40), mic("noiseGateDb", -52), {}], shown: [-40, -52, -70] },
            { tag: "mic threshold", section: 1, page: "micRack", knob: "thresholdKnob",
              maps: [mic("compThresholdDb", -30), mic("compThresholdDb", 0), {}], shown: [-30, 0, -12] },
            { tag: "mic release", section: 1, page: "micRack", knob: "releaseKnob",
              maps: [mic("releaseSec", 0.3), mic("releaseSec", 1.5), {}], shown: [300, 1500, 200] },
            { tag: "surround ratio", section: 5, page: "surroundRack", knob: "ratioKnob",
              maps: [bus("surround", "compRatio", 4), bus("surround", "compRatio", 60), {}], shown: [4, 60, 100] },
            { tag: "center attack", section: 6, page: "centerRack", knob: "attackKnob",
              maps: [bus("center", "attackMs", 40), bus("center", "attackMs", 2), {}], shown: [40, 2, 1] },
        ]
    }

    function test_dynamicsFollowReadbacks(data) {
        const rig = makeRig(data.section)
        const knob = findChild(panel(rig.ws, data.page, "dynamicsPanel"), data.knob)
        verify(knob, data.knob)
        for (let i = 0; i < data.maps.length; ++i) {
            rig.engine.deviceState = data.maps[i]
            compare(knob.value, data.shown[i], "readback " + i)
        }
        compare(rig.engine.edits, [], "a readback sends nothing")
    }

    // An edit shows at once; the next readback brings the map's value back, also when it
    // equals the value before the edit.
    function test_dynamicsEditThenReadback() {
        const state = { outputs: { main: { compThresholdDb: -6 } } }
        const rig = makeRig(4, state)
        const p = panel(rig.ws, "mainRack", "dynamicsPanel")
        const thres = findChild(p, "thresholdKnob")
        thres.valueEdited(-30)
        compare(p.threshold, -30)
        compare(rig.engine.edits, [{ path: "outputs.main.compThresholdDb", value: -30 }])
        rig.engine.deviceState = JSON.parse(JSON.stringify(state))
        compare(p.threshold, -6)
        compare(thres.value, -6)
        thres.valueEdited(-40)
        rig.engine.deviceState = { outputs: { main: { compThresholdDb: -9 } } }
        compare(p.threshold, -9)
    }
}
