// Process start to first frame on the X server: the studio against a bare Qt Quick window
// of the same size, in turns, so that a drift of the machine's speed touches both. The
// goal is a median ratio of 1.3 or less. Two floors are timed in the same turns: the
// studio's empty window (fonts, style, background) and that window with only the top bar
// and the drawer. Each round starts the start-up probe four times (studio, bare window,
// empty window, top bar and drawer); the figures are printed, and the program fails only
// when a probe does not reach its first frame. "--compare PROBE" times the studio start of
// another build's start-up probe in the same turns (an earlier version, say) and prints the
// ratio of this studio's start to that one's.
//
//     xvfb-run -a -s "-screen 0 1920x1080x24" build-tests/bench/bench_startup [--rounds N] [--compare PROBE]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A probe that has not reached its first frame by then has hung.
constexpr int kProbeCeilingMs = 120000;
constexpr int kDefaultRounds = 7;

// The studio's settings and folders of this run stay in a home of its own.
QProcessEnvironment privateHome(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
    return environment;
}

// Runs the start-up probe once; the whole process in milliseconds, or -1 when it did not
// reach its first frame.
double probeRunMs(const QProcessEnvironment &environment, const QString &program, const QStringList &arguments)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    probe.start(program, arguments);
    if (!probe.waitForFinished(kProbeCeilingMs)) {
        probe.kill();
        probe.waitForFinished();
        return -1;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    const bool framed = probe.readAll().contains("first frame");
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0 && framed ? ms : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString optionValue(const QStringList &arguments, const QString &option)
{
    const int at = arguments.indexOf(option);
    return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

int roundsFrom(const QStringList &arguments)
{
    const QString rounds = optionValue(arguments, QStringLiteral("--rounds"));
    return std::max(1, rounds.isEmpty() ? kDefaultRounds : rounds.toInt());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = roundsFrom(QCoreApplication::arguments());
    const QString compared = optionValue(QCoreApplication::arguments(), QStringLiteral("--compare"));
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder for the probes' home\n");
        return 1;
    }
    const QProcessEnvironment environment = privateHome(home.path());
    const QString data = QStringLiteral(T388_STARTUP_DATA);
    const QString ours = QStringLiteral(T388_STARTUP_PROBE);
    struct Probe
    {
        const char *name;
        QString program;
        QStringList arguments;
        std::vector<double> ms;
    };
    std::vector<Probe> probes{
        {"studio", ours, {}, {}},
        {"bare window", ours, {QStringLiteral("--bare")}, {}},
        {"empty window", ours, {QStringLiteral("--main"), data + QStringLiteral("StartupEmptyWindow.qml")}, {}},
        {"top bar and drawer", ours, {QStringLiteral("--main"), data + QStringLiteral("StartupChrome.qml")}, {}},
    };
    if (!compared.isEmpty())
        probes.push_back({"compared studio", compared, {}, {}});

    // Warm the file cache.
    (void)probeRunMs(environment, ours, {});
    if (!compared.isEmpty())
        (void)probeRunMs(environment, compared, {});
    for (int round = 0; round < rounds; ++round) {
        for (Probe &probe : probes) {
            const double ms = probeRunMs(environment, probe.program, probe.arguments);
            if (ms < 0) {
                std::fprintf(stderr, "the %s probe did not reach its first frame\n", probe.name);
                return 1;
            }
            probe.ms.push_back(ms);
        }
    }

    const std::vector<double> &studio = probes.at(0).ms;
    const std::vector<double> &bare = probes.at(1).ms;
    std::vector<double> ratios;
    for (size_t i = 0; i < studio.size(); ++i)
        ratios.push_back(studio.at(i) / bare.at(i));
    std::printf("start-up to first frame (median of %d rounds): studio %.0f ms, bare window %.0f ms, "
                "ratio %.2f (min %.2f, max %.2f; goal 1.30 or less)\n",
                rounds, median(studio), median(bare), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("floors in the same rounds: empty studio window %.0f ms (%.2f x bare), top bar and drawer only "
                "%.0f ms (%.2f x bare)\n",
                median(probes.at(2).ms), median(probes.at(2).ms) / median(bare), median(probes.at(3).ms),
                median(probes.at(3).ms) / median(bare));
    if (!compared.isEmpty()) {
        const std::vector<double> &other = probes.at(4).ms;
        std::vector<double> against;
        for (size_t i = 0; i < studio.size(); ++i)
            against.push_back(studio.at(i) / other.at(i));
        std::printf("compared studio %s: %.0f ms (%.2f x bare); this studio to it: ratio %.2f (min %.2f, max %.2f)\n",
                    qPrintable(compared), median(other), median(other) / median(bare), median(against),
                    *std::min_element(against.begin(), against.end()), *std::max_element(against.begin(), against.end()));
    }
    return 0;
}
