// Frame cost of dragging a band node of a ten-band section EQ card on the X server: one
// pointer move per swapped frame, 300 moves. The figures (process CPU time per frame, which
// includes the software rasteriser's threads, the GUI thread's share, the time from the
// model's setBand to the next swapped frame, the time each move's handling took, and the mean
// split by thread) are printed for review; they are a benchmark's figures. A bare window of
// the same size with one node-sized disc moved the same way, measured in the same process just
// before, gives the floor that the card's own cost stands on. The checks are what a busy
// machine cannot move: every move reaches the band, the drag ends where the pointer left it,
// the card's process CPU time per frame stays close to the floor's, with a margin counted in
// the machine's speed measured in the same run (load queues the threads for the CPUs, it does
// not make their work larger), each move's handling, band edit included, takes little time of
// its own on the GUI thread, leaving out the time the thread waited for a CPU (a stall in the
// edit counts in full whether it sleeps or spins), and, as a ceiling for a hang anywhere on a
// frame's way, the card's wall time per frame stays within a generous multiple of the floor's.

#include "app/StartupDefaults.h"
#include "state/StudioEngine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <pthread.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

namespace {

constexpr int kMoves = 300;
constexpr int kWaitMs = 60000;
// A ceiling for a whole drag, not a bound on it: under the sanitizer on a loaded machine the
// card's drag takes some 40 s, and one whose every edit hangs for a quarter of a second
// (80 s) must still end so that the bound below can report it.
constexpr int kDragWaitMs = 240000;

// The card's process CPU time per frame, median, may be this many times the bare window's,
// plus kCpuFloorMarginHashes times the time this machine takes in this run to hash a megabyte
// (megabyteHashMs, on both sides of the drag). Load leaves the card's figure as it is: 19.7 to
// 23.9 ms against a floor of 1.3 to 2.4 ms, the sanitizer build 24 to 36 against 3.1 to 5.3,
// beside other builds and beside 24 and 48 busy loops on 8 cores. The four floors carry a
// frame's fixed costs and what the sanitizer adds to them, so the card's cost beyond them, 10
// to 16 ms (5 to 20 in the sanitizer build), is work done at the processor's speed, and the
// margin is counted in a unit of that speed that no build changes: hashing in Qt's code, which
// no build instruments, timed on the thread's CPU clock, which leaves out load's waits (4.9 to
// 6.9 ms in both builds, a margin of 32 to 44 ms). The bound, 40 to 53 ms (47 to 60), lies
// about halfway between the card's figure and what an edit that spins for 60 ms makes of it:
// 76 to 77 ms, 82 to 84 in the sanitizer build, beside 24 busy loops. The floor is no such
// unit: its frames are mostly fixed costs, lower beside busy loops (1.2 to 1.7 ms against 1.9
// to 3.0 beside other builds only) and 1.9 times as high in the sanitizer build where the
// card's are 1.4 times, so a bound in floors with room for a card of 15 floors (19.8 against
// 1.30 ms) comes to more than 80 ms at a 5.3 ms floor and lets a spinning edit pass. A curve
// drawn with Qt's raster engine varied more than the card (8 to 23 ms). A sleep costs no CPU:
// the next bound catches that one.
constexpr double kCpuFloorTimes = 4.0;
constexpr double kCpuFloorMarginHashes = 6.5;

// How many times a megabyte is hashed each time the speed is taken; the median leaves out a
// trial that a burst of work elsewhere slowed.
constexpr int kSpeedTrials = 21;

// A move's handling on the GUI thread, median, less the time the thread waited for a CPU
// meanwhile, may take this long. The band edit runs inside it, so a stall of 60 ms per edit,
// a sleep or 60 ms of spinning, puts it at 57 to 64 ms, beside 24 and 48 busy loops on 8 cores
// too; a loop that spins until a clock shows 60 ms counts only for the CPU it gets, which
// beside 48 busy loops was some 17 ms per edit. It is 1.2 to 1.7 ms beside other builds and
// busy loops, 2.1 to 3.3 ms in the sanitizer build; there the thread waits for a CPU up to
// 30 ms at the p95 (68 ms in the sanitizer build), which the bound leaves out.
constexpr double kMoveOwnMs = 30.0;

// The card's wall time per frame, median, may be this many times the bare window's, plus
// kFloorMarginMs: a ceiling for a hang anywhere on a frame's way, render thread included.
// Wall time follows the render loop's pacing and the machine's load more than the card's
// cost (quiet, the card's median can come out below the floor's), so only a hang shows: a
// quarter of a second per edit puts the median at 265 to 271 ms, above the bound on an idle
// machine (some 215 ms). The card's frame is the heavier one, so load stretches it more: with
// three busy loops per core beside a build its median came to up to 4.7 times the floor's,
// about half the bound (5.3 times in the sanitizer build). The tails are load's: the p95 of the
// card's time from setBand to the next swap came to 2 to 7 times the floor's, and only part
// of a hang shows there (an edit that lands while a frame is on its way is timed to that
// frame), so it is printed, not bounded.
constexpr double kFloorTimes = 7.0;
constexpr double kFloorMarginMs = 70.0;

qint64 cpuNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// How long the calling thread has waited, runnable, for a CPU so far, in ns, as the scheduler
// counts it; -1 where the kernel keeps no such count.
qint64 runQueueWaitNs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // "time on a CPU, time waiting for one, time slices"
    const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
    bool ok = false;
    const qint64 waited = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : -1;
    return ok ? waited : -1;
}

// CPU time so far of the process's threads, in ms, summed by kind: the GUI thread, the scene
// graph's render thread, the software rasteriser's workers ("llvmpipe-N") and the rest.
std::map<QByteArray, double> threadCpuMs()
{
    std::map<QByteArray, double> sums;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QString self = QString::number(QCoreApplication::applicationPid());
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "tid (name) state ppid ...": the name may hold spaces, so fields count from its ')'.
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('(');
        const int close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < open || fields.size() < 13)
            continue;
        const QByteArray name = line.mid(open + 1, close - open - 1);
        const QByteArray kind = tid == self                   ? QByteArrayLiteral("GUI")
                                : name == "QSGRenderThread"   ? QByteArrayLiteral("render")
                                : name.startsWith("llvmpipe") ? QByteArrayLiteral("rasteriser")
                                                              : QByteArrayLiteral("other");
        // Fields 14 and 15 of the line: user and system time in clock ticks.
        sums[kind] += (fields[11].toDouble() + fields[12].toDouble()) * msPerTick;
    }
    return sums;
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

// Steps `move` once per swapped frame (a move that produced no frame is followed up after a
// while). The costs are taken at each swap, on the thread that swaps: per frame, the process
// CPU time, the GUI thread's CPU time and the wall time since the previous swap, and for a
// frame that follows a marked edit, the time from that edit to the swap. Taken there, all the
// work that led to a frame counts for that frame, also when an animation adds frames of its own.
class OneMovePerFrame
{
public:
    OneMovePerFrame(QQuickWindow *window, std::function<void(int)> move, std::function<void()> finish)
        : m_move(std::move(move))
        , m_finish(std::move(finish))
    {
        pthread_getcpuclockid(pthread_self(), &m_guiClock);
        m_clock.start();
        m_stall.setInterval(500);
        QObject::connect(&m_stall, &QTimer::timeout, window, [this] { step(); });
        m_swapped = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this, window] {
                sample();
                // One step per move, however many frames an animation adds meanwhile.
                if (m_moveOutstanding.exchange(false))
                    QMetaObject::invokeMethod(
                        window, [this] { step(); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
    ~OneMovePerFrame() { QObject::disconnect(m_swapped); }

    // The first edit since the last swap starts the edit-to-swap clock.
    void markEdit()
    {
        qint64 expected = -1;
        m_pendingEditNs.compare_exchange_strong(expected, m_clock.nsecsElapsed());
    }

    bool run(QQuickWindow *window)
    {
        m_threadCpuBefore = threadCpuMs();
        m_moveOutstanding = true;
        window->update();
        const bool finished = QTest::qWaitFor([this] { return m_done; }, kDragWaitMs);
        m_stall.stop();
        m_threadCpuAfter = threadCpuMs();
        return finished;
    }

    int moves() const { return m_moves; }
    size_t frames() const { return figures().cpu.size(); }
    size_t editSamples() const { return figures().editToSwap.size(); }
    double wallP50() const { return percentile(figures().wall, 0.5); }
    double cpuP50() const { return percentile(figures().cpu, 0.5); }
    double moveOwnP50() const { return percentile(figures().moveOwn, 0.5); }
    // Whether the kernel told how long the GUI thread waited for a CPU; if not, a move's own
    // time is its wall time.
    bool runQueueCounted() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_runQueueCounted;
    }

    void print(const char *editLabel) const
    {
        const Figures f = figures();
        auto line = [](const char *label, const std::vector<double> &values) {
            std::printf("  %s p50 %.2f ms, p95 %.2f ms\n", label, percentile(values, 0.5), percentile(values, 0.95));
        };
        line("process CPU per frame:   ", f.cpu);
        line("GUI thread CPU per frame:", f.guiCpu);
        line("wall time per frame:     ", f.wall);
        std::printf("  %s p50 %.2f ms, p95 %.2f ms (%zu samples)\n", editLabel, percentile(f.editToSwap, 0.5),
                    percentile(f.editToSwap, 0.95), f.editToSwap.size());
        line("move handled, own time:  ", f.moveOwn);
        line("move handled, CPU queue: ", f.moveWaited);
        // Clock ticks are coarse, but summed over the whole drag they show where the time goes.
        std::printf("  mean CPU per frame by thread:");
        for (const auto &[kind, after] : m_threadCpuAfter) {
            const auto before = m_threadCpuBefore.find(kind);
            const double spent = after - (before == m_threadCpuBefore.end() ? 0.0 : before->second);
            std::printf(" %s %.2f ms", kind.constData(), f.cpu.empty() ? 0.0 : spent / double(f.cpu.size()));
        }
        std::printf("\n");
    }

private:
    struct Figures
    {
        std::vector<double> cpu;
        std::vector<double> guiCpu;
        std::vector<double> wall;
        std::vector<double> editToSwap;
        std::vector<double> moveOwn;
        std::vector<double> moveWaited;
    };

    // Swaps may go on after the last move (the release repaints): the figures are copied.
    Figures figures() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_figures;
    }

    void sample()
    {
        const qint64 cpu = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        const qint64 guiCpu = cpuNs(m_guiClock);
        const qint64 wall = m_clock.nsecsElapsed();
        const qint64 edit = m_pendingEditNs.exchange(-1);
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_measuring) {
            m_figures.cpu.push_back(double(cpu - m_lastCpu) / 1e6);
            m_figures.guiCpu.push_back(double(guiCpu - m_lastGuiCpu) / 1e6);
            m_figures.wall.push_back(double(wall - m_lastWall) / 1e6);
            if (edit >= 0)
                m_figures.editToSwap.push_back(double(wall - edit) / 1e6);
        }
        // The first swap after the first move opens the measurement; the last move's frame closes it.
        m_measuring = m_moves > 0 && !m_done;
        m_lastCpu = cpu;
        m_lastGuiCpu = guiCpu;
        m_lastWall = wall;
    }

    void step()
    {
        if (m_done)
            return;
        if (m_moves == kMoves) {
            m_stall.stop();
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_done = true;
                m_measuring = false;
            }
            m_finish();
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ++m_moves;
        }
        m_moveOutstanding = true;
        // The move is handled here, on the GUI thread, edit and all. What it took for itself
        // is its wall time less the time the thread waited for a CPU meanwhile: a sleep and
        // a busy loop count in full, a busy machine's queue for the CPUs does not.
        const qint64 wallBefore = m_clock.nsecsElapsed();
        const qint64 waitedBefore = runQueueWaitNs();
        m_move(m_moves - 1);
        const qint64 waitedAfter = runQueueWaitNs();
        const qint64 wall = m_clock.nsecsElapsed() - wallBefore;
        const qint64 waited = waitedBefore >= 0 && waitedAfter >= 0 ? waitedAfter - waitedBefore : 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_figures.moveOwn.push_back(double(wall - waited) / 1e6);
            m_figures.moveWaited.push_back(double(waited) / 1e6);
            m_runQueueCounted = m_runQueueCounted && waitedBefore >= 0 && waitedAfter >= 0;
        }
        m_stall.start();
    }

    std::function<void(int)> m_move;
    std::function<void()> m_finish;
    clockid_t m_guiClock{};
    QElapsedTimer m_clock;
    QTimer m_stall;
    QMetaObject::Connection m_swapped;
    std::atomic<qint64> m_pendingEditNs{-1};
    std::atomic<bool> m_moveOutstanding{false};
    std::map<QByteArray, double> m_threadCpuBefore;
    std::map<QByteArray, double> m_threadCpuAfter;
    mutable std::mutex m_mutex;
    // Under the mutex: the render thread samples while the GUI thread steps.
    Figures m_figures;
    int m_moves = 0;
    bool m_done = false;
    bool m_measuring = false;
    bool m_runQueueCounted = true;
    qint64 m_lastCpu = 0;
    qint64 m_lastGuiCpu = 0;
    qint64 m_lastWall = 0;
};

// This machine's speed in this run, as the CPU bound's margin counts it: the calling thread's
// CPU time, median of kSpeedTrials, to hash a megabyte with SHA-256 in Qt's code.
double megabyteHashMs()
{
    const QByteArray data(1 << 20, 'x');
    std::vector<double> trials;
    for (int trial = 0; trial < kSpeedTrials; ++trial) {
        const qint64 before = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        trials.push_back(double(cpuNs(CLOCK_THREAD_CPUTIME_ID) - before) / 1e6);
    }
    return percentile(trials, 0.5);
}

// A pointer path that changes the band on every move: a slow sweep across the upper
// decades while the gain runs up and down.
QPointF pathPoint(int step)
{
    const int phase = step % 200;
    const double y = 60 + 2.0 * (phase < 100 ? phase : 200 - phase);
    return QPointF(420 + 1.9 * step, y);
}

// The floor's figures, from the bare window's drag.
struct Floor
{
    bool measured = false;
    int moves = 0;
    size_t editSamples = 0;
    double wallP50 = 0;
    double cpuP50 = 0;
};

// The same window size and background, the same move per frame, and nothing but one
// antialiased disc of a band node's size to draw.
void measureBareWindow(Floor *floor)
{
    QQmlEngine qml;
    QQmlComponent component(&qml);
    component.setData(R"(
        import QtQuick
        Window {
            width: 1064
            height: 498
            color: "#060A0E"
            visible: true
            Rectangle {
                objectName: "disc"
                width: 27
                height: 27
                radius: 13.5
                antialiasing: true
                color: "#070B0E"
                border.width: 1.9
                border.color: "#24E9F2"
            }
        })",
                      QUrl(QStringLiteral("qrc:/frame_time_bare.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << qPrintable(component.errorString());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWaitMs));
    QQuickItem *disc = findItem(window->contentItem(), QStringLiteral("disc"));
    ASSERT_NE(disc, nullptr);

    std::unique_ptr<OneMovePerFrame> meter;
    meter = std::make_unique<OneMovePerFrame>(
        window,
        [&](int step) {
            // The card's frame sits 12 px into the window below its 53 px header.
            disc->setPosition(pathPoint(step) + QPointF(12, 65) - QPointF(13.5, 13.5));
            meter->markEdit();
        },
        [] {});
    ASSERT_TRUE(meter->run(window));

    std::printf("Bare window, one disc, %d moves, %zu frames measured (%s render loop)\n", meter->moves(),
                meter->frames(), qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP", QStringLiteral("default"))));
    meter->print("move to next swap:       ");
    std::fflush(stdout);
    floor->measured = true;
    floor->moves = meter->moves();
    floor->editSamples = meter->editSamples();
    floor->wallP50 = meter->wallP50();
    floor->cpuP50 = meter->cpuP50();
}

// Measured once per process, by whichever test needs it first: the card's bounds stand on
// the floor of the same run.
const Floor &bareWindowFloor()
{
    static Floor floor;
    static bool tried = false;
    if (!tried) {
        tried = true;
        measureBareWindow(&floor);
    }
    return floor;
}

// What a band edit looked like when the model announced it.
struct Edit
{
    int move = 0; // the move being made (1-based), 0 outside the drag
    int index = -1;
    double freq = 0;
    double gain = 0;
};

// The band the card makes of a point of its graph, as the model keeps it.
std::pair<double, double> bandAt(QObject *card, QPointF point)
{
    QVariant freq;
    QVariant gain;
    QMetaObject::invokeMethod(card, "freqForX", Q_RETURN_ARG(QVariant, freq), Q_ARG(QVariant, point.x()));
    QMetaObject::invokeMethod(card, "gainForY", Q_RETURN_ARG(QVariant, gain), Q_ARG(QVariant, point.y()));
    return {std::clamp(freq.toDouble(), 20.0, 20000.0), std::clamp(gain.toDouble(), -24.0, 24.0)};
}

// Within a step of the card's rounding (whole hertz below 100 Hz, 5 Hz below 1 kHz, then
// 10 Hz; tenths of a decibel) of the band at a point: the point goes through the scene and
// back, which may tip a value at a step's edge.
bool nearBand(double freq, double gain, std::pair<double, double> band)
{
    const double step = band.first < 100 ? 1.0 : band.first < 1000 ? 5.0 : 10.0;
    return std::abs(freq - band.first) <= step + 1e-9 && std::abs(gain - band.second) <= 0.1 + 1e-9;
}

} // namespace

TEST(SectionEqDragFrameTime, TenBandNodeDragOneMovePerFrame)
{
    // The floor first, before the card's window is shown.
    const Floor &floor = bareWindowFloor();
    ASSERT_TRUE(floor.measured);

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
    auto *card = findItem(window->contentItem(), QStringLiteral("card"));
    auto *frame = findItem(window->contentItem(), QStringLiteral("graph"));
    auto *node = findItem(window->contentItem(), QStringLiteral("bandNode4"));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(engine.micAEqBands()->count(), 10);
    // The figures mean something only while the curve draws the section's bands.
    QQuickItem *curve = findItem(window->contentItem(), QStringLiteral("curve"));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->property("bandModel").value<QObject *>(), engine.micAEqBands());

    OneMovePerFrame meter(
        window, [&](int step) { sendMouse(window, frame, QEvent::MouseMove, pathPoint(step), Qt::LeftButton); },
        [&] { sendMouse(window, frame, QEvent::MouseButtonRelease, pathPoint(kMoves - 1), Qt::NoButton); });
    std::vector<Edit> edits;
    bool dragging = true;
    QObject::connect(engine.micAEqBands(), &EqBandModel::bandChanged, window, [&](int index, double freq, double gain) {
        edits.push_back({dragging ? meter.moves() : 0, index, freq, gain});
        meter.markEdit();
    });

    // The machine's speed, taken on both sides of the drag: it drifts with what else runs.
    const double hashBeforeMs = megabyteHashMs();
    const QPointF centre = node->mapToItem(frame, QPointF(node->width() / 2, node->height() / 2));
    sendMouse(window, frame, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    ASSERT_TRUE(meter.run(window));
    dragging = false;
    // After the release the pointer moves on without a button: the drag has ended there.
    sendMouse(window, frame, QEvent::MouseMove, pathPoint(kMoves - 1) + QPointF(-40, 30), Qt::NoButton);
    const double hashAfterMs = megabyteHashMs();
    const double hashMs = (hashBeforeMs + hashAfterMs) / 2;
    const double cpuBoundMs = kCpuFloorTimes * floor.cpuP50 + kCpuFloorMarginHashes * hashMs;

    const QVariantMap band = engine.micAEqBands()->get(4);
    const double endFreq = band.value(QStringLiteral("freq")).toDouble();
    const double endGain = band.value(QStringLiteral("gain")).toDouble();
    std::printf("EQ node drag, 10 bands, %d moves, %zu edits, %zu frames measured (%s render loop)\n", meter.moves(),
                edits.size(), meter.frames(),
                qPrintable(qEnvironmentVariable("QSG_RENDER_LOOP", QStringLiteral("default"))));
    meter.print("setBand to next swap:    ");
    std::printf("  band 5 ended at %.0f Hz, %.1f dB\n", endFreq, endGain);
    std::printf("  bound from the floor:     wall time per frame p50 %.2f ms\n",
                kFloorTimes * floor.wallP50 + kFloorMarginMs);
    std::printf("  machine speed:            hashing a megabyte p50 %.2f ms before the drag, %.2f ms after\n",
                hashBeforeMs, hashAfterMs);
    std::printf("  bound, floor and speed:   process CPU per frame p50 %.2f ms\n", cpuBoundMs);
    std::printf("  bound:                    move handled, own time p50 %.2f ms%s\n", kMoveOwnMs,
                meter.runQueueCounted() ? "" : " (the kernel does not count CPU queue time: wall time)");

    EXPECT_EQ(meter.moves(), kMoves);
    // Every move changes the gain, so each one makes one edit of the dragged band while it is
    // handled, to the point under the pointer. The release and the move after it make none.
    std::vector<std::vector<Edit>> byMove(kMoves + 1);
    for (const Edit &edit : edits)
        byMove[size_t(edit.move)].push_back(edit);
    for (int i = 0; i < kMoves; ++i) {
        const std::vector<Edit> &made = byMove[size_t(i + 1)];
        const auto band = bandAt(card, pathPoint(i));
        if (made.size() == 1 && made.front().index == 4 && nearBand(made.front().freq, made.front().gain, band))
            continue;
        testing::Message message;
        message << "move " << i + 1 << " should have set band 5 to about " << band.first << " Hz, " << band.second
                << " dB; it made " << made.size() << " edits";
        if (!made.empty())
            message << ", the first of band " << made.front().index + 1 << " to " << made.front().freq << " Hz, "
                    << made.front().gain << " dB";
        ADD_FAILURE() << message;
        break; // the first one shows it
    }
    EXPECT_TRUE(byMove[0].empty()) << byMove[0].size() << " edits after the drag ended";
    // The drag ended where the pointer left the band.
    const auto last = bandAt(card, pathPoint(kMoves - 1));
    EXPECT_TRUE(nearBand(endFreq, endGain, last))
        << "band 5 ended at " << endFreq << " Hz, " << endGain << " dB; the pointer left it at " << last.first
        << " Hz, " << last.second << " dB";
    // An edit that lands while a frame is already on its way shares that frame's sample, so
    // how many edits get one of their own depends on the machine's timing: half is plenty.
    EXPECT_GE(meter.editSamples(), size_t(kMoves / 2));
    // The work per frame, against the floor of the same run; the tails are load's: printed,
    // not bounded.
    EXPECT_LE(meter.cpuP50(), cpuBoundMs)
        << "process CPU time per frame, median, against the bare window's " << floor.cpuP50
        << " ms and a megabyte's hashing " << hashMs << " ms: each frame costs more";
    // What the edit takes for itself, which a stall lengthens even when it burns no CPU.
    EXPECT_LE(meter.moveOwnP50(), kMoveOwnMs)
        << "a move's handling on the GUI thread, median, without its waits for a CPU: the edit stalls";
    // A hang anywhere, relative to the floor of the same run, so a loaded machine moves the
    // bound too.
    EXPECT_LE(meter.wallP50(), kFloorTimes * floor.wallP50 + kFloorMarginMs)
        << "wall time per frame, median, against the bare window's " << floor.wallP50 << " ms: frames are held up";
}

// The floor under the card's figures, measured once per run (see bareWindowFloor).
TEST(SectionEqDragFrameTime, BareWindowDiscMoveOneMovePerFrame)
{
    const Floor &floor = bareWindowFloor();
    ASSERT_TRUE(floor.measured);
    EXPECT_EQ(floor.moves, kMoves);
    EXPECT_GE(floor.editSamples, size_t(kMoves / 2));
}
