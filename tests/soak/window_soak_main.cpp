// t388-window-soak: the whole window against the simulated processor for a long run
// (tools/run-soak.sh --window); see WindowSoak.h for a cycle and the gates.
//
//   t388-window-soak [--cycles N] [--warm-up N] [--report-every N] [--steps a,b,...]
//
// Exit code 0 when every step came about and the gates held, 1 otherwise.

#include "WindowSoak.h"

#include "../support/PrivateTestHome.h"

#include "presets/T388PresetFileBridge.h"

#include <QCommandLineParser>
#include <QApplication>

#include <cstdio>

using namespace window_soak;

namespace {

Options g_options;

} // namespace

TEST_F(WindowSoakTest, LongRun)
{
    const Result result = run(g_options);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(result.gatesHeld) << "the figures grew beyond the limits";
}

int main(int argc, char **argv)
{
    // Settings, presets and caches of this run stay in a folder of their own.
    const PrivateTestHome home;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Soak of the whole window against the simulated processor."));
    parser.addHelpOption();
    const QCommandLineOption cyclesOption(QStringLiteral("cycles"), QStringLiteral("Cycles after the warm-up."),
                                          QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption warmUpOption(QStringLiteral("warm-up"), QStringLiteral("Warm-up cycles."),
                                          QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption reportOption(QStringLiteral("report-every"),
                                          QStringLiteral("Cycles between two figure lines."), QStringLiteral("N"),
                                          QStringLiteral("10"));
    const QCommandLineOption stepsOption(QStringLiteral("steps"),
                                         QStringLiteral("The steps of a cycle: %1.").arg(allSteps().join(',')),
                                         QStringLiteral("list"), allSteps().join(','));
    parser.addOptions({cyclesOption, warmUpOption, reportOption, stepsOption});
    parser.process(app);
    g_options.cycles = qMax(1, parser.value(cyclesOption).toInt());
    g_options.warmUpCycles = qMax(0, parser.value(warmUpOption).toInt());
    g_options.reportEvery = qMax(0, parser.value(reportOption).toInt());
    g_options.steps = parser.value(stepsOption).split(',', Qt::SkipEmptyParts);
    for (const QString &step : g_options.steps) {
        if (!allSteps().contains(step)) {
            std::fprintf(stderr, "t388-window-soak: no step \"%s\" (%s)\n", qPrintable(step),
                         qPrintable(allSteps().join(',')));
            return 2;
        }
    }

    // Nothing of the run leaves the machine: the soak serves the feed and the catalogue.
    T388PresetFileBridge::setHostOverride(QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:1"));
    return RUN_ALL_TESTS();
}
