// Start-up to the first rendered frame of the real window on the X server. The figure is
// printed for review; only a generous bound is checked.

#include "app/StudioMain.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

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
