.pragma library
.import "StudioMath.js" as StudioMath

// The static transfer curve of the rack compressor cards: a soft-knee compressor plotted
// over -60..0 dB on both axes. Pure functions: the card passes in its canvas size.

var floorDb = -60
var kneeDb = 4

function clamp(v, a, b) {
    return StudioMath.clamp(v, a, b)
}

function finiteOr(v, fallback) {
    const n = Number(v)
    return isFinite(n) ? n : fallback
}

// The threshold and ratio the curve is drawn for: a value that is no finite number gives
// -20 dB and 1:1.
function threshold(v) {
    return clamp(finiteOr(v, -20), floorDb, 0)
}

function ratio(v) {
    return clamp(finiteOr(v, 1), 1, 100)
}

function outDb(x, th, r) {
    const half = kneeDb / 2
    if (x <= th - half)
        return x
    const hard = th + (x - th) / r
    if (x >= th + half)
        return hard
    const u = (x - (th - half)) / kneeDb
    return x + (hard - x) * u * u * (3 - 2 * u)
}

// Plot frame of a w x h canvas: margins scale with the nominal 400 x 206 design.
function frame(w, h) {
    const left = w * 36 / 400
    const right = w * 22 / 400
    const top = h * 18 / 206
    const bottom = h * 30 / 206
    return { w: w, h: h, left: left, right: right, top: top, bottom: bottom,
             plotW: Math.max(1, w - left - right), plotH: Math.max(1, h - top - bottom) }
}

function xx(f, db) {
    return f.left + (db - floorDb) / -floorDb * f.plotW
}

function yy(f, db) {
    return f.h - f.bottom - (clamp(db, floorDb, 0) - floorDb) / -floorDb * f.plotH
}

// The chips' whole numbers: halves go upward and no "-0" is written.
function chipNumber(v) {
    const n = Math.round(Number(v))
    if (!isFinite(n))
        return "0"
    return n === 0 ? "0" : String(n)
}
