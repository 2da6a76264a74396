import QtQuick
import QtTest
import "../../qml/components/StudioMath.js" as StudioMath

// The helpers every control shares: clamping, snapping, rounding, colour alpha and the
// frequency texts, including the inputs no control should ever report (NaN, infinities,
// zero and negative steps).
TestCase {
    name: "StudioMath"

    // `result` NaN means the helper passes the NaN through.
    function checkNumber(actual, expected) {
        if (isNaN(expected))
            verify(isNaN(actual), "expected NaN, got " + actual)
        else
            compare(actual, expected)
    }

    // Rows of 40 px set 3 px apart: n rows take 43 n - 3 px.
    function test_wholeRowsHeight_data() {
        return [
            { tag: "exactly seven rows", available: 298, result: 298 },
            { tag: "seven and a half rows", available: 320, result: 298 },
            { tag: "just short of eight", available: 340, result: 298 },
            { tag: "eight rows", available: 341, result: 341 },
            { tag: "a fractional height", available: 340.75, result: 298 },
            { tag: "one row", available: 40, result: 40 },
            { tag: "less than a row keeps what there is", available: 25, result: 25 },
            { tag: "nothing", available: 0, result: 0 },
        ]
    }

    function test_wholeRowsHeight(data) {
        compare(StudioMath.wholeRowsHeight(data.available, 40, 3), data.result)
    }

    function test_clamp_data() {
        return [
            { tag: "inside", v: 3, lo: 0, hi: 10, result: 3 },
            { tag: "below", v: -5, lo: 0, hi: 3, result: 0 },
            { tag: "above", v: 5, lo: 0, hi: 3, result: 3 },
            { tag: "negative range", v: -30, lo: -24, hi: -6, result: -24 },
            { tag: "single point", v: 7, lo: 5, hi: 5, result: 5 },
            { tag: "NaN stays NaN", v: NaN, lo: 0, hi: 1, result: NaN },
            { tag: "+Infinity to the top", v: Infinity, lo: 0, hi: 1, result: 1 },
            { tag: "-Infinity to the bottom", v: -Infinity, lo: 0, hi: 1, result: 0 },
            { tag: "numeric text", v: "12", lo: 0, hi: 10, result: 10 },
        ]
    }

    function test_clamp(data) {
        checkNumber(StudioMath.clamp(data.v, data.lo, data.hi), data.result)
    }

    function test_snap_data() {
        return [
            { tag: "to the nearest step", v: 1.26, step: 0.5, result: 1.5 },
            { tag: "half goes up", v: 0.25, step: 0.5, result: 0.5 },
            { tag: "negative half goes up", v: -0.75, step: 0.5, result: -0.5 },
            { tag: "large step", v: 1002.5, step: 5, result: 1005 },
            { tag: "zero step snaps nothing", v: 1.26, step: 0, result: 1.26 },
            { tag: "negative step snaps nothing", v: 1.26, step: -0.5, result: 1.26 },
            { tag: "NaN step snaps nothing", v: 1.26, step: NaN, result: 1.26 },
            { tag: "infinite step snaps nothing", v: 1.26, step: Infinity, result: 1.26 },
            { tag: "NaN value stays NaN", v: NaN, step: 0.5, result: NaN },
        ]
    }

    function test_snap(data) {
        checkNumber(StudioMath.snap(data.v, data.step), data.result)
    }

    function test_quantize_data() {
        return [
            { tag: "snapped inside", v: 3.3, step: 0.5, lo: -12, hi: 12, result: 3.5 },
            { tag: "snapped past the top is clamped", v: 13, step: 5, lo: -12, hi: 12, result: 12 },
            { tag: "clamped below", v: -40, step: 0.5, lo: -12, hi: 12, result: -12 },
            { tag: "zero step only clamps", v: 12.7, step: 0, lo: -12, hi: 12, result: 12 },
            { tag: "infinite value", v: -Infinity, step: 0.5, lo: -12, hi: 12, result: -12 },
            { tag: "NaN value", v: NaN, step: 0.5, lo: -12, hi: 12, result: NaN },
        ]
    }

    function test_quantize(data) {
        checkNumber(StudioMath.quantize(data.v, data.step, data.lo, data.hi), data.result)
    }

    // The two roundings differ only where the decimal text and the scaled value disagree.
    function test_rounding_data() {
        return [
            { tag: "float residue", v: 0.30000000000000004, digits: 3, fixed: 0.3, away: 0.3 },
            { tag: "exact half", v: 2.5, digits: 0, fixed: 3, away: 3 },
            { tag: "negative exact half", v: -2.5, digits: 0, fixed: -3, away: -3 },
            { tag: "half a thousandth", v: 0.0625, digits: 3, fixed: 0.063, away: 0.063 },
            { tag: "1.005 is below the half", v: 1.005, digits: 2, fixed: 1, away: 1 },
            { tag: "1.45 reads as below the half", v: 1.45, digits: 1, fixed: 1.4, away: 1.5 },
            { tag: "negative", v: -0.1234, digits: 3, fixed: -0.123, away: -0.123 },
            { tag: "NaN", v: NaN, digits: 3, fixed: NaN, away: NaN },
        ]
    }

    function test_rounding(data) {
        checkNumber(StudioMath.roundFixed(data.v, data.digits), data.fixed)
        checkNumber(StudioMath.roundHalfAway(data.v, data.digits), data.away)
    }

    function test_alpha_data() {
        return [
            { tag: "named colour", color: "#FF8000", a: 0.25 },
            { tag: "opaque to clear", color: "#FF4CC3D6", a: 0 },
            { tag: "transparent to opaque", color: "transparent", a: 1 },
        ]
    }

    function test_alpha(data) {
        const source = Qt.color(data.color)
        const c = StudioMath.alpha(source, data.a)
        fuzzyCompare(c.r, source.r, 0.002)
        fuzzyCompare(c.g, source.g, 0.002)
        fuzzyCompare(c.b, source.b, 0.002)
        fuzzyCompare(c.a, data.a, 0.002)
    }

    function test_hzReadout_data() {
        return [
            { tag: "below a kilohertz", v: 440.25, decimals: 1, text: "440.3" },
            { tag: "whole hertz", v: 999.4, decimals: 0, text: "999" },
            { tag: "one kilohertz", v: 1000, decimals: 0, text: "1.00k" },
            { tag: "two decimals below 10k", v: 1234, decimals: 0, text: "1.23k" },
            { tag: "one decimal from 10k", v: 10000, decimals: 0, text: "10.0k" },
            { tag: "top of the band", v: 20000, decimals: 0, text: "20.0k" },
            { tag: "NaN", v: NaN, decimals: 0, text: "NaN" },
        ]
    }

    function test_hzReadout(data) {
        compare(StudioMath.hzReadout(data.v, data.decimals), data.text)
    }

    function test_hzLabel_data() {
        return [
            { tag: "whole kilohertz", f: 2000, text: "2k" },
            { tag: "tenths", f: 1500, text: "1.5k" },
            { tag: "a true tie rounds up", f: 1250, text: "1.3k" },
            { tag: "below a kilohertz rounds", f: 250.5, text: "251" },
            { tag: "lowest", f: 20, text: "20" },
        ]
    }

    function test_hzLabel(data) {
        compare(StudioMath.hzLabel(data.f), data.text)
    }
}
