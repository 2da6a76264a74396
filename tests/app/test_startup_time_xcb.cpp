// Start-up to the first rendered frame of the real window on the X server: the window
// comes up with only what every start needs, and its first frame arrives. The time is
// printed for review and bounded only by a ceiling that a machine loaded far beyond its
// cores still meets; bench/bench_startup measures start-up against a bare window.

#include "app/StudioMain.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

namespace {

// A start-up that has not drawn by then has hung.
constexpr int kFirstFrameCeilingMs = 180000;

} // namespace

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
        QTimer::singleShot(kFirstFrameCeilingMs, window, [] { QCoreApplication::exit(1); });
    };
    clock.start();
    EXPECT_EQ(runStudio(*qobject_cast<QGuiApplication *>(QCoreApplication::instance()), options), 0)
        << "no frame within " << kFirstFrameCeilingMs << " ms";
    ASSERT_GE(firstFrameMs, 0);
    std::printf("start-up: QML loaded after %lld ms, first frame after %lld ms\n", loadedMs, firstFrameMs);
}
