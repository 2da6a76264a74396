.pragma library
.import "StudioMath.js" as StudioMath

// Pure helpers of the section EQ card: the plot's frequency and gain mapping, its texts,
// and a 48 kHz copy of the EQ response used to decide where the inspector card stands.
// Nothing here reads an item; the card passes its measures in.

// The reference plot frame every plot measure is scaled from.
var referenceWidth = 1040
var referenceHeight = 354

var bandColors = ["#A977FF", "#E86A92", "#FF7659", "#F5B94C", "#9AD654",
                  "#55D6A0", "#42C7D9", "#5B9CFF", "#7C78FF", "#F58A45"]

var sampleRate = 48000

// A value that is not a number stays not a number.
function clamp(v, a, b) {
    return StudioMath.clamp(v, a, b)
}

// Missing values read as an empty text.
function text(v) {
    return (v === undefined || v === null) ? "" : String(v)
}

function isBypassLabel(label) {
    return text(label).trim().toUpperCase() === "BYPASS"
}

// Only real numbers reach the model: no text, no null, nothing infinite.
function isFiniteNumber(v) {
    return typeof v === "number" && isFinite(v)
}

function safeQ(q) {
    let n = Number(q)
    if (n === 0 || isNaN(n))
        n = 0.7
    return clamp(n, 0.1, 30)
}

function normF(f) {
    return Math.log(clamp(f, 20, 20000) / 20) / Math.log(1000)
}

function freq(n) {
    return 20 * Math.pow(1000, clamp(n, 0, 1))
}

// Halves upward; a rounded zero is a plain 0, never -0.
function roundTo(v, step) {
    const r = Math.round(v / step) * step
    return r === 0 ? 0 : r
}

function xFor(f, leftPad, plotWidth) {
    return leftPad + normF(f) * plotWidth
}

// The decade thresholds apply to the raw value, so a raw 99.6 Hz gives 100.
function freqForX(x, leftPad, plotWidth) {
    const raw = freq((x - leftPad) / plotWidth)
    if (raw < 100)
        return Math.round(raw)
    if (raw < 1000)
        return Math.round(raw / 5) * 5
    return Math.round(raw / 10) * 10
}

function yFor(g, topPad, plotHeight) {
    return topPad + (24 - clamp(g, -24, 24)) / 48 * plotHeight
}

function rawGainForY(y, topPad, plotHeight) {
    const g = 24 - clamp((y - topPad) / plotHeight, 0, 1) * 48
    const r = Math.round(g * 10) / 10
    return r === 0 ? 0 : r
}

// The magnetic 0 dB line of a plain drag: +-0.3 dB themselves stay.
function gainForY(y, topPad, plotHeight) {
    const g = rawGainForY(y, topPad, plotHeight)
    return Math.abs(g) < 0.3 ? 0 : g
}

function colorFor(i) {
    const n = bandColors.length
    return bandColors[((i % n) + n) % n]
}

function dbLin(db) {
    return Math.pow(10, db / 20)
}

function fmtF(f) {
    return StudioMath.hzLabel(f)
}

function typeShort(t) {
    const s = text(t) === "" ? "BELL" : text(t)
    if (s === "LOW SHELF")
        return "LS"
    if (s === "HIGH SHELF")
        return "HS"
    return "P"
}

// Grid caption of a gain line: +6, 0, -6.
function gainLabel(g) {
    return g > 0 ? "+" + g : String(g)
}

function omega(f) {
    return 2 * Math.PI * clamp(f, 1, sampleRate / 2 - 1) / sampleRate
}

// Audio EQ Cookbook peaking filter, normalised by a0.
function peak(f, q, g) {
    const A = dbLin(g / 2)
    const w = omega(f)
    const alpha = Math.sin(w) / (2 * safeQ(q))
    const c = Math.cos(w)
    const a0 = 1 + alpha / A
    return {
        b0: (1 + alpha * A) / a0,
        b1: -2 * c / a0,
        b2: (1 - alpha * A) / a0,
        a1: -2 * c / a0,
        a2: (1 - alpha / A) / a0
    }
}

// Audio EQ Cookbook shelves in their slope form; the band's Q is the slope.
function shelf(f, q, g, hi) {
    const A = dbLin(g / 2)
    const w = omega(f)
    const S = clamp(safeQ(q), 0.1, 10)
    const alpha = Math.sin(w) / 2 * Math.sqrt(Math.max(0.000001, (A + 1 / A) * (1 / S - 1) + 2))
    const c = Math.cos(w)
    const b = 2 * Math.sqrt(A) * alpha
    if (hi) {
        const a0 = (A + 1) - (A - 1) * c + b
        return {
            b0: A * ((A + 1) + (A - 1) * c + b) / a0,
            b1: -2 * A * ((A - 1) + (A + 1) * c) / a0,
            b2: A * ((A + 1) + (A - 1) * c - b) / a0,
            a1: 2 * ((A - 1) - (A + 1) * c) / a0,
            a2: ((A + 1) - (A - 1) * c - b) / a0
        }
    }
    const a0 = (A + 1) + (A - 1) * c + b
    return {
        b0: A * ((A + 1) - (A - 1) * c + b) / a0,
        b1: 2 * A * ((A - 1) - (A + 1) * c) / a0,
        b2: A * ((A + 1) - (A - 1) * c - b) / a0,
        a1: -2 * ((A - 1) + (A + 1) * c) / a0,
        a2: ((A + 1) + (A - 1) * c - b) / a0
    }
}

// |H(e^jw)| in dB, never below -120 dB.
function mag(c, f) {
    const w = omega(f)
    const cw = Math.cos(w), sw = Math.sin(w), c2w = Math.cos(2 * w), s2w = Math.sin(2 * w)
    const nRe = c.b0 + c.b1 * cw + c.b2 * c2w
    const nIm = -(c.b1 * sw + c.b2 * s2w)
    const dRe = 1 + c.a1 * cw + c.a2 * c2w
    const dIm = -(c.a1 * sw + c.a2 * s2w)
    const ratio = (nRe * nRe + nIm * nIm) / Math.max(1e-12, dRe * dRe + dIm * dIm)
    return 10 * Math.log10(Math.max(ratio, 1e-12))
}

// One band (a map as the model's get returns it) at f.
function bandDb(b, f) {
    if (!b)
        return 0
    const gain = Number(b.gain)
    if (!(Math.abs(gain) >= 0.001))
        return 0
    const type = (text(b.typeName) === "" ? "BELL" : text(b.typeName)).toUpperCase()
    if (type.indexOf("LOW") >= 0 || type === "LS")
        return mag(shelf(b.freq, b.q, gain, false), f)
    if (type.indexOf("HIGH") >= 0 || type === "HS")
        return mag(shelf(b.freq, b.q, gain, true), f)
    return mag(peak(b.freq, b.q, gain), f)
}

// Bessel low-pass magnitude; each scale puts the polynomial's -3.01 dB point at r = 1.
function bessel(order, r) {
    let c, s
    if (order === 4) {
        c = [105, 105, 45, 10, 1]
        s = 2.113917674904216
    } else if (order === 3) {
        c = [15, 15, 6, 1]
        s = 1.7556723686812106
    } else {
        c = [3, 3, 1]
        s = 1.3616541287161308
    }
    const x = Math.max(0, r) * s
    // Powers of j cycle 1, j, -1, -j.
    let re = 0, im = 0, xp = 1
    for (let p = 0; p < c.length; ++p) {
        const term = c[p] * xp
        switch (p % 4) {
        case 0: re += term; break
        case 1: im += term; break
        case 2: re -= term; break
        default: im -= term; break
        }
        xp *= x
    }
    return c[0] / Math.max(1e-12, Math.sqrt(re * re + im * im))
}

// One crossover edge; the high-pass edge is the low-pass shape mirrored about its cut-off.
function crossOne(kind, label, cut, f) {
    const name = (text(label) === "" ? "LR 24" : text(label)).trim().toUpperCase()
    if (name === "BYPASS")
        return 0
    const order = name.indexOf("24") >= 0 ? 4 : (name.indexOf("18") >= 0 ? 3 : 2)
    const r = kind === "lpf" ? Math.max(f, 1) / Math.max(cut, 1) : Math.max(cut, 1) / Math.max(f, 1)
    let m
    if (name.indexOf("BESSEL") >= 0)
        m = bessel(order, r)
    else if (name.indexOf("LR") >= 0)
        m = 1 / (1 + Math.pow(r, 4))
    else
        m = 1 / Math.sqrt(1 + Math.pow(r, 2 * order))
    return 20 * Math.log10(Math.max(m, 1e-12))
}

// Both edges of a crossover {hpfHz, lpfHz, hpType, lpType}; a bypassed edge adds nothing.
function crossDb(crossover, f) {
    let sum = 0
    if (!isBypassLabel(crossover.hpType))
        sum += crossOne("hpf", crossover.hpType, Number(crossover.hpfHz) || 20, f)
    if (!isBypassLabel(crossover.lpType))
        sum += crossOne("lpf", crossover.lpType, Number(crossover.lpfHz) || 20000, f)
    return sum
}

// The whole section: the crossover plus every band, held to +-48 dB.
function totalDb(crossover, bands, f) {
    let sum = crossDb(crossover, f)
    for (let i = 0; i < bands.length; ++i)
        sum += bandDb(bands[i], f)
    return clamp(sum, -48, 48)
}

// One wheel notch on Q: 0.1, or 0.02 fine, kept to two decimals.
function wheelQ(q, direction, fine) {
    const step = fine ? 0.02 : 0.1
    return Math.round(clamp(safeQ(q) + direction * step, 0.1, 30) * 100) / 100
}

// Q of a Q drag from an unquantised Q and a vertical movement in px (up is negative).
function dragQ(q, dy, fine) {
    const k = fine ? 0.003 : 0.012
    return clamp(safeQ(q) * Math.exp(-dy * k), 0.1, 30)
}

function quantizeQ(q) {
    return Math.round(q * 100) / 100
}
