// Start-up to the first rendered frame of the real window on the X server, alone and
// paired with a bare Qt Quick window of the same size. The figures are printed for
// review; only generous bounds are checked.

#include "app/StudioMain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

TEST(StartupTime, FirstFrameOfTheMainWindow)
{
    QElapsedTimer clock;
    qint64 loadedMs = -1;
    qint64 firstFrameMs = -1;
    StudioRunOptions options;
    options.arguments = {"studio"};
    options.qmlLoaded = [&](QQmlApplicationEngine &qml) {
        loadedMs = clock.elapsed();
        ASSERT_FALSE(qml.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(qml.rootObjects().first());
        ASSERT_NE(window, nullptr);
        // The pages a user has not opened yet are not part of start-up; the EQ host is.
        EXPECT_NE(window->findChild<QObject *>(QStringLiteral("sectionEqHost")), nullptr);
        EXPECT_EQ(window->findChild<QObject *>(QStringLiteral("lowerStack")), nullptr);
        EXPECT_EQ(window->findChild<QObject *>(QStringLiteral("systemWorkspaceImpl")), nullptr);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            if (firstFrameMs < 0) {
                firstFrameMs = clock.elapsed();
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            }
        });
        // Never wait forever if no frame comes.
        QTimer::singleShot(30000, window, [] { QCoreApplication::exit(1); });
    };
    clock.start();
    EXPECT_EQ(runStudio(*qobject_cast<QGuiApplication *>(QCoreApplication::instance()), options), 0);
    ASSERT_GE(firstFrameMs, 0);
    std::printf("start-up: QML loaded after %lld ms, first frame after %lld ms\n", loadedMs, firstFrameMs);
    EXPECT_LT(firstFrameMs, 20000);
}

namespace {

// Runs the start-up probe once; the whole process in milliseconds, or -1 when it did not
// reach its first frame.
double probeRunMs(const QStringList &arguments)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    probe.start(QStringLiteral(T388_STARTUP_PROBE), arguments);
    if (!probe.waitForFinished(30000)) {
        probe.kill();
        probe.waitForFinished();
        return -1;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    const bool framed = probe.readAll().contains("first frame");
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0 && framed ? ms : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

// Process start to first frame: the studio against a bare window, in turns so that a
// drift of the machine's speed touches both. The goal is a ratio of 1.3 or less. Two
// floors are timed in the same turns: the studio's empty window (fonts, style,
// background) and that window with only the top bar and the drawer.
TEST(StartupTime, FirstFramePairedWithABareWindow)
{
    constexpr int kPairs = 7;
    const QString data = QString::fromLocal8Bit(qgetenv("T388_SOURCE_DIR")) + QStringLiteral("/tests/app/data/");
    const QStringList emptyWindow{QStringLiteral("--main"), data + QStringLiteral("StartupEmptyWindow.qml")};
    const QStringList chrome{QStringLiteral("--main"), data + QStringLiteral("StartupChrome.qml")};
    std::vector<double> studio, bare, ratios, empty, chromeOnly;
    (void)probeRunMs({}); // warm the file cache
    for (int i = 0; i < kPairs; ++i) {
        const double a = probeRunMs({});
        const double b = probeRunMs({QStringLiteral("--bare")});
        const double e = probeRunMs(emptyWindow);
        const double c = probeRunMs(chrome);
        ASSERT_GT(a, 0) << "the studio probe did not reach its first frame";
        ASSERT_GT(b, 0) << "the bare probe did not reach its first frame";
        ASSERT_GT(e, 0) << "the empty window did not reach its first frame";
        ASSERT_GT(c, 0) << "the top bar and drawer did not reach their first frame";
        studio.push_back(a);
        bare.push_back(b);
        ratios.push_back(a / b);
        empty.push_back(e);
        chromeOnly.push_back(c);
    }
    std::printf("start-up to first frame (median of %d pairs): studio %.0f ms, bare window %.0f ms, "
                "ratio %.2f (min %.2f, max %.2f)\n",
                kPairs, median(studio), median(bare), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("floors in the same turns: empty studio window %.0f ms (%.2f x bare), top bar and drawer only "
                "%.0f ms (%.2f x bare)\n",
                median(empty), median(empty) / median(bare), median(chromeOnly), median(chromeOnly) / median(bare));
    EXPECT_LT(median(ratios), 10.0);
}
