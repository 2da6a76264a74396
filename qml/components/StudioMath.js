.pragma library

// Number and colour helpers the controls share: range clamping, step snapping, rounding,
// the alpha of a colour and the short frequency texts. Plain functions over values, so a
// test calls them directly.

// Math.max and Math.min pass a NaN through: a value that is not a number stays one, and
// the caller's finiteness check drops it.
function clamp(v, lo, hi) {
    return Math.max(lo, Math.min(hi, v))
}

// The nearest multiple of step; Math.round takes halves towards positive infinity. A step
// that is not a positive finite number snaps nothing: v / 0 would turn the value into NaN
// or an infinity.
function snap(v, step) {
    return (step > 0 && isFinite(step)) ? Math.round(v / step) * step : v
}

// Snapped to the step, then held in the range.
function quantize(v, step, lo, hi) {
    return clamp(snap(v, step), lo, hi)
}

// Rounded to `digits` decimals the way its text reads (toFixed: the exact double, ties
// away from zero); this also drops the binary noise a snap leaves (0.30000000000000004).
function roundFixed(v, digits) {
    return Number(v.toFixed(digits))
}

// Rounded to `digits` decimals with halves away from zero, measured on the scaled value.
function roundHalfAway(v, digits) {
    const scale = Math.pow(10, digits)
    return Math.sign(v) * Math.round(Math.abs(v) * scale) / scale
}

// The colour c with its alpha replaced.
function alpha(c, a) {
    return Qt.rgba(c.r, c.g, c.b, a)
}

// A control's frequency readout: "1.25k" below 10 kHz, "12.5k" above, and lower values
// with the control's own decimals.
function hzReadout(v, decimals) {
    if (v >= 1000)
        return (v / 1000).toFixed(v < 10000 ? 2 : 1) + "k"
    return Number(v).toFixed(decimals)
}

// A frequency label on the EQ plot: "2k", "1.5k", "250". toFixed rounds the exact double,
// so a true tie such as 1.25 rounds up.
function hzLabel(f) {
    if (f >= 1000) {
        const k = f / 1000
        return (Number.isInteger(k) ? String(k) : k.toFixed(1)) + "k"
    }
    return String(Math.round(f))
}

// The tallest height up to `available` that ends on a whole row of a list with rows of
// `rowHeight` set `gap` apart; `available` itself when not even one row fits.
function wholeRowsHeight(available, rowHeight, gap) {
    const rows = Math.floor((available + gap) / (rowHeight + gap))
    return rows > 0 ? rows * (rowHeight + gap) - gap : available
}
