#pragma once

// An optional measuring instrument for qualification runs of the device link. Switched
// on by "--device-perf" or "--device-perf-report=<path>", it times connects, readbacks
// and the path from a controller frame to its TX log line, probes the GUI event loop,
// samples the process's memory, handles and threads, and rewrites a JSON report with
// seven pass/fail gates. Without the options it exists and does nothing.

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

#include <optional>

class T388DeviceManager;

// One reading of the process's resources; a field that could not be read keeps its
// missing value and leaves the sample invalid.
struct ResourceSample
{
    qint64 workingSetBytes = -1;
    qint64 privateBytes = -1;
    qint64 peakWorkingSetBytes = -1;
    quint32 handleCount = 0;
    quint32 threadCount = 0;
    bool valid = false;
};

// The memory figures of a /proc/<pid>/status text, in bytes.
struct ProcStatusMemory
{
    qint64 workingSetBytes = -1; // VmRSS
    qint64 peakWorkingSetBytes = -1; // VmHWM
    qint64 privateBytes = -1; // RssAnon + VmSwap
    bool ok = false; // all four fields were found
};
ProcStatusMemory parseProcStatusMemory(const QByteArray &status);

// A sample of the process whose /proc folder is given (normally "/proc/self").
ResourceSample takeResourceSample(const QString &procDir = QStringLiteral("/proc/self"));
QJsonObject resourceSampleJson(const ResourceSample &sample);
QJsonObject resourceDeltaJson(const ResourceSample &baseline, const ResourceSample &current);

// The options, both ignoring case: any argument "--device-perf" or one beginning
// "--device-perf-report="; the path is the first such argument's remainder, trimmed.
bool performanceMonitorRequested(const QStringList &arguments);
QString performanceReportPathArgument(const QStringList &arguments);

class DevicePerformanceMonitor
{
public:
    static constexpr int kTickIntervalMs = 50;
    static constexpr int kResourceIntervalMs = 2000;
    static constexpr int kReportIntervalMs = 5000;

    explicit DevicePerformanceMonitor(T388DeviceManager *manager);
    ~DevicePerformanceMonitor();
    DevicePerformanceMonitor(const DevicePerformanceMonitor &) = delete;
    DevicePerformanceMonitor &operator=(const DevicePerformanceMonitor &) = delete;

    bool isEnabled() const { return enabled; }
    QString reportFilePath() const { return reportPath; }

    // The report as it would be written now (without sampling).
    QJsonObject reportJson() const;

    // Tests only: the argument list read in place of the application's (nullopt
    // restores it), and the /proc folder the resource samples come from.
    static void setArgumentsForTesting(std::optional<QStringList> arguments);
    static void setProcDirForTesting(const QString &procDir);

    // The handlers, driven by the connections made in the constructor.
    void onEventLoopStarted();
    void onStatusChanged();
    void onLogLine(const QString &direction, const QString &label, const QString &hex);
    void onFrameReady(const QByteArray &frame, const QString &label);
    void onWriteDeferred() { ++writeDeferredCount; }
    void onUnsupportedPath() { ++unsupportedPathCount; }
    // A connection made for the monitor elsewhere (the live controller's, which the device
    // manager makes), ended with the monitor's own.
    void keepConnection(const QMetaObject::Connection &connection);
    void onActiveMemoryReady(const QByteArray &memory);
    void onEventLoopTick();
    // The accounting of one measured tick interval (tests drive it with chosen values).
    void recordTickInterval(qint64 intervalMs);
    void sampleResources();
    void writeReport();

private:
    T388DeviceManager *manager = nullptr;
    bool enabled = false;
    QString reportPath;
    QString startedUtc;
    QElapsedTimer lifetimeClock;
    QElapsedTimer connectClock;
    QElapsedTimer readbackClock;
    QElapsedTimer tickClock;
    QElapsedTimer dispatchClock;
    bool dispatchPending = false;
    QString pendingFrameLabel;
    QTimer tickTimer;
    QTimer resourceTimer;
    QTimer reportTimer;
    qint64 bootstrapToEventLoopMs = -1;
    quint64 connectAttempts = 0;
    quint64 connectSuccesses = 0;
    quint64 disconnectEvents = 0;
    quint64 errorStatusEvents = 0;
    qint64 connectLastMs = -1;
    qint64 connectBestMs = -1;
    qint64 connectWorstMs = -1;
    qint64 connectTotalMs = 0;
    quint64 readbackAttempts = 0;
    quint64 readbackCompletions = 0;
    qint64 readbackLastMs = -1;
    qint64 readbackBestMs = -1;
    qint64 readbackWorstMs = -1;
    qint64 readbackTotalMs = 0;
    quint64 txLogFrames = 0;
    quint64 rxLogFrames = 0;
    quint64 errorLogLines = 0;
    quint64 controllerFrames = 0;
    quint64 writeDeferredCount = 0;
    quint64 unsupportedPathCount = 0;
    quint64 dispatchSamples = 0;
    qint64 dispatchLastUs = -1;
    qint64 dispatchMaxUs = 0;
    qint64 dispatchTotalUs = 0;
    quint64 tickSamples = 0;
    qint64 tickLagTotalMs = 0;
    qint64 tickLagMaxMs = 0;
    quint64 ticksOver100Ms = 0;
    quint64 ticksOver250Ms = 0;
    ResourceSample startupSample;
    ResourceSample baselineSample;
    ResourceSample currentSample;
    bool baselineTaken = false;
    qint64 observedMaxPrivateBytes = -1;
    quint32 observedMaxHandleCount = 0;
    quint32 observedMaxThreadCount = 0;

    // Ended in the destructor, so no handler runs on a monitor that is gone.
    QList<QMetaObject::Connection> connections;
};
