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
    qint64 workingSetBytes = -1;     // VmRSS
    qint64 peakWorkingSetBytes = -1; // VmHWM
    qint64 privateBytes = -1;        // RssAnon + VmSwap
    bool ok = false;                 // all four fields were found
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

    bool isEnabled() const { return m_enabled; }
    QString reportFilePath() const { return m_reportPath; }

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
    // The accounting of one measured frame-to-TX interval in microseconds (tests drive it
    // with chosen values).
    void recordDispatchInterval(qint64 us);
    void onWriteDeferred() { ++m_writeDeferredCount; }
    void onUnsupportedPath() { ++m_unsupportedPathCount; }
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
    T388DeviceManager *m_manager = nullptr;
    bool m_enabled = false;
    QString m_reportPath;
    QString m_startedUtc;
    QElapsedTimer m_lifetimeClock;
    QElapsedTimer m_connectClock;
    QElapsedTimer m_readbackClock;
    QElapsedTimer m_tickClock;
    QElapsedTimer m_dispatchClock;
    bool m_dispatchPending = false;
    QString m_pendingFrameLabel;
    QTimer m_tickTimer;
    QTimer m_resourceTimer;
    QTimer m_reportTimer;
    qint64 m_bootstrapToEventLoopMs = -1;
    quint64 m_connectAttempts = 0;
    quint64 m_connectSuccesses = 0;
    quint64 m_disconnectEvents = 0;
    quint64 m_errorStatusEvents = 0;
    qint64 m_connectLastMs = -1;
    qint64 m_connectBestMs = -1;
    qint64 m_connectWorstMs = -1;
    qint64 m_connectTotalMs = 0;
    quint64 m_readbackAttempts = 0;
    quint64 m_readbackCompletions = 0;
    qint64 m_readbackLastMs = -1;
    qint64 m_readbackBestMs = -1;
    qint64 m_readbackWorstMs = -1;
    qint64 m_readbackTotalMs = 0;
    quint64 m_txLogFrames = 0;
    quint64 m_rxLogFrames = 0;
    quint64 m_errorLogLines = 0;
    quint64 m_controllerFrames = 0;
    quint64 m_writeDeferredCount = 0;
    quint64 m_unsupportedPathCount = 0;
    quint64 m_dispatchSamples = 0;
    qint64 m_dispatchLastUs = -1;
    qint64 m_dispatchMaxUs = 0;
    qint64 m_dispatchTotalUs = 0;
    quint64 m_tickSamples = 0;
    qint64 m_tickLagTotalMs = 0;
    qint64 m_tickLagMaxMs = 0;
    quint64 m_ticksOver100Ms = 0;
    quint64 m_ticksOver250Ms = 0;
    ResourceSample m_startupSample;
    ResourceSample m_baselineSample;
    ResourceSample m_currentSample;
    bool m_baselineTaken = false;
    qint64 m_observedMaxPrivateBytes = -1;
    quint32 m_observedMaxHandleCount = 0;
    quint32 m_observedMaxThreadCount = 0;

    // Ended in the destructor, so no handler runs on a monitor that is gone.
    QList<QMetaObject::Connection> m_connections;
};
