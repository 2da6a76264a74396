// Channel lists of the rack fader panels as their hosts build them from the device state
// map, with the hosts' fallbacks for values the map does not hold.
.pragma library

function pick(value, fallback) {
    return value === undefined || value === null ? fallback : value
}

function groupValue(state, group, key, fallback) {
    const g = state ? state[group] : undefined
    return pick(g ? g[key] : undefined, fallback)
}

function nestedValue(state, group, section, key, fallback) {
    const g = state ? state[group] : undefined
    const s = g ? g[section] : undefined
    return pick(s ? s[key] : undefined, fallback)
}

function level(label, value) {
    return { label: label, value: value, from: 0, to: 100, step: 1, unit: "%", decimals: 0 }
}

function volume(label, value) {
    return { label: label, value: value, from: -37.5, to: 24, step: 0.5, unit: "dB", decimals: 1 }
}

function sends(state, bus, fallbacks) {
    return [
        level("MIC", nestedValue(state, "outputs", bus, "micDirect", fallbacks[0])),
        level("MUSIC", nestedValue(state, "outputs", bus, "musicLevel", fallbacks[1])),
        level("REV", nestedValue(state, "outputs", bus, "reverbLevel", fallbacks[2])),
        level("ECHO", nestedValue(state, "outputs", bus, "echoLevel", fallbacks[3])),
    ]
}

function micInputs(state) {
    return [
        { label: "MIC A", value: groupValue(state, "mic", "micAVol", 96), from: 0, to: 100, step: 1, unit: "", decimals: 0 },
        { label: "MIC B", value: groupValue(state, "mic", "micBVol", 96), from: 0, to: 100, step: 1, unit: "", decimals: 0 },
        { label: "FBX", badge: "A+B", value: groupValue(state, "mic", "fbxLevel", 7), from: 0, to: 20, step: 1, unit: "", decimals: 0 },
    ]
}

function reverb(state) {
    return [
        { label: "LEVEL", value: nestedValue(state, "effects", "reverb", "level", 100), from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
        { label: "DECAY", value: nestedValue(state, "effects", "reverb", "decayMs", 1575), from: 100, to: 5000, step: 5, unit: "ms", decimals: 0 },
        { label: "PRE", value: nestedValue(state, "effects", "reverb", "predelayMs", 25), from: 0, to: 300, step: 1, unit: "ms", decimals: 0 },
    ]
}

function echo(state) {
    return [
        { label: "LEVEL", value: nestedValue(state, "effects", "echo", "level", 100), from: 0, to: 100, step: 1, unit: "%", decimals: 0 },
        { label: "REPEAT", value: nestedValue(state, "effects", "echo", "repeat", 12), from: 0, to: 100, step: 1, unit: "", decimals: 0 },
        { label: "DELAY", value: nestedValue(state, "effects", "echo", "leftDelayMs", 400), from: 0, to: 1000, step: 1, unit: "ms", decimals: 0 },
    ]
}

function stereoBus(state, bus, fallbacks) {
    return [volume("L", nestedValue(state, "outputs", bus, "lVolDb", 12)),
            volume("R", nestedValue(state, "outputs", bus, "rVolDb", 12))].concat(sends(state, bus, fallbacks))
}

function monoBus(state, bus, label, fallbacks) {
    return [volume(label, nestedValue(state, "outputs", bus, "outputVolDb", 12))].concat(sends(state, bus, fallbacks))
}

function startupLimits(state) {
    const limit = (label, key, fallback) => ({ label: label, value: groupValue(state, "system", key, fallback),
                                               from: 0, to: 84, step: 1, unit: "", decimals: 0 })
    return [limit("MUSIC INIT", "musicInitVol", 25), limit("MUSIC MAX", "musicMaxVol", 84),
            limit("MIC INIT", "micInitVol", 25), limit("MIC MAX", "micMaxVol", 84),
            limit("EFFECT INIT", "effectInitLevel", 25)]
}

// The list the host of a panel with this title builds.
function forTitle(title, state) {
    switch (title) {
    case "Mic Inputs": return micInputs(state)
    case "Reverb": return reverb(state)
    case "Echo": return echo(state)
    case "Main Bus": return stereoBus(state, "main", [100, 100, 90, 95])
    case "Surround Bus": return stereoBus(state, "surround", [87, 85, 80, 75])
    case "Center Bus": return monoBus(state, "center", "CTR", [88, 85, 87, 85])
    case "Subwoofer Bus": return monoBus(state, "sub", "SUB", [0, 88, 0, 0])
    case "Startup Limits": return startupLimits(state)
    default: return []
    }
}

const titles = ["Mic Inputs", "Reverb", "Echo", "Main Bus", "Surround Bus", "Center Bus", "Subwoofer Bus",
                "Startup Limits"]
