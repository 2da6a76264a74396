import QtQuick
import QtTest
import VelquartStudio

// The band model kept inside the interface: rows, clamping, defaults and its signals.
Item {
    id: scene

    Component {
        id: modelComponent
        LocalEqModel {}
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        id: testCase
        name: "LocalEqModel"

        function make(props) {
            const m = createTemporaryObject(modelComponent, scene, props || {})
            verify(m)
            return m
        }

        function spy(m, name) {
            return createTemporaryObject(spyComponent, scene, { target: m, signalName: name })
        }

        function rows(m) {
            const out = []
            for (let i = 0; i < m.count; ++i) {
                const r = m.get(i)
                out.push([r.freq, r.gain, r.q, r.typeName])
            }
            return out
        }

        function test_fresh() {
            const m = make()
            compare(rows(m), [[125, 0, 1, "BELL"], [250, 0, 1, "BELL"], [1000, 0, 1, "BELL"],
                              [2500, 0, 1, "BELL"], [8000, 0, 1, "BELL"]])
            compare([m.hpType, m.hpfHz, m.lpType, m.lpfHz], ["HP Butter 12", 20, "LP Butter 12", 20000])
            compare(m.get(0).frequency, undefined)
        }

        function test_bandCounts_data() {
            return [
                { tag: "seven", count: 7, freqs: [80, 160, 315, 630, 1250, 2500, 8000] },
                { tag: "ten", count: 10, freqs: [80, 125, 250, 500, 1000, 2000, 4000, 6300, 10000, 12500] },
                { tag: "three", count: 3, freqs: [125, 250, 1000] },
                { tag: "six: no default past the fifth", count: 6, freqs: [125, 250, 1000, 2500, 8000, 1000] },
                { tag: "own list", count: 3, own: [30, 300, 3000], freqs: [30, 300, 3000] },
                { tag: "own list of another length", count: 5, own: [30, 300], freqs: [125, 250, 1000, 2500, 8000] },
            ]
        }

        function test_bandCounts(data) {
            const m = make()
            if (data.own)
                m.defaultFrequencies = data.own
            const changes = spy(m, "bandChanged")
            m.bandCount = data.count
            if (data.count === 5)
                m.rebuild()
            compare(changes.count, 1)
            compare(rows(m).map((r) => r[0]), data.freqs)
        }

        function test_setBand_data() {
            return [
                { tag: "clamps high", args: [2, 50000, 30, 0], row: [20000, 24, 0.1] },
                { tag: "clamps low", args: [2, 5, -40, 99], row: [20, -24, 30] },
                { tag: "in range", args: [2, 440, -3.5, 2], row: [440, -3.5, 2] },
            ]
        }

        function test_setBand(data) {
            const m = make()
            const changes = spy(m, "bandChanged")
            m.setBand.apply(m, data.args)
            const r = m.get(2)
            compare([r.freq, r.gain, r.q], data.row)
            compare(r.typeName, "BELL")
            compare(changes.count, 1)
        }

        function test_outsideRowsChangeNothing_data() {
            return [
                { tag: "setBand 7", call: (m) => m.setBand(7, 100, 1, 1) },
                { tag: "setBand -1", call: (m) => m.setBand(-1, 100, 1, 1) },
                { tag: "setBandType 5", call: (m) => m.setBandType(5, "LOW SHELF") },
                { tag: "resetBand 9", call: (m) => m.resetBand(9) },
            ]
        }

        function test_outsideRowsChangeNothing(data) {
            const m = make()
            const before = rows(m)
            const changes = spy(m, "bandChanged")
            data.call(m)
            compare(changes.count, 0)
            compare(rows(m), before)
        }

        // Setters announce every call, changed or not; types and labels are stored as given.
        function test_settersAnnounceEveryCall() {
            const m = make()
            const bands = spy(m, "bandChanged")
            const cross = spy(m, "crossoverChanged")
            m.setBand(0, 125, 0, 1)
            m.setBandType(0, "ls")
            m.setBandType(0, "ls")
            compare(m.get(0).typeName, "ls")
            compare(bands.count, 3)
            m.setHpType("  hp lr 24 ")
            compare(m.hpType, "  hp lr 24 ")
            m.setHpfHz(10)
            compare(m.hpfHz, 20)
            m.setLpfHz(30000)
            compare(m.lpfHz, 20000)
            m.setLpfHz(20000)
            m.setLpType("Bypass")
            compare(cross.count, 5)
        }

        function test_resets() {
            const m = make({ defaultHpType: "HP LR 24" })
            compare(m.hpType, "HP LR 24")
            m.setBand(3, 700, 6, 4)
            m.setBandType(3, "HIGH SHELF")
            m.resetBand(3)
            compare(rows(m)[3], [2500, 0, 1, "BELL"])
            m.setHpfHz(300)
            m.setLpType("Bypass")
            m.setBand(1, 700, 6, 4)
            // Assigned values no longer follow the defaults; resetAll takes them again.
            m.defaultHpfHz = 40
            compare(m.hpfHz, 300)
            const bands = spy(m, "bandChanged")
            const cross = spy(m, "crossoverChanged")
            m.resetAll()
            compare(rows(m)[1], [250, 0, 1, "BELL"])
            compare([m.hpfHz, m.lpfHz, m.hpType, m.lpType], [40, 20000, "HP LR 24", "LP Butter 12"])
            compare(bands.count, 1)
            compare(cross.count, 1)
        }

        // Until first assigned the edges follow their defaults.
        function test_edgesFollowDefaultsUntilAssigned() {
            const m = make()
            m.defaultLpfHz = 16000
            m.defaultLpType = "LP Bessel 12"
            compare(m.lpfHz, 16000)
            compare(m.lpType, "LP Bessel 12")
        }
    }
}
