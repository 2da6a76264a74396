import QtQuick

// Reads one channel entry of a rack fader panel's list with the fallbacks every channel
// shares: numbers by numeric conversion, texts by text conversion, a missing or zero step
// as 1, missing decimals as 0, and a missing label, unit or badge as empty text.
QtObject {
    id: root

    property var entry: ({})

    readonly property string label: text("label")
    readonly property real value: number("value")
    readonly property real from: number("from")
    readonly property real to: number("to")
    readonly property real step: number("step") || 1
    readonly property string unit: text("unit")
    readonly property int decimals: number("decimals") || 0
    readonly property string badge: text("badge")

    function field(key) {
        return entry === undefined || entry === null ? undefined : entry[key]
    }

    function text(key) {
        const v = field(key)
        return v === undefined || v === null ? "" : String(v)
    }

    function number(key) {
        return Number(field(key))
    }
}
