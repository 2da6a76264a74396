/*
 * Measures how the device link performs and what the process costs, when a command-line option
 * asks for it, and writes the figures as an indented JSON report through writeFileAtomically. The
 * constructor hooks the manager's status, memory and log signals and three timers, each with the
 * manager as context. A zero-delay single shot then records startup and starts the timers.
 * Handlers only update counters and clocks held in the monitor, and reportJson turns them into
 * sections and pass/fail gates. writeReport resamples /proc before each write, and growth is
 * judged against a resource baseline taken once, at the first Connected status.
 */
#include "link/DevicePerformanceMonitor.h"

#include "link/AtomicWrite.h"
#include "link/T388DeviceManager.h"
#include "link/DeviceMap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QSysInfo>

#include <dirent.h>

namespace {

// The bare option must match a whole argument. The report option only has to match as a prefix,
// and the path follows its "=". Both match without regard to case.
const QLatin1String kPerfOption("--device-perf");
const QLatin1String kReportOption("--device-perf-report=");

// Limits that the gates in reportJson compare the worst or maximum figures against; they are also
// copied into the report. 8388608 bytes is 8 MiB of private growth, and steady state may gain at
// most two descriptors and one thread over the baseline.
constexpr qint64 kConnectTargetWorstMs = 5000;
constexpr qint64 kReadbackTargetWorstMs = 3000;
constexpr qint64 kDispatchTargetMaxUs = 5000;
constexpr qint64 kPrivateGrowthLimitBytes = 8388608;
constexpr qint64 kHandleGrowthLimit = 2;
constexpr qint64 kThreadGrowthLimit = 1;

// A function-local static, so the override exists before any monitor does. nullopt means the real
// application arguments are used.
std::optional<QStringList> &argumentsOverride()
{
    static std::optional<QStringList> arguments;
    return arguments;
}

// The folder sampled for status, task and fd. Tests point it at a folder laid out the same way.
QString &procDir()
{
    static QString dir = QStringLiteral("/proc/self");
    return dir;
}

QStringList applicationArguments()
{
    // Without an application object there are no arguments to read, so the list is empty and the
    // monitor stays off.
    if (argumentsOverride())
        return *argumentsOverride();
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

QString nowUtcText()
{
    // UTC with milliseconds, so the started and generated stamps of one report compare directly.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A time measured into the last/best/worst/total quadruple.
void recordTime(qint64 t, qint64 &last, qint64 &best, qint64 &worst, qint64 &total)
{
    last = t;
    // A best of -1 means nothing has been recorded yet. Without that test, best would stay at -1,
    // since no time is smaller. For times 40 then 30, best goes from -1 to 40 to 30.
    if (best == -1 || t < best)
        best = t;
    if (t > worst)
        worst = t;
    total += t;
}

QJsonValue average(qint64 total, quint64 count)
{
    // With no samples the average is -1, the same no-value marker the best and worst fields use,
    // and no division by zero happens.
    if (count == 0)
        return -1;
    return double(total) / double(count);
}

QJsonValue whole(quint64 v)
{
    // QJsonValue has no quint64 constructor, so counters are stored through qint64 as JSON
    // numbers.
    return qint64(v);
}

// Entries of a /proc folder, not counting "." and "..", nor the descriptor of the
// listing itself (it exists only while we count).
bool countEntries(const QString &path, quint32 *count)
{
    DIR *dir = opendir(QFile::encodeName(path).constData());
    // On failure the count is left untouched and false is returned, so the caller keeps its own
    // default.
    if (!dir)
        return false;
    // opendir holds a descriptor of its own, which appears in an fd listing under its decimal
    // number. Skipping that name counts only what was open before. If the listing got descriptor
    // 7, a process holding 0, 1 and 2 counts 3.
    const int own = dirfd(dir);
    const QByteArray ownName = QByteArray::number(own);
    quint32 n = 0;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        if (ownName == name)
            continue;
        ++n;
    }
    closedir(dir);
    *count = n;
    return true;
}

} // namespace

// ---- process figures ------------------------------------------------------------------

ProcStatusMemory parseProcStatusMemory(const QByteArray &status)
{
    // -1 marks a key not yet seen. The parse is ok only if all four keys carry a usable value.
    qint64 rss = -1;
    qint64 hwm = -1;
    qint64 anon = -1;
    qint64 swap = -1;
    for (const QByteArray &line : status.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        // Only these four keys are read, and every other line is skipped.
        qint64 *target = key == "VmRSS"     ? &rss
                         : key == "VmHWM"   ? &hwm
                         : key == "RssAnon" ? &anon
                         : key == "VmSwap"  ? &swap
                                            : nullptr;
        if (!target)
            continue;
        // "<number> kB"
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const qint64 kib = parts.value(0).toLongLong(&ok);
        // A value that is not numeric, is negative or is not in kB leaves the field at -1. The
        // parse then fails unless a later line with the same key gives a good value.
        if (!ok || kib < 0 || parts.value(1) != "kB")
            continue;
        *target = kib * 1024;
    }
    ProcStatusMemory memory;
    // A status lacking any one key leaves the whole sample unset rather than partly filled.
    memory.ok = rss >= 0 && hwm >= 0 && anon >= 0 && swap >= 0;
    if (memory.ok) {
        memory.workingSetBytes = rss;
        memory.peakWorkingSetBytes = hwm;
        // Private bytes are anonymous resident memory plus swapped memory: RssAnon 2048 kB with
        // VmSwap 0 kB gives 2097152 bytes.
        memory.privateBytes = anon + swap;
    }
    return memory;
}

ResourceSample takeResourceSample(const QString &dir)
{
    // Fields of any part that fails keep the ResourceSample defaults. valid is true only when
    // memory, threads and handles all succeed.
    ResourceSample sample;

    bool memoryOk = false;
    QFile status(dir + QStringLiteral("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const ProcStatusMemory memory = parseProcStatusMemory(status.readAll());
        if (memory.ok) {
            sample.workingSetBytes = memory.workingSetBytes;
            sample.privateBytes = memory.privateBytes;
            sample.peakWorkingSetBytes = memory.peakWorkingSetBytes;
            memoryOk = true;
        }
    }

    quint32 threads = 0;
    // An empty task listing counts as a failure, since the reading process itself has a thread.
    const bool threadsOk = countEntries(dir + QStringLiteral("/task"), &threads) && threads > 0;
    if (threadsOk)
        sample.threadCount = threads;

    quint32 handles = 0;
    // Any handle count, zero included, is accepted once the listing opens.
    const bool handlesOk = countEntries(dir + QStringLiteral("/fd"), &handles);
    if (handlesOk)
        sample.handleCount = handles;

    sample.valid = memoryOk && threadsOk && handlesOk;
    return sample;
}

QJsonObject resourceSampleJson(const ResourceSample &sample)
{
    // Raw fields are written whatever valid says, so an invalid sample shows its defaults next to
    // valid false.
    return QJsonObject{
        {QStringLiteral("valid"), sample.valid},
        {QStringLiteral("workingSetBytes"), sample.workingSetBytes},
        {QStringLiteral("privateBytes"), sample.privateBytes},
        {QStringLiteral("peakWorkingSetBytes"), sample.peakWorkingSetBytes},
        {QStringLiteral("handleCount"), qint64(sample.handleCount)},
        {QStringLiteral("threadCount"), qint64(sample.threadCount)},
    };
}

QJsonObject resourceDeltaJson(const ResourceSample &baseline, const ResourceSample &current)
{
    // If either sample is invalid, only valid:false is written.
    const bool valid = baseline.valid && current.valid;
    QJsonObject delta{{QStringLiteral("valid"), valid}};
    if (!valid)
        return delta;
    delta.insert(QStringLiteral("workingSetBytes"), current.workingSetBytes - baseline.workingSetBytes);
    delta.insert(QStringLiteral("privateBytes"), current.privateBytes - baseline.privateBytes);
    delta.insert(QStringLiteral("peakWorkingSetBytes"), current.peakWorkingSetBytes - baseline.peakWorkingSetBytes);
    // The counts are widened to qint64 before subtracting, so a drop gives a negative number
    // instead of a wrapped unsigned one.
    delta.insert(QStringLiteral("handleCount"), qint64(current.handleCount) - qint64(baseline.handleCount));
    delta.insert(QStringLiteral("threadCount"), qint64(current.threadCount) - qint64(baseline.threadCount));
    return delta;
}

// ---- options --------------------------------------------------------------------------

bool performanceMonitorRequested(const QStringList &arguments)
{
    // Either option turns the monitor on. "--device-perf-report=" with no path also enables it,
    // and the constructor then falls back to the default path.
    for (const QString &argument : arguments) {
        if (argument.compare(kPerfOption, Qt::CaseInsensitive) == 0
            || argument.startsWith(kReportOption, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString performanceReportPathArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // The first matching argument wins. The prefix length is the same in any case, so
        // "--DEVICE-PERF-REPORT= x" yields "x" after trimming.
        if (argument.startsWith(kReportOption, Qt::CaseInsensitive))
            return argument.mid(kReportOption.size()).trimmed();
    }
    return {};
}

void DevicePerformanceMonitor::setArgumentsForTesting(std::optional<QStringList> arguments)
{
    // The constructor reads the arguments, so this must come before a monitor is made. Passing
    // nullopt restores the real arguments.
    argumentsOverride() = std::move(arguments);
}

void DevicePerformanceMonitor::setProcDirForTesting(const QString &dir)
{
    // An empty string resets to /proc/self.
    procDir() = dir.isEmpty() ? QStringLiteral("/proc/self") : dir;
}

// ---- construction ---------------------------------------------------------------------

DevicePerformanceMonitor::DevicePerformanceMonitor(T388DeviceManager *manager_)
    : m_manager(manager_)
{
    // Decided once. A disabled monitor, including one with no manager, connects nothing and starts
    // no timer, and writeReport returns at once.
    m_enabled = performanceMonitorRequested(applicationArguments());
    if (!m_enabled || !m_manager) {
        m_enabled = false;
        return;
    }

    m_startedUtc = nowUtcText();
    m_reportPath = performanceReportPathArgument(applicationArguments());
    // With no path given, the report goes into the application's local data folder.
    if (m_reportPath.isEmpty())
        m_reportPath = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                       + QStringLiteral("/device-performance-latest.json");
    // A folder that cannot be made shows later as a write warning at every trigger.
    QDir().mkpath(QFileInfo(m_reportPath).absolutePath());

    // Runs from construction until the first queued call, which gives bootstrapToEventLoopMs.
    m_lifetimeClock.start();

    // Made before the rest of the manager exists, so these handlers run ahead of the
    // manager's own receivers of the same signals.
    m_connections << QObject::connect(m_manager, &T388DeviceManager::statusChanged, m_manager,
                                      [this] { onStatusChanged(); });
    // onActiveMemoryReady stops the readback clock that a TX "Read 0x0000" log line starts.
    m_connections << QObject::connect(m_manager, &T388DeviceManager::activeMemoryReady, m_manager,
                                      [this](const QByteArray &memory) { onActiveMemoryReady(memory); });
    // The hex text of the frame is ignored.
    m_connections << QObject::connect(m_manager, &T388DeviceManager::logLine, m_manager,
                                      [this](const QString &direction, const QString &label, const QString &hex) {
                                          onLogLine(direction, label, hex);
                                      });

    // A precise timer keeps each tick close to kTickIntervalMs, so the lag recordTickInterval
    // counts comes from a busy loop.
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    m_tickTimer.setInterval(kTickIntervalMs);
    // Intervals are only set here. No timer starts before onEventLoopStarted, so no figures are
    // gathered before the loop runs.
    m_resourceTimer.setInterval(kResourceIntervalMs);
    m_reportTimer.setInterval(kReportIntervalMs);
    // With the manager as context, each connection ends when the manager is destroyed. Storing
    // them lets the destructor end them sooner.
    m_connections << QObject::connect(&m_tickTimer, &QTimer::timeout, m_manager, [this] { onEventLoopTick(); });
    m_connections << QObject::connect(&m_resourceTimer, &QTimer::timeout, m_manager, [this] { sampleResources(); });
    m_connections << QObject::connect(&m_reportTimer, &QTimer::timeout, m_manager, [this] { writeReport(); });

    // Ahead of the manager's own shut-down, so the last report shows the link's final state.
    if (QCoreApplication *app = QCoreApplication::instance())
        m_connections << QObject::connect(app, &QCoreApplication::aboutToQuit, m_manager, [this] { writeReport(); });

    // A zero-delay single shot runs only once the event loop handles events, so it marks the end
    // of startup.
    QTimer::singleShot(0, m_manager, [this] { onEventLoopStarted(); });

    qInfo().noquote() << "T388 final device performance qualification enabled ->"
                      << QDir::toNativeSeparators(m_reportPath);
}

// Connections made outside the constructor are kept here too, so the destructor cuts them as well.
void DevicePerformanceMonitor::keepConnection(const QMetaObject::Connection &connection)
{
    m_connections << connection;
}

DevicePerformanceMonitor::~DevicePerformanceMonitor()
{
    // The lambdas capture this, and their context is the manager, so without this the manager's
    // signals could reach a destroyed monitor.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
}

// ---- handlers -------------------------------------------------------------------------

void DevicePerformanceMonitor::onEventLoopStarted()
{
    // Taken once the loop runs; the report calls it startupPostQml.
    m_bootstrapToEventLoopMs = m_lifetimeClock.elapsed();
    m_startupSample = takeResourceSample(procDir());
    // Gives the report a current sample before the first periodic one.
    m_currentSample = m_startupSample;
    // Started here so the first tick measures one full interval.
    m_tickClock.start();
    m_tickTimer.start();
    m_resourceTimer.start();
    m_reportTimer.start();
    // The first report is written at once, before any connection.
    writeReport();
}

void DevicePerformanceMonitor::onStatusChanged()
{
    using Status = T388DeviceManager::LinkStatus;
    // Read from the manager; the signal carries no status.
    const Status status = m_manager->linkStatus();
    if (status == Status::Connecting) {
        // Each Connecting restarts the clock, so a second attempt before Connected drops the first
        // attempt's time.
        ++m_connectAttempts;
        m_connectClock.restart();
    } else if (status == Status::Connected) {
        ++m_connectSuccesses;
        // A Connected with no running clock counts as a success but adds no time. Invalidating the
        // clock stops a repeated Connected from being timed again.
        if (m_connectClock.isValid()) {
            recordTime(m_connectClock.elapsed(), m_connectLastMs, m_connectBestMs, m_connectWorstMs, m_connectTotalMs);
            m_connectClock.invalidate();
        }
        // The baseline is tried only at the first Connected. A sample that fails is not retried,
        // and the resource gate then keeps failing.
        if (!m_baselineTaken) {
            m_baselineSample = takeResourceSample(procDir());
            if (m_baselineSample.valid) {
                m_currentSample = m_baselineSample;
                // The maxima start at the baseline, so they never report below it.
                m_observedMaxPrivateBytes = m_baselineSample.privateBytes;
                m_observedMaxHandleCount = m_baselineSample.handleCount;
                m_observedMaxThreadCount = m_baselineSample.threadCount;
            }
            m_baselineTaken = true;
        }
        // Each connection writes a report at once.
        writeReport();
    } else if (status == Status::Disconnected) {
        ++m_disconnectEvents;
    } else if (status == Status::Error) {
        ++m_errorStatusEvents;
    }
}

void DevicePerformanceMonitor::onLogLine(const QString &direction, const QString &label, const QString &)
{
    // Trimmed and upper-cased, so " tx" counts as TX.
    const QString dir = direction.trimmed().toUpper();
    if (dir == QLatin1String("TX")) {
        ++m_txLogFrames;
        // A TX labelled "Read 0x0000..." starts the active-memory readback. A later one restarts
        // the clock and drops the earlier start.
        if (label.startsWith(QLatin1String("Read 0x0000"), Qt::CaseInsensitive)) {
            ++m_readbackAttempts;
            m_readbackClock.restart();
        }
        // Only the first TX after onFrameReady is judged, and it is timed only if its label equals
        // the frame's. For frame "Set A", a next TX "Set A" 1200 µs later records 1200. A next TX
        // "Read ..." records nothing, and either way the pending state is cleared.
        if (m_dispatchPending) {
            if (label == m_pendingFrameLabel && m_dispatchClock.isValid())
                recordDispatchInterval(m_dispatchClock.nsecsElapsed() / 1000);
            m_dispatchPending = false;
            m_pendingFrameLabel.clear();
            m_dispatchClock.invalidate();
        }
    } else if (dir == QLatin1String("RX")) {
        ++m_rxLogFrames;
    } else if (dir == QLatin1String("ERR")) {
        ++m_errorLogLines;
    }
}

// Only a maximum is kept, and the dispatch gate compares that maximum.
void DevicePerformanceMonitor::recordDispatchInterval(qint64 us)
{
    ++m_dispatchSamples;
    m_dispatchLastUs = us;
    if (us > m_dispatchMaxUs)
        m_dispatchMaxUs = us;
    m_dispatchTotalUs += us;
}

// The bytes are ignored. A new frame before the previous one is logged replaces the label and
// restarts the clock.
void DevicePerformanceMonitor::onFrameReady(const QByteArray &, const QString &label)
{
    ++m_controllerFrames;
    m_pendingFrameLabel = label;
    m_dispatchPending = true;
    m_dispatchClock.restart();
}

void DevicePerformanceMonitor::onActiveMemoryReady(const QByteArray &memory)
{
    // Shorter memory is not a completion and leaves the readback clock running.
    if (memory.size() < kActiveMemorySize)
        return;
    ++m_readbackCompletions;
    // A completion with no TX start is counted but not timed.
    if (m_readbackClock.isValid()) {
        recordTime(m_readbackClock.elapsed(), m_readbackLastMs, m_readbackBestMs, m_readbackWorstMs, m_readbackTotalMs);
        m_readbackClock.invalidate();
    }
}

void DevicePerformanceMonitor::onEventLoopTick()
{
    // The first tick that finds no running clock only starts it.
    if (!m_tickClock.isValid()) {
        m_tickClock.start();
        return;
    }
    // restart returns the time since the previous tick and begins the next interval.
    recordTickInterval(m_tickClock.restart());
}

void DevicePerformanceMonitor::recordTickInterval(qint64 t)
{
    ++m_tickSamples;
    // Lag is only the time beyond the interval: a tick arriving 30 ms late adds 30, and an early
    // one adds 0. The 100 and 250 thresholds compare the whole interval, not the lag.
    const qint64 lag = t > kTickIntervalMs ? t - kTickIntervalMs : 0;
    m_tickLagTotalMs += lag;
    if (lag > m_tickLagMaxMs)
        m_tickLagMaxMs = lag;
    if (t > 100)
        ++m_ticksOver100Ms;
    // Any such tick fails uiStallPass.
    if (t > 250)
        ++m_ticksOver250Ms;
}

void DevicePerformanceMonitor::sampleResources()
{
    const ResourceSample sample = takeResourceSample(procDir());
    // An invalid sample is dropped, so current keeps the last valid one.
    if (!sample.valid)
        return;
    m_currentSample = sample;
    // Maxima are only tracked once a valid baseline exists.
    if (m_baselineTaken && m_baselineSample.valid) {
        m_observedMaxPrivateBytes = qMax(m_observedMaxPrivateBytes, sample.privateBytes);
        m_observedMaxHandleCount = qMax(m_observedMaxHandleCount, sample.handleCount);
        m_observedMaxThreadCount = qMax(m_observedMaxThreadCount, sample.threadCount);
    }
}

// ---- report ---------------------------------------------------------------------------

QJsonObject DevicePerformanceMonitor::reportJson() const
{
    // When either sample is invalid, growth reads 0, but the resource gate still fails through
    // growthKnown.
    const bool growthKnown = m_baselineSample.valid && m_currentSample.valid;
    const qint64 privateGrowth = growthKnown ? m_currentSample.privateBytes - m_baselineSample.privateBytes : 0;
    const qint64 handleGrowth =
        growthKnown ? qint64(m_currentSample.handleCount) - qint64(m_baselineSample.handleCount) : 0;
    const qint64 threadGrowth =
        growthKnown ? qint64(m_currentSample.threadCount) - qint64(m_baselineSample.threadCount) : 0;

    // The -1 test keeps a success that recorded no time from passing.
    const bool connectionTimingPass =
        m_connectSuccesses >= 1 && m_connectWorstMs != -1 && m_connectWorstMs <= kConnectTargetWorstMs;
    const bool readbackTimingPass =
        m_readbackCompletions >= 1 && m_readbackWorstMs != -1 && m_readbackWorstMs <= kReadbackTargetWorstMs;
    // With no dispatch sample the gate fails, whatever the maximum holds.
    const bool controllerDispatchPass = m_dispatchSamples >= 1 && m_dispatchMaxUs <= kDispatchTargetMaxUs;
    const bool uiStallPass = m_ticksOver250Ms == 0;
    const bool errorAndUnsupportedPathPass =
        m_errorLogLines == 0 && m_errorStatusEvents == 0 && m_unsupportedPathCount == 0;
    // The limits are inclusive: a handle growth of 2 passes and 3 fails. Growth is taken from the
    // current sample, not from the observed maxima, so a peak that has since fallen does not fail
    // the gate.
    const bool steadyStateResourcePass = growthKnown && privateGrowth <= kPrivateGrowthLimitBytes
                                         && handleGrowth <= kHandleGrowthLimit && threadGrowth <= kThreadGrowthLimit;
    // The overall pass needs all six gates.
    const bool automatedPerformancePass = connectionTimingPass && readbackTimingPass && controllerDispatchPass
                                          && uiStallPass && errorAndUnsupportedPathPass && steadyStateResourcePass;

    QJsonObject report;
    report.insert(QStringLiteral("schema"), QStringLiteral("velquart-t388-device-performance-v1"));
    report.insert(QStringLiteral("startedUtc"), m_startedUtc);
    report.insert(QStringLiteral("generatedUtc"), nowUtcText());
    report.insert(QStringLiteral("application"), QCoreApplication::applicationName());
    report.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    report.insert(QStringLiteral("gitCommit"), QStringLiteral("422dc9937ad6"));
    report.insert(QStringLiteral("qtVersion"), QString::fromLatin1(qVersion()));
    report.insert(QStringLiteral("bootstrapToEventLoopMs"), m_bootstrapToEventLoopMs);
    report.insert(QStringLiteral("platform"),
                  QJsonObject{
                      {QStringLiteral("os"), QSysInfo::prettyProductName()},
                      {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
                      {QStringLiteral("cpuArchitecture"), QSysInfo::currentCpuArchitecture()},
                  });
    QJsonObject device;
    // Without a manager the device section is an empty object.
    if (m_manager) {
        device = QJsonObject{
            {QStringLiteral("transport"), m_manager->transportMode()},
            {QStringLiteral("status"), m_manager->status()},
            {QStringLiteral("portLabel"), m_manager->portLabel()},
            {QStringLiteral("connected"), m_manager->connected()},
            {QStringLiteral("liveEnabled"), m_manager->liveEnabled()},
            {QStringLiteral("lastError"), m_manager->lastError()},
        };
    }
    report.insert(QStringLiteral("device"), device);
    report.insert(QStringLiteral("connectToLive"),
                  QJsonObject{
                      {QStringLiteral("attempts"), whole(m_connectAttempts)},
                      {QStringLiteral("successes"), whole(m_connectSuccesses)},
                      {QStringLiteral("disconnectEvents"), whole(m_disconnectEvents)},
                      {QStringLiteral("errorStatusEvents"), whole(m_errorStatusEvents)},
                      {QStringLiteral("lastMs"), m_connectLastMs},
                      {QStringLiteral("bestMs"), m_connectBestMs},
                      {QStringLiteral("worstMs"), m_connectWorstMs},
                      {QStringLiteral("averageMs"), average(m_connectTotalMs, m_connectSuccesses)},
                      {QStringLiteral("targetWorstMs"), kConnectTargetWorstMs},
                  });
    report.insert(QStringLiteral("activeMemoryReadback939"),
                  QJsonObject{
                      {QStringLiteral("attempts"), whole(m_readbackAttempts)},
                      {QStringLiteral("completions"), whole(m_readbackCompletions)},
                      {QStringLiteral("lastMs"), m_readbackLastMs},
                      {QStringLiteral("bestMs"), m_readbackBestMs},
                      {QStringLiteral("worstMs"), m_readbackWorstMs},
                      {QStringLiteral("averageMs"), average(m_readbackTotalMs, m_readbackCompletions)},
                      {QStringLiteral("targetWorstMs"), kReadbackTargetWorstMs},
                  });
    report.insert(QStringLiteral("traffic"), QJsonObject{
                                                 {QStringLiteral("txLogFrames"), whole(m_txLogFrames)},
                                                 {QStringLiteral("rxLogFrames"), whole(m_rxLogFrames)},
                                                 {QStringLiteral("controllerFrames"), whole(m_controllerFrames)},
                                                 {QStringLiteral("writeDeferred"), whole(m_writeDeferredCount)},
                                                 {QStringLiteral("unsupportedPaths"), whole(m_unsupportedPathCount)},
                                                 {QStringLiteral("errorLogLines"), whole(m_errorLogLines)},
                                             });
    report.insert(QStringLiteral("controllerToTransportAcceptance"),
                  QJsonObject{
                      {QStringLiteral("samples"), whole(m_dispatchSamples)},
                      {QStringLiteral("lastUs"), m_dispatchLastUs},
                      {QStringLiteral("maxUs"), m_dispatchMaxUs},
                      {QStringLiteral("averageUs"), average(m_dispatchTotalUs, m_dispatchSamples)},
                      {QStringLiteral("targetMaxUs"), kDispatchTargetMaxUs},
                      {QStringLiteral("meaning"),
                       QStringLiteral("Controller frameReady -> DeviceManager TX accepted/logged on GUI thread")},
                  });
    report.insert(QStringLiteral("eventLoop"),
                  QJsonObject{
                      {QStringLiteral("sampleIntervalMs"), kTickIntervalMs},
                      {QStringLiteral("samples"), whole(m_tickSamples)},
                      {QStringLiteral("averageLagMs"), average(m_tickLagTotalMs, m_tickSamples)},
                      {QStringLiteral("maxLagMs"), m_tickLagMaxMs},
                      {QStringLiteral("ticksOver100Ms"), whole(m_ticksOver100Ms)},
                      {QStringLiteral("ticksOver250Ms"), whole(m_ticksOver250Ms)},
                  });
    // Each resource sample is written raw, next to the delta from the baseline and the maxima seen
    // since.
    report.insert(
        QStringLiteral("runtime"),
        QJsonObject{
            {QStringLiteral("startupPostQml"), resourceSampleJson(m_startupSample)},
            {QStringLiteral("qualificationBaselineFirstConnected"), resourceSampleJson(m_baselineSample)},
            {QStringLiteral("current"), resourceSampleJson(m_currentSample)},
            {QStringLiteral("deltaFromQualificationBaseline"), resourceDeltaJson(m_baselineSample, m_currentSample)},
            {QStringLiteral("observedMaxAfterBaseline"),
             QJsonObject{
                 {QStringLiteral("privateBytes"), m_observedMaxPrivateBytes},
                 {QStringLiteral("handleCount"), qint64(m_observedMaxHandleCount)},
                 {QStringLiteral("threadCount"), qint64(m_observedMaxThreadCount)},
             }},
        });
    // Zero ticks over 250 ms is the target that uiStallPass checks.
    report.insert(QStringLiteral("performanceTargets"),
                  QJsonObject{
                      {QStringLiteral("connectToLiveWorstMs"), kConnectTargetWorstMs},
                      {QStringLiteral("readback939WorstMs"), kReadbackTargetWorstMs},
                      {QStringLiteral("controllerToTxMaxUs"), kDispatchTargetMaxUs},
                      {QStringLiteral("privateGrowthBytes"), kPrivateGrowthLimitBytes},
                      {QStringLiteral("handleGrowth"), kHandleGrowthLimit},
                      {QStringLiteral("threadGrowth"), kThreadGrowthLimit},
                      {QStringLiteral("eventLoopTicksOver250Ms"), 0},
                  });
    report.insert(QStringLiteral("gates"),
                  QJsonObject{
                      {QStringLiteral("connectionTimingPass"), connectionTimingPass},
                      {QStringLiteral("readbackTimingPass"), readbackTimingPass},
                      {QStringLiteral("controllerDispatchPass"), controllerDispatchPass},
                      {QStringLiteral("uiStallPass"), uiStallPass},
                      {QStringLiteral("errorAndUnsupportedPathPass"), errorAndUnsupportedPathPass},
                      {QStringLiteral("steadyStateResourcePass"), steadyStateResourcePass},
                      {QStringLiteral("automatedPerformancePass"), automatedPerformancePass},
                      {QStringLiteral("scope"),
                       QStringLiteral("Performance-only. Functional/destructive/unplug acceptance remains manual.")},
                  });
    return report;
}

void DevicePerformanceMonitor::writeReport()
{
    if (!m_enabled || m_reportPath.isEmpty())
        return;
    // Resampled first, so current and growth reflect the moment of writing.
    sampleResources();
    const QByteArray json = QJsonDocument(reportJson()).toJson(QJsonDocument::Indented);
    // A failed write only warns. An earlier report at the path stays as it was, and the next
    // trigger tries again.
    switch (writeFileAtomically(m_reportPath, json)) {
    case AtomicWriteResult::Written:
        break;
    case AtomicWriteResult::OpenFailed:
        qWarning().noquote() << "Unable to write T388 device performance report:"
                             << QDir::toNativeSeparators(m_reportPath);
        break;
    case AtomicWriteResult::CommitFailed:
        qWarning().noquote() << "Unable to commit T388 device performance report:"
                             << QDir::toNativeSeparators(m_reportPath);
        break;
    }
}
