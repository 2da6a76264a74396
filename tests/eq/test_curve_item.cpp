// The curve item's caches and their incremental updates, its properties as QML sees them,
// and the scene-graph subtree it builds (inspected directly, without a window).

#include "CurveFixtures.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

// Q_IMPORT_QML_PLUGIN registers the statically linked plugin, so the inline QML below can resolve
// "import VelquartStudio" without searching for a plugin on disk.
Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using namespace curvefixtures;
using eqcurve::kCurvePoints;

namespace {

// The first component sets no bandModel, so every property checked is a default of a freshly
// created item. The second binds the context property "bands" and checks that binding a model
// immediately builds one band curve per model row.
TEST(EqCurveItemQml, LoadsFromTheModuleWithItsDefaultsAndTakesABandModel)
{
    QQmlEngine engine;
    EqBandModel model;
    engine.rootContext()->setContextProperty(QStringLiteral("bands"), &model);
    QQmlComponent component(&engine);
    // The component is compiled from in-memory text with an empty URL; if creation fails,
    // errorString carries the QML diagnostics into the assertion message.
    component.setData("import QtQuick\nimport VelquartStudio\nEqCurveItem { width: 400; height: 300 }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto *item = qobject_cast<EqCurveItem *>(object.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("bandModel").value<EqBandModel *>(), nullptr);
    EXPECT_EQ(item->property("selectedIndex").toInt(), 0);
    EXPECT_EQ(item->property("selectedTarget").toString(), "band");
    EXPECT_DOUBLE_EQ(item->property("leftPad").toDouble(), 56);
    EXPECT_DOUBLE_EQ(item->property("rightPad").toDouble(), 22);
    EXPECT_DOUBLE_EQ(item->property("topPad").toDouble(), 24);
    EXPECT_DOUBLE_EQ(item->property("plotBottom").toDouble(), 316);
    EXPECT_EQ(item->property("accentColor").value<QColor>(), QColor("#24E9F2"));
    EXPECT_EQ(item->property("amberColor").value<QColor>(), QColor("#F0B84B"));
    // Qt Quick calls updatePaintNode only for items that have ItemHasContents set, so without this
    // flag the curve would never be drawn.
    EXPECT_TRUE(item->flags() & QQuickItem::ItemHasContents);

    QQmlComponent bound(&engine);
    bound.setData("import QtQuick\nimport VelquartStudio\nEqCurveItem { bandModel: bands; selectedTarget: \"hpf\" }",
                  QUrl());
    std::unique_ptr<QObject> boundObject(bound.create());
    ASSERT_TRUE(boundObject) << bound.errorString().toStdString();
    auto *boundItem = qobject_cast<EqCurveItem *>(boundObject.get());
    EXPECT_EQ(boundItem->bandModel(), &model);
    EXPECT_EQ(boundItem->bandCurves().size(), size_t(model.rowCount()));
    EXPECT_EQ(boundItem->selectedTarget(), "hpf");
    // requestPaint is called by name through the meta-object system, the same way QML would call
    // it.
    QMetaObject::invokeMethod(boundItem, "requestPaint");
}

// Reference curve of kCurvePoints zeros. This is what a cache holds when nothing contributes to
// it: no model, or a row that was never recomputed.
const std::vector<float> kFlat(kCurvePoints, 0.0f);

// total = crossover + every band, point by point, within float rounding of the running sum.
void expectTotalIsCrossoverPlusBands(const EqCurveItem &item, double tolerance = 1e-3)
{
    // Both sizes are asserted first so that the indexing below cannot run past either vector.
    ASSERT_EQ(item.totalCurve().size(), size_t(kCurvePoints));
    ASSERT_EQ(item.crossoverCurve().size(), size_t(kCurvePoints));
    for (int i = 0; i < kCurvePoints; ++i) {
        // The reference sum is accumulated in double from the float caches, so the tolerance only
        // has to absorb the item's own float summation.
        double sum = item.crossoverCurve()[i];
        // at() throws if a band curve is shorter than kCurvePoints, so a short cache becomes a
        // test error instead of an out-of-range read.
        for (const std::vector<float> &band : item.bandCurves())
            sum += band.at(i);
        ASSERT_NEAR(item.totalCurve()[i], sum, tolerance) << "point " << i;
    }
}

// Band and crossover curves are compared exactly against freshly computed ones, so the item must
// call the same eqcurve functions with identical inputs. Only the total, being a sum, is compared
// with a tolerance.
void expectCachesMatchTheModel(const EqCurveItem &item, const EqBandModel &model)
{
    ASSERT_EQ(item.bandCurves().size(), size_t(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(item.bandCurves()[row], freshBandCurve(model, row)) << "band " << row;
    EXPECT_EQ(item.crossoverCurve(), freshCrossoverCurve(model));
    expectTotalIsCrossoverPlusBands(item);
}

// Gives every row of the model a distinct audible setting, through the ordinary setters.
void shapeBands(EqBandModel &model)
{
    // Row 0 gets 60 Hz, +3 dB, Q 0.5; row 1 gets 240 Hz, −5 dB, Q 0.9; row 2 gets 540 Hz, +5 dB, Q
    // 1.3. No row is left at 0 dB.
    for (int row = 0; row < model.rowCount(); ++row)
        model.setBand(row, 60.0 * (row + 1) * (row + 1), row % 2 ? -4.0 - row : 3.0 + row, 0.5 + 0.4 * row);
}

TEST(EqCurveItemCaches, WithoutAModelEveryCurveIsFlatAndThereAreNoBands)
{
    EqCurveItem item;
    EXPECT_TRUE(item.bandCurves().empty());
    EXPECT_EQ(item.crossoverCurve(), kFlat);
    EXPECT_EQ(item.totalCurve(), kFlat);

    EqBandModel model;
    shapeBands(model);
    setBandModel(item, &model);
    // A default-constructed EqBandModel has seven rows.
    ASSERT_EQ(item.bandCurves().size(), 7u);
    // Unbinding must clear every cache back to flat, not keep the last model's curves.
    setBandModel(item, nullptr);
    EXPECT_TRUE(item.bandCurves().empty());
    EXPECT_EQ(item.crossoverCurve(), kFlat);
    EXPECT_EQ(item.totalCurve(), kFlat);
}

TEST(EqCurveItemCaches, AModelWithoutRowsGivesATotalEqualToTheCrossover)
{
    EqBandModel model;
    // Zero rows and an empty frequency list. The total then equals the crossover exactly, not just
    // within tolerance, because no band is added to it.
    model.configureBands(0, {}, 100, 5000, QStringLiteral("HP LR 24"), QStringLiteral("LP Butter 18"));
    ASSERT_EQ(model.rowCount(), 0);
    EqCurveItem item;
    setBandModel(item, &model);
    EXPECT_TRUE(item.bandCurves().empty());
    EXPECT_EQ(item.crossoverCurve(), freshCrossoverCurve(model));
    EXPECT_EQ(item.totalCurve(), item.crossoverCurve());
}

TEST(EqCurveItemCaches, ANewModelBuildsEveryCurveAndTheSameModelAgainChangesNothing)
{
    EqBandModel model;
    shapeBands(model);
    // The short type name "LS" and a Bessel 18 high-pass make the first build go through
    // non-default band and crossover types.
    model.setBandType(1, QStringLiteral("LS"));
    model.setHpType(QStringLiteral("HP Bessel 18"));
    EqCurveItem item;
    QSignalSpy changed(&item, &EqCurveItem::bandModelChanged);
    setBandModel(item, &model);
    EXPECT_EQ(changed.count(), 1);
    expectCachesMatchTheModel(item, model);

    const std::vector<float> total = item.totalCurve();
    // Binding the same model a second time must neither emit bandModelChanged again nor change the
    // cached total.
    setBandModel(item, &model);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(item.totalCurve(), total);
}

TEST(EqCurveItemCaches, AnotherModelDropsEveryConnectionToTheFirst)
{
    EqBandModel first;
    EqBandModel second;
    shapeBands(second);
    EqCurveItem item;
    setBandModel(item, &first);
    setBandModel(item, &second);
    // Snapshots taken after the switch, to show that nothing done to the first model reaches the
    // caches.
    const std::vector<std::vector<float>> bands = item.bandCurves();
    const std::vector<float> crossover = item.crossoverCurve();
    const std::vector<float> total = item.totalCurve();

    first.setBand(3, 1000, 12, 2);                               // dataChanged
    first.setHpfHz(300);                                         // crossoverChanged
    first.resetAll();                                            // modelReset
    first.configureBands(10, {}, 20, 20000, "Bypass", "Bypass"); // a reset with another row count
    // If any connection to the first model had survived, one of the four signals above would have
    // rewritten the caches with the first model's data.
    EXPECT_EQ(item.bandCurves(), bands);
    EXPECT_EQ(item.crossoverCurve(), crossover);
    EXPECT_EQ(item.totalCurve(), total);

    // The second model is still followed.
    second.setBand(0, 100, 9, 1);
    expectCachesMatchTheModel(item, second);
}

// The name becomes the test id. top and bottom are the announced dataChanged range; recomputed
// lists the rows whose curves must be refreshed.
struct RangeCase
{
    const char *name;
    int top;
    int bottom;
    std::vector<int> recomputed;
};

class EqCurveItemDataChanged : public ::testing::TestWithParam<RangeCase>
{
};

// The rows are edited silently after binding, so any row the item does not recompute still holds
// its flat curve from bind time. Only rows in the announced range that also exist in 0..6 are
// refreshed: 5..50 refreshes 5 and 6, −3..1 refreshes 0 and 1, and the inverted 4..2 refreshes
// none.
TEST_P(EqCurveItemDataChanged, RecomputesExactlyTheAnnouncedRowsThatExist)
{
    const RangeCase &c = GetParam();
    RangeBandModel model;
    ASSERT_EQ(model.rowCount(), 7);
    EqCurveItem item;
    setBandModel(item, &model);
    for (int row = 0; row < 7; ++row)
        model.setBandSilently(row, 200.0 * (row + 1), 2.0 + row, 1.0);
    model.announceRows(c.top, c.bottom);
    for (int row = 0; row < 7; ++row) {
        const bool expected = std::find(c.recomputed.begin(), c.recomputed.end(), row) != c.recomputed.end();
        EXPECT_EQ(item.bandCurves()[row], expected ? freshBandCurve(model, row) : kFlat) << "row " << row;
    }
    // After a partial recompute, the total must still be the sum of the mixed fresh and stale
    // curves.
    expectTotalIsCrossoverPlusBands(item);
}

INSTANTIATE_TEST_SUITE_P(Ranges, EqCurveItemDataChanged,
                         ::testing::Values(RangeCase{"Rows2To4", 2, 4, {2, 3, 4}}, RangeCase{"OneRow", 6, 6, {6}},
                                           RangeCase{"BottomPastTheEnd", 5, 50, {5, 6}},
                                           RangeCase{"NegativeTop", -3, 1, {0, 1}},
                                           RangeCase{"EverythingAndMore", -1, 7, {0, 1, 2, 3, 4, 5, 6}},
                                           RangeCase{"Inverted", 4, 2, {}}, RangeCase{"WhollyPastTheEnd", 9, 12, {}},
                                           RangeCase{"WhollyNegative", -5, -1, {}}),
                         [](const ::testing::TestParamInfo<RangeCase> &info) { return std::string(info.param.name); });

// Signals are blocked while the model grows from seven rows to ten, so the item still holds seven
// curves. A later dataChanged naming only row 0 must then rebuild everything, because the cache no
// longer has one curve per row.
TEST(EqCurveItemCaches, DataChangedAfterRowsAppearedUnannouncedRebuildsEverything)
{
    RangeBandModel model;
    EqCurveItem item;
    setBandModel(item, &model);
    {
        const QSignalBlocker blocker(&model);
        model.configureBands(10, {}, 50, 9000, QStringLiteral("HP Butter 24"), QStringLiteral("LP LR 24"));
        for (int row = 0; row < 10; ++row)
            model.applyDeviceBand(row, 100.0 * (row + 1), row - 4.5, 1.5, QStringLiteral("BELL"));
    }
    ASSERT_EQ(item.bandCurves().size(), 7u);
    model.announceRows(0, 0);
    expectCachesMatchTheModel(item, model);
}

TEST(EqCurveItemCaches, AModelResetRebuildsEveryCurve)
{
    EqBandModel model;
    shapeBands(model);
    EqCurveItem item;
    setBandModel(item, &model);
    // A reset to five rows must shrink the band cache to five curves as well as recompute the
    // crossover.
    model.configureBands(5, {125, 250, 1000, 2500, 8000}, 40, 95, QStringLiteral("HP Butter 24"),
                         QStringLiteral("LP Butter 24"));
    expectCachesMatchTheModel(item, model);
    EXPECT_EQ(item.bandCurves().size(), 5u);
}

TEST(EqCurveItemCaches, ACrossoverChangeLeavesEveryBandCurveUntouched)
{
    RangeBandModel model;
    shapeBands(model);
    EqCurveItem item;
    setBandModel(item, &model);
    const std::vector<std::vector<float>> bands = item.bandCurves();
    // Data pointers are captured so the test can show the band vectors were left in place, not
    // merely refilled with equal values.
    std::vector<const float *> storage;
    for (const std::vector<float> &band : item.bandCurves())
        storage.push_back(band.data());

    // A row changed behind the item's back stays as cached: the crossover path reads no band.
    model.setBandSilently(4, 3000, 15, 2);
    model.setHpfHz(250);
    model.setLpType(QStringLiteral("LP Bessel 24"));
    model.setHpType(QStringLiteral("Bypass"));
    EXPECT_EQ(item.bandCurves(), bands);
    for (size_t row = 0; row < storage.size(); ++row)
        EXPECT_EQ(item.bandCurves()[row].data(), storage[row]) << "band " << row << " was reallocated";
    EXPECT_EQ(item.crossoverCurve(), freshCrossoverCurve(model));
    expectTotalIsCrossoverPlusBands(item);

    // Announcing row 4 finally picks up the silent edit, and the caches then match the model.
    model.announceRows(4, 4);
    expectCachesMatchTheModel(item, model);
}

TEST(EqCurveItemCaches, AThousandRandomEditsKeepTheTotalEqualToCrossoverPlusBands)
{
    EqBandModel model;
    model.configureBands(10, {}, 20, 20000, QStringLiteral("HP Butter 12"), QStringLiteral("LP Butter 12"));
    EqCurveItem item;
    setBandModel(item, &model);
    // A fixed seed makes the thousand edits the same on every run, so a failure reported by edit
    // number can be reproduced.
    std::mt19937 random(388);
    auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    // Band type names are given in mixed spellings, cases and padding, plus an empty string, and
    // are passed to the model exactly as written.
    const QStringList bandTypes{"BELL", " low shelf ", "HS", "LOWSHELF", "high shelf", ""};
    const QStringList edgeTypes{"Butter 12", "Butter 18", "Butter 24", "Bessel 12",
                                "Bessel 18", "Bessel 24", "LR 24",     "Bypass"};
    for (int edit = 0; edit < 1000; ++edit) {
        const int row = pick(10);
        // pick(10) returns 0..9. Cases 0 to 6 each come up about one time in ten, and the default
        // branch takes 7, 8 and 9, so three edits in ten are plain band edits.
        switch (pick(10)) {
        case 0:
            model.setBandType(row, bandTypes.at(pick(bandTypes.size())));
            break;
        case 1:
            // Drawn uniformly in log frequency, so each decade between 20 Hz and 20 kHz is equally
            // likely.
            model.setHpfHz(std::exp(uniform(std::log(20.0), std::log(20000.0))));
            break;
        case 2:
            model.setLpfHz(std::exp(uniform(std::log(20.0), std::log(20000.0))));
            break;
        case 3:
            model.setHpType(QStringLiteral("HP ") + edgeTypes.at(pick(edgeTypes.size())));
            break;
        case 4:
            model.setLpType(QStringLiteral("LP ") + edgeTypes.at(pick(edgeTypes.size())));
            break;
        case 5: // a readback of one row
            model.applyDeviceBand(row, uniform(20, 20000), uniform(-24, 24), uniform(0.1, 30),
                                  bandTypes.at(pick(bandTypes.size())));
            break;
        case 6:
            // About one case-6 edit in four sets exactly 0 dB, which exercises flat bands.
            model.setBand(row, uniform(20, 20000), pick(4) == 0 ? 0.0 : uniform(-24, 24), uniform(0.1, 30));
            break;
        default:
            model.setBand(row, uniform(20, 20000), uniform(-24, 24), uniform(0.1, 30));
            break;
        }
        // After every edit: a crossover edit re-sums the total and would hide a band edit
        // that left it stale.
        expectCachesMatchTheModel(item, model);
        // Stops at the first edit that broke consistency and reports which edit it was.
        ASSERT_FALSE(HasFailure()) << "after edit " << edit;
    }

    // A fresh item bound to the final model gives a from-scratch total to check the incrementally
    // maintained one against.
    EqCurveItem rebuilt;
    setBandModel(rebuilt, &model);
    for (int i = 0; i < kCurvePoints; ++i)
        ASSERT_NEAR(item.totalCurve()[i], rebuilt.totalCurve()[i], 1e-3) << "point " << i;
}

TEST(EqCurveItemCaches, NonFiniteValuesDrawAsNeutralBandsAndTheTotalRecovers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EqBandModel model;
    shapeBands(model);
    EqCurveItem item;
    setBandModel(item, &model);
    // NaN arrives as a frequency, as a Q, as a crossover edge and, through a device readback, as a
    // gain.
    model.setBand(2, nan, 6, 1);
    model.setBand(3, 500, 6, nan);
    model.setHpfHz(nan);
    model.applyDeviceBand(4, 2000, nan, 1, QStringLiteral("BELL"));
    // Each band whose inputs are not finite is cached as a flat curve rather than NaN.
    EXPECT_EQ(item.bandCurves()[2], kFlat);
    EXPECT_EQ(item.bandCurves()[3], kFlat);
    EXPECT_EQ(item.bandCurves()[4], kFlat);
    for (int i = 0; i < kCurvePoints; ++i) {
        ASSERT_TRUE(std::isfinite(item.totalCurve()[i])) << i;
        ASSERT_TRUE(std::isfinite(item.crossoverCurve()[i])) << i;
    }
    expectTotalIsCrossoverPlusBands(item);

    model.setBand(2, 1000, 6, 1);
    model.setBand(3, 500, 6, 2);
    model.setBand(4, 2000, -3, 1);
    model.setHpfHz(80);
    expectCachesMatchTheModel(item, model);
}

struct PadCase
{
    // The property's name and its default value.
    const char *property;
    double stored;
};

class EqCurveItemPads : public ::testing::TestWithParam<PadCase>
{
};

TEST_P(EqCurveItemPads, ChangesBelowTheFuzzyCompareEmitNothing)
{
    const PadCase &c = GetParam();
    EqCurveItem item;
    QSignalSpy spy(&item, &EqCurveItem::geometryParametersChanged);
    ASSERT_DOUBLE_EQ(item.property(c.property).toDouble(), c.stored);
    // Both nudges must count as equal to the stored value. Under qFuzzyCompare for doubles, a
    // 1e-13 change to 56 scales by 1e12 to 0.1, which is well under 56.
    item.setProperty(c.property, c.stored * (1 + 1e-15));
    item.setProperty(c.property, c.stored + 1e-13);
    EXPECT_EQ(spy.count(), 0);
    // The stored value stays as it was; neither nudged value is taken.
    EXPECT_DOUBLE_EQ(item.property(c.property).toDouble(), c.stored);
    // A whole unit is a real change: it is stored and emits exactly once.
    item.setProperty(c.property, c.stored + 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(item.property(c.property).toDouble(), c.stored + 1);
}

INSTANTIATE_TEST_SUITE_P(Margins, EqCurveItemPads,
                         ::testing::Values(PadCase{"leftPad", 56}, PadCase{"rightPad", 22}, PadCase{"topPad", 24},
                                           PadCase{"plotBottom", 316}),
                         [](const ::testing::TestParamInfo<PadCase> &info) {
                             return std::string(info.param.property);
                         });

TEST(EqCurveItemProperties, EqualValuesEmitNothingAndChangesEmitOnce)
{
    EqCurveItem item;
    QSignalSpy index(&item, &EqCurveItem::selectedIndexChanged);
    QSignalSpy target(&item, &EqCurveItem::selectedTargetChanged);
    QSignalSpy colors(&item, &EqCurveItem::colorsChanged);
    item.setProperty("selectedIndex", 0);
    item.setProperty("selectedTarget", QStringLiteral("band"));
    // The accent is given as integer channels and the amber as a string, but both equal the
    // defaults, so no signal is expected.
    item.setProperty("accentColor", QColor(0x24, 0xE9, 0xF2));
    item.setProperty("amberColor", QColor(QStringLiteral("#F0B84B")));
    EXPECT_EQ(index.count() + target.count() + colors.count(), 0);
    item.setProperty("selectedIndex", 3);
    item.setProperty("selectedTarget", QStringLiteral("lpf"));
    item.setProperty("accentColor", QColor(Qt::red));
    // In #AARRGGBB form this colour differs from the default amber only in its alpha of 0x80.
    item.setProperty("amberColor", QColor(QStringLiteral("#80F0B84B")));
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(target.count(), 1);
    // Both colour properties report through colorsChanged, so two colour changes emit it twice.
    EXPECT_EQ(colors.count(), 2);
}

} // namespace
