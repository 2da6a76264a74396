// The device performance monitor: its options, counters, clocks, gates, process figures
// and report writes, driven through the device manager's and the controller's signals.

#include "test_devicemanager_harness.h"
#include "JsonKeys.h"

#include "link/DevicePerformanceMonitor.h"
#include "state/T388Controller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

using namespace devmgr_test;

namespace {

// Returns an empty object both when the file cannot be opened and when its text is not a JSON
// object. Lookups on a missing report then give undefined values, so the expectations fail on
// their defaults instead of crashing.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Collects the warnings and info lines Qt's message log receives while it lives.
class MessageCapture
{
public:
    // Only one capture may be live at a time. The handler is a plain function with no user data,
    // so it reaches the lists through the single static instance, and a second capture would take
    // that instance over.
    MessageCapture()
    {
        instance = this;
        previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        // The previous handler is put back before the instance is cleared. In the other order, a
        // message logged between the two steps would reach handle() with a null instance.
        qInstallMessageHandler(previous);
        instance = nullptr;
    }
    // Filled in arrival order, so tests can compare whole lists, including the count of repeated
    // warnings.
    QStringList warnings;
    QStringList infos;

private:
    // Only warnings and info lines are recorded. Debug, critical and fatal messages are dropped
    // here and are not passed on to the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            instance->warnings << text;
        else if (type == QtInfoMsg)
            instance->infos << text;
    }
    static inline MessageCapture *instance = nullptr;
    // Whatever handler was installed before this capture; the destructor reinstalls it.
    QtMessageHandler previous = nullptr;
};

// Qt's threads are detached: QThread::wait() returns while the ending thread may still be
// a task of the process for a moment. Thread counts are therefore read once they are steady.
unsigned settledThreadCount()
{
    // Returns once the count has stayed the same for 100 ms. If it never settles within 5 s, it
    // returns the last value seen. Example: readings 5, 5, 4 and then 100 ms of 4 give 4, because
    // each change restarts the steady clock.
    QElapsedTimer total, steady;
    total.start();
    steady.start();
    unsigned last = takeResourceSample().threadCount;
    // Both clocks are checked, so a count that keeps changing cannot keep the loop going past 5 s.
    while (steady.elapsed() < 100 && total.elapsed() < 5000) {
        QThread::msleep(5);
        const unsigned now = takeResourceSample().threadCount;
        if (now != last) {
            last = now;
            steady.restart();
        }
    }
    return last;
}

// Waits (without running the event loop) until the process has the given number of threads.
bool waitForThreadCount(unsigned expected)
{
    // Polls every 2 ms and gives up with false after 5 s. Queued signals are not delivered while
    // it waits.
    QElapsedTimer total;
    total.start();
    while (takeResourceSample().threadCount != expected) {
        if (total.elapsed() > 5000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Each test starts with the monitor enabled and reporting to a file in a fresh temporary folder,
// so a test's report never sees another test's file.
class PerformanceMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resets the harness's shared state before the options are set, so each manager in a test
        // is built from a known start.
        resetEnvironment(patientTimings());
        // A fatal failure here stops the test body from running, so no report path is built from
        // an invalid folder.
        ASSERT_TRUE(dir.isValid());
        reportPath = dir.path() + QStringLiteral("/perf.json");
        // The options must be in place before a manager is built, since the tests show the monitor
        // reading them when it is constructed.
        enableWith({QStringLiteral("--device-perf-report=") + reportPath});
    }
    void TearDown() override
    {
        // Clears both overrides after each test: the arguments go back to the real process
        // arguments, and an empty path goes back to the real process folder.
        DevicePerformanceMonitor::setArgumentsForTesting(std::nullopt);
        DevicePerformanceMonitor::setProcDirForTesting(QString());
        restoreEnvironment();
    }

    static void enableWith(const QStringList &options)
    {
        // The list is passed as a full argument list, with a program name in front of the options.
        DevicePerformanceMonitor::setArgumentsForTesting(QStringList{QStringLiteral("velquart-t388")} + options);
    }

    // Lets the posted first event-loop pass run.
    static void startEventLoop() { QCoreApplication::processEvents(); }

    // Removed with the fixture, together with any report written into it.
    QTemporaryDir dir;
    QString reportPath;
};

} // namespace

// ---- options ------------------------------------------------------------------------------

TEST(PerformanceMonitorOptions, CaseIsIgnoredAndTheFirstReportOptionWins)
{
    // One row of the option table: the arguments, whether the monitor should turn on, and the
    // report path it should pick.
    struct Case
    {
        QStringList args;
        bool requested;
        QString path;
    };
    // Traces from the table. "--DEVICE-PERF" turns the monitor on, so case is ignored.
    // "--device-perf=1" does not, so the bare flag takes no value. "--device-perf-report" without
    // "=" is off, and the next argument is not taken as its path. A value of spaces enables with
    // an empty path. " /Tmp/A b.JSON " is trimmed but keeps its letter case. When two report
    // options appear, the first wins even when it is blank. "==x" yields "=x", because only the
    // first "=" splits.
    const QList<Case> cases = {
        {{"prog"}, false, ""},
        {{"prog", "--device-perf"}, true, ""},
        {{"prog", "--DEVICE-PERF"}, true, ""},
        {{"prog", "--device-perf=1"}, false, ""},
        {{"prog", "--device-perf="}, false, ""},
        {{"prog", "--device-perf", "x"}, true, ""},
        {{"prog", "-device-perf"}, false, ""},
        {{"prog", "--device-perfx"}, false, ""},
        {{"prog", "--device-perf-report"}, false, ""},
        {{"prog", "--device-perf-report", "/tmp/a.json"}, false, ""},
        {{"prog", "--device-perf-report="}, true, ""},
        {{"prog", "--device-perf-report=   "}, true, ""},
        {{"prog", "--Device-Perf-Report= /Tmp/A b.JSON "}, true, "/Tmp/A b.JSON"},
        {{"prog", "--device-perf-report=/a.json", "--device-perf-report=/b.json"}, true, "/a.json"},
        {{"prog", "--device-perf-report=", "--device-perf-report=/b.json"}, true, ""},
        {{"prog", "--device-perf", "--device-perf-report=rel/r.json"}, true, "rel/r.json"},
        {{"prog", "--device-perf-reporter=/a.json"}, false, ""},
        {{"prog", "--device-perf-report==x"}, true, "=x"},
    };
    for (const Case &c : cases) {
        // Labels any failure with the row's arguments, so it is clear which case in the table
        // broke.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(performanceMonitorRequested(c.args), c.requested);
        EXPECT_EQ(performanceReportPathArgument(c.args), c.path);
    }
}

// "--device-perf=on" is not an accepted spelling, so nothing happens. No file appears in either
// location, no info line is logged, and even the Connecting status adds no attempt. A disabled
// monitor therefore neither counts nor writes.
TEST_F(PerformanceMonitorTest, WithoutTheOptionsTheMonitorStaysInert)
{
    DevicePerformanceMonitor::setArgumentsForTesting(QStringList{"prog", "--device-perf=on"});
    MessageCapture messages;
    T388DeviceManager manager;
    EXPECT_FALSE(manager.performanceMonitor().isEnabled());
    startEventLoop();
    manager.setStatus(T388DeviceManager::LinkStatus::Connecting);
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    // Runs the event loop, so a posted first-pass write would have happened by now if the monitor
    // were on.
    QTest::qWait(20);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                   + "/device-performance-latest.json"));
    EXPECT_TRUE(messages.infos.isEmpty());
    EXPECT_EQ(manager.performanceMonitor().reportJson()["connectToLive"].toObject()["attempts"].toInt(), 0);
}

TEST_F(PerformanceMonitorTest, ANullManagerLeavesItDisabledWhateverTheOptions)
{
    // The fixture's options ask for a report, yet without a manager the monitor stays off, and an
    // explicit writeReport writes nothing.
    DevicePerformanceMonitor monitor(nullptr);
    EXPECT_FALSE(monitor.isEnabled());
    monitor.writeReport();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(PerformanceMonitorTest, ABlankReportOptionUsesTheDefaultPathInTheApplicationFolder)
{
    // A report option with only blank text still turns the monitor on, and it then falls back to
    // the default file name in the application data location.
    enableWith({"--DEVICE-PERF-REPORT=  "});
    MessageCapture messages;
    T388DeviceManager manager;
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/device-performance-latest.json";
    ASSERT_TRUE(manager.performanceMonitor().isEnabled());
    EXPECT_EQ(manager.performanceMonitor().reportFilePath(), expected);
    // The path comes from the platform's application data location, so it includes the application
    // names set for the process.
    EXPECT_TRUE(expected.contains("Halvoret/Velquart T388")) << expected.toStdString();
    // The folder is made at construction, the file at the first event-loop pass.
    EXPECT_TRUE(QFileInfo(QFileInfo(expected).absolutePath()).isDir());
    // The report file exists only after the first event-loop pass; at construction there is only
    // the folder.
    EXPECT_FALSE(QFileInfo::exists(expected));
    // Exactly one info line is logged, and it shows the path with native separators.
    EXPECT_EQ(messages.infos, QStringList{"T388 final device performance qualification enabled -> "
                                          + QDir::toNativeSeparators(expected)});
    startEventLoop();
    EXPECT_TRUE(QFileInfo::exists(expected));
    // The default file lies outside the temporary folder, so it is deleted here. Otherwise it
    // would remain and break the no-file check in the inert test.
    QFile::remove(expected);
}

TEST_F(PerformanceMonitorTest, ARelativeReportPathIsTakenFromTheCurrentFolder)
{
    // A relative report path is resolved against the current folder when the manager is built. The
    // current folder is switched to the temporary one and restored after the manager has gone.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    enableWith({"--device-perf-report=runs/today/perf.json"});
    {
        T388DeviceManager manager;
        // The subfolders exist straight after construction, before any write.
        EXPECT_TRUE(QFileInfo(dir.path() + "/runs/today").isDir());
        startEventLoop();
    }
    QDir::setCurrent(before);
    // Reading the schema proves that the file landed at the relative path under the temporary
    // folder.
    EXPECT_EQ(readJson(dir.path() + "/runs/today/perf.json")["schema"].toString(),
              "velquart-t388-device-performance-v1");
}

// ---- report triggers ----------------------------------------------------------------------

TEST_F(PerformanceMonitorTest, ReportsAtTheFirstPassOnEveryConnectedEveryFiveSecondsAndAtQuit)
{
    // Four triggers are shown: the first event-loop pass, each "connected" status, the periodic
    // timer and application quit.
    T388DeviceManager manager;
    EXPECT_FALSE(QFileInfo::exists(reportPath));
    startEventLoop();
    ASSERT_TRUE(QFileInfo::exists(reportPath));
    const QJsonObject first = readJson(reportPath);
    // The default of -2 makes a missing key fail the check, instead of passing as 0.
    EXPECT_GE(first["bootstrapToEventLoopMs"].toInteger(-2), 0);
    EXPECT_TRUE(first["runtime"].toObject()["startupPostQml"].toObject()["valid"].toBool());

    // "connected" rewrites it at once, a "syncing" does not.
    QFile::remove(reportPath);
    manager.setStatus(T388DeviceManager::LinkStatus::Syncing);
    EXPECT_FALSE(QFileInfo::exists(reportPath));
    // The write happens inside setStatus itself; the file is checked without running the event
    // loop.
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    ASSERT_TRUE(QFileInfo::exists(reportPath));
    EXPECT_EQ(readJson(reportPath)["device"].toObject()["status"].toString(), "connected");

    // The periodic write comes back on its own (within 5 s; the ceiling allows a busy host).
    QFile::remove(reportPath);
    // qWaitFor keeps the event loop running, so both the periodic timer and the event-loop probe
    // fire while it waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(reportPath); }, 30000));
    const QJsonObject periodic = readJson(reportPath);
    // With a 50 ms probe, about five seconds give far more than 20 ticks. The bound is loose on
    // purpose, so a slow host still passes.
    EXPECT_GT(periodic["eventLoop"].toObject()["samples"].toInteger(), 20);

    // At quit the report is written before the manager's own shut-down has run.
    QFile::remove(reportPath);
    // Emits the application's aboutToQuit signal synchronously. The report can be read straight
    // after, and its status is still "connected", so the monitor's write runs before any shutdown
    // step that changes the status.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    const QJsonObject last = readJson(reportPath);
    EXPECT_EQ(last["device"].toObject()["status"].toString(), "connected");
}

TEST_F(PerformanceMonitorTest, AReportOfARunThatNeverConnected)
{
    // Connecting and then Error gives a run with one attempt, no success and one error status
    // event, which is the basis of every figure below.
    T388DeviceManager manager;
    startEventLoop();
    manager.setStatus(T388DeviceManager::LinkStatus::Connecting);
    manager.setStatus(T388DeviceManager::LinkStatus::Error);
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    const QJsonObject report = readJson(reportPath);

    // The top-level key set is compared exactly, so adding or dropping a report section must
    // update this list.
    EXPECT_EQ(sortedKeys(report), sorted({"schema", "startedUtc", "generatedUtc", "application", "version", "gitCommit",
                                          "qtVersion", "bootstrapToEventLoopMs", "platform", "device", "connectToLive",
                                          "activeMemoryReadback939", "traffic", "controllerToTransportAcceptance",
                                          "eventLoop", "runtime", "performanceTargets", "gates"}));
    EXPECT_EQ(report["schema"].toString(), "velquart-t388-device-performance-v1");
    EXPECT_EQ(report["gitCommit"].toString(), "422dc9937ad6");
    EXPECT_EQ(report["application"].toString(), "Velquart T388");
    EXPECT_EQ(sortedKeys(report["platform"].toObject()), sorted({"os", "kernelVersion", "cpuArchitecture"}));
    // With no error text set, lastError is empty even though the status is "error".
    EXPECT_EQ(report["device"].toObject(), (QJsonObject{{"transport", "bt"},
                                                        {"status", "error"},
                                                        {"portLabel", "No device"},
                                                        {"connected", false},
                                                        {"liveEnabled", false},
                                                        {"lastError", ""}}));

    // The -1 values mean no timed success has happened yet. Attempts counts Connecting statuses,
    // and errorStatusEvents counts Error statuses.
    EXPECT_EQ(report["connectToLive"].toObject(), (QJsonObject{{"attempts", 1},
                                                               {"successes", 0},
                                                               {"disconnectEvents", 0},
                                                               {"errorStatusEvents", 1},
                                                               {"lastMs", -1},
                                                               {"bestMs", -1},
                                                               {"worstMs", -1},
                                                               {"averageMs", -1},
                                                               {"targetWorstMs", 5000}}));
    EXPECT_EQ(report["activeMemoryReadback939"].toObject(), (QJsonObject{{"attempts", 0},
                                                                         {"completions", 0},
                                                                         {"lastMs", -1},
                                                                         {"bestMs", -1},
                                                                         {"worstMs", -1},
                                                                         {"averageMs", -1},
                                                                         {"targetWorstMs", 3000}}));
    // The maximum starts at 0, unlike last and average, which start at -1 until a sample exists.
    EXPECT_EQ(report["controllerToTransportAcceptance"].toObject(),
              (QJsonObject{{"samples", 0},
                           {"lastUs", -1},
                           {"maxUs", 0},
                           {"averageUs", -1},
                           {"targetMaxUs", 5000},
                           {"meaning", "Controller frameReady -> DeviceManager TX accepted/logged on GUI thread"}}));
    const QJsonObject runtime = report["runtime"].toObject();
    EXPECT_EQ(sortedKeys(runtime), sorted({"startupPostQml", "qualificationBaselineFirstConnected", "current",
                                           "deltaFromQualificationBaseline", "observedMaxAfterBaseline"}));
    // The run never connected, so the baseline is still a default-built sample: invalid, with -1
    // memory figures and zero counts.
    EXPECT_EQ(runtime["qualificationBaselineFirstConnected"].toObject(), resourceSampleJson(ResourceSample()));
    EXPECT_EQ(runtime["deltaFromQualificationBaseline"].toObject(), (QJsonObject{{"valid", false}}));
    // The observed maximum tracks only private bytes, handles and threads, and it stays at its
    // starting values until a baseline exists.
    EXPECT_EQ(runtime["observedMaxAfterBaseline"].toObject(),
              (QJsonObject{{"privateBytes", -1}, {"handleCount", 0}, {"threadCount", 0}}));
    // The current sample is already valid, because a sample is taken at the first event-loop pass.
    EXPECT_TRUE(runtime["current"].toObject()["valid"].toBool());

    EXPECT_EQ(report["performanceTargets"].toObject(), (QJsonObject{{"connectToLiveWorstMs", 5000},
                                                                    {"readback939WorstMs", 3000},
                                                                    {"controllerToTxMaxUs", 5000},
                                                                    {"privateGrowthBytes", 8388608},
                                                                    {"handleGrowth", 2},
                                                                    {"threadGrowth", 1},
                                                                    {"eventLoopTicksOver250Ms", 0}}));
    // Eight entries: the scope text and seven pass flags. The stall gate passes because no tick
    // has gone over its limit. The error gate fails in this run, which reached the error status.
    // The overall flag fails because other gates fail.
    const QJsonObject gates = report["gates"].toObject();
    EXPECT_EQ(gates["scope"].toString(), "Performance-only. Functional/destructive/unplug acceptance remains manual.");
    EXPECT_FALSE(gates["connectionTimingPass"].toBool());
    EXPECT_FALSE(gates["readbackTimingPass"].toBool());
    EXPECT_FALSE(gates["controllerDispatchPass"].toBool());
    EXPECT_TRUE(gates["uiStallPass"].toBool());
    EXPECT_FALSE(gates["errorAndUnsupportedPathPass"].toBool());
    EXPECT_FALSE(gates["steadyStateResourcePass"].toBool());
    EXPECT_FALSE(gates["automatedPerformancePass"].toBool());
    EXPECT_EQ(gates.size(), 8);
}

// ---- counters and clocks ------------------------------------------------------------------

TEST_F(PerformanceMonitorTest, ConnectTimesRunFromConnectingToConnected)
{
    T388DeviceManager manager;
    DevicePerformanceMonitor &monitor = manager.performanceMonitor();

    // A "connected" without a "connecting" counts without a time.
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    QJsonObject connect = monitor.reportJson()["connectToLive"].toObject();
    EXPECT_EQ(connect["successes"].toInt(), 1);
    EXPECT_EQ(connect["worstMs"].toInt(), -1);
    EXPECT_FALSE(monitor.reportJson()["gates"].toObject()["connectionTimingPass"].toBool());

    // Trace: two Connecting statuses give 2 attempts, and three Connected statuses (including the
    // first) give 3 successes. The first timed run spans the 30 ms sleep, so Syncing does not stop
    // the clock. The second run is almost instant, so it is both best and last.
    manager.setStatus(T388DeviceManager::LinkStatus::Connecting);
    QTest::qSleep(30);
    manager.setStatus(T388DeviceManager::LinkStatus::Syncing);
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    manager.setStatus(T388DeviceManager::LinkStatus::Disconnected);
    manager.setStatus(T388DeviceManager::LinkStatus::Connecting);
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    connect = monitor.reportJson()["connectToLive"].toObject();
    EXPECT_EQ(connect["attempts"].toInt(), 2);
    EXPECT_EQ(connect["successes"].toInt(), 3);
    EXPECT_EQ(connect["disconnectEvents"].toInt(), 1);
    EXPECT_GE(connect["worstMs"].toInt(), 30);
    EXPECT_LE(connect["bestMs"].toInt(), connect["worstMs"].toInt());
    EXPECT_GE(connect["bestMs"].toInt(), 0);
    EXPECT_EQ(connect["lastMs"].toInt(), connect["bestMs"].toInt());
    // Averaged over every success, the untimed one included.
    EXPECT_NEAR(connect["averageMs"].toDouble(), (connect["bestMs"].toInt() + connect["worstMs"].toInt()) / 3.0, 1e-9);
    // Passes once a timed success exists and the worst time is within the 5000 ms target.
    EXPECT_TRUE(monitor.reportJson()["gates"].toObject()["connectionTimingPass"].toBool());
}

TEST_F(PerformanceMonitorTest, ReadbackTimesRunFromTheFirstReadRequestToTheWholeImage)
{
    T388DeviceManager manager;
    DevicePerformanceMonitor &monitor = manager.performanceMonitor();
    auto readback = [&] { return monitor.reportJson()["activeMemoryReadback939"].toObject(); };

    // Only the first read of offset 0 starts the clock. The later read at another offset does not
    // restart it, so the measured time includes the 20 ms sleep.
    emit manager.logLine("TX", "Read 0x0000 len 58", "AA 06 40 00 00 3A 00 63 23");
    emit manager.logLine("TX", "Read 0x003a len 58", "AA");
    QTest::qSleep(20);
    // An image shorter than 939 bytes does not complete a readback; exactly 939 bytes or more
    // does.
    emit manager.activeMemoryReady(QByteArray(938, '\0')); // short: ignored
    EXPECT_EQ(readback()["completions"].toInt(), 0);
    emit manager.activeMemoryReady(QByteArray(939, '\0'));
    EXPECT_EQ(readback()["attempts"].toInt(), 1);
    EXPECT_EQ(readback()["completions"].toInt(), 1);
    EXPECT_GE(readback()["lastMs"].toInt(), 20);

    // A relayed preset readback with no open start counts without a time.
    const int worst = readback()["worstMs"].toInt();
    emit manager.activeMemoryReady(QByteArray(939, '\0'));
    EXPECT_EQ(readback()["completions"].toInt(), 2);
    EXPECT_EQ(readback()["worstMs"].toInt(), worst);
    EXPECT_EQ(readback()["lastMs"].toInt(), worst);

    // The preset manager's own read of offset 0 is not a readback start; a label in
    // other letter case is.
    emit manager.logLine("TX", "P2 read 0x0000 len 58", "AA");
    emit manager.logLine("tx", "READ 0X0000 len 58", "AA");
    EXPECT_EQ(readback()["attempts"].toInt(), 2);
    emit manager.activeMemoryReady(QByteArray(1000, '\0'));
    EXPECT_EQ(readback()["completions"].toInt(), 3);
    // Three completions, one of them untimed, so the average is the sum of the two timed values
    // divided by 3.
    EXPECT_NEAR(readback()["averageMs"].toDouble(),
                (readback()["worstMs"].toInt() + readback()["lastMs"].toInt()) / 3.0, 1e-9);
    EXPECT_TRUE(monitor.reportJson()["gates"].toObject()["readbackTimingPass"].toBool());
}

TEST_F(PerformanceMonitorTest, TrafficAndDispatchFromTheControllerToTheTxLine)
{
    // Built with the controller, so the monitor can see its frameReady, writeDeferred and
    // unsupportedPath signals.
    T388Controller controller;
    T388DeviceManager manager(&controller);
    DevicePerformanceMonitor &monitor = manager.performanceMonitor();
    auto dispatch = [&] { return monitor.reportJson()["controllerToTransportAcceptance"].toObject(); };

    // A frame is paired with the next TX log line that carries the same label. The time from
    // frameReady to that TX line is one dispatch sample, measured in microseconds.
    emit controller.frameReady(QByteArray("\xAA\x02\x06\x01", 4), "Player playPause");
    emit manager.logLine("TX", "Player playPause", "AA 02 06 01 F7");
    EXPECT_EQ(dispatch()["samples"].toInt(), 1);
    EXPECT_GE(dispatch()["lastUs"].toInteger(), 0);
    EXPECT_EQ(dispatch()["maxUs"].toInteger(), dispatch()["lastUs"].toInteger());

    // A TX line of another frame discards the pending measurement; a later TX line with
    // the first label then measures nothing.
    emit controller.frameReady(QByteArray("\xAA", 1), "Music key");
    emit manager.logLine("TX", "Heartbeat 0x1C", "AA 01 1C E3");
    emit manager.logLine("TX", "Music key", "AA");
    EXPECT_EQ(dispatch()["samples"].toInt(), 1);

    // A second frame before the first's TX line replaces it: the time runs from the second,
    // so it fits inside a clock started just before it (from the first it would not).
    emit controller.frameReady(QByteArray("\xAA", 1), "first");
    QTest::qSleep(8);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    emit controller.frameReady(QByteArray("\xAA", 1), "second");
    emit manager.logLine("TX", "second", "AA");
    // Converted to microseconds so that it matches the unit of lastUs.
    const qint64 sinceSecondUs = sinceSecond.nsecsElapsed() / 1000;
    EXPECT_EQ(dispatch()["samples"].toInt(), 2);
    EXPECT_LE(dispatch()["lastUs"].toInteger(), sinceSecondUs);

    // The traffic totals below follow from this test's signals. There were four TX lines
    // (play/pause, heartbeat, music key, second) and four controller frames (play/pause, music
    // key, first, second). The " err " direction counts as an error line despite its spaces, while
    // "SYS" lines count as neither.
    emit manager.logLine("RX", "RSP 0XE3", "55");
    emit manager.logLine(" err ", "device error", "kaput");
    emit manager.logLine("SYS", "status", "connected");
    emit controller.writeDeferred("music.key", "waiting for readback");
    emit controller.unsupportedPath("music.nonsense");
    emit controller.unsupportedPath("music.other");
    const QJsonObject traffic = monitor.reportJson()["traffic"].toObject();
    EXPECT_EQ(traffic, (QJsonObject{{"txLogFrames", 4},
                                    {"rxLogFrames", 1},
                                    {"controllerFrames", 4},
                                    {"writeDeferred", 1},
                                    {"unsupportedPaths", 2},
                                    {"errorLogLines", 1}}));
    // Error log lines and unsupported paths fail this gate.
    EXPECT_FALSE(monitor.reportJson()["gates"].toObject()["errorAndUnsupportedPathPass"].toBool());
}

TEST_F(PerformanceMonitorTest, DispatchPassesUpToFiveMillisecondsForItsSlowestFrame)
{
    T388Controller controller;
    T388DeviceManager manager(&controller);
    DevicePerformanceMonitor &monitor = manager.performanceMonitor();
    auto dispatch = [&] { return monitor.reportJson()["controllerToTransportAcceptance"].toObject(); };
    auto passes = [&] { return monitor.reportJson()["gates"].toObject()["controllerDispatchPass"].toBool(); };

    // With no samples there is nothing to judge, so the gate starts false.
    EXPECT_FALSE(passes()); // nothing measured
    monitor.recordDispatchInterval(120);
    monitor.recordDispatchInterval(5000); // at the target: not above it
    monitor.recordDispatchInterval(40);
    EXPECT_EQ(dispatch()["samples"].toInt(), 3);
    EXPECT_EQ(dispatch()["lastUs"].toInteger(), 40);
    EXPECT_EQ(dispatch()["maxUs"].toInteger(), 5000);
    // The average is taken over every sample: (120 + 5000 + 40) / 3 = 1720.
    EXPECT_DOUBLE_EQ(dispatch()["averageUs"].toDouble(), (120 + 5000 + 40) / 3.0);
    EXPECT_EQ(dispatch()["targetMaxUs"].toInt(), 5000);
    EXPECT_TRUE(passes());
    monitor.recordDispatchInterval(5001);
    EXPECT_EQ(dispatch()["maxUs"].toInteger(), 5001);
    EXPECT_FALSE(passes());
    // The gate looks at the maximum, which never falls, so one slow frame fails it for the rest of
    // the run.
    monitor.recordDispatchInterval(10); // the slowest frame decides for the rest of the run
    EXPECT_FALSE(passes());
}

TEST_F(PerformanceMonitorTest, WithoutAControllerOnlyTheControllerCountersStayEmpty)
{
    // Built without a controller: TX lines are still counted, but controller frames and dispatch
    // samples cannot occur.
    T388DeviceManager manager;
    emit manager.logLine("TX", "Heartbeat 0x1C", "AA 01 1C E3");
    const QJsonObject report = manager.performanceMonitor().reportJson();
    EXPECT_EQ(report["traffic"].toObject()["txLogFrames"].toInt(), 1);
    EXPECT_EQ(report["traffic"].toObject()["controllerFrames"].toInt(), 0);
    EXPECT_EQ(report["controllerToTransportAcceptance"].toObject()["samples"].toInt(), 0);
    // No error line and no unsupported path, so this gate passes.
    EXPECT_TRUE(report["gates"].toObject()["errorAndUnsupportedPathPass"].toBool());
}

TEST_F(PerformanceMonitorTest, EventLoopLagIsCountedBeyondTheFiftyMillisecondTick)
{
    T388DeviceManager manager;
    DevicePerformanceMonitor &monitor = manager.performanceMonitor();
    auto loop = [&] { return monitor.reportJson()["eventLoop"].toObject(); };

    // Lag is the interval minus the 50 ms tick, floored at 0, so 50 and 12 both give a lag of 0.
    monitor.recordTickInterval(50);
    monitor.recordTickInterval(12);
    EXPECT_EQ(loop(), (QJsonObject{{"sampleIntervalMs", 50},
                                   {"samples", 2},
                                   {"averageLagMs", 0},
                                   {"maxLagMs", 0},
                                   {"ticksOver100Ms", 0},
                                   {"ticksOver250Ms", 0}}));
    // The thresholds compare the whole interval, not the lag. An interval of 120 ms counts as over
    // 100 ms even though its lag is only 70 ms.
    monitor.recordTickInterval(120);
    EXPECT_EQ(loop()["maxLagMs"].toInt(), 70);
    EXPECT_EQ(loop()["ticksOver100Ms"].toInt(), 1);
    EXPECT_EQ(loop()["ticksOver250Ms"].toInt(), 0);
    EXPECT_TRUE(monitor.reportJson()["gates"].toObject()["uiStallPass"].toBool());
    // A threshold is passed only when the interval is strictly greater. So 100 counts for neither,
    // and 250 counts as over 100 but not over 250.
    monitor.recordTickInterval(100); // at the threshold: not above it
    monitor.recordTickInterval(250);
    EXPECT_EQ(loop()["ticksOver100Ms"].toInt(), 2);
    EXPECT_EQ(loop()["ticksOver250Ms"].toInt(), 0);
    monitor.recordTickInterval(260);
    EXPECT_EQ(loop()["samples"].toInt(), 6);
    EXPECT_EQ(loop()["maxLagMs"].toInt(), 210);
    EXPECT_EQ(loop()["ticksOver100Ms"].toInt(), 3);
    EXPECT_EQ(loop()["ticksOver250Ms"].toInt(), 1);
    // Lags 0, 0, 70, 50, 200 and 210 sum to 530, and the average divides that by all six samples.
    EXPECT_DOUBLE_EQ(loop()["averageLagMs"].toDouble(), (70 + 50 + 200 + 210) / 6.0);
    // The target allows no tick over 250 ms, so the single 260 ms interval fails the gate.
    EXPECT_FALSE(monitor.reportJson()["gates"].toObject()["uiStallPass"].toBool());

    // The real probe: the first tick only starts the clock, later ones are measured.
    monitor.onEventLoopTick();
    QTest::qSleep(130);
    monitor.onEventLoopTick();
    EXPECT_EQ(loop()["samples"].toInt(), 7);
    EXPECT_GE(loop()["ticksOver100Ms"].toInt(), 4);
}

// ---- resources ----------------------------------------------------------------------------

TEST(ResourceSampleLinux, TheProcessFiguresComeFromProc)
{
    // Waits for threads left over from earlier tests to finish, so the exact thread and handle
    // counts compared below are not thrown off.
    settledThreadCount();
    const ResourceSample first = takeResourceSample();
    ASSERT_TRUE(first.valid);
    EXPECT_GT(first.workingSetBytes, 0);
    EXPECT_GE(first.peakWorkingSetBytes, first.workingSetBytes);
    EXPECT_GT(first.privateBytes, 0);
    EXPECT_GE(first.threadCount, 1u);
    // A running process is expected to hold at least three open handles.
    EXPECT_GE(first.handleCount, 3u);

    // One more open file is one more handle.
    QTemporaryDir dir;
    QFile file(dir.path() + "/held");
    // The file is kept open while the sample is taken, so that the handle count shows it. The
    // exact +1 relies on nothing else opening or closing a handle in between.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const ResourceSample withFile = takeResourceSample();
    EXPECT_EQ(withFile.handleCount, first.handleCount + 1);
    file.close();

    // One more running thread is one more thread.
    QThread thread;
    // The sample is taken while the started thread is still running.
    thread.start();
    const ResourceSample withThread = takeResourceSample();
    // The thread is stopped and joined before the check. Destroying a QThread that is still
    // running aborts the process, and a failing expectation must not cause that.
    thread.quit();
    thread.wait();
    EXPECT_EQ(withThread.threadCount, first.threadCount + 1);
}

TEST(ResourceSampleLinux, StatusTextsParseOnlyWhenEveryFigureIsThere)
{
    // Working set comes from VmRSS, peak from VmHWM, and private bytes from RssAnon plus VmSwap,
    // each in kB times 1024. Example: (112 + 8) × 1024 = 122880.
    const QByteArray full = "Name:\tx\nVmHWM:\t    2000 kB\nVmRSS:\t    1740 kB\nRssAnon:\t     112 kB\n"
                            "RssFile:\t 1628 kB\nVmSwap:\t       8 kB\nThreads:\t1\n";
    const ProcStatusMemory m = parseProcStatusMemory(full);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.workingSetBytes, 1740 * 1024);
    EXPECT_EQ(m.peakWorkingSetBytes, 2000 * 1024);
    EXPECT_EQ(m.privateBytes, (112 + 8) * 1024);

    // Every one of the four fields used must be present, with a number and the "kB" unit, or the
    // whole parse reports failure.
    QByteArray noSwap = full;
    noSwap.replace("VmSwap:\t       8 kB\n", "");
    EXPECT_FALSE(parseProcStatusMemory(noSwap).ok);
    QByteArray badNumber = full;
    badNumber.replace("1740 kB", "lots kB");
    EXPECT_FALSE(parseProcStatusMemory(badNumber).ok);
    QByteArray badUnit = full;
    badUnit.replace("112 kB", "112 pages");
    EXPECT_FALSE(parseProcStatusMemory(badUnit).ok);
    EXPECT_FALSE(parseProcStatusMemory("").ok);
    // A failed parse leaves the memory figures at -1.
    EXPECT_EQ(parseProcStatusMemory("").workingSetBytes, -1);
}

TEST(ResourceSampleLinux, AFailedSourceLeavesItsMissingValueAndAnInvalidSample)
{
    QTemporaryDir proc;
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(proc.path() + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Single spaces instead of tabs are accepted, and RssFile is not required. Private bytes are 4
    // + 1 kB = 5120 bytes.
    write("status", "VmHWM: 20 kB\nVmRSS: 10 kB\nRssAnon: 4 kB\nVmSwap: 1 kB\n");
    QDir(proc.path()).mkpath("task");
    QDir(proc.path()).mkpath("fd");
    for (const char *name : {"t1", "t2", "t3"})
        write(QStringLiteral("task/") + name, "");
    for (const char *name : {"f1", "f2", "f3", "f4", "f5"})
        write(QStringLiteral("fd/") + name, "");

    ResourceSample s = takeResourceSample(proc.path());
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.workingSetBytes, 10 * 1024);
    EXPECT_EQ(s.peakWorkingSetBytes, 20 * 1024);
    EXPECT_EQ(s.privateBytes, 5 * 1024);
    EXPECT_EQ(s.threadCount, 3u);
    EXPECT_EQ(s.handleCount, 5u);

    // Each source stands alone. Without "fd" the handle count falls to 0 and the sample is
    // invalid, while the thread count read from "task" is kept.
    QDir(proc.path() + "/fd").removeRecursively();
    s = takeResourceSample(proc.path());
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.handleCount, 0u);
    EXPECT_EQ(s.threadCount, 3u);

    QDir(proc.path() + "/task").removeRecursively();
    // A "task" folder with no entries counts as a failed source: the thread count is 0 and the
    // sample is invalid.
    QDir(proc.path()).mkpath("task"); // a thread list with no entry was not obtained
    QDir(proc.path()).mkpath("fd");
    s = takeResourceSample(proc.path());
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.threadCount, 0u);

    // Without "status" every memory figure is back at -1.
    QFile::remove(proc.path() + "/status");
    s = takeResourceSample(proc.path());
    EXPECT_EQ(s.workingSetBytes, -1);
    EXPECT_EQ(s.privateBytes, -1);
    EXPECT_EQ(s.peakWorkingSetBytes, -1);
}

TEST(ResourceSampleJson, DeltasOnlyBetweenTwoValidSamples)
{
    // The fields in order are working set, private bytes, peak, handles, threads and the valid
    // flag, as the JSON below shows.
    ResourceSample base{1000, 500, 1200, 10, 4, true};
    ResourceSample now{900, 700, 1300, 9, 5, true};
    EXPECT_EQ(resourceSampleJson(base), (QJsonObject{{"valid", true},
                                                     {"workingSetBytes", 1000},
                                                     {"privateBytes", 500},
                                                     {"peakWorkingSetBytes", 1200},
                                                     {"handleCount", 10},
                                                     {"threadCount", 4}}));
    EXPECT_EQ(resourceSampleJson(ResourceSample()), (QJsonObject{{"valid", false},
                                                                 {"workingSetBytes", -1},
                                                                 {"privateBytes", -1},
                                                                 {"peakWorkingSetBytes", -1},
                                                                 {"handleCount", 0},
                                                                 {"threadCount", 0}}));
    // Each delta is now minus base, and it can be negative even for the unsigned counts: 900 −
    // 1000 = −100 and 9 − 10 = −1.
    EXPECT_EQ(resourceDeltaJson(base, now), (QJsonObject{{"valid", true},
                                                         {"workingSetBytes", -100},
                                                         {"privateBytes", 200},
                                                         {"peakWorkingSetBytes", 100},
                                                         {"handleCount", -1},
                                                         {"threadCount", 1}}));
    now.valid = false;
    // If either sample is invalid, the delta holds only the invalid flag.
    EXPECT_EQ(resourceDeltaJson(base, now), (QJsonObject{{"valid", false}}));
}

TEST_F(PerformanceMonitorTest, TheBaselineIsTakenAtTheFirstConnectedOnly)
{
    T388DeviceManager manager;
    DevicePerformanceMonitor &monitor = manager.performanceMonitor();
    // The first event-loop pass runs and the thread count is allowed to settle before connecting,
    // so the baseline's thread count is steady.
    startEventLoop();
    settledThreadCount();
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    const QJsonObject runtime = monitor.reportJson()["runtime"].toObject();
    const QJsonObject baseline = runtime["qualificationBaselineFirstConnected"].toObject();
    ASSERT_TRUE(baseline["valid"].toBool());
    // Right after the baseline is taken, the observed maximum equals it.
    EXPECT_EQ(runtime["observedMaxAfterBaseline"].toObject()["threadCount"].toInt(), baseline["threadCount"].toInt());

    // More threads later raise the observed maximum and the growth; the baseline stays.
    QThread a, b;
    // Two extra threads are running during the reconnect and the sample, so both the maximum and
    // the delta show +2.
    a.start();
    b.start();
    manager.setStatus(T388DeviceManager::LinkStatus::Disconnected);
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    monitor.sampleResources();
    const QJsonObject later = monitor.reportJson()["runtime"].toObject();
    a.quit();
    b.quit();
    a.wait();
    b.wait();
    // The second Connected does not replace the baseline.
    EXPECT_EQ(later["qualificationBaselineFirstConnected"].toObject(), baseline);
    EXPECT_EQ(later["observedMaxAfterBaseline"].toObject()["threadCount"].toInt(), baseline["threadCount"].toInt() + 2);
    EXPECT_EQ(later["deltaFromQualificationBaseline"].toObject()["threadCount"].toInt(), 2);
    // A growth of 2 threads is above the target of 1, so the gate fails.
    EXPECT_FALSE(monitor.reportJson()["gates"].toObject()["steadyStateResourcePass"].toBool());

    // With the threads gone the growth is back within bounds, the maximum stays.
    ASSERT_TRUE(waitForThreadCount(unsigned(baseline["threadCount"].toInt())));
    monitor.sampleResources();
    const QJsonObject after = monitor.reportJson();
    EXPECT_EQ(after["runtime"].toObject()["deltaFromQualificationBaseline"].toObject()["threadCount"].toInt(), 0);
    EXPECT_EQ(after["runtime"].toObject()["observedMaxAfterBaseline"].toObject()["threadCount"].toInt(),
              baseline["threadCount"].toInt() + 2);
    // The gate judges the current growth, not the peak. It passes again even though the recorded
    // maximum is still +2.
    EXPECT_TRUE(after["gates"].toObject()["steadyStateResourcePass"].toBool());
}

TEST_F(PerformanceMonitorTest, AnInvalidBaselineFailsTheSteadyStateGateForTheRestOfTheRun)
{
    T388DeviceManager manager;
    DevicePerformanceMonitor &monitor = manager.performanceMonitor();
    startEventLoop();
    const QJsonObject startup = monitor.reportJson()["runtime"].toObject()["current"].toObject();
    ASSERT_TRUE(startup["valid"].toBool());

    QTemporaryDir empty;
    // An empty folder offers none of the sources, so every sample taken from now on is invalid.
    DevicePerformanceMonitor::setProcDirForTesting(empty.path());
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    // An invalid sample does not replace the current one, so the report still shows the valid
    // sample taken at the first event-loop pass.
    monitor.sampleResources(); // invalid: ignored, the last valid sample stays current
    QJsonObject runtime = monitor.reportJson()["runtime"].toObject();
    EXPECT_FALSE(runtime["qualificationBaselineFirstConnected"].toObject()["valid"].toBool());
    EXPECT_EQ(runtime["current"].toObject(), startup);
    EXPECT_EQ(runtime["deltaFromQualificationBaseline"].toObject(), (QJsonObject{{"valid", false}}));

    // The source comes back, but the baseline is never renewed.
    DevicePerformanceMonitor::setProcDirForTesting(QString());
    // Only the first Connected takes the baseline. Reconnecting after the source is back leaves it
    // invalid, and the maximum stays at its starting values.
    manager.setStatus(T388DeviceManager::LinkStatus::Disconnected);
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    monitor.sampleResources();
    runtime = monitor.reportJson()["runtime"].toObject();
    EXPECT_FALSE(runtime["qualificationBaselineFirstConnected"].toObject()["valid"].toBool());
    EXPECT_EQ(runtime["observedMaxAfterBaseline"].toObject()["privateBytes"].toInteger(), -1);
    EXPECT_FALSE(monitor.reportJson()["gates"].toObject()["steadyStateResourcePass"].toBool());
}

// ---- failures to write --------------------------------------------------------------------

TEST_F(PerformanceMonitorTest, AFolderThatCannotBeMadeWarnsAtEveryTrigger)
{
    // A plain file named "blocker" stands where a folder is needed, so no folder can be made below
    // it.
    QFile blocker(dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = dir.path() + "/blocker/sub/perf.json";
    enableWith({"--device-perf-report=" + target});
    MessageCapture messages;
    T388DeviceManager manager;
    startEventLoop();
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    const QString warning = "Unable to write T388 device performance report: " + QDir::toNativeSeparators(target);
    // One warning comes from the first event-loop pass and one from the Connected status.
    // Construction adds none, so each failed write trigger warns once.
    EXPECT_EQ(messages.warnings, (QStringList{warning, warning}));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(PerformanceMonitorTest, AFailedCommitKeepsThePreviousReport)
{
    T388DeviceManager manager;
    startEventLoop();
    // An empty result would make the later byte-for-byte comparison meaningless, so it is rejected
    // first.
    const QByteArray before = [&] {
        QFile f(reportPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    MessageCapture messages;
    // Both the old size limit and the old signal action are saved, so they can be restored
    // straight after the write and before any assertion can end the test early.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the file-size limit raises SIGXFSZ, whose default action ends the process.
    // Ignoring it turns the oversized write into an ordinary write error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // A 128-byte limit makes the report write fail partway through.
    small.rlim_cur = 128;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    manager.performanceMonitor().writeReport();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The message says "commit", and the old file survives unchanged, so the new text goes
    // elsewhere first and replaces the report only on success.
    EXPECT_EQ(messages.warnings,
              QStringList{"Unable to commit T388 device performance report: " + QDir::toNativeSeparators(reportPath)});
    QFile f(reportPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Hidden files are included in the listing, so any leftover partial file from the failed write
    // would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"perf.json"});
}
