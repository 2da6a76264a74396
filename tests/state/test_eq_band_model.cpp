/*
 * Pins down how EqBandModel behaves as seen from outside: its default rows and crossover, its role
 * lookups, how it clamps band values and normalises band types, and above all which signals each
 * mutator emits and in what order. The ModelLog helper connects to the model's signals and turns
 * each emission into one string. A test can then compare the whole emission sequence with a single
 * list. Each test builds its own model, so no state carries over between tests. Where the log is
 * attached after setup calls, only the emissions that follow are checked.
 */
#include "StateFixtures.h"

#include "state/EqBandModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Records the model's signals in order, with the roles of each dataChanged.
struct ModelLog : QObject
{
    // The connections are made in the constructor, so only emissions after the log exists are
    // recorded. Each connection uses this log as its context object, so Qt drops it when the log
    // is destroyed. That matters in the loops below, which create a new model and log on every
    // iteration.
    explicit ModelLog(EqBandModel &model)
    {
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &a, const QModelIndex &b, const QList<int> &roles) {
                    // The row range is followed by each role and a trailing comma. For example,
                    // row 0 with roles 257, 258 and 259 gives "dataChanged:0-0:257,258,259,",
                    // which is exactly the string the tests compare.
                    QString text = QStringLiteral("dataChanged:%1-%2:").arg(a.row()).arg(b.row());
                    for (int r : roles)
                        text += QString::number(r) + QLatin1Char(',');
                    events << text;
                });
        connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { events << "aboutToReset"; });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { events << "reset"; });
        connect(&model, &EqBandModel::crossoverChanged, this, [this] { events << "crossoverChanged"; });
        connect(&model, &EqBandModel::bandChanged, this,
                [this](int index, double f, double g, double q, const QString &type) {
                    // QString::arg formats doubles in the 'g' format, so whole numbers print
                    // without decimals: 630 becomes "630" and 1.0 becomes "1". Expected strings
                    // such as "bandChanged:3:630:0:1:LOW SHELF" depend on that.
                    events << QStringLiteral("bandChanged:%1:%2:%3:%4:%5").arg(index).arg(f).arg(g).arg(q).arg(type);
                });
        connect(&model, &EqBandModel::crossoverEditRequested, this,
                [this](const QString &field, const QVariant &value) {
                    // The field name, the value as text and the QVariant type name are all
                    // recorded. This lets a test check both the value and that frequencies travel
                    // as double while labels travel as QString.
                    events << QStringLiteral("edit:%1:%2:%3").arg(field, value.toString(), value.typeName());
                });
    }
    QStringList events;
};

// These are the default centre frequencies of a fresh model's seven rows, in row order.
// ConfigureBands also reuses this seven-entry list as a list whose length does not match five
// rows.
const QList<double> kMusicDefaults{80, 160, 315, 630, 1300, 2500, 8000};

} // namespace

TEST(EqBandModel, FreshModelHasSevenBellRowsAndDefaultCrossover)
{
    EqBandModel model;
    EXPECT_EQ(model.count(), 7);
    EXPECT_EQ(model.rowCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const QVariantMap band = model.get(i);
        EXPECT_DOUBLE_EQ(band.value("freq").toDouble(), kMusicDefaults.at(i));
        EXPECT_DOUBLE_EQ(band.value("frequency").toDouble(), kMusicDefaults.at(i));
        EXPECT_DOUBLE_EQ(band.value("gain").toDouble(), 0);
        EXPECT_DOUBLE_EQ(band.value("q").toDouble(), 1.0);
        EXPECT_EQ(band.value("typeName").toString(), "BELL");
        // Five keys in total: the frequency appears under both "freq" and "frequency", next to
        // gain, q and typeName.
        EXPECT_EQ(band.size(), 5);
    }
    EXPECT_DOUBLE_EQ(model.hpfHz(), 20);
    EXPECT_DOUBLE_EQ(model.lpfHz(), 20000);
    EXPECT_EQ(model.hpType(), "HP Butter 12");
    EXPECT_EQ(model.lpType(), "LP Butter 12");
    // The count is also readable through the Qt property system under the name "count".
    EXPECT_EQ(model.property("count").toInt(), 7);
}

TEST(EqBandModel, RolesAndDataLookups)
{
    EqBandModel model;
    const QHash<int, QByteArray> roles = model.roleNames();
    // The role ids start at 257, one above Qt::UserRole (256). The values 256 and 261, just
    // outside this range, are checked below.
    EXPECT_EQ(roles.size(), 4);
    EXPECT_EQ(roles.value(257), "freq");
    EXPECT_EQ(roles.value(258), "gain");
    EXPECT_EQ(roles.value(259), "q");
    EXPECT_EQ(roles.value(260), "typeName");

    model.setBand(1, 200, -3, 2);
    const QModelIndex row1 = model.index(1, 0);
    EXPECT_EQ(model.data(row1, 257), QVariant(200.0));
    EXPECT_EQ(model.data(row1, 258), QVariant(-3.0));
    EXPECT_EQ(model.data(row1, 259), QVariant(2.0));
    EXPECT_EQ(model.data(row1, 260), QVariant(QStringLiteral("BELL")));
    // Roles outside 257 to 260, including Qt::DisplayRole, return an invalid QVariant rather than
    // some fallback text.
    for (int role : {256, 261, int(Qt::DisplayRole)})
        EXPECT_FALSE(model.data(row1, role).isValid()) << role;
    // An invalid index gives an invalid QVariant, and get() returns an empty map for -1 and for
    // count(), so both ends of the range are rejected.
    EXPECT_FALSE(model.data(QModelIndex(), 257).isValid());
    EXPECT_EQ(model.rowCount(row1), 0); // a valid parent has no children
    EXPECT_TRUE(model.get(-1).isEmpty());
    EXPECT_TRUE(model.get(model.count()).isEmpty());
}

TEST(EqBandModel, SetBandClampsAndEmitsDataChangedBeforeBandChanged)
{
    struct Case
    {
        double f, g, q;
        double ef, eg, eq;
    };
    // Each row holds the input f, g and q, then the expected stored values. Frequency clamps to 20
    // to 20000, gain to -24 to 24 and Q to 0.1 to 30. The last row shows that values just past a
    // bound are pulled back to it; for example, 19.999 is stored as 20.
    const Case cases[] = {
        {5, 30, 0, 20, 24, 0.1},  {25000, -30, 40, 20000, -24, 30},        {1000, -6.5, 2.2, 1000, -6.5, 2.2},
        {20, 24, 30, 20, 24, 30}, {19.999, -24.001, 0.0999, 20, -24, 0.1},
    };
    for (const Case &c : cases) {
        // A fresh model for each case means the first setBand on row 0 compares against the
        // defaults of 80 Hz, 0 dB and Q 1. No case clamps to exactly those defaults, so each case
        // emits exactly two events.
        EqBandModel model;
        ModelLog log(model);
        model.setBand(0, c.f, c.g, c.q);
        const QVariantMap band = model.get(0);
        EXPECT_DOUBLE_EQ(band.value("frequency").toDouble(), c.ef);
        EXPECT_DOUBLE_EQ(band.value("gain").toDouble(), c.eg);
        EXPECT_DOUBLE_EQ(band.value("q").toDouble(), c.eq);
        ASSERT_EQ(log.events.size(), 2) << c.f;
        // dataChanged names only the three value roles, not 260, and it comes before bandChanged.
        // bandChanged carries the clamped values, not the inputs.
        EXPECT_EQ(log.events.at(0), "dataChanged:0-0:257,258,259,");
        EXPECT_EQ(log.events.at(1), QStringLiteral("bandChanged:0:%1:%2:%3:BELL").arg(c.ef).arg(c.eg).arg(c.eq));
        // The same call again changes nothing.
        model.setBand(0, c.f, c.g, c.q);
        // The repeated call clamps to the same stored values, so the comparison finds nothing to
        // change.
        EXPECT_EQ(log.events.size(), 2);
    }
}

TEST(EqBandModel, FuzzyComparisonIgnoresTinyDifferences)
{
    EqBandModel model;
    ModelLog log(model);
    model.setBand(0, 80, 1e-15, 1.0);           // gain compared with an offset: 0 vs 1e-15 is equal
    model.setBand(0, 80 * (1 + 1e-14), 0, 1.0); // within 1e-12 relative
    model.setBand(0, 80, 0, 1.0 + 1e-14);
    EXPECT_TRUE(log.events.isEmpty()) << log.events.join(" ").toStdString();
    // 80.001 differs from 80 by a relative 1.25e-5, far beyond the tolerance, so one dataChanged
    // and one bandChanged are logged.
    model.setBand(0, 80.001, 0, 1.0);
    EXPECT_EQ(log.events.size(), 2);
    model.setBand(0, 80.001, 1e-9, 1.0); // a real, if small, gain change
    EXPECT_EQ(log.events.size(), 4);
}

TEST(EqBandModel, OutOfRangeIndexesAreIgnored)
{
    EqBandModel model;
    ModelLog log(model);
    // Negative indexes, and indexes at or past count(), are rejected by all four per-band mutators
    // before any signal is emitted.
    for (int index : {-1, 7, 100}) {
        model.setBand(index, 500, 3, 2);
        model.setBandType(index, "LS");
        model.resetBand(index);
        model.applyDeviceBand(index, 500, 3, 2, "HS");
    }
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(EqBandModel, BandTypeNormalisation)
{
    struct Case
    {
        const char *input;
        const char *expected;
    };
    // The cases show that surrounding whitespace is trimmed and case is ignored. LS, LOWSHELF and
    // LOW SHELF map to LOW SHELF, and the matching HS forms map to HIGH SHELF. Everything else
    // falls back to BELL, including empty text, a doubled inner space, "L S" and a bare "shelf".
    const Case cases[] = {
        {"LS", "LOW SHELF"},
        {" ls ", "LOW SHELF"},
        {"low shelf", "LOW SHELF"},
        {"LOWSHELF", "LOW SHELF"},
        {"Lowshelf", "LOW SHELF"},
        {"HS", "HIGH SHELF"},
        {"hs", "HIGH SHELF"},
        {"High Shelf", "HIGH SHELF"},
        {"HIGHSHELF", "HIGH SHELF"},
        {"\tHIGH SHELF\n", "HIGH SHELF"},
        {"BELL", "BELL"},
        {"PEAK", "BELL"},
        {"", "BELL"},
        {"LOW  SHELF", "BELL"},
        {"L S", "BELL"},
        {"shelf", "BELL"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeBandType(QString::fromLatin1(c.input)), QLatin1String(c.expected)) << c.input;
}

TEST(EqBandModel, SetBandTypeStoresNormalisedTypeOnce)
{
    EqBandModel model;
    ModelLog log(model);
    model.setBandType(3, " ls");
    EXPECT_EQ(model.get(3).value("typeName").toString(), "LOW SHELF");
    ASSERT_EQ(log.events.size(), 2);
    EXPECT_EQ(log.events.at(0), "dataChanged:3-3:260,");
    // setBandType reports only role 260. It then emits bandChanged with row 3's unchanged
    // defaults: 630 Hz, 0 dB and Q 1.
    EXPECT_EQ(log.events.at(1), "bandChanged:3:630:0:1:LOW SHELF");
    // LOWSHELF normalises to the LOW SHELF already stored, so the comparison finds no change.
    model.setBandType(3, "LOWSHELF");
    EXPECT_EQ(log.events.size(), 2);
    // Unrecognised text is still applied, as BELL. Because BELL differs from the stored LOW SHELF,
    // the pair is emitted again.
    model.setBandType(3, "anything");
    EXPECT_EQ(model.get(3).value("typeName").toString(), "BELL");
    EXPECT_EQ(log.events.size(), 4);
}

TEST(EqBandModel, ResetBandEmitsOnlyWhatChanges)
{
    EqBandModel model;
    ModelLog log(model);
    model.resetBand(2); // already default
    EXPECT_TRUE(log.events.isEmpty());

    model.setBandType(2, "HS");
    log.events.clear();
    model.resetBand(2); // differs only in type
    ASSERT_EQ(log.events.size(), 2);
    EXPECT_EQ(log.events.at(0), "dataChanged:2-2:260,");
    EXPECT_EQ(log.events.at(1), "bandChanged:2:315:0:1:BELL");

    model.setBand(2, 400, 5, 3);
    model.setBandType(2, "LS");
    log.events.clear();
    model.resetBand(2); // values and type differ: two requests
    // When both the values and the type differ, resetBand emits two dataChanged/bandChanged pairs.
    // The first bandChanged already carries the default values but still the old LOW SHELF type.
    // The second switches the type to BELL.
    EXPECT_EQ(log.events.size(), 4);
    EXPECT_EQ(log.events.at(1), "bandChanged:2:315:0:1:LOW SHELF");
    EXPECT_EQ(log.events.at(3), "bandChanged:2:315:0:1:BELL");
}

TEST(EqBandModel, ResetAllKeepsCrossoverAndRequestsNothing)
{
    EqBandModel model;
    model.setHpfHz(100);
    model.setLpType("LP LR 24");
    model.setBand(0, 500, 6, 4);
    model.setBandType(1, "HS");
    ModelLog log(model);
    model.resetAll();
    // resetAll rebuilds the rows through a model reset rather than dataChanged. It emits
    // crossoverChanged even though the crossover values survive, as the checks below show. It
    // emits neither bandChanged nor crossoverEditRequested.
    EXPECT_EQ(log.events, QStringList({"aboutToReset", "reset", "crossoverChanged"}));
    EXPECT_DOUBLE_EQ(model.hpfHz(), 100);
    EXPECT_EQ(model.lpType(), "LP LR 24");
    EXPECT_DOUBLE_EQ(model.get(0).value("frequency").toDouble(), 80);
    EXPECT_EQ(model.get(1).value("typeName").toString(), "BELL");
}

TEST(EqBandModel, CrossoverFrequencySetters)
{
    EqBandModel model;
    ModelLog log(model);
    model.setHpfHz(10);
    EXPECT_DOUBLE_EQ(model.hpfHz(), 20);
    // 20 is already stored (fresh model), so nothing changes.
    EXPECT_TRUE(log.events.isEmpty());

    model.setHpfHz(150);
    // A single-field setter emits crossoverChanged and then crossoverEditRequested, carrying the
    // clamped value as a double.
    EXPECT_EQ(log.events, QStringList({"crossoverChanged", "edit:hpfHz:150:double"}));
    model.setHpfHz(10);
    EXPECT_EQ(log.events.mid(2), QStringList({"crossoverChanged", "edit:hpfHz:20:double"}));
    // 15 clamps to 20, which equals the value stored by the previous call, so no further events
    // are logged.
    model.setHpfHz(15);
    EXPECT_EQ(log.events.size(), 4);

    log.events.clear();
    model.setLpfHz(99999);
    EXPECT_TRUE(log.events.isEmpty()); // clamps to the stored 20000
    model.setLpfHz(9000);
    EXPECT_EQ(log.events, QStringList({"crossoverChanged", "edit:lpfHz:9000:double"}));
}

TEST(EqBandModel, CrossoverLabelsAreStoredUnchanged)
{
    EqBandModel model;
    ModelLog log(model);
    // Labels are not trimmed or normalised, so the leading space makes this differ from the
    // default label.
    model.setHpType(" HP Butter 12");
    EXPECT_EQ(model.hpType(), " HP Butter 12");
    EXPECT_EQ(log.events, QStringList({"crossoverChanged", "edit:hpType: HP Butter 12:QString"}));
    model.setHpType(" HP Butter 12");
    EXPECT_EQ(log.events.size(), 2);
    model.setLpType("whatever");
    EXPECT_EQ(model.lpType(), "whatever");
    EXPECT_EQ(log.events.mid(2), QStringList({"crossoverChanged", "edit:lpType:whatever:QString"}));
}

TEST(EqBandModel, SetCrossoverClampsAndNeverRequestsAnEdit)
{
    EqBandModel model;
    ModelLog log(model);
    // setCrossover clamps the same way as the single-field setters, but it only ever emits
    // crossoverChanged and never an edit request.
    model.setCrossover(0, 99999, "HP Butter 12", "LP Butter 12");
    EXPECT_TRUE(log.events.isEmpty()); // clamped values equal the stored ones
    model.setCrossover(50, 99999, "HP Butter 12", "LP Butter 12");
    EXPECT_EQ(log.events, QStringList({"crossoverChanged"}));
    // Three fields change in one call, yet only one crossoverChanged is emitted.
    model.setCrossover(0, 5000, "x", "y");
    EXPECT_DOUBLE_EQ(model.hpfHz(), 20);
    EXPECT_DOUBLE_EQ(model.lpfHz(), 5000);
    EXPECT_EQ(model.hpType(), "x");
    EXPECT_EQ(model.lpType(), "y");
    EXPECT_EQ(log.events, QStringList({"crossoverChanged", "crossoverChanged"}));
    // This hpf differs from the stored 20 by a relative 1e-14, which is inside the fuzzy
    // tolerance, so nothing is emitted.
    model.setCrossover(20 * (1 + 1e-14), 5000, "x", "y");
    EXPECT_EQ(log.events.size(), 2);
}

TEST(EqBandModel, ApplyDeviceBandAnnouncesToViewsOnly)
{
    EqBandModel model;
    ModelLog log(model);
    model.applyDeviceBand(0, 80, 0, 1.0, "BELL");
    // The type is normalised before the comparison, so " bell " equals the stored BELL.
    model.applyDeviceBand(0, 80, 0, 1.0, " bell ");
    EXPECT_TRUE(log.events.isEmpty());
    model.applyDeviceBand(0, 80, 0, 1.0, "hs");
    // A change emits one dataChanged with all four roles. The bandChanged signal that the other
    // setters emit never appears.
    EXPECT_EQ(log.events, QStringList({"dataChanged:0-0:257,258,259,260,"}));
    // The values clamp as setBand does: 30000 to 20000, 25.5 dB to 24, Q 0 to 0.1, and an unknown
    // type to BELL.
    model.applyDeviceBand(6, 30000, 25.5, 0, "x");
    const QVariantMap band = model.get(6);
    EXPECT_DOUBLE_EQ(band.value("frequency").toDouble(), 20000);
    EXPECT_DOUBLE_EQ(band.value("gain").toDouble(), 24);
    EXPECT_DOUBLE_EQ(band.value("q").toDouble(), 0.1);
    EXPECT_EQ(band.value("typeName").toString(), "BELL");
    EXPECT_EQ(log.events.size(), 2);
    for (const QString &e : log.events)
        EXPECT_FALSE(e.startsWith("bandChanged"));
}

TEST(EqBandModel, ConfigureBands)
{
    EqBandModel model;
    ModelLog log(model);
    // configureBands replaces the row count, the frequencies and the crossover. It emits the same
    // three signals, in the same order, as resetAll.
    model.configureBands(5, {40, 55, 70, 85, 100}, 40, 95, "HP Butter 24", "LP Butter 24");
    EXPECT_EQ(log.events, QStringList({"aboutToReset", "reset", "crossoverChanged"}));
    EXPECT_EQ(model.count(), 5);
    EXPECT_DOUBLE_EQ(model.get(4).value("frequency").toDouble(), 100);
    EXPECT_DOUBLE_EQ(model.hpfHz(), 40);
    EXPECT_EQ(model.lpType(), "LP Butter 24");

    // A list of the wrong length gives rows of 1000 Hz.
    model.configureBands(5, kMusicDefaults, 20, 20000, "a", "b");
    EXPECT_EQ(model.count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(model.get(i).value("frequency").toDouble(), 1000);

    // Configuration stores the crossover without clamping.
    model.configureBands(1, {10}, 5, 30000, "a", "b");
    EXPECT_DOUBLE_EQ(model.hpfHz(), 5);
    EXPECT_DOUBLE_EQ(model.lpfHz(), 30000);
    // Band frequencies passed here are not clamped either: 10 Hz stays 10, below the 20 Hz floor
    // that setBand applies.
    EXPECT_DOUBLE_EQ(model.get(0).value("frequency").toDouble(), 10);
}
