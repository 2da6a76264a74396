// The response maths of the curve item against values worked out separately: the grid, the
// band biquads evaluated as H(z) on the unit circle with complex exponentials, and the
// crossover edges from their analogue prototypes with complex arithmetic. The expected
// numbers below come from that separate computation, not from the code under test.

#include "eq/EqResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace eqcurve;

namespace {

// The expected values are printed to six decimals, so a tolerance of 1e-4 dB absorbs their
// rounding while still catching any real change in the maths.
constexpr double kDbTolerance = 1e-4;

// Grid point i lies at 20 * 1000^(i/719) Hz, so neighbours differ by 1000^(1/719) ≈ 1.009654; for
// example, i = 359 gives 629.42 Hz, just under the 630 Hz bell used in the window tests.
TEST(EqResponseGrid, SpansThreeDecadesLogarithmically)
{
    const CurveGrid &grid = curveGrid();
    // The two ends are compared exactly, so the grid must hit 20 Hz and 20 kHz without drift from
    // repeated multiplication.
    EXPECT_EQ(grid.frequencies[0], 20.0);
    EXPECT_NEAR(grid.frequencies[359], 629.424676, 1e-5);
    EXPECT_NEAR(grid.frequencies[360], 635.500983, 1e-5);
    EXPECT_EQ(grid.frequencies[719], 20000.0);
    for (int i = 1; i < kCurvePoints; ++i)
        EXPECT_NEAR(grid.frequencies[i] / grid.frequencies[i - 1], 1.00965, 1e-5) << i;
    // The trigonometric tables hold w = 2 pi f / 48000 and 2w.
    const double w = 2.0 * 3.14159265358979323846 * 20000.0 / 48000.0;
    // At 20 kHz and a 48 kHz rate, w = 5π/6 ≈ 2.618 rad, so cos w ≈ -0.866; the tables must match
    // the library to 1e-12.
    EXPECT_NEAR(grid.cosW[719], std::cos(w), 1e-12);
    EXPECT_NEAR(grid.sinW[719], std::sin(w), 1e-12);
    EXPECT_NEAR(grid.cos2W[719], std::cos(2 * w), 1e-12);
    EXPECT_NEAR(grid.sin2W[719], std::sin(2 * w), 1e-12);
    // A second call must return the very same object, so every item shares one grid built once.
    EXPECT_EQ(&curveGrid(), &grid) << "one grid for every item";
}

TEST(EqResponseLog, InlineLogarithmAgreesWithTheLibrary)
{
    // Stepping by 1.0137 (not a power of ten) gives about 4,200 values whose mantissas fall all
    // over the range, across 25 decades.
    for (double value = 1e-12; value < 1e13; value *= 1.0137)
        ASSERT_NEAR(log10Positive(value), std::log10(value), 1e-12) << value;
    // Exact powers of ten must come out close to whole numbers, and the pairs just either side of
    // √2 and 1/√2 probe both sides of those mantissa values with a tighter 1e-13.
    for (double value : {1.0, 10.0, 0.1, 1.4142135623730951, 1.4142135623730954, 0.7071067811865475, 2.0, 0.5})
        EXPECT_NEAR(log10Positive(value), std::log10(value), 1e-13) << value;
    // Outside the normal range the library answers.
    EXPECT_EQ(log10Positive(std::numeric_limits<double>::denorm_min()),
              std::log10(std::numeric_limits<double>::denorm_min()));
    // Zero and infinity must both give an infinity and NaN must stay NaN, as std::log10 does.
    EXPECT_TRUE(std::isinf(log10Positive(0.0)));
    EXPECT_TRUE(std::isinf(log10Positive(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(log10Positive(std::numeric_limits<double>::quiet_NaN())));
}

// One row of the band table: its name becomes the test name through the lambda at the end of the
// instantiation.
struct BandCase
{
    const char *name;
    double frequency;
    double gain;
    double q;
    // The filter type label as a user might write it; several rows vary only this to show how
    // labels are read.
    const char *type;
    // Expected dB at grid points 0, 100, 359, 500 and 719.
    double expected[5];
};

// These grid points sit at 20 Hz, about 52 Hz, 629 Hz, about 2.44 kHz and 20 kHz, spanning the
// range.
const int kCheckedPoints[5] = {0, 100, 359, 500, 719};

class BandResponse : public ::testing::TestWithParam<BandCase>
{
};

TEST_P(BandResponse, MatchesTheCookbookFormsOnTheGrid)
{
    const BandCase &c = GetParam();
    // Coefficients are built from the raw parameters, then evaluated in dB at all 720 grid points,
    // of which five are checked.
    const Curve curve = bandResponseDb(bandCoefficients(c.frequency, c.gain, c.q, QString::fromUtf8(c.type)));
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(curve[kCheckedPoints[k]], c.expected[k], kDbTolerance) << "grid point " << kCheckedPoints[k];
}

// Rows with identical expected numbers pin down equivalences: "LS" and " low shelf " must give the
// same curve, so abbreviation, case and padding make no difference, and zero and negative
// frequencies must match each other, with exactly 6 dB at the 20 Hz point.
INSTANTIATE_TEST_SUITE_P(
    Cases, BandResponse,
    ::testing::Values(
        BandCase{"Bell6dB1kHz", 1000, 6, 1, "BELL", {0.002589, 0.017716, 3.114030, 1.198285, 0.002002}},
        BandCase{"LowShelfLowerCaseWithBlanks",
                 100,
                 6,
                 0.707,
                 " low shelf ",
                 {5.886508, 5.092100, 0.070223, 0.004454, 0.000008}},
        BandCase{"LsIsLowShelf", 100, 6, 0.707, "LS", {5.886508, 5.092100, 0.070223, 0.004454, 0.000008}},
        BandCase{"HsIsHighShelf", 5000, -9, 0.5, "HS", {-0.000159, -0.001087, -0.154165, -1.799372, -8.912629}},
        BandCase{"WideHighShelf", 8000, 12, 0.1, "HIGH SHELF", {0.000749, 0.005114, 0.651707, 3.807202, 9.866293}},
        BandCase{"EmptyTypeIsPeaking", 2000, 4, 2, "", {0.000102, 0.000700, 0.120771, 2.406287, 0.001292}},
        BandCase{"ShelfQ20ActsAs10", 300, 8, 20, "LOW SHELF", {8.036891, 8.259443, -2.513258, -0.124927, -0.000229}},
        BandCase{"PeakingQ20StaysNarrow", 300, 8, 20, "BELL", {0.000103, 0.000741, 0.008705, 0.000352, 0.000001}},
        BandCase{"ZeroHzIsEvaluatedAt20Hz", 0, 6, 1, "BELL", {6.0, 1.047273, 0.006549, 0.000429, 0.000001}},
        BandCase{"NegativeHzIsEvaluatedAt20Hz", -50, 6, 1, "BELL", {6.0, 1.047273, 0.006549, 0.000429, 0.000001}},
        BandCase{
            "GainMinusOneThousandthIsComputed", 1000, -0.001, 1, "BELL", {0.0, -0.000003, -0.000520, -0.000192, 0.0}},
        BandCase{"GainClampsTo24", 1000, 30, 1, "BELL", {0.027280, 0.183839, 12.302544, 6.722810, 0.021107}},
        BandCase{"AnyNameWithLowIsALowShelf", 200, 5, 1, "slow", {4.999472, 4.975497, 0.053091, 0.000231, 0.0}},
        BandCase{"AnyNameWithHighIsAHighShelf", 200, 5, 1, "xhighx", {0.000528, 0.024503, 4.946909, 4.999769, 5.0}},
        BandCase{"GainBelowOneThousandthIsFlat", 1000, 0.0005, 1, "BELL", {0, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<BandCase> &info) { return std::string(info.param.name); });

// A grid whose every point lies on one frequency, to read a response off the grid points.
CurveGrid gridAt(double frequencyHz)
{
    // Every point of this grid holds the same frequency, so index 0 of a response on it is the
    // response at exactly that frequency.
    CurveGrid grid;
    // The 48 kHz rate must match the one the shared grid uses, or the two would disagree for the
    // same frequency.
    const double w = 2.0 * 3.14159265358979323846 * frequencyHz / 48000.0;
    grid.frequencies.fill(frequencyHz);
    grid.cosW.fill(std::cos(w));
    grid.sinW.fill(std::sin(w));
    grid.cos2W.fill(std::cos(2 * w));
    grid.sin2W.fill(std::sin(2 * w));
    return grid;
}

// 1000 Hz falls between grid points 407 and 408 (1000 Hz is point 407.17), so the exact centre
// reaches 6 dB but the grid's highest value stays just under it.
TEST(EqBandMaths, BellReachesItsGainAtTheCentreThatNoGridPointHolds)
{
    const BandBiquad bell = bandCoefficients(1000, 6, 1, QStringLiteral("BELL"));
    EXPECT_NEAR(bandResponseDb(bell, gridAt(1000))[0], 6.0, kDbTolerance);
    const Curve onGrid = bandResponseDb(bell);
    // Starts far below any value a band can produce, so the first grid value always replaces it.
    float peak = -1000;
    for (float value : onGrid)
        peak = std::max(peak, value);
    EXPECT_LT(peak, 6.0f);
    EXPECT_GT(peak, 5.99f);
}

// Equality is exact, so the Q clamp must act before the coefficients are built: shelves stop at 10
// and peaking bands at 30.
TEST(EqBandMaths, ShelfQIsClampedToTenButPeakingQIsNot)
{
    const auto curve = [](double q, const char *type) {
        return bandResponseDb(bandCoefficients(300, 8, q, QString::fromLatin1(type)));
    };
    EXPECT_EQ(curve(20, "LOW SHELF"), curve(10, "LOW SHELF"));
    EXPECT_EQ(curve(20, "HS"), curve(10, "HS"));
    EXPECT_NE(curve(20, "BELL"), curve(10, "BELL"));
    EXPECT_EQ(curve(30, "BELL"), curve(45, "BELL")) << "peaking q is clamped to 30";
}

TEST(EqBandMaths, NeutralAndNonFiniteBandsAreFlat)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Curve zeros{};
    // A gain too small to matter, a NaN frequency, infinite gains and a NaN Q must all fall back
    // to the same neutral filter.
    for (const BandBiquad &biquad : {bandCoefficients(1000, 0.0005, 1, "BELL"), bandCoefficients(nan, 6, 1, "BELL"),
                                     bandCoefficients(1000, inf, 1, "BELL"), bandCoefficients(1000, 6, nan, "HS"),
                                     bandCoefficients(1000, -inf, 1, "LS")}) {
        EXPECT_FALSE(biquad.valid);
        EXPECT_EQ(biquad.b0, 1.0);
        // With b0 at 1 and these four summing to zero, the neutral filter passes the signal
        // unchanged.
        EXPECT_EQ(biquad.b1 + biquad.b2 + biquad.a1 + biquad.a2, 0.0);
        // The flat response is compared element by element against an all-zero curve, so it must
        // be exactly 0 dB everywhere, not merely close.
        EXPECT_EQ(bandResponseDb(biquad), zeros);
    }
    // -0.001 dB still counts as a real band while 0.0005 dB does not, so the threshold lies
    // between those magnitudes.
    EXPECT_TRUE(bandCoefficients(1000, -0.001, 1, "BELL").valid);
}

// One crossover row: which edge, the label to parse, the cutoff, the frequency evaluated and the
// expected dB.
struct EdgeCase
{
    const char *name;
    bool lowPass;
    const char *label;
    double cutoff;
    double frequency;
    double expectedDb;
};

class CrossoverEdgeResponse : public ::testing::TestWithParam<EdgeCase>
{
};

TEST_P(CrossoverEdgeResponse, MatchesTheAnaloguePrototype)
{
    const EdgeCase &c = GetParam();
    EXPECT_NEAR(crossoverEdgeDb(c.lowPass, QString::fromUtf8(c.label), c.cutoff, c.frequency), c.expectedDb,
                kDbTolerance);
}

// -3.010300 is 10·log10(0.5), half power, and -6.020600 is 20·log10(0.5), half amplitude; the
// octave values follow each family's slope, so Butterworth 12 gives about -12.3 dB.
INSTANTIATE_TEST_SUITE_P(Cases, CrossoverEdgeResponse,
                         ::testing::Values(
                             // At the cutoff every Butterworth and Bessel order is 3 dB down; Linkwitz-Riley 6 dB.
                             EdgeCase{"Butter12AtCutoff", true, "LP Butter 12", 1000, 1000, -3.010300},
                             EdgeCase{"Butter18AtCutoff", true, "LP Butter 18", 1000, 1000, -3.010300},
                             EdgeCase{"Butter24AtCutoff", false, "HP Butter 24", 1000, 1000, -3.010300},
                             EdgeCase{"Bessel12AtCutoff", true, "LP Bessel 12", 1000, 1000, -3.010300},
                             EdgeCase{"Bessel18AtCutoff", false, "HP Bessel 18", 1000, 1000, -3.010300},
                             EdgeCase{"Bessel24AtCutoff", true, "LP Bessel 24", 1000, 1000, -3.010300},
                             EdgeCase{"LR24AtCutoff", true, "LP LR 24", 1000, 1000, -6.020600},
                             // One octave into the stop band, on either edge.
                             EdgeCase{"Butter12OctaveLow", true, "LP Butter 12", 1000, 2000, -12.304489},
                             EdgeCase{"Butter18OctaveLow", true, "LP Butter 18", 1000, 2000, -18.129134},
                             EdgeCase{"Butter24OctaveLow", true, "LP Butter 24", 1000, 2000, -24.099331},
                             EdgeCase{"Butter12OctaveHigh", false, "HP Butter 12", 1000, 500, -12.304489},
                             EdgeCase{"Butter24OctaveHigh", false, "HP Butter 24", 1000, 500, -24.099331},
                             EdgeCase{"Bessel12OctaveLow", true, "LP Bessel 12", 1000, 2000, -9.815283},
                             EdgeCase{"Bessel18OctaveLow", true, "LP Bessel 18", 1000, 2000, -12.000283},
                             EdgeCase{"Bessel24OctaveLow", true, "LP Bessel 24", 1000, 2000, -13.405395},
                             EdgeCase{"Bessel18OctaveHigh", false, "HP Bessel 18", 1000, 500, -12.000283},
                             EdgeCase{"LR24OctaveLow", true, "LP LR 24", 1000, 2000, -24.608978},
                             EdgeCase{"LR24OctaveHigh", false, "HP LR 24", 1000, 500, -24.608978},
                             EdgeCase{"LRIsFourthOrderWhateverTheDigits", true, "LP LR 12", 1000, 2000, -24.608978},
                             // Two octaves into the pass band.
                             EdgeCase{"Butter12PassBand", true, "LP Butter 12", 1000, 250, -0.016932},
                             EdgeCase{"Bessel12PassBand", true, "LP Bessel 12", 1000, 250, -0.170831},
                             EdgeCase{"Bessel24PassBand", true, "LP Bessel 24", 1000, 250, -0.173982},
                             EdgeCase{"LR24PassBand", true, "LP LR 24", 1000, 250, -0.033863},
                             // Labels: neither "24" nor "18" means second order; any other family word is Butterworth.
                             EdgeCase{"HpButter12IsSecondOrder", false, "HP Butter 12", 1000, 500, -12.304489},
                             EdgeCase{"HpBessel12IsSecondOrder", false, "HP Bessel 12", 1000, 500, -9.815283},
                             EdgeCase{"UnknownFamilyIsButterworth", true, "LP Chebyshev 18", 1000, 2000, -18.129134},
                             EdgeCase{"LowerCaseBessel", true, " lp bessel 24 ", 1000, 2000, -13.405395},
                             EdgeCase{"BypassIsZero", true, "Bypass", 1000, 20000, 0.0},
                             EdgeCase{"LowerBypassIsZero", false, "bypass", 1000, 20, 0.0},
                             EdgeCase{"PaddedBypassIsZero", true, " BYPASS ", 20, 20000, 0.0},
                             // Frequencies and cutoffs below 1 Hz are read as 1 Hz.
                             EdgeCase{"ZeroCutoffAndFrequency", true, "LP Butter 12", 0, 0, -3.010300},
                             EdgeCase{"NegativeCutoffAndFrequency", false, "HP Butter 12", -5, -20, -3.010300},
                             EdgeCase{"BesselBelowOneHz", true, "LP Bessel 24", 0.5, 0.25, -3.010300}),
                         [](const ::testing::TestParamInfo<EdgeCase> &info) { return std::string(info.param.name); });

// Bypass must return exactly 0.0 at every frequency and on both edges, whatever the case or
// padding of the label.
TEST(EqCrossoverMaths, BypassIsExactlyZeroAndAnUnreadableCutoffBypasses)
{
    for (const char *label : {"Bypass", "bypass", " BYPASS "}) {
        for (double f : {1.0, 20.0, 1000.0, 20000.0}) {
            EXPECT_EQ(crossoverEdgeDb(true, QString::fromLatin1(label), 1000, f), 0.0);
            EXPECT_EQ(crossoverEdgeDb(false, QString::fromLatin1(label), 1000, f), 0.0);
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN cutoff marks the edge inactive, and an inactive edge contributes exactly 0 dB.
    EXPECT_FALSE(crossoverEdge(false, QStringLiteral("HP Butter 12"), nan).active);
    EXPECT_EQ(crossoverEdgeDb(false, QStringLiteral("HP Butter 12"), nan, 100), 0.0);
}

// At 20 Hz the high pass sits at its own cutoff (-3.01 dB) while the 20 kHz low pass is three
// decades away and adds too little to register; the reverse holds at 20 kHz.
TEST(EqCrossoverMaths, DefaultEdgesAtTheGridEndsAreThreeDecibelsDown)
{
    const CrossoverEdge highPass = crossoverEdge(false, QStringLiteral("HP Butter 12"), 20);
    const CrossoverEdge lowPass = crossoverEdge(true, QStringLiteral("LP Butter 12"), 20000);
    EXPECT_NEAR(crossoverDb(highPass, lowPass, curveGrid().frequencies[0]), -3.010300, kDbTolerance);
    EXPECT_NEAR(crossoverDb(highPass, lowPass, curveGrid().frequencies[719]), -3.010300, kDbTolerance);
}

TEST(EqCurveMapping, PlacesTheDrawnRangeBetweenTheMargins)
{
    // With a width of 1040 and 56 and 22 taken off the sides, the plot is 962 wide; from 24 to 316
    // it is 292 high, spanning +24 to -24 dB.
    const CurveMapping mapping = curveMapping(1040, 56, 22, 24, 316);
    EXPECT_DOUBLE_EQ(mapping.plotWidth, 962);
    EXPECT_DOUBLE_EQ(mapping.plotHeight, 292);
    EXPECT_DOUBLE_EQ(mapping.x(0), 56);
    EXPECT_DOUBLE_EQ(mapping.x(719), 1018);
    EXPECT_DOUBLE_EQ(mapping.x(359), 56 + 359.0 / 719.0 * 962);
    // y = 24 + (24 - dB) / 48 · 292, so 0 dB lands at 170 and 6 dB lands 18/48 of the way down.
    EXPECT_DOUBLE_EQ(mapping.y(24), 24);
    EXPECT_DOUBLE_EQ(mapping.y(0), 170);
    EXPECT_DOUBLE_EQ(mapping.zeroLineY(), 170);
    EXPECT_DOUBLE_EQ(mapping.y(-24), 316);
    EXPECT_DOUBLE_EQ(mapping.y(6), 24 + 18.0 / 48.0 * 292);
    // Values beyond ±24 dB are pinned to the edges, but NaN and infinity go to the zero line, not
    // to an edge.
    EXPECT_DOUBLE_EQ(mapping.y(30), 24) << "beyond the range, on the edge";
    EXPECT_DOUBLE_EQ(mapping.y(-200), 316);
    EXPECT_DOUBLE_EQ(mapping.y(std::numeric_limits<double>::quiet_NaN()), 170);
    EXPECT_DOUBLE_EQ(mapping.y(std::numeric_limits<double>::infinity()), 170);

    // When the margins exceed the size, width and height become negative and are floored at 1, so
    // x(719) = 56 + 1 = 57 and nothing divides by zero.
    const CurveMapping squeezed = curveMapping(50, 56, 22, 300, 200);
    EXPECT_DOUBLE_EQ(squeezed.plotWidth, 1);
    EXPECT_DOUBLE_EQ(squeezed.plotHeight, 1);
    EXPECT_DOUBLE_EQ(squeezed.x(719), 57);
}

} // namespace
