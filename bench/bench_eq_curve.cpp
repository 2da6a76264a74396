// Cost of the EQ curve on the GUI thread (band and crossover edits, full rebuilds) and in
// the scene graph's synchronisation (one frame of geometry). Goals on a Release build: a band
// update within 50 us, a crossover update within 250 us, a rebuild within 500 us and a paint
// node within 1.5 ms.

#include "../tests/eq/CurveFixtures.h"

#include <QGuiApplication>
#include <QSGNode>
#include <benchmark/benchmark.h>

#include <memory>

using namespace curvefixtures;

namespace {

const char *const kBandTypes[] = {"BELL", "LOW SHELF", "HIGH SHELF"};

// One band's coefficients and its 720-point curve.
void BM_BandResponse(benchmark::State &state)
{
    const QString type = QString::fromLatin1(kBandTypes[state.range(0)]);
    double gain = 6.0;
    for (auto _ : state) {
        const eqcurve::Curve curve = eqcurve::bandResponseDb(eqcurve::bandCoefficients(1000, gain, 1.4, type));
        benchmark::DoNotOptimize(curve.data());
        gain = -gain;
    }
    state.SetLabel(type.toStdString());
}
BENCHMARK(BM_BandResponse)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

const char *const kEdgeTypes[] = {"LP Butter 12", "LP Butter 18", "LP Butter 24", "LP LR 24",
                                  "LP Bessel 12", "LP Bessel 18", "LP Bessel 24"};

// One crossover edge over the whole grid, its label read once.
void BM_CrossoverEdge(benchmark::State &state)
{
    const QString label = QString::fromLatin1(kEdgeTypes[state.range(0)]);
    const eqcurve::CurveGrid &grid = eqcurve::curveGrid();
    eqcurve::Curve curve;
    for (auto _ : state) {
        const eqcurve::CrossoverEdge edge = eqcurve::crossoverEdge(true, label, 2000);
        for (int i = 0; i < eqcurve::kCurvePoints; ++i)
            curve[i] = float(eqcurve::crossoverEdgeDb(edge, grid.frequencies[i]));
        benchmark::DoNotOptimize(curve.data());
    }
    state.SetLabel(label.toStdString());
}
BENCHMARK(BM_CrossoverEdge)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

struct TenBandCurve
{
    TenBandCurve()
    {
        configureTenBusyBands(model);
        item.setSize(QSizeF(1040, 354));
        setBandModel(item, &model);
    }
    RangeBandModel model;
    PaintableCurveItem item;
};

// A one-row dataChanged: that band recomputed and the total corrected.
void BM_UpdateBandCurve(benchmark::State &state)
{
    TenBandCurve curve;
    int row = 0;
    for (auto _ : state) {
        curve.model.announceRows(row, row);
        row = (row + 1) % 10;
    }
}
BENCHMARK(BM_UpdateBandCurve)->Unit(benchmark::kMicrosecond);

// A crossover change with Bessel 24 on both edges: the crossover recomputed, ten bands re-summed.
void BM_UpdateCrossoverCurve(benchmark::State &state)
{
    TenBandCurve curve;
    for (auto _ : state)
        emit curve.model.crossoverChanged();
}
BENCHMARK(BM_UpdateCrossoverCurve)->Unit(benchmark::kMicrosecond);

// A model reset: every band, the crossover and the total from scratch.
void BM_RebuildCurves(benchmark::State &state)
{
    TenBandCurve curve;
    for (auto _ : state)
        curve.model.announceReset();
}
BENCHMARK(BM_RebuildCurves)->Unit(benchmark::kMicrosecond);

// One frame of geometry into a reused node: 44640 vertices.
void BM_UpdatePaintNode(benchmark::State &state)
{
    TenBandCurve curve;
    curve.item.setProperty("selectedIndex", 4);
    QSGNode *node = curve.item.paint(nullptr);
    for (auto _ : state) {
        node = curve.item.paint(node);
        benchmark::DoNotOptimize(node);
    }
    delete node;
}
BENCHMARK(BM_UpdatePaintNode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The items need an application object, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
