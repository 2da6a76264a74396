// Start-up probe: the studio's own start-up (as main() runs it), or a bare Qt Quick window
// of the same size with "--bare", ending the process at the first rendered frame. Timed
// from outside (process start to exit) it gives start-up to first frame; it also prints
// the milliseconds from entering main() to the core objects, the loaded window and that
// frame. "--main FILE" starts the studio with another window file (the floors in data/
// that bench_startup times, or a trimmed window when looking for where the time goes).
// "--figures" waits a second after the first frame and prints the process figures
// (resident and private memory, threads, descriptors) before it ends: the window soak
// reports the studio's start-up memory beside a bare window's this way.

#include "app/StartupDefaults.h"
#include "app/StudioMain.h"
#include "link/DevicePerformanceMonitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

Q_COREAPP_STARTUP_FUNCTION(applyStartupDefaults)

namespace {

QElapsedTimer g_clock;

constexpr int kFiguresDelayMs = 1000;

void printFiguresAndExit(const char *what)
{
    const ResourceSample sample = takeResourceSample();
    std::printf("%s: %.2f MiB resident, %.2f MiB private, %u threads, %u fds\n", what,
                double(sample.workingSetBytes) / (1024 * 1024), double(sample.privateBytes) / (1024 * 1024),
                sample.threadCount, sample.handleCount);
    std::fflush(stdout);
    std::_Exit(sample.valid ? 0 : 5);
}

// Leaves at once (teardown is not part of start-up), or a second later with the figures.
void endAtFirstFrame(QQmlApplicationEngine &qml, const char *what)
{
    if (qml.rootObjects().isEmpty())
        std::_Exit(3);
    auto *window = qobject_cast<QQuickWindow *>(qml.rootObjects().constFirst());
    if (!window)
        std::_Exit(4);
    const bool figures = QCoreApplication::arguments().contains(QStringLiteral("--figures"));
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [what, figures, window] {
        QObject::disconnect(window, &QQuickWindow::frameSwapped, window, nullptr);
        std::printf("%s: first frame %lld ms after main()\n", what, g_clock.elapsed());
        std::fflush(stdout);
        if (!figures)
            std::_Exit(0);
        QTimer::singleShot(kFiguresDelayMs, [what] { printFiguresAndExit(what); });
    });
}

} // namespace

int main(int argc, char *argv[])
{
    g_clock.start();
    // The bare window is a plain Qt Quick program; the studio makes the widget application
    // its main() makes.
    const bool bare = std::any_of(argv + 1, argv + argc, [](const char *arg) { return std::strcmp(arg, "--bare") == 0; });
    const std::unique_ptr<QGuiApplication> app =
        bare ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    if (bare) {
        QQmlApplicationEngine qml;
        qml.loadData("import QtQuick\n"
                     "Window { visible: true; width: 1484; height: 920; color: \"#060A0E\" }\n");
        endAtFirstFrame(qml, "bare window");
        return app->exec();
    }
    StudioRunOptions options;
    options.arguments = {QStringLiteral("velquart-t388")};
    const QStringList arguments = QCoreApplication::arguments();
    const int mainAt = arguments.indexOf(QStringLiteral("--main"));
    if (mainAt > 0 && mainAt + 1 < arguments.size())
        options.mainUrl = QUrl::fromLocalFile(arguments.at(mainAt + 1));
    options.coreCreated = [](StudioEngine &, T388Controller &, T388DeviceManager &) {
        std::printf("studio window: fonts and core objects ready %lld ms after main()\n", g_clock.elapsed());
    };
    options.qmlLoaded = [](QQmlApplicationEngine &qml) {
        std::printf("studio window: loaded %lld ms after main()\n", g_clock.elapsed());
        endAtFirstFrame(qml, "studio window");
    };
    return runStudio(*app, options);
}
