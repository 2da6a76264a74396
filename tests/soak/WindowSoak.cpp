#include "WindowSoak.h"

#include "../presets/CatalogueFixture.h"
#include "../window/WindowHarness.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QQuickItem>

#include <malloc.h>

#include <cstdio>

namespace window_soak {

using namespace window_test;

namespace {

constexpr int kSections = 9;
constexpr int kSystemSection = 8;
// A connect at the program's own timings; a catalogue sync from the loopback server. Ceilings
// that a machine loaded far beyond its cores still meets: a wait ends when it holds.
constexpr int kLiveConnectWaitMs = 60000;
constexpr int kSyncWaitMs = 60000;
// The start-up probe, which takes a minute or more in the sanitizer build on such a machine.
constexpr int kProbeWaitMs = 600000;
constexpr qint64 kMiB = 1024 * 1024;
// Threads of Qt's pools end after 30 s without work; descriptors close with them.
constexpr int kIdleThreadsWaitMs = 45000;

int countItems(QQuickItem *item)
{
    if (!item)
        return 0;
    int count = 1;
    for (QQuickItem *child : item->childItems())
        count += countItems(child);
    return count;
}

QByteArray presetResource(const char *name)
{
    QFile file(QStringLiteral(":/presets/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user's steps of one cycle on the whole window. A step that does not come about
// fails the test and ends the cycle.
class WindowSoakDriver
{
public:
    WindowSoakDriver(WindowHarness &harness, SimulatedProcessor &sim, t388test::HttpsTestServer &server)
        : m_harness(harness)
        , m_sim(sim)
        , m_server(server)
    {
        m_prompt = harness.object(QStringLiteral("updateDialog"));
        m_about = harness.object(QStringLiteral("aboutDialog"));
        if (m_prompt)
            m_updater = qobject_cast<AppUpdateManager *>(m_prompt->property("updateManager").value<QObject *>());
    }

    bool ready() const { return m_prompt && m_about && m_updater; }

    // The first automatic check of the window opens the prompt; "Nanti" closes it.
    bool answerFirstCheck()
    {
        return expect(waitFor([&] { return opened(m_prompt); }, 20000), "the first automatic check opened the prompt")
               && answerPrompt();
    }

    // The catalogue sync that starts shortly after start-up.
    bool awaitFirstSync()
    {
        return expect(waitFor([&] { return listings() > 0 && !bridge()->officialSyncBusy(); }, kSyncWaitMs),
                      "the first catalogue sync ended");
    }

    bool runCycle(int index, const QStringList &steps)
    {
        const auto take = [&](const char *step) { return steps.contains(QLatin1String(step)); };
        return (!take("connect") || connectLive(index)) && (!take("tour") || tour())
               && (!take("connect") || disconnect()) && (!take("about") || aboutCard(index))
               && (!take("prompt") || updatePrompt()) && (!take("preview") || stageAndPreview(index))
               && (!take("mass") || massUploadWindow()) && forgetRecords();
    }

private:
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = kStepWaitMs)
    {
        return WindowHarness::waitUntil(condition, timeoutMs);
    }
    static bool opened(QObject *popup) { return popup->property("opened").toBool(); }
    static bool shown(QObject *popup) { return popup->property("visible").toBool(); }

    bool expect(bool ok, const char *step)
    {
        if (!ok)
            ADD_FAILURE() << "the step did not come about: " << step;
        return ok;
    }

    QObject *window() const { return m_harness.window(); }
    T388PresetFileBridge *bridge() { return m_harness.presetFileBridge(); }

    bool clickKey(const QString &name)
    {
        QQuickItem *key = m_harness.reachableItem(name);
        if (!key)
            return false;
        m_harness.click(key);
        return true;
    }

    bool select(int section)
    {
        if (!clickKey(QStringLiteral("drawerEntry%1").arg(section)))
            return false;
        const bool ok = waitFor([&] { return window()->property("selectedSection").toInt() == section; });
        m_harness.settle();
        return expect(ok, "a drawer entry selected its section");
    }

    bool tour()
    {
        for (int section = 0; section < kSections; ++section)
            if (!select(section))
                return false;
        return select(0);
    }

    int listings() const { return m_server.requestCount(presettest::CatalogueTest::kListingPath); }

    // Connects with the top bar's key and edits live.
    bool connectLive(int index)
    {
        if (!clickKey(QStringLiteral("connectKey")))
            return false;
        if (!expect(m_harness.waitForStatus(QStringLiteral("connected"), kLiveConnectWaitMs), "a connect reached Live"))
            return false;
        m_harness.engine().setMasterMusic(20 + index % 30);
        EqBandModel *bands = m_harness.engine().bandModel(QStringLiteral("music"));
        bands->setBand(index % bands->count(), 200 + 10 * (index % 50), (index % 13) - 6, 1.0);
        return true;
    }

    bool disconnect()
    {
        if (!clickKey(QStringLiteral("connectKey")))
            return false;
        return expect(m_harness.waitForStatus(QStringLiteral("disconnected")), "the link was disconnected");
    }

    // Opens the card with its key and closes it by its close key or by Escape in turn.
    bool aboutCard(int index)
    {
        if (!clickKey(QStringLiteral("aboutKey")))
            return false;
        if (!expect(waitFor([&] { return opened(m_about); }), "the About card opened"))
            return false;
        if (index % 2 == 0) {
            auto *close = qobject_cast<QQuickItem *>(
                m_harness.objectIn(QStringLiteral("aboutDialog"), QStringLiteral("closeButton")));
            if (!close)
                return false;
            m_harness.click(close);
        } else {
            m_harness.key(Qt::Key_Escape);
        }
        return expect(waitFor([&] { return !shown(m_about); }), "the About card closed");
    }

    // An automatic check as the window's timers make it: after "Nanti" the offer is
    // announced again and the window opens the prompt.
    bool updatePrompt()
    {
        QMetaObject::invokeMethod(m_updater, "checkForUpdates", Q_ARG(bool, false));
        return expect(waitFor([&] { return opened(m_prompt); }, 15000), "an automatic check opened the prompt")
               && answerPrompt();
    }

    bool answerPrompt()
    {
        if (!expect(waitFor([&] { return m_updater->state() == QLatin1String("available"); }), "the offer stood"))
            return false;
        auto *later = qobject_cast<QQuickItem *>(
            m_harness.objectIn(QStringLiteral("updateDialog"), QStringLiteral("laterButton")));
        if (!later)
            return false;
        m_harness.click(later);
        return expect(waitFor([&] { return !shown(m_prompt); }), "\"Nanti\" closed the prompt");
    }

    // Two built-in presets staged from the bank and previewed; an edit of the preview
    // persists into the staged copy.
    bool stageAndPreview(int index)
    {
        if (!select(kSystemSection) || !clickKey(QStringLiteral("libraryTab0")))
            return false;
        for (int n = 0; n < 2; ++n) {
            const int row = (2 * index + n) % 4;
            const QString fileName =
                bridge()->builtInPresets().value(row).toMap().value(QStringLiteral("fileName")).toString();
            if (!clickKey(QStringLiteral("presetRow%1").arg(row))
                || !expect(waitFor([&] { return bridge()->loaded() && bridge()->sourceName() == fileName; }),
                           "a click on a bank row staged its preset")
                || !clickKey(QStringLiteral("previewUploadKey"))
                || !expect(waitFor([&] { return bridge()->editPersistenceEnabled(); }), "the preview started"))
                return false;
            StudioEngine &engine = m_harness.engine();
            engine.setMusicKey(engine.musicKey() == 2 ? -3 : 2);
            if (!expect(waitFor([&] { return bridge()->dirty(); }), "an edit persisted into the preview"))
                return false;
            m_harness.settle();
        }
        return true;
    }

    // The System page's "Mass" key opens the mass-upload window, which syncs the catalogue
    // on every opening; its "Cancel" closes it.
    bool massUploadWindow()
    {
        const int before = listings();
        if (!select(kSystemSection) || !clickKey(QStringLiteral("massKey")))
            return false;
        auto *mass = qobject_cast<QQuickWindow *>(m_harness.find(QStringLiteral("massPresetDialog")));
        if (!expect(mass && waitFor([&] { return mass->isExposed() && mass->opacity() == 1.0; }),
                    "the mass-upload window opened")
            || !expect(waitFor([&] { return listings() > before && !bridge()->officialSyncBusy(); }, kSyncWaitMs),
                       "the catalogue sync of the mass-upload window ended"))
            return false;
        auto *cancel = qobject_cast<QQuickItem *>(findNamedObject(mass, QStringLiteral("cancelKey")));
        if (!expect(cancel, "the mass-upload window has its Cancel key"))
            return false;
        m_harness.settle(mass);
        QTest::mouseClick(mass, Qt::LeftButton, Qt::NoModifier, m_harness.scenePoint(cancel).toPoint());
        return expect(waitFor([&] { return !mass->isVisible(); }), "Cancel closed the mass-upload window");
    }

    // What the simulator and the loopback server record of the cycle would count as growth.
    bool forgetRecords()
    {
        m_sim.processor().clearFrames();
        m_server.clearRequests();
        return true;
    }

    WindowHarness &m_harness;
    SimulatedProcessor &m_sim;
    t388test::HttpsTestServer &m_server;
    QObject *m_prompt = nullptr;
    QObject *m_about = nullptr;
    AppUpdateManager *m_updater = nullptr;
};

// Figures taken once the QML engine's collector has run and deferred deletes are done, so
// garbage that merely waits for collection does not count as growth.
Figures settledFigures(WindowHarness &harness)
{
    harness.qml().collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    harness.settle();
    return measure(harness.window());
}

void printGrowth(const Figures &from, const Figures &to)
{
    std::printf("growth over the baseline: %+.2f MiB resident, %+.2f MiB private, %+.2f MiB heap in use, "
                "%+d threads, %+d fds, %+d items, %+d objects\n",
                double(to.process.workingSetBytes - from.process.workingSetBytes) / kMiB,
                double(to.process.privateBytes - from.process.privateBytes) / kMiB,
                double(to.heapInUseBytes - from.heapInUseBytes) / kMiB,
                int(to.process.threadCount) - int(from.process.threadCount),
                int(to.process.handleCount) - int(from.process.handleCount), to.items - from.items,
                to.objects - from.objects);
    std::fflush(stdout);
}

} // namespace

Figures measure(QObject *window)
{
    Figures figures;
    figures.process = takeResourceSample();
    const struct mallinfo2 heap = mallinfo2();
    figures.heapInUseBytes = qint64(heap.uordblks + heap.hblkhd);
    if (auto *quickWindow = qobject_cast<QQuickWindow *>(window)) {
        figures.items = countItems(quickWindow->contentItem());
        figures.objects = int(quickWindow->findChildren<QObject *>().size());
    }
    return figures;
}

void printFigures(const char *moment, const Figures &f)
{
    std::printf("%-30s %8.2f MiB resident %8.2f MiB private %8.2f MiB heap in use %4u threads %4u fds", moment,
                double(f.process.workingSetBytes) / kMiB, double(f.process.privateBytes) / kMiB,
                double(f.heapInUseBytes) / kMiB, f.process.threadCount, f.process.handleCount);
    if (f.items > 0)
        std::printf(" %6d items %6d objects", f.items, f.objects);
    std::printf("\n");
    std::fflush(stdout);
}

void printStartupFigures()
{
    for (const QStringList &arguments : {QStringList{QStringLiteral("--bare"), QStringLiteral("--figures")},
                                         QStringList{QStringLiteral("--figures")}}) {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::SeparateChannels);
        probe.start(QStringLiteral(T388_STARTUP_PROBE), arguments);
        const bool finished = probe.waitForFinished(kProbeWaitMs);
        if (!finished) {
            probe.kill();
            probe.waitForFinished();
        }
        const QByteArray out = probe.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n'))
            if (line.contains("resident"))
                std::printf("start-up, %s\n", line.constData());
        EXPECT_TRUE(finished && probe.exitCode() == 0 && out.contains("resident"))
            << "the start-up probe " << arguments.join(' ').toStdString() << " gave no figures: " << out.constData()
            << probe.readAllStandardError().constData();
    }
    std::fflush(stdout);
}

void WindowSoakTest::SetUp()
{
    UpdaterTest::SetUp();
    serveGoodRelease(QStringLiteral("1.0.3"));
    // The catalogue: two presets, one of them a copy of a built-in one under its own name.
    presettest::CatalogueTest::server = server;
    T388PresetFileBridge::setHostOverride(server->authority(), server->authority(QStringLiteral("127.0.0.2")));
    // The loopback server answers on the GUI thread, which a loaded machine holds for half a
    // minute at a window's first showing: transfers wait two minutes for their next bytes.
    AppUpdateManager::setTransferTimeoutOverride(120000);
    T388PresetFileBridge::setTransferTimeoutOverride(120000);
    presettest::CatalogueTest::serveListing(QJsonArray{
        presettest::CatalogueTest::serveFile(QStringLiteral("01_ALL_GENRE.t388"), presetResource("01_ALL_GENRE.t388")),
        presettest::CatalogueTest::serveFile(QStringLiteral("SOAK_STAGE.t388"), presetResource("02_BROADCAST.t388"))});
}

void WindowSoakTest::TearDown()
{
    // Nothing listens there: a later sync of the program ends offline at once.
    T388PresetFileBridge::setHostOverride(QLatin1String(presettest::CatalogueTest::kUnreachable),
                                          QLatin1String(presettest::CatalogueTest::kUnreachable));
    T388PresetFileBridge::setTransferTimeoutOverride(0);
    presettest::CatalogueTest::server = nullptr;
    UpdaterTest::TearDown();
}

Result WindowSoakTest::run(const Options &options)
{
    Result result;
    result.cycles = options.cycles;
    result.privateLimitBytes = 8 * kMiB * qMax(1, (options.cycles + 99) / 100);
    if (options.startupFigures)
        printStartupFigures();
    printFigures("soak process, before the window", measure());

    // The program's own link timings: a connect takes what it takes with a processor.
    WindowOptions windowOptions;
    windowOptions.timings = LinkTimings();
    WindowHarness harness(windowOptions);
    SimulatedProcessor sim{Link::Bluetooth};
    if (!harness.window())
        return result;
    printFigures("window shown", measure(harness.window()));
    WindowSoakDriver driver(harness, sim, *server);
    if (!driver.ready() || !driver.awaitFirstSync() || !driver.answerFirstCheck())
        return result;

    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= options.warmUpCycles; ++i)
        if (!driver.runCycle(i, options.steps))
            return result;
    result.baseline = settledFigures(harness);
    const QByteArray warmUp = "warm-up, " + QByteArray::number(options.warmUpCycles) + " cycles";
    printFigures(warmUp.constData(), result.baseline);

    for (int i = 1; i <= options.cycles; ++i) {
        if (!driver.runCycle(options.warmUpCycles + i, options.steps))
            return result;
        if (options.reportEvery > 0 && i % options.reportEvery == 0 && i < options.cycles) {
            const QByteArray moment = "cycle " + QByteArray::number(i);
            printFigures(moment.constData(), settledFigures(harness));
        }
    }
    std::printf("%d cycles after the warm-up in %.1f s in all, steps: %s\n", options.cycles, clock.elapsed() / 1000.0,
                qPrintable(options.steps.join(QLatin1Char(' '))));

    result.end = settledFigures(harness);
    const QByteArray last = "cycle " + QByteArray::number(options.cycles);
    printFigures(last.constData(), result.end);
    // A thread of a pool that has just finished its work can stay for a while.
    if (result.end.process.threadCount > result.baseline.process.threadCount
        || result.end.process.handleCount > result.baseline.process.handleCount) {
        (void)WindowHarness::waitUntil(
            [&] {
                const ResourceSample now = takeResourceSample();
                return now.threadCount <= result.baseline.process.threadCount
                       && now.handleCount <= result.baseline.process.handleCount;
            },
            kIdleThreadsWaitMs);
        result.end = settledFigures(harness);
        printFigures("idle pool threads ended", result.end);
    }
    printGrowth(result.baseline, result.end);
    result.countsHeld = result.baseline.process.valid && result.end.process.valid
                        && result.end.process.threadCount <= result.baseline.process.threadCount
                        && result.end.process.handleCount <= result.baseline.process.handleCount;
    const bool privateHeld =
        result.baseline.process.valid && result.end.process.valid
        && result.end.process.privateBytes - result.baseline.process.privateBytes <= result.privateLimitBytes;
    result.gatesHeld = result.countsHeld && privateHeld;
    std::printf("limits: no more threads or descriptors: %s; at most %+.0f MiB private: %s\n",
                result.countsHeld ? "held" : "EXCEEDED", double(result.privateLimitBytes) / kMiB,
                privateHeld ? "held" : "EXCEEDED");
    std::fflush(stdout);
    return result;
}

} // namespace window_soak
