#pragma once

// The main of a benchmark that runs against the simulated processor (its own settings
// folder, a clean port list, the benchmarks, then the run's summary) and its wait loop.

#include "sim/SimPty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>

// Runs the event loop until done() holds or the time is up; says whether it holds.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
    return done();
}

inline int runSimBenchmarks(int argc, char **argv, void (*printSummary)())
{
    // Settings of this run stay in a folder of its own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvoret"));
    QCoreApplication::setApplicationName(QStringLiteral("Velquart T388 bench"));
    QSettings().clear();
    t388sim::SimPty::clearExposedPorts();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
