// GUI-thread CPU of one click on the System page's Preview key beside that of the readback
// hydration of a connect, in one run, in the whole studio window over the real core objects
// and the simulated processor (Bluetooth, link timers at a fifth). Every page has been shown
// once, so every list the window builds from the device state exists, as after a user has
// looked around.
//
// The two alternate and hydrate the same values: two built-in presets take turns, one
// staged in the library, the other loaded into the processor's active memory, so each
// Preview puts one preset's values over the other's, and so does each connect. A
// figure is the CPU time of the GUI thread (not wall time) spent in the call: for the
// connect from the scalars signal to the end of the engine's hydration, for the Preview the
// key's action, split into the hydration, the nine crossover patches and the rest. The
// frame after it is timed apart (polish, layout and what the render loop does on this
// thread), with the frames that pass until the Preview key and the top bar's preset chip
// show the preview.
//
// Run it under an X server: xvfb-run -a build-tests/bench/bench_preview

#include "app/StartupDefaults.h"
#include "app/StudioMain.h"
#include "link/LinkTimings.h"
#include "presets/PresetCodec.h"
#include "presets/T388PresetFileBridge.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

namespace {

constexpr int kConnectWaitMs = 15000;
constexpr int kFrameWaitMs = 3000;
const QString kPortName = QStringLiteral("COM7");
// The built-in rows staged in turn (ALL GENRE and ROCK).
constexpr int kStagedRows[] = {0, 3};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

QObject *findNamed(QObject *node, const QString &name)
{
    if (!node)
        return nullptr;
    if (node->objectName() == name)
        return node;
    for (QObject *child : node->children())
        if (QObject *found = findNamed(child, name))
            return found;
    if (auto *item = qobject_cast<QQuickItem *>(node))
        for (QQuickItem *child : item->childItems())
            if (QObject *found = findNamed(child, name))
                return found;
    return nullptr;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures
{
    std::vector<double> callMs;
    std::vector<double> frameMs;
    // Preview only: the parts of the call, the frames and the wall time until it shows.
    std::vector<double> hydrationMs;
    std::vector<double> patchesMs;
    std::vector<double> restMs;
    std::vector<int> framesUntilShown;
    std::vector<double> wallUntilShownMs;
};

// The studio as the program builds it, its window shown, with the processor behind COM7.
class Studio
{
public:
    Studio()
    {
        setLinkTimingsForTesting(LinkTimings().scaled(0.2));
        t388sim::SimPty::clearExposedPorts();
        applyStartupDefaults();
        QString simError;
        if (!m_pty.start(&simError)) {
            m_error = QStringLiteral("simulator: %1").arg(simError);
            return;
        }
        m_pty.exposeAsPort(kPortName);
        loadMainWindow(m_qml, m_core);
        if (!m_qml.rootObjects().isEmpty())
            m_window = qobject_cast<QQuickWindow *>(m_qml.rootObjects().constFirst());
        if (!m_window) {
            m_error = QStringLiteral("the window did not load");
            return;
        }
        QObject::connect(
            m_window, &QQuickWindow::frameSwapped, m_window, [this] { ++m_frames; }, Qt::QueuedConnection);
        m_window->show();
        if (!waitUntil([this] { return m_window->isExposed(); }, 5000)) {
            m_error = QStringLiteral("the window was never shown");
            return;
        }
        // Every page once, ending on System.
        for (int section = 0; section <= 8; ++section) {
            m_window->setProperty("selectedSection", section);
            settle();
        }
        if (!waitUntil([this] { return (m_page = findNamed(m_window, QStringLiteral("systemWorkspaceImpl"))); },
                       10000)) {
            m_error = QStringLiteral("the System page was never built");
            return;
        }
        m_previewKey = findNamed(m_page, QStringLiteral("previewUploadKey"));
        m_chipKind = findNamed(m_window, QStringLiteral("presetKindLine"));
        // The readback's delivery: the scalars come first, the engine hydrates last.
        QObject::connect(&m_core.deviceManager, &T388DeviceManager::deviceScalarsReady, m_window,
                         [this] { m_hydrationStart = threadCpuMs(); });
        QObject::connect(&m_core.deviceManager, &T388DeviceManager::activeMemoryReady, m_window,
                         [this] { m_hydrationEnd = threadCpuMs(); });
        // The page's own reactions run before these marks.
        QObject::connect(&m_core.engine, &StudioEngine::deviceStateChanged, m_window,
                         [this] { m_marks.push_back(threadCpuMs()); });
        if (!m_previewKey || !m_chipKind || !bridge())
            m_error = QStringLiteral("the Preview key or the preset chip is missing");
    }

    ~Studio()
    {
        m_core.deviceManager.disconnectDevice();
        delete m_window;
        t388sim::SimPty::clearExposedPorts();
        setLinkTimingsForTesting(LinkTimings());
    }

    QString error() const { return m_error; }

    T388PresetFileBridge *bridge()
    {
        return qobject_cast<T388PresetFileBridge *>(m_core.deviceManager.presetFileBridge());
    }

    // Two frames drawn.
    void settle()
    {
        for (int i = 0; i < 2; ++i) {
            const int target = m_frames + 1;
            m_window->update();
            waitUntil([&] { return m_frames >= target; }, kFrameWaitMs);
        }
    }

    // The next turn: one preset staged, as a click on its row does, the other in the
    // processor's active memory (behind the processor's own names).
    bool nextTurn()
    {
        const int staged = kStagedRows[m_turn % 2];
        const int other = kStagedRows[(m_turn + 1) % 2];
        ++m_turn;
        QFile file(bridge()->builtInPresets().value(other).toMap().value(QStringLiteral("path")).toString());
        QByteArray memory = m_processor.activeMemory();
        const QByteArray image = file.open(QIODevice::ReadOnly) ? presetToSlotImage(file.readAll()) : QByteArray();
        if (image.isEmpty() || !m_processor.setActiveMemory(memory.replace(0, image.size(), image)))
            return false;
        QMetaObject::invokeMethod(m_page, "loadPcLibraryEntry", Q_ARG(QVariant, staged));
        settle();
        return bridge()->loaded();
    }

    bool connectOnce(Figures *figures)
    {
        m_hydrationStart = m_hydrationEnd = -1;
        // A connect ends the preview's edit tracking before its readback reaches the engine,
        // so no edit of the readback is written into the staged file: switched off here, the
        // timed hydration holds no file edit.
        bridge()->setEditTracking(false);
        settle();
        m_core.deviceManager.connectDevice();
        if (!waitUntil([this] { return m_hydrationEnd >= 0; }, kConnectWaitMs))
            return false;
        const double afterCall = threadCpuMs();
        const int frames = m_frames;
        waitUntil([&] { return m_frames > frames; }, kFrameWaitMs);
        if (figures) {
            figures->callMs.push_back(m_hydrationEnd - m_hydrationStart);
            figures->frameMs.push_back(threadCpuMs() - afterCall);
        }
        const bool live = waitUntil([this] { return m_core.deviceManager.connected(); }, kConnectWaitMs);
        settle();
        return live;
    }

    bool disconnectOnce()
    {
        m_core.deviceManager.disconnectDevice();
        const bool off = waitUntil([this] { return m_core.deviceManager.status() == QLatin1String("disconnected"); },
                                   kConnectWaitMs);
        settle();
        return off;
    }

    bool previewOnce(Figures *figures)
    {
        QElapsedTimer wall;
        wall.start();
        const int frames = m_frames;
        m_marks.clear();
        const double start = threadCpuMs();
        QMetaObject::invokeMethod(m_page, "previewOrUploadLoadedPreset");
        const double afterCall = threadCpuMs();
        if (!bridge()->editTracking() || m_marks.empty())
            return false;
        const bool shown = waitUntil(
            [&] {
                return m_frames > frames && m_previewKey->property("text").toString() == QLatin1String("Preview again")
                       && m_chipKind->property("text").toString().startsWith(QLatin1String("PC PREVIEW"));
            },
            kFrameWaitMs);
        if (figures) {
            figures->callMs.push_back(afterCall - start);
            figures->hydrationMs.push_back(m_marks.front() - start);
            figures->patchesMs.push_back(m_marks.back() - m_marks.front());
            figures->restMs.push_back(afterCall - m_marks.back());
            figures->frameMs.push_back(threadCpuMs() - afterCall);
            figures->framesUntilShown.push_back(m_frames - frames);
            figures->wallUntilShownMs.push_back(wall.nsecsElapsed() / 1e6);
        }
        settle();
        return shown;
    }

private:
    StudioCoreObjects m_core;
    QQmlApplicationEngine m_qml;
    t388sim::SimProcessor m_processor;
    t388sim::SimPty m_pty{&m_processor};
    QQuickWindow *m_window = nullptr;
    QObject *m_page = nullptr;
    QObject *m_previewKey = nullptr;
    QObject *m_chipKind = nullptr;
    int m_frames = 0;
    int m_turn = 0;
    double m_hydrationStart = -1;
    double m_hydrationEnd = -1;
    std::vector<double> m_marks;
    QString m_error;
};

std::unique_ptr<Studio> g_studio;
Figures g_connect;
Figures g_preview;

Studio *studio(benchmark::State &state)
{
    if (!g_studio)
        g_studio = std::make_unique<Studio>();
    if (!g_studio->error().isEmpty()) {
        state.SkipWithError(qPrintable(g_studio->error()));
        return nullptr;
    }
    return g_studio.get();
}

// Each iteration: one preset previewed (untimed), a connect to the processor holding the
// other (its hydration timed), disconnect.
void BM_ConnectHydration(benchmark::State &state)
{
    Studio *s = studio(state);
    if (!s)
        return;
    for (auto _ : state) {
        if (!s->nextTurn() || !s->previewOnce(nullptr) || !s->connectOnce(&g_connect) || !s->disconnectOnce()) {
            state.SkipWithError("the connect did not complete");
            break;
        }
        state.SetIterationTime(g_connect.callMs.back() / 1000.0);
    }
}

// Each iteration: a connect to the processor holding one preset and a disconnect (untimed),
// then the Preview of the other, timed.
void BM_Preview(benchmark::State &state)
{
    Studio *s = studio(state);
    if (!s)
        return;
    for (auto _ : state) {
        if (!s->nextTurn() || !s->connectOnce(nullptr) || !s->disconnectOnce() || !s->previewOnce(&g_preview)) {
            state.SkipWithError("the preview did not complete");
            break;
        }
        state.SetIterationTime(g_preview.callMs.back() / 1000.0);
    }
}

BENCHMARK(BM_ConnectHydration)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

void printSummary()
{
    const double hydration = median(g_connect.callMs);
    const double preview = median(g_preview.callMs);
    std::printf("\nGUI-thread CPU, median of the runs (ms)\n");
    std::printf("  connect: readback hydration %7.1f   next frame %6.1f\n", hydration, median(g_connect.frameMs));
    std::printf("  Preview: key action         %7.1f   next frame %6.1f\n", preview, median(g_preview.frameMs));
    std::printf("           of it: hydration %.1f, nine crossover patches %.1f, the rest %.1f\n",
                median(g_preview.hydrationMs), median(g_preview.patchesMs), median(g_preview.restMs));
    if (hydration > 0)
        std::printf("  Preview / connect hydration: %.2f (goal: at most 1.20)\n", preview / hydration);
    if (!g_preview.framesUntilShown.empty()) {
        const auto [least, most] =
            std::minmax_element(g_preview.framesUntilShown.begin(), g_preview.framesUntilShown.end());
        std::printf("  the Preview key and the preset chip show the preview %d to %d frame(s) after the click, "
                    "%.0f ms wall (median)\n",
                    *least, *most, median(g_preview.wallUntilShownMs));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Settings, the official cache and the seeded preset folder of this run stay in a
    // folder of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toLocal8Bit());
    applyStudioTextRendering();
    QGuiApplication app(argc, argv);
    if (!prepareStudioApplication())
        return 5;
    QSettings().clear();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_studio.reset();
    printSummary();
    return 0;
}
