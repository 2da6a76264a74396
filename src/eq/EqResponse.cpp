/*
 * Turns EQ band and crossover settings into dB curves over a fixed 720-point logarithmic grid, and
 * maps dB values onto item coordinates. The grid's sines and cosines are computed once, so
 * bandResponseDb evaluates a band's biquad at each point with plain multiply-adds and one
 * log10Positive. crossoverEdge reads a label once into a CrossoverEdge, which crossoverEdgeDb then
 * evaluates in closed form at any frequency. Bands that are non-finite or inaudible come back as
 * the neutral biquad and draw flat.
 */
#include "eq/EqResponse.h"

#include "state/EqBandModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace eqcurve {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGridLowHz = 20.0;
constexpr double kGridHighHz = 20000.0;
// Shelf q above this is clamped down before it enters the slope term k.
constexpr double kMaxShelfQ = 10.0;
// Below this a band draws flat and adds nothing to the total.
constexpr double kAudibleGainDb = 0.001;
// Floor applied before every logarithm: -120 dB on a power ratio, -240 dB on a magnitude.
constexpr double kPowerFloor = 1e-12;

double clampTo(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

double angularFrequency(double frequencyHz)
{
    // The frequency is held between 1 Hz and 1 Hz below Nyquist, so w stays inside (0, pi); 1000
    // Hz gives 2 pi x 1000 / 48000, about 0.131 rad.
    return 2.0 * kPi * clampTo(frequencyHz, 1.0, kSampleRateHz / 2.0 - 1.0) / kSampleRateHz;
}

bool isShelf(const QString &type)
{
    // A label containing LOW or HIGH, or exactly LS or HS, is a shelf; every other label is
    // treated as a peaking band.
    return type.contains(QLatin1String("LOW")) || type == QLatin1String("LS") || type.contains(QLatin1String("HIGH"))
           || type == QLatin1String("HS");
}

bool isHighShelf(const QString &type)
{
    return type.contains(QLatin1String("HIGH")) || type == QLatin1String("HS");
}

BandBiquad normalized(double b0, double b1, double b2, double a0, double a1, double a2)
{
    BandBiquad biquad;
    biquad.b0 = b0 / a0;
    biquad.b1 = b1 / a0;
    biquad.b2 = b2 / a0;
    biquad.a1 = a1 / a0;
    biquad.a2 = a2 / a0;
    biquad.valid = true;
    return biquad;
}

// Reverse Bessel polynomial coefficients per order, and the factor that puts -3 dB on the cutoff.
struct BesselPrototype
{
    std::array<double, 5> coefficients;
    int order;
    double normalisingFactor;
};

const BesselPrototype &besselPrototype(int order)
{
    // Coefficients run from the constant term upward, so the second-order polynomial is s^2 + 3s +
    // 3.
    static const BesselPrototype second{{3, 3, 1, 0, 0}, 2, 1.3616541287161308};
    static const BesselPrototype third{{15, 15, 6, 1, 0}, 3, 1.7556723686812106};
    static const BesselPrototype fourth{{105, 105, 45, 10, 1}, 4, 2.113917674904216};
    // Any order other than 3 or 4 falls back to second order.
    return order == 4 ? fourth : order == 3 ? third : second;
}

double besselMagnitude(int order, double ratio)
{
    const BesselPrototype &bessel = besselPrototype(order);
    // x is the frequency ratio scaled so that the cutoff lands at -3 dB; a negative ratio counts
    // as 0, where the magnitude is exactly 1.
    const double x = std::max(ratio, 0.0) * bessel.normalisingFactor;
    // Powers of j cycle through 1, j, -1, -j.
    double real = 0.0;
    double imaginary = 0.0;
    double power = 1.0;
    // Evaluates the polynomial at s = jx; for order 2 at x = 1 this gives real 3 - 1 = 2 and
    // imaginary 3, so the magnitude is 3 / sqrt(13).
    for (int m = 0; m <= bessel.order; ++m) {
        const double term = bessel.coefficients[m] * power;
        switch (m % 4) {
        case 0:
            real += term;
            break;
        case 1:
            imaginary += term;
            break;
        case 2:
            real -= term;
            break;
        default:
            imaginary -= term;
            break;
        }
        power *= x;
    }
    // The terms stay far below overflow (x is at most 20000 x 2.2 and the order at most 4).
    return bessel.coefficients[0] / std::max(std::sqrt(real * real + imaginary * imaginary), kPowerFloor);
}

// Repeated multiplication, for exponents of at most 8 (Butterworth's 2 x order).
double integerPower(double base, int exponent)
{
    double result = 1.0;
    for (int k = 0; k < exponent; ++k)
        result *= base;
    return result;
}

} // namespace

double log10Positive(double value)
{
    // Zero, negatives, subnormals, infinities and NaN fail this test and go to std::log10, so the
    // bit work below only sees normal positive doubles.
    if (!(value >= std::numeric_limits<double>::min() && value <= std::numeric_limits<double>::max()))
        return std::log10(value);
    constexpr double kSqrt2 = 1.41421356237309504880;
    constexpr double kLn2 = 0.69314718055994530942;
    constexpr double kLog10OfE = 0.43429448190325182765;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Splits the IEEE 754 double into its unbiased exponent and a mantissa in [1, 2), made by
    // forcing the exponent field to the bias.
    int exponent = int((bits >> 52) & 0x7ff) - 1023;
    bits = (bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    double mantissa;
    std::memcpy(&mantissa, &bits, sizeof mantissa);
    // Halving mantissas above sqrt 2 keeps s small: for 100, exponent 6 and mantissa 1.5625 become
    // 7 and 0.78125, and 7 ln 2 + ln 0.78125 = 4.852 - 0.247 = 4.605, which times log10 e gives 2.
    if (mantissa > kSqrt2) {
        mantissa *= 0.5;
        ++exponent;
    }
    // ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.1716: eight terms of the series.
    const double s = (mantissa - 1.0) / (mantissa + 1.0);
    const double s2 = s * s;
    const double series =
        1.0
        + s2
              * (1.0 / 3
                 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 * (1.0 / 9 + s2 * (1.0 / 11 + s2 * (1.0 / 13 + s2 / 15))))));
    return (exponent * kLn2 + 2.0 * s * series) * kLog10OfE;
}

double gridFrequency(int index)
{
    // The end points are returned exactly, so no pow rounding touches 20 Hz or 20 kHz.
    if (index <= 0)
        return kGridLowHz;
    if (index >= kCurvePoints - 1)
        return kGridHighHz;
    // Neighbouring points have equal frequency ratios: index 360 gives 20 x 1000^(360/719), about
    // 635 Hz.
    return kGridLowHz * std::pow(kGridHighHz / kGridLowHz, index / double(kCurvePoints - 1));
}

CurveGrid makeCurveGrid()
{
    CurveGrid grid;
    for (int i = 0; i < kCurvePoints; ++i) {
        const double f = gridFrequency(i);
        const double w = angularFrequency(f);
        grid.frequencies[i] = f;
        // These are the e^-jw and e^-2jw terms of every biquad's transfer function, shared by all
        // bands.
        grid.cosW[i] = std::cos(w);
        grid.sinW[i] = std::sin(w);
        grid.cos2W[i] = std::cos(2.0 * w);
        grid.sin2W[i] = std::sin(2.0 * w);
    }
    return grid;
}

const CurveGrid &curveGrid()
{
    // A function-local static, so it is built once, on the first call, with thread-safe
    // initialisation.
    static const CurveGrid grid = makeCurveGrid();
    return grid;
}

BandBiquad bandCoefficients(double frequencyHz, double gainDb, double q, const QString &typeName)
{
    // Checked first because the clamps below would pass a NaN through unchanged.
    if (!std::isfinite(frequencyHz) || !std::isfinite(gainDb) || !std::isfinite(q))
        return BandBiquad();
    // Clamped as the model clamps what it stores.
    const double frequency = clampTo(frequencyHz, EqBandModel::kMinFrequencyHz, EqBandModel::kMaxFrequencyHz);
    const double gain = clampTo(gainDb, EqBandModel::kMinGainDb, EqBandModel::kMaxGainDb);
    const double bandQ = clampTo(q, EqBandModel::kMinQ, EqBandModel::kMaxQ);
    // A band within 0.001 dB of zero returns the neutral biquad, so its curve is exact zeros
    // rather than rounding noise.
    if (std::abs(gain) < kAudibleGainDb)
        return BandBiquad();

    const QString type = typeName.trimmed().toUpper();
    // A is the square root of the linear gain: +6 dB gives about 1.41.
    const double A = std::pow(10.0, gain / 40.0);
    const double w0 = angularFrequency(frequency);
    const double c = std::cos(w0);
    const double s = std::sin(w0);

    if (!isShelf(type)) {
        // Peaking form: A sits in both the numerator and the denominator, so the magnitude at w0
        // is A^2, the full gain.
        const double alpha = s / (2.0 * bandQ);
        return normalized(1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
    }

    // The shelf's q stands in for the cookbook's slope.
    const double shelfQ = clampTo(bandQ, EqBandModel::kMinQ, kMaxShelfQ);
    // k is (A + 1/A)(1/S - 1) + 2 with q as S. A steep q can make it negative: q 10 at +12 dB
    // gives -0.9 x 2.50 + 2 = -0.25. The floor keeps the square root real.
    const double k = std::max((1.0 / shelfQ - 1.0) * (A + 1.0 / A) + 2.0, 1e-6);
    const double beta = 2.0 * std::sqrt(A) * (s / 2.0) * std::sqrt(k);
    if (isHighShelf(type)) {
        return normalized(A * ((A + 1) + (A - 1) * c + beta), -2.0 * A * ((A - 1) + (A + 1) * c),
                          A * ((A + 1) + (A - 1) * c - beta), (A + 1) - (A - 1) * c + beta,
                          2.0 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - beta);
    }
    return normalized(A * ((A + 1) - (A - 1) * c + beta), 2.0 * A * ((A - 1) - (A + 1) * c),
                      A * ((A + 1) - (A - 1) * c - beta), (A + 1) + (A - 1) * c + beta, -2.0 * ((A - 1) + (A + 1) * c),
                      (A + 1) + (A - 1) * c - beta);
}

Curve bandResponseDb(const BandBiquad &biquad, const CurveGrid &grid)
{
    Curve curve;
    // A neutral biquad skips the per-point maths and draws as zeros.
    if (!biquad.valid) {
        curve.fill(0.0f);
        return curve;
    }
    for (int i = 0; i < kCurvePoints; ++i) {
        // H(e^jw) with e^-jw = cos w - j sin w, hence the negated imaginary parts; a0 is 1 after
        // normalisation.
        const double numeratorReal = biquad.b0 + biquad.b1 * grid.cosW[i] + biquad.b2 * grid.cos2W[i];
        const double numeratorImaginary = -(biquad.b1 * grid.sinW[i] + biquad.b2 * grid.sin2W[i]);
        const double denominatorReal = 1.0 + biquad.a1 * grid.cosW[i] + biquad.a2 * grid.cos2W[i];
        const double denominatorImaginary = -(biquad.a1 * grid.sinW[i] + biquad.a2 * grid.sin2W[i]);
        const double numerator = numeratorReal * numeratorReal + numeratorImaginary * numeratorImaginary;
        const double denominator = denominatorReal * denominatorReal + denominatorImaginary * denominatorImaginary;
        // Squared magnitudes give a power ratio, hence 10 log10 rather than 20; with both floors
        // the curve bottoms out at -120 dB.
        const double power = std::max(numerator / std::max(denominator, kPowerFloor), kPowerFloor);
        curve[i] = float(10.0 * log10Positive(power));
    }
    return curve;
}

CrossoverEdge crossoverEdge(bool lowPass, const QString &label, double cutoffHz)
{
    const QString type = label.trimmed().toUpper();
    CrossoverEdge edge;
    edge.lowPass = lowPass;
    edge.cutoffHz = cutoffHz;
    // A cutoff that is not a number draws as a bypassed edge rather than poisoning the total.
    edge.active = type != QLatin1String("BYPASS") && std::isfinite(cutoffHz);
    // The order comes from the digits alone: 24 gives fourth, 18 third, anything else second. The
    // family is matched separately, so LR 24 is Linkwitz-Riley order 4 and an unmatched label is
    // Butterworth order 2.
    edge.order = type.contains(QLatin1String("24")) ? 4 : type.contains(QLatin1String("18")) ? 3 : 2;
    if (type.contains(QLatin1String("BESSEL")))
        edge.family = CrossoverFamily::Bessel;
    else if (type.contains(QLatin1String("LR")))
        edge.family = CrossoverFamily::LinkwitzRiley;
    else
        edge.family = CrossoverFamily::Butterworth;
    return edge;
}

double crossoverEdgeDb(const CrossoverEdge &edge, double frequencyHz)
{
    if (!edge.active)
        return 0.0;
    // Both frequencies are held at 1 Hz or more, so the ratio never divides by zero.
    const double f = std::max(frequencyHz, 1.0);
    const double fc = std::max(edge.cutoffHz, 1.0);
    // The ratio grows into the stop band on either edge.
    const double ratio = edge.lowPass ? f / fc : fc / f;
    double magnitude = 1.0;
    switch (edge.family) {
    case CrossoverFamily::Bessel:
        magnitude = besselMagnitude(edge.order, ratio);
        break;
    case CrossoverFamily::LinkwitzRiley:
        // Always fourth order, whatever the label's digits say.
        magnitude = 1.0 / (1.0 + integerPower(ratio, 4));
        break;
    case CrossoverFamily::Butterworth:
        // At the cutoff the ratio is 1, which gives 1/sqrt 2 (-3.01 dB) for every order, against
        // 1/2 (-6.02 dB) for the Linkwitz-Riley form.
        magnitude = 1.0 / std::sqrt(1.0 + integerPower(ratio, 2 * edge.order));
        break;
    }
    return 20.0 * log10Positive(std::max(magnitude, kPowerFloor));
}

double crossoverEdgeDb(bool lowPass, const QString &label, double cutoffHz, double frequencyHz)
{
    // Reads the label again on every call; an edge built once with crossoverEdge avoids that text
    // work at each point.
    return crossoverEdgeDb(crossoverEdge(lowPass, label, cutoffHz), frequencyHz);
}

float crossoverDb(const CrossoverEdge &highPass, const CrossoverEdge &lowPass, double frequencyHz)
{
    // Adding dB multiplies the two edges' magnitudes; a bypassed edge adds 0.
    return float(crossoverEdgeDb(highPass, frequencyHz) + crossoverEdgeDb(lowPass, frequencyHz));
}

double CurveMapping::y(double db) const
{
    // A value that is not a number is drawn on the zero line.
    const double value = std::isfinite(db) ? clampTo(db, -kDrawnRangeDb, kDrawnRangeDb) : 0.0;
    // +24 dB maps to topPad, -24 dB to topPad + plotHeight and 0 to the zero line; with topPad 24
    // and plotHeight 292, +12 dB lands at 24 + 12/48 x 292 = 97.
    return topPad + (kDrawnRangeDb - value) / (2.0 * kDrawnRangeDb) * plotHeight;
}

CurveMapping curveMapping(double itemWidth, double leftPad, double rightPad, double topPad, double plotBottom)
{
    CurveMapping mapping;
    mapping.leftPad = leftPad;
    mapping.topPad = topPad;
    // Width and height are held at 1 or more, so pads wider than the item still give a mapping
    // that runs forward.
    mapping.plotWidth = std::max(itemWidth - leftPad - rightPad, 1.0);
    mapping.plotHeight = std::max(plotBottom - topPad, 1.0);
    return mapping;
}

} // namespace eqcurve
