#pragma once

// The numbers behind the EQ curve: a fixed logarithmic frequency grid with its trigonometry
// computed once, the digital biquad of one band (RBJ cookbook peaking and shelving forms at
// 48 kHz) and its magnitude over the grid, the closed-form magnitude of the crossover edges
// (Butterworth, Linkwitz-Riley, Bessel), and the mapping of dB values onto the item.
// Free functions over plain values, so they are testable without a window or a model.

#include <QString>

#include <array>

namespace eqcurve {

constexpr int kCurvePoints = 720;
constexpr double kSampleRateHz = 48000.0;
// The drawn range is always +-24 dB; values beyond it sit on the plot edge.
constexpr double kDrawnRangeDb = 24.0;

using Curve = std::array<float, kCurvePoints>;

// 20 Hz to 20 kHz in 719 equal logarithmic steps, with cos/sin of w and 2w per point.
struct CurveGrid
{
    std::array<double, kCurvePoints> frequencies;
    std::array<double, kCurvePoints> cosW;
    std::array<double, kCurvePoints> sinW;
    std::array<double, kCurvePoints> cos2W;
    std::array<double, kCurvePoints> sin2W;
};

// log10 of a positive value, computed inline. The curve loops take one per point; a call
// into the maths library there costs more than the biquad itself on processors where the
// library's vector code and this scalar code hand the register state back and forth.
// Agrees with std::log10 to about 1e-13.
double log10Positive(double value);

double gridFrequency(int index);
CurveGrid makeCurveGrid();
// One grid shared by every curve item: built on first use, never changed.
const CurveGrid &curveGrid();

// Coefficients already divided by a0. The neutral biquad (valid false) draws flat.
struct BandBiquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    bool valid = false;
};

// Values are clamped as the model clamps them; a non-finite one gives the neutral biquad,
// so nothing non-finite ever reaches a curve or the running total.
BandBiquad bandCoefficients(double frequencyHz, double gainDb, double q, const QString &typeName);
// All zeros for a neutral biquad; otherwise the magnitude in dB, floored at -120 dB.
Curve bandResponseDb(const BandBiquad &biquad, const CurveGrid &grid = curveGrid());

enum class CrossoverFamily { Butterworth, LinkwitzRiley, Bessel };

// One crossover edge with its label already read, so a curve costs no text work per point.
struct CrossoverEdge
{
    bool active = false; // false for "Bypass" (and for a cutoff that is not a number)
    bool lowPass = false;
    CrossoverFamily family = CrossoverFamily::Butterworth;
    int order = 2;
    double cutoffHz = 1000.0;
};

CrossoverEdge crossoverEdge(bool lowPass, const QString &label, double cutoffHz);
double crossoverEdgeDb(const CrossoverEdge &edge, double frequencyHz);
double crossoverEdgeDb(bool lowPass, const QString &label, double cutoffHz, double frequencyHz);
// Both edges summed, as stored in the crossover curve.
float crossoverDb(const CrossoverEdge &highPass, const CrossoverEdge &lowPass, double frequencyHz);

// Where a curve point lands in the item.
struct CurveMapping
{
    double leftPad = 0.0;
    double topPad = 0.0;
    double plotWidth = 1.0;
    double plotHeight = 1.0;

    double x(int index) const { return leftPad + index / double(kCurvePoints - 1) * plotWidth; }
    double y(double db) const;
    double zeroLineY() const { return topPad + plotHeight / 2.0; }
};

CurveMapping curveMapping(double itemWidth, double leftPad, double rightPad, double topPad, double plotBottom);

} // namespace eqcurve
