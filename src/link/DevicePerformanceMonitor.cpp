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

const QLatin1String kPerfOption("--device-perf");
const QLatin1String kReportOption("--device-perf-report=");

constexpr qint64 kConnectTargetWorstMs = 5000;
constexpr qint64 kReadbackTargetWorstMs = 3000;
constexpr qint64 kDispatchTargetMaxUs = 5000;
constexpr qint64 kPrivateGrowthLimitBytes = 8388608;
constexpr qint64 kHandleGrowthLimit = 2;
constexpr qint64 kThreadGrowthLimit = 1;

std::optional<QStringList> &argumentsOverride()
{
    static std::optional<QStringList> arguments;
    return arguments;
}

QString &procDir()
{
    static QString dir = QStringLiteral("/proc/self");
    return dir;
}

QStringList applicationArguments()
{
    if (argumentsOverride())
        return *argumentsOverride();
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

QString nowUtcText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A time measured into the last/best/worst/total quadruple.
void recordTime(qint64 t, qint64 &last, qint64 &best, qint64 &worst, qint64 &total)
{
    last = t;
    if (best == -1 || t < best)
        best = t;
    if (t > worst)
        worst = t;
    total += t;
}

QJsonValue average(qint64 total, quint64 count)
{
    if (count == 0)
        return -1;
    return double(total) / double(count);
}

QJsonValue whole(quint64 v)
{
    return qint64(v);
}

// Entries of a /proc folder, not counting "." and "..", nor the descriptor of the
// listing itself (it exists only while we count).
bool countEntries(const QString &path, quint32 *count)
{
    DIR *dir = opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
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
    qint64 rss = -1;
    qint64 hwm = -1;
    qint64 anon = -1;
    qint64 swap = -1;
    for (const QByteArray &line : status.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        qint64 *target = key == "VmRSS" ? &rss : key == "VmHWM" ? &hwm : key == "RssAnon" ? &anon
                         : key == "VmSwap"                              ? &swap
                                                                        : nullptr;
        if (!target)
            continue;
        // "<number> kB"
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const qint64 kib = parts.value(0).toLongLong(&ok);
        if (!ok || kib < 0 || parts.value(1) != "kB")
            continue;
        *target = kib * 1024;
    }
    ProcStatusMemory memory;
    memory.ok = rss >= 0 && hwm >= 0 && anon >= 0 && swap >= 0;
    if (memory.ok) {
        memory.workingSetBytes = rss;
        memory.peakWorkingSetBytes = hwm;
        memory.privateBytes = anon + swap;
    }
    return memory;
}

ResourceSample takeResourceSample(const QString &dir)
{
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
    const bool threadsOk = countEntries(dir + QStringLiteral("/task"), &threads) && threads > 0;
    if (threadsOk)
        sample.threadCount = threads;

    quint32 handles = 0;
    const bool handlesOk = countEntries(dir + QStringLiteral("/fd"), &handles);
    if (handlesOk)
        sample.handleCount = handles;

    sample.valid = memoryOk && threadsOk && handlesOk;
    return sample;
}

QJsonObject resourceSampleJson(const ResourceSample &sample)
{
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
    const bool valid = baseline.valid && current.valid;
    QJsonObject delta{{QStringLiteral("valid"), valid}};
    if (!valid)
        return delta;
    delta.insert(QStringLiteral("workingSetBytes"), current.workingSetBytes - baseline.workingSetBytes);
    delta.insert(QStringLiteral("privateBytes"), current.privateBytes - baseline.privateBytes);
    delta.insert(QStringLiteral("peakWorkingSetBytes"), current.peakWorkingSetBytes - baseline.peakWorkingSetBytes);
    delta.insert(QStringLiteral("handleCount"), qint64(current.handleCount) - qint64(baseline.handleCount));
    delta.insert(QStringLiteral("threadCount"), qint64(current.threadCount) - qint64(baseline.threadCount));
    return delta;
}

// ---- options --------------------------------------------------------------------------

bool performanceMonitorRequested(const QStringList &arguments)
{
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
        if (argument.startsWith(kReportOption, Qt::CaseInsensitive))
            return argument.mid(kReportOption.size()).trimmed();
    }
    return {};
}

void DevicePerformanceMonitor::setArgumentsForTesting(std::optional<QStringList> arguments)
{
    argumentsOverride() = std::move(arguments);
}

void DevicePerformanceMonitor::setProcDirForTesting(const QString &dir)
{
    procDir() = dir.isEmpty() ? QStringLiteral("/proc/self") : dir;
}

// ---- construction ---------------------------------------------------------------------

DevicePerformanceMonitor::DevicePerformanceMonitor(T388DeviceManager *manager_)
    : manager(manager_)
{
    enabled = performanceMonitorRequested(applicationArguments());
    if (!enabled || !manager) {
        enabled = false;
        return;
    }

    startedUtc = nowUtcText();
    reportPath = performanceReportPathArgument(applicationArguments());
    if (reportPath.isEmpty())
        reportPath = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
            + QStringLiteral("/device-performance-latest.json");
    // A folder that cannot be made shows later as a write warning at every trigger.
    QDir().mkpath(QFileInfo(reportPath).absolutePath());

    lifetimeClock.start();

    // Made before the rest of the manager exists, so these handlers run ahead of the
    // manager's own receivers of the same signals.
    connections << QObject::connect(manager, &T388DeviceManager::statusChanged, manager,
                                    [this] { onStatusChanged(); });
    connections << QObject::connect(manager, &T388DeviceManager::activeMemoryReady, manager,
                                    [this](const QByteArray &memory) { onActiveMemoryReady(memory); });
    connections << QObject::connect(
        manager, &T388DeviceManager::logLine, manager,
        [this](const QString &direction, const QString &label, const QString &hex) { onLogLine(direction, label, hex); });

    tickTimer.setTimerType(Qt::PreciseTimer);
    tickTimer.setInterval(kTickIntervalMs);
    resourceTimer.setInterval(kResourceIntervalMs);
    reportTimer.setInterval(kReportIntervalMs);
    connections << QObject::connect(&tickTimer, &QTimer::timeout, manager, [this] { onEventLoopTick(); });
    connections << QObject::connect(&resourceTimer, &QTimer::timeout, manager, [this] { sampleResources(); });
    connections << QObject::connect(&reportTimer, &QTimer::timeout, manager, [this] { writeReport(); });

    // Ahead of the manager's own shut-down, so the last report shows the link's final state.
    if (QCoreApplication *app = QCoreApplication::instance())
        connections << QObject::connect(app, &QCoreApplication::aboutToQuit, manager, [this] { writeReport(); });

    QTimer::singleShot(0, manager, [this] { onEventLoopStarted(); });

    qInfo().noquote() << "T388 final device performance qualification enabled ->"
                      << QDir::toNativeSeparators(reportPath);
}

void DevicePerformanceMonitor::keepConnection(const QMetaObject::Connection &connection)
{
    connections << connection;
}

DevicePerformanceMonitor::~DevicePerformanceMonitor()
{
    for (const QMetaObject::Connection &c : std::as_const(connections))
        QObject::disconnect(c);
}

// ---- handlers -------------------------------------------------------------------------

void DevicePerformanceMonitor::onEventLoopStarted()
{
    bootstrapToEventLoopMs = lifetimeClock.elapsed();
    startupSample = takeResourceSample(procDir());
    currentSample = startupSample;
    tickClock.start();
    tickTimer.start();
    resourceTimer.start();
    reportTimer.start();
    writeReport();
}

void DevicePerformanceMonitor::onStatusChanged()
{
    const QString status = manager->status();
    if (status == QLatin1String("connecting")) {
        ++connectAttempts;
        connectClock.restart();
    } else if (status == QLatin1String("connected")) {
        ++connectSuccesses;
        if (connectClock.isValid()) {
            recordTime(connectClock.elapsed(), connectLastMs, connectBestMs, connectWorstMs, connectTotalMs);
            connectClock.invalidate();
        }
        if (!baselineTaken) {
            baselineSample = takeResourceSample(procDir());
            if (baselineSample.valid) {
                currentSample = baselineSample;
                observedMaxPrivateBytes = baselineSample.privateBytes;
                observedMaxHandleCount = baselineSample.handleCount;
                observedMaxThreadCount = baselineSample.threadCount;
            }
            baselineTaken = true;
        }
        writeReport();
    } else if (status == QLatin1String("disconnected")) {
        ++disconnectEvents;
    } else if (status == QLatin1String("error")) {
        ++errorStatusEvents;
    }
}

void DevicePerformanceMonitor::onLogLine(const QString &direction, const QString &label, const QString &)
{
    const QString dir = direction.trimmed().toUpper();
    if (dir == QLatin1String("TX")) {
        ++txLogFrames;
        if (label.startsWith(QLatin1String("Read 0x0000"), Qt::CaseInsensitive)) {
            ++readbackAttempts;
            readbackClock.restart();
        }
        if (dispatchPending) {
            if (label == pendingFrameLabel && dispatchClock.isValid()) {
                const qint64 d = dispatchClock.nsecsElapsed() / 1000;
                ++dispatchSamples;
                dispatchLastUs = d;
                if (d > dispatchMaxUs)
                    dispatchMaxUs = d;
                dispatchTotalUs += d;
            }
            dispatchPending = false;
            pendingFrameLabel.clear();
            dispatchClock.invalidate();
        }
    } else if (dir == QLatin1String("RX")) {
        ++rxLogFrames;
    } else if (dir == QLatin1String("ERR")) {
        ++errorLogLines;
    }
}

void DevicePerformanceMonitor::onFrameReady(const QByteArray &, const QString &label)
{
    ++controllerFrames;
    pendingFrameLabel = label;
    dispatchPending = true;
    dispatchClock.restart();
}

void DevicePerformanceMonitor::onActiveMemoryReady(const QByteArray &memory)
{
    if (memory.size() < kActiveMemorySize)
        return;
    ++readbackCompletions;
    if (readbackClock.isValid()) {
        recordTime(readbackClock.elapsed(), readbackLastMs, readbackBestMs, readbackWorstMs, readbackTotalMs);
        readbackClock.invalidate();
    }
}

void DevicePerformanceMonitor::onEventLoopTick()
{
    if (!tickClock.isValid()) {
        tickClock.start();
        return;
    }
    recordTickInterval(tickClock.restart());
}

void DevicePerformanceMonitor::recordTickInterval(qint64 t)
{
    ++tickSamples;
    const qint64 lag = t > kTickIntervalMs ? t - kTickIntervalMs : 0;
    tickLagTotalMs += lag;
    if (lag > tickLagMaxMs)
        tickLagMaxMs = lag;
    if (t > 100)
        ++ticksOver100Ms;
    if (t > 250)
        ++ticksOver250Ms;
}

void DevicePerformanceMonitor::sampleResources()
{
    const ResourceSample sample = takeResourceSample(procDir());
    if (!sample.valid)
        return;
    currentSample = sample;
    if (baselineTaken && baselineSample.valid) {
        observedMaxPrivateBytes = qMax(observedMaxPrivateBytes, sample.privateBytes);
        observedMaxHandleCount = qMax(observedMaxHandleCount, sample.handleCount);
        observedMaxThreadCount = qMax(observedMaxThreadCount, sample.threadCount);
    }
}

// ---- report ---------------------------------------------------------------------------

QJsonObject DevicePerformanceMonitor::reportJson() const
{
    const bool growthKnown = baselineSample.valid && currentSample.valid;
    const qint64 privateGrowth = growthKnown ? currentSample.privateBytes - baselineSample.privateBytes : 0;
    const qint64 handleGrowth = growthKnown ? qint64(currentSample.handleCount) - qint64(baselineSample.handleCount) : 0;
    const qint64 threadGrowth = growthKnown ? qint64(currentSample.threadCount) - qint64(baselineSample.threadCount) : 0;

    const bool connectionTimingPass =
        connectSuccesses >= 1 && connectWorstMs != -1 && connectWorstMs <= kConnectTargetWorstMs;
    const bool readbackTimingPass =
        readbackCompletions >= 1 && readbackWorstMs != -1 && readbackWorstMs <= kReadbackTargetWorstMs;
    const bool controllerDispatchPass = dispatchSamples >= 1 && dispatchMaxUs <= kDispatchTargetMaxUs;
    const bool uiStallPass = ticksOver250Ms == 0;
    const bool errorAndUnsupportedPathPass = errorLogLines == 0 && errorStatusEvents == 0 && unsupportedPathCount == 0;
    const bool steadyStateResourcePass = growthKnown && privateGrowth <= kPrivateGrowthLimitBytes
        && handleGrowth <= kHandleGrowthLimit && threadGrowth <= kThreadGrowthLimit;
    const bool automatedPerformancePass = connectionTimingPass && readbackTimingPass && controllerDispatchPass
        && uiStallPass && errorAndUnsupportedPathPass && steadyStateResourcePass;

    QJsonObject report;
    report.insert(QStringLiteral("schema"), QStringLiteral("velquart-t388-device-performance-v1"));
    report.insert(QStringLiteral("startedUtc"), startedUtc);
    report.insert(QStringLiteral("generatedUtc"), nowUtcText());
    report.insert(QStringLiteral("application"), QCoreApplication::applicationName());
    report.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    report.insert(QStringLiteral("gitCommit"), QStringLiteral("422dc9937ad6"));
    report.insert(QStringLiteral("qtVersion"), QString::fromLatin1(qVersion()));
    report.insert(QStringLiteral("bootstrapToEventLoopMs"), bootstrapToEventLoopMs);
    report.insert(QStringLiteral("platform"),
                  QJsonObject{
                      {QStringLiteral("os"), QSysInfo::prettyProductName()},
                      {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
                      {QStringLiteral("cpuArchitecture"), QSysInfo::currentCpuArchitecture()},
                  });
    QJsonObject device;
    if (manager) {
        device = QJsonObject{
            {QStringLiteral("transport"), manager->transportMode()},
            {QStringLiteral("status"), manager->status()},
            {QStringLiteral("portLabel"), manager->portLabel()},
            {QStringLiteral("connected"), manager->status() == QLatin1String("connected")},
            {QStringLiteral("liveEnabled"), manager->liveEnabled()},
            {QStringLiteral("lastError"), manager->lastError()},
        };
    }
    report.insert(QStringLiteral("device"), device);
    report.insert(QStringLiteral("connectToLive"),
                  QJsonObject{
                      {QStringLiteral("attempts"), whole(connectAttempts)},
                      {QStringLiteral("successes"), whole(connectSuccesses)},
                      {QStringLiteral("disconnectEvents"), whole(disconnectEvents)},
                      {QStringLiteral("errorStatusEvents"), whole(errorStatusEvents)},
                      {QStringLiteral("lastMs"), connectLastMs},
                      {QStringLiteral("bestMs"), connectBestMs},
                      {QStringLiteral("worstMs"), connectWorstMs},
                      {QStringLiteral("averageMs"), average(connectTotalMs, connectSuccesses)},
                      {QStringLiteral("targetWorstMs"), kConnectTargetWorstMs},
                  });
    report.insert(QStringLiteral("activeMemoryReadback939"),
                  QJsonObject{
                      {QStringLiteral("attempts"), whole(readbackAttempts)},
                      {QStringLiteral("completions"), whole(readbackCompletions)},
                      {QStringLiteral("lastMs"), readbackLastMs},
                      {QStringLiteral("bestMs"), readbackBestMs},
                      {QStringLiteral("worstMs"), readbackWorstMs},
                      {QStringLiteral("averageMs"), average(readbackTotalMs, readbackCompletions)},
                      {QStringLiteral("targetWorstMs"), kReadbackTargetWorstMs},
                  });
    report.insert(QStringLiteral("traffic"),
                  QJsonObject{
                      {QStringLiteral("txLogFrames"), whole(txLogFrames)},
                      {QStringLiteral("rxLogFrames"), whole(rxLogFrames)},
                      {QStringLiteral("controllerFrames"), whole(controllerFrames)},
                      {QStringLiteral("writeDeferred"), whole(writeDeferredCount)},
                      {QStringLiteral("unsupportedPaths"), whole(unsupportedPathCount)},
                      {QStringLiteral("errorLogLines"), whole(errorLogLines)},
                  });
    report.insert(QStringLiteral("controllerToTransportAcceptance"),
                  QJsonObject{
                      {QStringLiteral("samples"), whole(dispatchSamples)},
                      {QStringLiteral("lastUs"), dispatchLastUs},
                      {QStringLiteral("maxUs"), dispatchMaxUs},
                      {QStringLiteral("averageUs"), average(dispatchTotalUs, dispatchSamples)},
                      {QStringLiteral("targetMaxUs"), kDispatchTargetMaxUs},
                      {QStringLiteral("meaning"),
                       QStringLiteral("Controller frameReady -> DeviceManager TX accepted/logged on GUI thread")},
                  });
    report.insert(QStringLiteral("eventLoop"),
                  QJsonObject{
                      {QStringLiteral("sampleIntervalMs"), kTickIntervalMs},
                      {QStringLiteral("samples"), whole(tickSamples)},
                      {QStringLiteral("averageLagMs"), average(tickLagTotalMs, tickSamples)},
                      {QStringLiteral("maxLagMs"), tickLagMaxMs},
                      {QStringLiteral("ticksOver100Ms"), whole(ticksOver100Ms)},
                      {QStringLiteral("ticksOver250Ms"), whole(ticksOver250Ms)},
                  });
    report.insert(QStringLiteral("runtime"),
                  QJsonObject{
                      {QStringLiteral("startupPostQml"), resourceSampleJson(startupSample)},
                      {QStringLiteral("qualificationBaselineFirstConnected"), resourceSampleJson(baselineSample)},
                      {QStringLiteral("current"), resourceSampleJson(currentSample)},
                      {QStringLiteral("deltaFromQualificationBaseline"),
                       resourceDeltaJson(baselineSample, currentSample)},
                      {QStringLiteral("observedMaxAfterBaseline"),
                       QJsonObject{
                           {QStringLiteral("privateBytes"), observedMaxPrivateBytes},
                           {QStringLiteral("handleCount"), qint64(observedMaxHandleCount)},
                           {QStringLiteral("threadCount"), qint64(observedMaxThreadCount)},
                       }},
                  });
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
    if (!enabled || reportPath.isEmpty())
        return;
    sampleResources();
    const QByteArray json = QJsonDocument(reportJson()).toJson(QJsonDocument::Indented);
    switch (writeFileAtomically(reportPath, json)) {
    case AtomicWriteResult::Written:
        break;
    case AtomicWriteResult::OpenFailed:
        qWarning().noquote() << "Unable to write T388 device performance report:"
                             << QDir::toNativeSeparators(reportPath);
        break;
    case AtomicWriteResult::CommitFailed:
        qWarning().noquote() << "Unable to commit T388 device performance report:"
                             << QDir::toNativeSeparators(reportPath);
        break;
    }
}
