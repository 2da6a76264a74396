/*
 * Tests the studio's startup: seeding the stored preset folder, registering the embedded fonts and
 * the application font's hinting, the fixture image byte writers, the exit code each self-test
 * failure gives through the StudioRunOptions seams of runStudio, section navigation order, the
 * performance report and the trace line format. All runs share the one QGuiApplication of the test
 * process and the studio's real QSettings store. The fixtures therefore clear the preset key
 * before and after each test. Log lines are read through MessageCapture, which swaps Qt's global
 * message handler for its lifetime.
 */
#include "app/EngineSelfTest.h"
#include "app/StartupDefaults.h"
#include "app/StudioMain.h"
#include "link/DevicePerformanceMonitor.h"
#include "link/T388DeviceManager.h"
#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

namespace {

// Collects the messages written to Qt's message log while alive.
class MessageCapture
{
public:
    MessageCapture()
    {
        // The list is static and shared, so each new capture starts empty; two captures alive at
        // once would share, and reset, the same list.
        s_lines.clear();
        // The previous handler is kept so the destructor can put it back.
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Type and context are dropped: lines() holds message text only, of any severity.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The same organization and application names as the studio's own startup, so the tests read and
// write the studio's stored setting.
QSettings studioSettings()
{
    return QSettings(t388app::kOrganizationName, t388app::kApplicationName);
}

class StartupDefaultsTest : public ::testing::Test
{
protected:
    // Cleared before and after, so a folder stored by an earlier run or test cannot make seeding
    // skip.
    void SetUp() override { studioSettings().remove(t388app::kPresetFolderKey); }
    void TearDown() override { studioSettings().remove(t388app::kPresetFolderKey); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(StartupDefaultsTest, SeedsTheDocumentsFolderOnlyWhenTheSettingIsEmpty)
{
    // Seeding appends "/Velquart T388/Presets" to the documents path, creates that folder, stores
    // it under the key and returns it.
    const QString docs = dir.filePath("docs");
    const QString seeded = seedPresetFolderSetting(docs, dir.filePath("home"));
    EXPECT_EQ(seeded, docs + "/Velquart T388/Presets");
    EXPECT_TRUE(QDir(seeded).exists());
    EXPECT_EQ(studioSettings().value(t388app::kPresetFolderKey).toString(), seeded);

    // A second start leaves a stored folder alone, existing or not, and creates nothing.
    studioSettings().setValue(t388app::kPresetFolderKey, dir.filePath("elsewhere/./x/.."));
    // A stored value is kept verbatim, even one that does not exist and is not normalized, and the
    // call then returns empty and creates nothing.
    EXPECT_TRUE(seedPresetFolderSetting(dir.filePath("other"), dir.filePath("home")).isEmpty());
    EXPECT_EQ(studioSettings().value(t388app::kPresetFolderKey).toString(), dir.filePath("elsewhere/./x/.."));
    EXPECT_FALSE(QDir(dir.filePath("other")).exists());
    EXPECT_FALSE(QDir(dir.filePath("elsewhere")).exists());
}

TEST_F(StartupDefaultsTest, FallsBackToHomeDocumentsAndStaysEmptyWhenTheFolderCannotBeMade)
{
    const QString home = dir.filePath("home");
    // An empty documents path falls back to home + "/Documents" before the same suffix is
    // appended.
    EXPECT_EQ(seedPresetFolderSetting(QString(), home), home + "/Documents/Velquart T388/Presets");

    // The first call stored a folder, so the key is removed again to let the next call seed.
    studioSettings().remove(t388app::kPresetFolderKey);
    // A plain file named "blocker" makes creating blocker/Velquart T388/Presets fail; seeding then
    // returns empty and stores no key.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a folder must go
    blocker.close();
    EXPECT_TRUE(seedPresetFolderSetting(dir.filePath("blocker"), home).isEmpty());
    EXPECT_FALSE(studioSettings().contains(t388app::kPresetFolderKey));
}

TEST(Startup, EmbeddedFontsRegisterAndProvideTheFamily)
{
    EXPECT_TRUE(loadEmbeddedFonts());
    EXPECT_TRUE(QFontDatabase::families().contains("Plus Jakarta Sans"));
}

// X positions of the glyphs of a label as the font places them.
static QList<qreal> glyphXs(QFont font, const QString &text)
{
    // One unbounded line holds the whole label, so each glyph run's x positions come from the font
    // alone.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<qreal> xs;
    for (const QGlyphRun &run : layout.glyphRuns())
        for (const QPointF &p : run.positions())
            xs.append(p.x());
    return xs;
}

// The labels' fractional letter spacing keeps even gaps: the application font places glyphs
// at their design positions (vertical hinting only), where full hinting moves them by up to
// half a pixel ("Install up date").
TEST(Startup, ApplicationFontPlacesGlyphsAtTheirTruePositions)
{
    ASSERT_TRUE(loadEmbeddedFonts());
    const QFont font = studioApplicationFont();
    EXPECT_EQ(font.family(), t388app::kFontFamily);
    EXPECT_EQ(font.hintingPreference(), QFont::PreferVerticalHinting);
    EXPECT_TRUE(font.styleStrategy() & QFont::PreferAntialias);

    QFont label = font;
    label.setPixelSize(10);
    label.setWeight(QFont::Bold);
    label.setLetterSpacing(QFont::AbsoluteSpacing, 0.12);
    // The copy differs only in hinting, so any gap between the two position lists comes from
    // hinting.
    QFont design = label;
    design.setHintingPreference(QFont::PreferNoHinting);
    const QString text = QStringLiteral("Install update");
    const QList<qreal> placed = glyphXs(label, text);
    const QList<qreal> exact = glyphXs(design, text);
    ASSERT_EQ(placed.size(), exact.size());
    ASSERT_FALSE(placed.isEmpty());
    qreal worst = 0;
    for (qsizetype i = 0; i < placed.size(); ++i)
        worst = qMax(worst, qAbs(placed[i] - exact[i]));
    // Each glyph may sit at most 0.05 px from its unhinted position.
    EXPECT_LT(worst, 0.05);
}

TEST(Startup, FixtureWritersIgnoreBytesOutsideTheImage)
{
    // The writers take device addresses, not image offsets; only the word at 238 lands, stored low
    // byte first (0x1234 gives 0x34 then 0x12). The field at 930 that would run past the end is
    // dropped whole, not cut, and the writes at 151, 240, -1 and 936 leave the image all zeros.
    QByteArray image(939, '\0');
    writeDeviceByte(image, 151, 7); // address without a byte
    writeDeviceByte(image, 240, 7);
    writeDeviceWord(image, 238, 0x1234); // 238 is the last byte: no room for the high byte... 239 exists
    writeAsciiField(image, 930, 19, "TOO LONG FOR THE END");
    writeAsciiField(image, -1, 4, "X");
    writeEqRecord(image, 936, 0, 1, 2, 3, 4);
    QByteArray expected(939, '\0');
    expected[229] = 0x34; // address 238 -> image byte 229, 239 -> 230
    expected[230] = 0x12;
    EXPECT_EQ(image, expected);
    EXPECT_EQ(engineFixtureImage().size(), 939);
}

// Every failing code of the self-tests, reached through the test seams.
struct ExitRow
{
    // The row's name, shown in the failure trace.
    const char *name;
    QStringList arguments;
    // Edits the run options before the run; null for a run with no seam.
    std::function<void(StudioRunOptions &)> seam;
    int code;
    const char *message; // a line the run must log, or nullptr
};

// The parameter is an index into exitRows().
class StartupExitCodes : public ::testing::TestWithParam<int>
{
};

static std::vector<ExitRow> exitRows()
{
    // Both QML files are read from the source tree named by T388_SOURCE_DIR.
    const QString missingRoot = QString::fromLatin1(qgetenv("T388_SOURCE_DIR")) + "/tests/app/data/Missing.qml";
    const QString noSection = QString::fromLatin1(qgetenv("T388_SOURCE_DIR")) + "/tests/app/data/NoSection.qml";
    return {
        {"font registration fails",
         {"studio", "--font-self-test"},
         [](StudioRunOptions &o) {
             // One real font file and one missing one: registration fails with code 5.
             o.fontFiles = {":/fonts/PlusJakartaSans-Regular.ttf", ":/fonts/Nope.ttf"};
         },
         5,
         "Plus Jakarta Sans embedded font family is unavailable"},
        {"font self-test passes",
         {"studio", "--font-self-test", "--engine-self-test"},
         nullptr,
         0,
         "Embedded Plus Jakarta Sans self-test passed"},
        {"font self-test fails",
         {"studio", "--font-self-test"},
         [](StudioRunOptions &o) { o.fontSelfTestFamily = "Missing Family"; },
         6,
         "Embedded Plus Jakarta Sans self-test failed"},
        {"protocol passes before engine",
         {"studio", "--protocol-self-test", "--engine-self-test"},
         nullptr,
         0,
         "T388 protocol + RX parser self-test passed"},
        {"protocol builders fail",
         {"studio", "--protocol-self-test"},
         [](StudioRunOptions &o) {
             // Every built frame gets one extra byte, so the builder check fails with code 3.
             o.protocolFilter = [](const QString &, const QByteArray &frame) { return frame + '\x00'; };
         },
         3,
         nullptr},
        {"protocol parser fails",
         {"studio", "--protocol-self-test"},
         [](StudioRunOptions &o) {
             // A parser that returns no responses fails the parser check with code 4.
             o.protocolParser = [](QByteArray &, const QByteArray &) { return QList<DeviceResponse>(); };
         },
         4,
         nullptr},
        {"setter test fails",
         {"studio", "--engine-self-test"},
         [](StudioRunOptions &o) { o.afterSetters = [](StudioEngine &e) { e.setBass(1.0); }; },
         2,
         nullptr},
        {"hydration edit counted",
         {"studio", "--engine-self-test"},
         [](StudioRunOptions &o) {
             // Code 7 is shared by two rows: a hydration that produced a state edit, and a fixture
             // value written off.
             o.coreCreated = [](StudioEngine &e, T388Controller &, T388DeviceManager &) {
                 // A hydration that produced a state edit must fail.
                 QObject::connect(&e, &StudioEngine::deviceStateChanged, &e,
                                  [&e] { emit e.stateEdited("music.key", 1); });
             };
         },
         7,
         nullptr},
        {"hydration value off",
         {"studio", "--engine-self-test"},
         [](StudioRunOptions &o) { o.fixtureImage = [](QByteArray &image) { writeDeviceWord(image, 156, 95); }; },
         7,
         nullptr},
        {"no root object",
         {"studio", "--engine-self-test"},
         [missingRoot](StudioRunOptions &o) { o.mainUrl = QUrl::fromLocalFile(missingRoot); },
         8,
         "UI section self-test failed: Main root object missing"},
        {"section cannot be selected",
         {"studio", "--engine-self-test"},
         [noSection](StudioRunOptions &o) { o.mainUrl = QUrl::fromLocalFile(noSection); },
         9,
         "UI section self-test failed to select section 1"},
        {"root cannot be created",
         {"studio"},
         [missingRoot](StudioRunOptions &o) { o.mainUrl = QUrl::fromLocalFile(missingRoot); },
         -1,
         nullptr},
        {"switch in another case is ignored",
         {"studio", "--Protocol-Self-Test", "--engine-self-testX", "--engine-self-test"},
         nullptr,
         0,
         "Engine hydration + UI section navigation self-test passed"},
    };
}

TEST_P(StartupExitCodes, EndsWithTheCodeOfTheTable)
{
    // The table is rebuilt for each instance and picked by index.
    const ExitRow row = exitRows().at(GetParam());
    SCOPED_TRACE(row.name);
    StudioRunOptions options;
    options.arguments = row.arguments;
    if (row.seam)
        row.seam(options);
    // Installed after the options are built, so only lines logged by the run itself are collected.
    MessageCapture capture;
    const int code = runStudio(*qobject_cast<QGuiApplication *>(QCoreApplication::instance()), options);
    // A run that ended before its event loop may leave the queued creation-failure exit behind.
    QCoreApplication::processEvents();
    // The captured log is printed with a wrong code, to show where the run stopped.
    EXPECT_EQ(code, row.code) << capture.lines().join("\n").toStdString();
    if (row.message) {
        EXPECT_TRUE(capture.lines().contains(QString::fromLatin1(row.message)))
            << capture.lines().join("\n").toStdString();
    }
}

// One instance per table row; the table is built once here only to count its rows.
INSTANTIATE_TEST_SUITE_P(Table, StartupExitCodes, ::testing::Range(0, int(exitRows().size())));

namespace {

// Records every value the window's selectedSection takes, from its change signal. A
// sampling probe misses a section shown only briefly: when the event loop runs late, a
// repeating timer's overdue ticks come close together.
class SectionRecorder : public QObject
{
    Q_OBJECT
public:
    // The notify signal is found through the meta-object because the root's signal exists only at
    // run time. The recorder is parented to the root and goes with it, while the list it fills
    // must outlive the root.
    SectionRecorder(QObject *root, QList<int> &sections)
        : QObject(root)
        , m_root(root)
        , m_sections(sections)
    {
        // The value at load time is recorded first, since it changes no signal.
        m_sections << root->property("selectedSection").toInt();
        const QMetaObject *meta = root->metaObject();
        const QMetaMethod changed = meta->property(meta->indexOfProperty("selectedSection")).notifySignal();
        const QMetaMethod record = staticMetaObject.method(staticMetaObject.indexOfSlot("record()"));
        connect(root, changed, this, record);
    }

public slots:
    void record() { m_sections << m_root->property("selectedSection").toInt(); }

private:
    QObject *m_root;
    QList<int> &m_sections;
};

} // namespace

TEST(Startup, NavigationStepsThroughEverySectionInOrder)
{
    QList<int> written;
    StudioRunOptions options;
    options.arguments = {"studio", "--engine-self-test"};
    // qmlLoaded runs once the QML has loaded, before the self-test starts navigating, so the
    // recorder sees every change.
    options.qmlLoaded = [&written](QQmlApplicationEngine &qml) {
        ASSERT_FALSE(qml.rootObjects().isEmpty());
        new SectionRecorder(qml.rootObjects().first(), written);
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runStudio(*qobject_cast<QGuiApplication *>(QCoreApplication::instance()), options), 0);
    // The 22 expected values are 21 changes, so the run must take at least 21 × 90 − 100 = 1790
    // ms.
    EXPECT_GE(clock.elapsed(), 21 * 90 - 100);
    // Every section from 0 to 8 appears, with the steps back and forth in this exact order.
    EXPECT_EQ(written, (QList<int>{0, 1, 2, 1, 2, 3, 2, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 2, 1, 0}));
}

// The report switch announces a report; a self-test run that ends before its event loop
// writes it too, passing or failing.
TEST(Startup, SelfTestsWriteTheAnnouncedPerformanceReport)
{
    struct Row
    {
        const char *name;
        QStringList arguments;
        std::function<void(StudioRunOptions &)> seam;
        int code;
    };
    // One passing run (code 0) and one failing run (code 2), each ending before the event loop.
    const Row rows[] = {
        {"protocol self-test", {"studio", "--protocol-self-test"}, nullptr, 0},
        {"engine setter test fails",
         {"studio", "--engine-self-test"},
         [](StudioRunOptions &o) { o.afterSetters = [](StudioEngine &e) { e.setBass(1.0); }; },
         2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        // The perf subfolder does not exist in the fresh temporary folder, so the report writer
        // must create it.
        const QString report = dir.filePath("perf/report.json");
        const QStringList arguments = row.arguments + QStringList{"--device-perf-report=" + report};
        // The monitor reads its switches through this override, set to the same list; it is reset
        // after the run so later tests do not see the switch.
        DevicePerformanceMonitor::setArgumentsForTesting(arguments);
        StudioRunOptions options;
        options.arguments = arguments;
        if (row.seam)
            row.seam(options);
        const int code = runStudio(*qobject_cast<QGuiApplication *>(QCoreApplication::instance()), options);
        // Queued work left by the run is handled before the report is read.
        QCoreApplication::processEvents();
        DevicePerformanceMonitor::setArgumentsForTesting(std::nullopt);
        EXPECT_EQ(code, row.code);
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no report at " << report.toStdString();
        // Only the report's "gates" key is checked, not its values.
        EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).object().contains("gates"));
    }
}

TEST(Startup, TracePrintersWriteOneInfoLineEach)
{
    StudioEngine engine;
    T388Controller controller;
    T388DeviceManager deviceManager(&controller);
    // Each printer writes "T388", the channel, the text and the detail joined by spaces, so an
    // empty detail leaves a trailing space; deferred writes add " - " and the reason, and unmapped
    // paths are tagged "unmapped".
    connectTracePrinters(deviceManager, controller);
    MessageCapture capture;
    emit deviceManager.logLine("TX", "Heartbeat", "AA 01 1C E3");
    emit deviceManager.logLine("SYS", "connected", "");
    emit controller.writeDeferred("music.key", "waiting for device readback");
    emit controller.unsupportedPath("music.nothing");
    EXPECT_EQ(capture.lines(),
              (QStringList{"T388 TX Heartbeat AA 01 1C E3", "T388 SYS connected ",
                           "T388 deferred music.key - waiting for device readback", "T388 unmapped music.nothing"}));
}

#include "test_startup.moc"
