// t388-sim: the simulated T388 processor behind a pseudo-terminal.
//
//   t388-sim --link PATH [--image FILE] [--slot N] [--latency-ms N] [--log FILE] [--silent]
//
// Makes a pseudo-terminal, makes PATH (which must not exist yet) a symbolic link to it and
// answers as the processor until SIGINT or SIGTERM; then removes the link it made. As root, "--link /dev/rfcomm200"
// makes the studio list the simulator as port COM200.

#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "t388-sim: %s\n", qPrintable(message));
    return 2;
}

int parseNumber(const QString &text, int low, int high, bool *ok)
{
    const int value = text.toInt(ok, 10);
    *ok = *ok && value >= low && value <= high;
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM arrive through a descriptor, so the event loop ends cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("t388-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated T388 processor on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption linkOption(QStringLiteral("link"), QStringLiteral("Symbolic link to create."),
                                        QStringLiteral("PATH"));
    const QCommandLineOption imageOption(QStringLiteral("image"), QStringLiteral("939-byte active memory."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption slotOption(QStringLiteral("slot"), QStringLiteral("Active slot, 1 to 10."),
                                        QStringLiteral("N"));
    const QCommandLineOption latencyOption(QStringLiteral("latency-ms"), QStringLiteral("Delay before every answer."),
                                           QStringLiteral("N"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("One line per frame received."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption silentOption(QStringLiteral("silent"), QStringLiteral("Answer nothing."));
    parser.addOptions({linkOption, imageOption, slotOption, latencyOption, logOption, silentOption});
    parser.process(app);

    if (!parser.isSet(linkOption) || parser.value(linkOption).isEmpty())
        return fail(QStringLiteral("--link PATH is required"));
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    const QString linkPath = parser.value(linkOption);

    t388sim::SimProcessor processor;
    if (parser.isSet(imageOption)) {
        QFile file(parser.value(imageOption));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(file.fileName()));
        const QByteArray image = file.read(t388sim::SimProcessor::kMemoryBytes + 1);
        if (!processor.setActiveMemory(image))
            return fail(QStringLiteral("%1 is %2 bytes, not %3")
                            .arg(file.fileName())
                            .arg(file.size())
                            .arg(t388sim::SimProcessor::kMemoryBytes));
        for (int i = 0; i < t388sim::SimProcessor::kSlotCount; ++i)
            processor.setSlot(i, image.left(t388sim::SimProcessor::kSlotBytes));
    }
    t388sim::SimFaults faults;
    bool ok = true;
    if (parser.isSet(slotOption)) {
        const int slot = parseNumber(parser.value(slotOption), 1, 10, &ok);
        if (!ok)
            return fail(QStringLiteral("--slot takes 1 to 10"));
        processor.setActiveSlot(slot - 1);
    }
    if (parser.isSet(latencyOption)) {
        faults.latencyMs = parseNumber(parser.value(latencyOption), 0, 600000, &ok);
        if (!ok)
            return fail(QStringLiteral("--latency-ms takes 0 to 600000"));
    }
    faults.silent = parser.isSet(silentOption);
    processor.setFaults(faults);

    QFile log;
    if (parser.isSet(logOption)) {
        log.setFileName(parser.value(logOption));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return fail(QStringLiteral("cannot write %1").arg(log.fileName()));
        QObject::connect(&processor, &t388sim::SimProcessor::frameReceived, &app, [&log](const t388sim::SimFrame &f) {
            log.write(f.timeUtc.toString(Qt::ISODateWithMs).toUtf8() + ' ' + f.raw.toHex(' ').toUpper() + '\n');
            log.flush();
        });
    }

    t388sim::SimPty pty(&processor);
    QString error;
    if (!pty.start(&error))
        return fail(error);

    // Whatever is there belongs to someone else (a link too, even a dangling one): it is
    // never replaced, so ending the simulator cannot take it away.
    const QFileInfo existing(linkPath);
    if (existing.exists() || existing.isSymLink())
        return fail(QStringLiteral("%1 already exists; remove it or choose another path").arg(linkPath));
    if (!QFile::link(pty.slavePath(), linkPath))
        return fail(QStringLiteral("cannot make the link %1").arg(linkPath));
    std::fprintf(stderr, "t388-sim: %s -> %s\n", qPrintable(linkPath), qPrintable(pty.slavePath()));

    const int signalFd = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        signalfd_siginfo info;
        while (::read(signalFd, &info, sizeof info) == sizeof info) {
        }
        app.quit();
    });
    QObject::connect(&pty, &t388sim::SimPty::hungUp, &app, &QCoreApplication::quit);

    const int result = app.exec();

    // Remove the link only while it still leads to this simulator.
    if (QFileInfo(linkPath).isSymLink() && QFileInfo(linkPath).symLinkTarget() == pty.slavePath())
        QFile::remove(linkPath);
    ::close(signalFd);
    return result;
}
