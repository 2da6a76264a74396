.pragma library

// How the preset lists read a preset library entry: every field may be missing, and a
// missing or empty text falls back to the next one.

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

function firstText(entry, keys, fallback) {
    for (const key of keys) {
        const value = text(entry[key])
        if (value.length > 0)
            return value
    }
    return fallback
}

// "VELQUART" for catalogue and built-in presets, "LOCAL" for the user's folder.
function origin(entry) {
    return firstText(entry, ["originLabel"], text(entry.source) === "folder" ? "LOCAL" : "VELQUART")
}

function name(entry) {
    return firstText(entry, ["displayName", "presetName", "fileName"], "T388 PRESET")
}

function detail(entry) {
    return firstText(entry, ["description", "fileName"], "")
}

// Row i goes to device slot i + 1, written with two digits.
function slotNumber(index) {
    const number = String(index + 1)
    return number.length < 2 ? "0" + number : number
}
