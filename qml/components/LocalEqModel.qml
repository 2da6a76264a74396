import QtQml
import QtQml.Models
import "StudioMath.js" as StudioMath

// The band-model interface of the EQ cards kept entirely in the interface: rows of
// frequency, gain, Q and type, the crossover edges and their setters, with no engine and
// no device writes. Setters announce every call, changed or not.
ListModel {
    id: model

    property int bandCount: 5
    property real hpfHz: defaultHpfHz
    property real lpfHz: defaultLpfHz
    property string hpType: defaultHpType
    property string lpType: defaultLpType
    property real defaultHpfHz: 20
    property real defaultLpfHz: 20000
    property string defaultHpType: "HP Butter 12"
    property string defaultLpType: "LP Butter 12"
    property var defaultFrequencies: []

    signal bandChanged()
    signal crossoverChanged()

    function defaultsForCount() {
        if (defaultFrequencies && defaultFrequencies.length === bandCount)
            return defaultFrequencies
        if (bandCount === 10)
            return [80, 125, 250, 500, 1000, 2000, 4000, 6300, 10000, 12500]
        if (bandCount === 7)
            return [80, 160, 315, 630, 1250, 2500, 8000]
        return [125, 250, 1000, 2500, 8000]
    }

    // A row without a default of its own (more than five bands, no list given) starts at
    // 1000 Hz, as the engine's model does.
    function defaultRow(index) {
        const f = Number(defaultsForCount()[index])
        return { freq: isNaN(f) ? 1000 : f, gain: 0.0, q: 1.0, typeName: "BELL" }
    }

    function isRow(index) {
        return Number.isInteger(index) && index >= 0 && index < count
    }

    function rebuild() {
        clear()
        for (let i = 0; i < bandCount; ++i)
            append(defaultRow(i))
        bandChanged()
    }

    function setBand(index, frequency, gain, q) {
        if (!isRow(index))
            return
        set(index, { freq: StudioMath.clamp(frequency, 20, 20000), gain: StudioMath.clamp(gain, -24, 24), q: StudioMath.clamp(q, 0.1, 30) })
        bandChanged()
    }

    function setBandType(index, typeName) {
        if (!isRow(index))
            return
        setProperty(index, "typeName", String(typeName))
        bandChanged()
    }

    function resetBand(index) {
        if (!isRow(index))
            return
        set(index, defaultRow(index))
        bandChanged()
    }

    function resetAll() {
        rebuild()
        hpfHz = defaultHpfHz
        lpfHz = defaultLpfHz
        hpType = defaultHpType
        lpType = defaultLpType
        crossoverChanged()
    }

    function setHpfHz(value) {
        hpfHz = StudioMath.clamp(value, 20, 20000)
        crossoverChanged()
    }

    function setLpfHz(value) {
        lpfHz = StudioMath.clamp(value, 20, 20000)
        crossoverChanged()
    }

    function setHpType(value) {
        hpType = String(value)
        crossoverChanged()
    }

    function setLpType(value) {
        lpType = String(value)
        crossoverChanged()
    }

    Component.onCompleted: rebuild()
    onBandCountChanged: rebuild()
}
