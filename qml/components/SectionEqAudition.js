.pragma library

// The audition controls of a section EQ card: two A/B compare memories, a reversible EQ
// bypass and an EQ reset. They keep their memories in the card (`eq`) and write only
// ordinary band edits through its model, so each changed band leaves as one state edit.

// The model's bands as a new record; every value is copied, never a live row.
function captureEqState(eq) {
    const bands = []
    const model = eq.bands
    const count = model ? model.count : 0
    for (let i = 0; i < count; ++i) {
        const b = model.get(i)
        bands.push({ freq: Number(b.freq), gain: Number(b.gain), q: Number(b.q), typeName: String(b.typeName) })
    }
    return { bands: bands }
}

function cloneState(state) {
    if (!state || !state.bands)
        return null
    return { bands: state.bands.map((b) => ({ freq: b.freq, gain: b.gain, q: b.q, typeName: b.typeName })) }
}

function primeCompareFromCurrent(eq) {
    eq.compareA = captureEqState(eq)
    eq.compareB = captureEqState(eq)
    eq.compareSide = "A"
}

function updateActiveCompareSnapshot(eq) {
    if (eq.compareApplying || eq.eqBypassActive)
        return
    if (eq.compareSide === "B")
        eq.compareB = captureEqState(eq)
    else
        eq.compareA = captureEqState(eq)
}

// The model's setters skip unchanged values, so only rows that differ send anything.
function applyEqState(eq, state) {
    if (!state || !state.bands)
        return
    const model = eq.bands
    eq.compareApplying = true
    try {
        const rows = Math.min(model ? model.count : 0, state.bands.length)
        for (let i = 0; i < rows; ++i) {
            const b = state.bands[i]
            model.setBand(i, Number(b.freq), Number(b.gain), Number(b.q))
            model.setBandType(i, String(b.typeName))
        }
    } finally {
        eq.compareApplying = false
    }
    eq.selectBand(Math.min(eq.selectedIndex, (model ? model.count : 0) - 1))
}

function initializeCompareIfNeeded(eq) {
    if (!eq.compareA || !eq.compareB)
        primeCompareFromCurrent(eq)
}

function saveCompareSide(eq) {
    initializeCompareIfNeeded(eq)
    updateActiveCompareSnapshot(eq)
}

// A real 0 dB setting of every band, not a switch of the processor: releasing writes the
// remembered bands back over anything that arrived meanwhile.
function setEqBypass(eq, enabled) {
    const on = !!enabled
    if (on === eq.eqBypassActive)
        return
    const model = eq.bands
    if (on) {
        saveCompareSide(eq)
        eq.bypassSnapshot = captureEqState(eq)
        eq.eqBypassActive = true
        const rows = eq.bypassSnapshot.bands
        for (let i = 0; i < rows.length; ++i)
            model.setBand(i, rows[i].freq, 0, rows[i].q)
    } else {
        const saved = cloneState(eq.bypassSnapshot)
        eq.eqBypassActive = false
        eq.bypassSnapshot = null
        applyEqState(eq, saved)
        updateActiveCompareSnapshot(eq)
    }
    eq.repaint()
}

function selectCompareSide(eq, side) {
    const target = String(side).toUpperCase() === "B" ? "B" : "A"
    if (eq.eqBypassActive)
        setEqBypass(eq, false)
    initializeCompareIfNeeded(eq)
    saveCompareSide(eq)
    if (target === eq.compareSide)
        return
    eq.compareSide = target
    applyEqState(eq, target === "B" ? eq.compareB : eq.compareA)
    eq.repaint()
}

// The crossover edges keep their frequencies and types; the other side keeps its memory.
function resetAllVerified(eq) {
    if (eq.eqBypassActive)
        setEqBypass(eq, false)
    const model = eq.bands
    const count = model ? model.count : 0
    for (let i = 0; i < count; ++i)
        model.resetBand(i)
    eq.selectBand(0)
    updateActiveCompareSnapshot(eq)
    eq.repaint()
}

// Model replacement: forget everything of the old model without writing to either.
function restartCompare(eq) {
    eq.compareA = null
    eq.compareB = null
    eq.compareSide = "A"
    eq.compareApplying = false
    eq.eqBypassActive = false
    eq.bypassSnapshot = null
    eq.modelDataSerial = 0
    eq.lastUserBandSerial = 0
    eq.selectBand(0)
    primeCompareFromCurrent(eq)
    eq.repaint()
}
