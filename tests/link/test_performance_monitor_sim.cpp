// A qualification run against the simulated processor with the link's real timings:
// connect over Bluetooth (pseudo-terminal) and over USB HID (fake hidraw), drive live
// edits through the controller, and check that the monitor measured the run and reported
// it whole: every figure consistent with the others and with the test's own clock, and
// every gate decided from the report's figures by its rule. Whether the timing gates pass
// is a verdict on the host rather than on the code: on a busy machine a preempted GUI
// thread takes one dispatch past 5 ms or one tick past 250 ms, so the tests assert the
// rule, not the verdict. The figures and verdicts are printed and the reports kept in the
// build folder for the record.

#include "test_devicemanager_harness.h"

#include "link/DevicePerformanceMonitor.h"
#include "state/T388Controller.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVariantMap>

#include <iostream>
#include <memory>

using namespace devmgr_test;

namespace {

// A generous ceiling: a connect with the real timings takes about 1.5 s on an idle machine.
constexpr int kConnectWaitMs = 30000;

// What the test itself saw of a run, to hold the monitor's figures against.
struct RunClock
{
    qint64 connectMs = 0; // from connectDevice() until the test saw "connected"
    qint64 runMs = 0;     // from before the manager existed until the last report
};

// The sections of a report that the figures come from.
struct ReportSections
{
    explicit ReportSections(const QJsonObject &report)
        : connect(report["connectToLive"].toObject())
        , readback(report["activeMemoryReadback939"].toObject())
        , dispatch(report["controllerToTransportAcceptance"].toObject())
        , eventLoop(report["eventLoop"].toObject())
        , traffic(report["traffic"].toObject())
        , delta(report["runtime"].toObject()["deltaFromQualificationBaseline"].toObject())
    {
    }
    QJsonObject connect, readback, dispatch, eventLoop, traffic, delta;
};

class PerformanceQualificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetEnvironment(LinkTimings());
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2"));
        ASSERT_TRUE(dir.isValid());
        reportPath = dir.path() + QStringLiteral("/device-performance.json");
        DevicePerformanceMonitor::setArgumentsForTesting(
            QStringList{QStringLiteral("velquart-t388"), QStringLiteral("--device-perf-report=") + reportPath});
    }
    void TearDown() override
    {
        DevicePerformanceMonitor::setArgumentsForTesting(std::nullopt);
        restoreEnvironment();
    }

    // Edits spread over the live phase: each after a pause leaves at once, the pairs in
    // quick succession go out in the next paced batch.
    static void driveLiveEdits(T388Controller &controller, int rounds)
    {
        for (int i = 0; i < rounds; ++i) {
            controller.handleStateEdit(QStringLiteral("music.key"), (i % 9) - 4);
            controller.handleStateEdit(QStringLiteral("system.topMusicVol"), 20 + i % 10);
            QVariantMap band{{QStringLiteral("frequency"), 1000 + 10 * i},
                             {QStringLiteral("gain"), (i % 7) - 3.0},
                             {QStringLiteral("q"), 1.4},
                             {QStringLiteral("type"), QStringLiteral("BELL")}};
            controller.handleStateEdit(QStringLiteral("eq.music.bands.3"), band);
            QTest::qWait(120);
        }
    }

    QJsonObject finalReport(const char *name)
    {
        // The report at quit, as the application writes it last.
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        QFile f(reportPath);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray json = f.readAll();
        const QByteArray binary = qgetenv("T388_BINARY_DIR");
        if (!binary.isEmpty()) {
            QFile keep(QString::fromLocal8Bit(binary) + QStringLiteral("/device-performance-sim-%1.json").arg(name));
            if (keep.open(QIODevice::WriteOnly))
                keep.write(json);
        }
        return QJsonDocument::fromJson(json).object();
    }

    static void printFigures(const char *name, const QJsonObject &report)
    {
        const ReportSections s(report);
        const QJsonObject g = report["gates"].toObject();
        std::cout << "[figures " << name << "] connectToLive ms last/best/worst " << s.connect["lastMs"].toInteger()
                  << '/' << s.connect["bestMs"].toInteger() << '/' << s.connect["worstMs"].toInteger()
                  << "; readback939 ms " << s.readback["lastMs"].toInteger() << "; dispatch samples "
                  << s.dispatch["samples"].toInteger() << " max us " << s.dispatch["maxUs"].toInteger() << " avg us "
                  << s.dispatch["averageUs"].toDouble() << "; event loop ticks " << s.eventLoop["samples"].toInteger()
                  << " max lag ms " << s.eventLoop["maxLagMs"].toInteger() << " avg lag ms "
                  << s.eventLoop["averageLagMs"].toDouble() << " over100 " << s.eventLoop["ticksOver100Ms"].toInteger()
                  << " over250 " << s.eventLoop["ticksOver250Ms"].toInteger() << "; traffic tx/rx/frames "
                  << s.traffic["txLogFrames"].toInteger() << '/' << s.traffic["rxLogFrames"].toInteger() << '/'
                  << s.traffic["controllerFrames"].toInteger() << "; growth private/handles/threads "
                  << s.delta["privateBytes"].toInteger() << '/' << s.delta["handleCount"].toInteger() << '/'
                  << s.delta["threadCount"].toInteger() << "; bootstrap ms "
                  << report["bootstrapToEventLoopMs"].toInteger() << "; gates";
        for (const QString &gate : g.keys())
            if (gate != QLatin1String("scope"))
                std::cout << ' ' << gate.toStdString() << '=' << (g[gate].toBool() ? "pass" : "FAIL");
        std::cout << std::endl;
    }

    // One connect and one readback, timed: a single figure is its own best, worst and
    // average, lies within what the test's clock saw, and the readback of 17 blocks with
    // 16 pauses between them lies inside the connect.
    static void expectTimesMeasured(const QJsonObject &report, const RunClock &clock)
    {
        const ReportSections sections(report);
        const QJsonObject &c = sections.connect;
        EXPECT_GE(c["attempts"].toInteger(), 1);
        EXPECT_EQ(c["successes"].toInteger(), 1);
        EXPECT_EQ(c["disconnectEvents"].toInteger(), 0);
        EXPECT_EQ(c["errorStatusEvents"].toInteger(), 0);
        const qint64 connectMs = c["worstMs"].toInteger(-2);
        EXPECT_GE(connectMs, 0);
        EXPECT_LE(connectMs, clock.connectMs);
        EXPECT_EQ(c["bestMs"].toInteger(), connectMs);
        EXPECT_EQ(c["lastMs"].toInteger(), connectMs);
        EXPECT_DOUBLE_EQ(c["averageMs"].toDouble(), double(connectMs));

        const QJsonObject &r = sections.readback;
        EXPECT_GE(r["attempts"].toInteger(), 1);
        EXPECT_EQ(r["completions"].toInteger(), 1);
        const qint64 readbackMs = r["worstMs"].toInteger(-2);
        // The pause timer is coarse and may fire up to 5 % early.
        EXPECT_GE(readbackMs, 16 * LinkTimings().readBlockPauseMs * 95 / 100);
        EXPECT_LE(readbackMs, connectMs);
        EXPECT_EQ(r["bestMs"].toInteger(), readbackMs);
        EXPECT_EQ(r["lastMs"].toInteger(), readbackMs);
        EXPECT_DOUBLE_EQ(r["averageMs"].toDouble(), double(readbackMs));
    }

    // Every live frame is timed up to its TX line; the link's own requests are counted too.
    static void expectTrafficMeasured(const QJsonObject &report, int rounds)
    {
        const ReportSections sections(report);
        const QJsonObject &t = sections.traffic;
        const QJsonObject &d = sections.dispatch;
        const qint64 frames = t["controllerFrames"].toInteger();
        EXPECT_GE(frames, rounds);
        EXPECT_EQ(d["samples"].toInteger(), frames);
        EXPECT_GE(t["txLogFrames"].toInteger(), frames + 17); // the 17 read requests
        EXPECT_GE(t["rxLogFrames"].toInteger(), 17);
        EXPECT_EQ(t["errorLogLines"].toInteger(), 0);
        EXPECT_EQ(t["unsupportedPaths"].toInteger(), 0);
        EXPECT_EQ(t["writeDeferred"].toInteger(), 0);

        const qint64 maxUs = d["maxUs"].toInteger();
        EXPECT_GE(d["lastUs"].toInteger(-2), 0);
        EXPECT_LE(d["lastUs"].toInteger(), maxUs);
        EXPECT_GE(d["averageUs"].toDouble(), 0.0);
        EXPECT_LE(d["averageUs"].toDouble(), double(maxUs));
    }

    // The 50 ms probe ran through the run; its counters agree with its largest lag
    // (an interval above 100 ms is a lag above 50, above 250 ms a lag above 200).
    static void expectEventLoopMeasured(const QJsonObject &report, const RunClock &clock)
    {
        const QJsonObject e = ReportSections(report).eventLoop;
        const qint64 ticks = e["samples"].toInteger();
        EXPECT_GT(ticks, 0);
        EXPECT_LE(ticks, clock.runMs / DevicePerformanceMonitor::kTickIntervalMs + 1);
        const qint64 maxLag = e["maxLagMs"].toInteger();
        const qint64 over100 = e["ticksOver100Ms"].toInteger();
        const qint64 over250 = e["ticksOver250Ms"].toInteger();
        EXPECT_LE(over250, over100);
        EXPECT_LE(over100, ticks);
        EXPECT_EQ(over100 > 0, maxLag > 50);
        EXPECT_EQ(over250 > 0, maxLag > 200);
        EXPECT_GE(e["averageLagMs"].toDouble(), 0.0);
        EXPECT_LE(e["averageLagMs"].toDouble(), double(maxLag));
    }

    // Each gate is its rule over the figures of the same report.
    static void expectGatesFollowTheFigures(const QJsonObject &report)
    {
        const ReportSections s(report);
        const qint64 connectWorst = s.connect["worstMs"].toInteger();
        const qint64 readbackWorst = s.readback["worstMs"].toInteger();
        const bool connection = s.connect["successes"].toInteger() >= 1 && connectWorst != -1 && connectWorst <= 5000;
        const bool readback =
            s.readback["completions"].toInteger() >= 1 && readbackWorst != -1 && readbackWorst <= 3000;
        const bool dispatch = s.dispatch["samples"].toInteger() >= 1 && s.dispatch["maxUs"].toInteger() <= 5000;
        const bool stall = s.eventLoop["ticksOver250Ms"].toInteger() == 0;
        const bool clean = s.traffic["errorLogLines"].toInteger() == 0
                           && s.connect["errorStatusEvents"].toInteger() == 0
                           && s.traffic["unsupportedPaths"].toInteger() == 0;
        const bool resources = s.delta["valid"].toBool() && s.delta["privateBytes"].toInteger() <= 8388608
                               && s.delta["handleCount"].toInteger() <= 2 && s.delta["threadCount"].toInteger() <= 1;
        const struct
        {
            const char *gate;
            bool rule;
        } rows[] = {
            {"connectionTimingPass", connection},
            {"readbackTimingPass", readback},
            {"controllerDispatchPass", dispatch},
            {"uiStallPass", stall},
            {"errorAndUnsupportedPathPass", clean},
            {"steadyStateResourcePass", resources},
            {"automatedPerformancePass", connection && readback && dispatch && stall && clean && resources},
        };
        const QJsonObject gates = report["gates"].toObject();
        EXPECT_EQ(gates.size(), 8); // the seven and their scope
        for (const auto &row : rows) {
            ASSERT_TRUE(gates[QLatin1String(row.gate)].isBool()) << row.gate;
            EXPECT_EQ(gates[QLatin1String(row.gate)].toBool(), row.rule) << row.gate;
        }
    }

    // One qualification run: connect, live edits, the report at quit, checked whole.
    QJsonObject run(const char *name, bool usb, int rounds)
    {
        std::unique_ptr<BtSim> bt;
        std::unique_ptr<UsbSim> hid;
        if (usb)
            hid = std::make_unique<UsbSim>();
        else
            bt = std::make_unique<BtSim>(QStringLiteral("COM5"));
        RunClock clock;
        QElapsedTimer runClock;
        runClock.start();
        T388Controller controller;
        T388DeviceManager manager(&controller);
        EXPECT_TRUE(manager.performanceMonitor().isEnabled());
        manager.setTransportMode(usb ? QStringLiteral("usb") : QStringLiteral("bt"));
        QCoreApplication::processEvents(); // the first event-loop pass

        QElapsedTimer connectClock;
        connectClock.start();
        manager.connectDevice();
        const bool connected = waitForStatus(manager, "connected", kConnectWaitMs);
        clock.connectMs = connectClock.elapsed();
        EXPECT_TRUE(connected) << manager.lastError().toStdString();
        if (!connected)
            return QJsonObject();
        driveLiveEdits(controller, rounds);
        EXPECT_EQ(manager.status(), "connected") << manager.lastError().toStdString();
        const QJsonObject report = finalReport(name);
        clock.runMs = runClock.elapsed();
        printFigures(name, report);

        const QJsonObject device = report["device"].toObject();
        EXPECT_EQ(device["status"].toString(), "connected");
        EXPECT_TRUE(device["connected"].toBool());
        EXPECT_TRUE(device["liveEnabled"].toBool());
        EXPECT_EQ(device["lastError"].toString(), QString());
        expectTimesMeasured(report, clock);
        expectTrafficMeasured(report, rounds);
        expectEventLoopMeasured(report, clock);
        EXPECT_TRUE(ReportSections(report).delta["valid"].toBool());
        expectGatesFollowTheFigures(report);
        // A clean run: no error line, no error status, every path routed.
        EXPECT_TRUE(report["gates"].toObject()["errorAndUnsupportedPathPass"].toBool());
        return report;
    }

    QTemporaryDir dir;
    QString reportPath;
};

} // namespace

TEST_F(PerformanceQualificationTest, BluetoothRunIsMeasuredAndGatedByTheReportsOwnFigures)
{
    // Long enough for heartbeats and a periodic report while live edits flow.
    const QJsonObject report = run("bt", false, 45);
    EXPECT_EQ(report["device"].toObject()["portLabel"].toString(), QStringLiteral("COM5 · Bluetooth SPP · LIVE"));
    EXPECT_EQ(report["device"].toObject()["transport"].toString(), "bt");
}

TEST_F(PerformanceQualificationTest, UsbRunIsMeasuredAndGatedByTheReportsOwnFigures)
{
    const QJsonObject report = run("usb", true, 20);
    EXPECT_TRUE(report["device"].toObject()["portLabel"].toString().endsWith(QStringLiteral("· USB HID · LIVE")));
    EXPECT_EQ(report["device"].toObject()["transport"].toString(), "usb");
}
