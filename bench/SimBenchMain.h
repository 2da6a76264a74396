#pragma once

// The main of a benchmark that runs against the simulated processor: its own settings
// folder, a clean port list, the benchmarks, then the run's summary.

#include "sim/SimPty.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
