import QtQuick
import QtTest
import VelquartStudio
import StudioTest

// Values the device state map holds at start-up, as the rack's faders show them: 0 is a value;
// null and missing keys fall back.
SectionWorkspaceTestCase {
    name: "SectionWorkspaceValues"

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
}
