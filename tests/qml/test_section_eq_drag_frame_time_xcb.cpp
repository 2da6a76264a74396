// Frame cost of dragging a band node of a ten-band section EQ card on the X server: one
// pointer move per swapped frame, 300 moves. The figures (process CPU time per frame, which
// includes the software rasteriser's threads, the GUI thread's share, and the time from the
// model's setBand to the next swapped frame) are printed for review; only generous bounds
// are checked.

#include "app/StartupDefaults.h"
#include "state/StudioEngine.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

namespace {

constexpr int kMoves = 300;
constexpr int kWaitMs = 60000;

qint64 cpuNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void sendMouse(QQuickWindow *window, QQuickItem *item, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    const QPointF scene = item->mapToScene(pos);
    QMouseEvent event(type, scene, scene, window->mapToGlobal(scene),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(window, &event);
}

// Repeater delegates are visual children only, so the search walks the item tree.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// A pointer path that changes the band on every move: a slow sweep across the upper
// decades while the gain runs up and down.
QPointF pathPoint(int step)
{
    const int phase = step % 200;
    const double y = 60 + 2.0 * (phase < 100 ? phase : 200 - phase);
    return QPointF(420 + 1.9 * step, y);
}

} // namespace

TEST(SectionEqDragFrameTime, TenBandNodeDragOneMovePerFrame)
{
    // Text and fonts as the program sets them up.
    ASSERT_TRUE(loadEmbeddedFonts());
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);

    StudioEngine engine;
    QQmlEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&qml);
    component.setData(R"(
        import QtQuick
        import VelquartStudio
        Window {
            required property var model
            width: 1064
            height: 498
            color: "#060A0E"
            visible: true
            SectionEqGraph { objectName: "card"; anchors.fill: parent; bandModel: model; showMicSelector: true }
        })",
                      QUrl(QStringLiteral("qrc:/frame_time_card.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue<QObject *>(engine.micAEqBands())}}));
    ASSERT_TRUE(root) << qPrintable(component.errorString());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitMs));
    auto *frame = findItem(window->contentItem(), QStringLiteral("graph"));
    auto *node = findItem(window->contentItem(), QStringLiteral("bandNode4"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(engine.micAEqBands()->count(), 10);
    // The figures mean something only while the curve draws the section's bands.
    QQuickItem *curve = findItem(window->contentItem(), QStringLiteral("curve"));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->property("bandModel").value<QObject *>(), engine.micAEqBands());

    QElapsedTimer clock;
    clock.start();
    // Written on the thread that swaps (the render thread when the loop is threaded).
    std::atomic<qint64> pendingEditNs{-1};
    std::vector<double> editToSwapMs;
    std::vector<double> cpuPerFrameMs;
    std::vector<double> guiCpuPerFrameMs;
    std::vector<double> wallPerFrameMs;
    editToSwapMs.reserve(kMoves);
    int moves = 0;
    int edits = 0;
    qint64 lastCpu = 0;
    qint64 lastGuiCpu = 0;
    qint64 lastWall = 0;
    bool done = false;

    QObject::connect(engine.micAEqBands(), &EqBandModel::bandChanged, window, [&] {
        ++edits;
        qint64 expected = -1;
        pendingEditNs.compare_exchange_strong(expected, clock.nsecsElapsed());
    });

    // One move per frame; a move that produced no frame is followed up after a while.
    QTimer stall;
    stall.setInterval(500);
    auto nextMove = [&] {
        if (done)
            return;
        const qint64 cpu = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const qint64 guiCpu = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        const qint64 wall = clock.nsecsElapsed();
        if (moves > 0) {
            cpuPerFrameMs.push_back(double(cpu - lastCpu) / 1e6);
            guiCpuPerFrameMs.push_back(double(guiCpu - lastGuiCpu) / 1e6);
            wallPerFrameMs.push_back(double(wall - lastWall) / 1e6);
        }
        lastCpu = cpu;
        lastGuiCpu = guiCpu;
        lastWall = wall;
        if (moves == kMoves) {
            done = true;
            sendMouse(window, frame, QEvent::MouseButtonRelease, pathPoint(moves - 1), Qt::NoButton);
            return;
        }
        sendMouse(window, frame, QEvent::MouseMove, pathPoint(moves), Qt::LeftButton);
        ++moves;
        stall.start();
    };
    QObject::connect(&stall, &QTimer::timeout, window, nextMove);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const qint64 edit = pendingEditNs.exchange(-1);
            if (edit >= 0)
                editToSwapMs.push_back(double(clock.nsecsElapsed() - edit) / 1e6);
            QMetaObject::invokeMethod(window, nextMove, Qt::QueuedConnection);
        },
        Qt::DirectConnection);

    const QPointF centre = node->mapToItem(frame, QPointF(node->width() / 2, node->height() / 2));
    sendMouse(window, frame, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    window->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
    stall.stop();

    const QVariantMap band = engine.micAEqBands()->get(4);
    std::printf("EQ node drag, 10 bands, %d moves, %d edits, %zu frames measured (%s render loop)\n", moves, edits,
                cpuPerFrameMs.size(), qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP", QStringLiteral("default"))));
    std::printf("  process CPU per frame: p50 %.2f ms, p95 %.2f ms\n", percentile(cpuPerFrameMs, 0.5),
                percentile(cpuPerFrameMs, 0.95));
    std::printf("  GUI thread CPU per frame: p50 %.2f ms, p95 %.2f ms\n", percentile(guiCpuPerFrameMs, 0.5),
                percentile(guiCpuPerFrameMs, 0.95));
    std::printf("  wall time per frame:   p50 %.2f ms, p95 %.2f ms\n", percentile(wallPerFrameMs, 0.5),
                percentile(wallPerFrameMs, 0.95));
    std::printf("  setBand to next swap:  p50 %.2f ms, p95 %.2f ms (%zu samples)\n", percentile(editToSwapMs, 0.5),
                percentile(editToSwapMs, 0.95), editToSwapMs.size());
    std::printf("  band 5 ended at %.0f Hz, %.1f dB\n", band.value(QStringLiteral("freq")).toDouble(),
                band.value(QStringLiteral("gain")).toDouble());

    EXPECT_EQ(moves, kMoves);
    // Every move changes the gain, so each one is an edit of the dragged band.
    EXPECT_EQ(edits, kMoves);
    // An edit that lands while a frame is already on its way shares that frame's sample, so
    // how many edits get one of their own depends on the machine's timing: half is plenty.
    EXPECT_GE(editToSwapMs.size(), size_t(kMoves / 2));
    // Generous: a frame that takes a fifth of a second is a hang, not a slow machine.
    EXPECT_LT(percentile(cpuPerFrameMs, 0.95), 200.0);
    EXPECT_LT(percentile(editToSwapMs, 0.95), 200.0);
}
