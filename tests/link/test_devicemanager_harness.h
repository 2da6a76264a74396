#pragma once

// Shared pieces of the device manager tests and the tests built on them (preset
// operations, whole windows): the simulated processor behind a pseudo-terminal or a fake
// HID device, either of them by link, link timers at a fifth, and a recorder of
// everything the manager says.

#include "../support/QtPrinters.h"
#include "link/LinkTimings.h"
#include "link/T388DeviceManager.h"
#include "link/sys/SerialDevice.h"
#include "sim/SimHidDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace devmgr_test {

// A processor reachable as a Bluetooth COM port.
struct BtSim
{
    t388sim::SimProcessor processor;
    t388sim::SimPty pty{&processor};

    explicit BtSim(const QString &comName)
    {
        QString error;
        const bool started = pty.start(&error);
        EXPECT_TRUE(started) << error.toStdString();
        pty.exposeAsPort(comName);
    }
};

// A processor reachable as the USB HID device.
struct UsbSim
{
    t388sim::SimProcessor processor;
    t388sim::SimHidDevice hid;

    explicit UsbSim(const t388sim::SimHidOptions &options = defaultOptions())
        : hid(&processor, options)
    {
        QString error;
        const bool started = hid.start(&error);
        EXPECT_TRUE(started) << error.toStdString();
    }

    static t388sim::SimHidOptions defaultOptions()
    {
        t388sim::SimHidOptions options;
        options.product = QStringLiteral("T388 DSP AUDIO");
        return options;
    }
};

enum class Link { Bluetooth, Usb };

inline const char *linkName(Link link)
{
    return link == Link::Usb ? "Usb" : "Bluetooth";
}

// The COM name under which the Bluetooth processor is listed.
inline const QString kSimPortName = QStringLiteral("COM7");

// Link timers at a fifth: a connect takes well under a second.
inline const LinkTimings &scaledTimings()
{
    static const LinkTimings timings = LinkTimings().scaled(0.2);
    return timings;
}

// Link timers for tests that must hold on a machine loaded far beyond its cores: the paced
// steps at a fifth as in scaledTimings(), every answer time-out 15 s and the heartbeat's
// silence limit two minutes. The simulator answers on the thread that waits, so a thread
// held up counts as a processor that does not answer: in the sanitizer build beside three
// times the cores of load a frame drawn between a read request and its answer held the
// GUI thread past the program's 2.6 s, and a window shown for the first time held it for
// half a minute, when the heartbeat timer could not fire either. A test whose subject is a
// time-out sets that one short itself.
inline LinkTimings patientTimings()
{
    LinkTimings timings = scaledTimings();
    for (auto field : {&LinkTimings::probeAnswerMs, &LinkTimings::handshakeAnswerMs, &LinkTimings::readBlockAnswerMs,
                       &LinkTimings::presetHandshakeAnswerMs, &LinkTimings::presetReadBlockAnswerMs,
                       &LinkTimings::presetStoreAnswerMs, &LinkTimings::presetInitVolumeAnswerMs})
        timings.*field = 15000;
    timings.heartbeatSilenceMs = 120000;
    return timings;
}

// The ceiling of a wait for a connect on patient timers (outside a window, whose first
// showing holds the GUI thread longer): a machine loaded far beyond its cores still meets it,
// and the wait ends as soon as the link is connected.
constexpr int kPatientConnectWaitMs = 30000;

// The simulated processor behind either front end. Made after resetEnvironment, which
// empties the serial port table the Bluetooth one joins.
class SimulatedProcessor
{
public:
    explicit SimulatedProcessor(Link l)
        : link(l)
    {
        if (link == Link::Usb)
            usb = std::make_unique<UsbSim>();
        else
            bt = std::make_unique<BtSim>(kSimPortName);
    }

    t388sim::SimProcessor &processor() { return usb ? usb->processor : bt->processor; }
    // The front end, to hang the line up.
    t388sim::SimFrontEnd &frontEnd()
    {
        if (usb)
            return usb->hid;
        return bt->pty;
    }
    // Waits until at least count frames with this command arrived (a generous ceiling:
    // the wait ends with the frame); returns them.
    QList<t388sim::SimFrame> waitForCommand(quint8 command, int count = 1, int timeoutMs = 30000)
    {
        (void)QTest::qWaitFor([&] { return processor().frames(command).size() >= count; }, timeoutMs);
        return processor().frames(command);
    }

    Link link;
    std::unique_ptr<BtSim> bt;
    std::unique_ptr<UsbSim> usb;
};

// One thing the manager did, in the order it happened.
struct Event
{
    qint64 ms = 0;    // since the recorder was made
    QString kind;     // "log", "status", "label", "error", "live", "muted", "scalars", "memory", "rx", "tx"
    QString a;        // log: direction; status/label/error: the new value; scalars/memory: size
    QString b;        // log: label
    QString c;        // log: hex text
    QByteArray bytes; // scalars/memory: the bytes
};

class Recorder
{
public:
    explicit Recorder(T388DeviceManager &m)
        : manager(m)
    {
        clock.start();
        QObject::connect(&m, &T388DeviceManager::logLine, &context, [this](QString d, QString l, QString h) {
            add({clock.elapsed(), QStringLiteral("log"), d, l, h, {}});
        });
        QObject::connect(&m, &T388DeviceManager::statusChanged, &context, [this] {
            add({clock.elapsed(), QStringLiteral("status"), manager.status(), {}, {}, {}});
        });
        QObject::connect(&m, &T388DeviceManager::portLabelChanged, &context, [this] {
            add({clock.elapsed(), QStringLiteral("label"), manager.portLabel(), {}, {}, {}});
        });
        QObject::connect(&m, &T388DeviceManager::lastErrorChanged, &context, [this] {
            add({clock.elapsed(), QStringLiteral("error"), manager.lastError(), {}, {}, {}});
        });
        QObject::connect(&m, &T388DeviceManager::liveEnabledChanged, &context, [this] {
            add({clock.elapsed(), QStringLiteral("live"), manager.liveEnabled() ? "on" : "off", {}, {}, {}});
        });
        QObject::connect(&m, &T388DeviceManager::mutedChanged, &context, [this] {
            add({clock.elapsed(), QStringLiteral("muted"), manager.muted() ? "on" : "off", {}, {}, {}});
        });
        QObject::connect(&m, &T388DeviceManager::deviceScalarsReady, &context, [this](QByteArray s) {
            add({clock.elapsed(), QStringLiteral("scalars"), QString::number(s.size()), {}, {}, s});
        });
        QObject::connect(&m, &T388DeviceManager::activeMemoryReady, &context, [this](QByteArray s) {
            add({clock.elapsed(), QStringLiteral("memory"), QString::number(s.size()), {}, {}, s});
        });
    }

    void add(const Event &e) { events.append(e); }
    void clear() { events.clear(); }

    QList<Event> of(const QString &kind) const
    {
        QList<Event> out;
        for (const Event &e : events)
            if (e.kind == kind)
                out.append(e);
        return out;
    }

    // Log lines as "DIR label" (and " | hex" when withHex).
    QStringList logLines(bool withHex = false) const
    {
        QStringList out;
        for (const Event &e : events)
            if (e.kind == QLatin1String("log"))
                out.append(withHex && !e.c.isEmpty() ? e.a + ' ' + e.b + " | " + e.c : e.a + ' ' + e.b);
        return out;
    }

    QStringList logLabels(const QString &direction) const
    {
        QStringList out;
        for (const Event &e : events)
            if (e.kind == QLatin1String("log") && e.a == direction)
                out.append(e.b);
        return out;
    }

    // The kinds (with their first field) in order, for order checks.
    QStringList trace() const
    {
        QStringList out;
        for (const Event &e : events)
            out.append(e.kind == QLatin1String("log") ? e.kind + ':' + e.a + ':' + e.b : e.kind + ':' + e.a);
        return out;
    }

    // Time of the first log line with this direction and label; -1 when none.
    qint64 logTime(const QString &direction, const QString &label) const
    {
        for (const Event &e : events)
            if (e.kind == QLatin1String("log") && e.a == direction && e.b == label)
                return e.ms;
        return -1;
    }

    // The times of these log lines ("DIR label"), each found after the one before it, so
    // the pauses the manager kept are measured on its own side of the link (the simulator
    // may read a frame late). Shorter than lines when one was not logged.
    QList<qint64> logTimesInOrder(const QStringList &lines) const
    {
        QList<qint64> times;
        for (const Event &e : events) {
            if (times.size() == lines.size())
                break;
            if (e.kind == QLatin1String("log") && e.a + ' ' + e.b == lines.at(times.size()))
                times.append(e.ms);
        }
        return times;
    }

    T388DeviceManager &manager;
    QObject context; // the connections end with the recorder
    QElapsedTimer clock;
    QList<Event> events;
};

// The second log line ("DIR label") left at least pauseMs after the first, as the manager
// logged them.
inline void expectPauseBetween(const Recorder &rec, const QString &first, const QString &second, int pauseMs)
{
    const QList<qint64> times = rec.logTimesInOrder({first, second});
    ASSERT_EQ(times.size(), 2) << first.toStdString() << " / " << second.toStdString();
    EXPECT_GE(times.at(1) - times.at(0), pauseMs - 1) << second.toStdString();
}

// Requests each followed by its answer ("TX label", "RX label", ...): each request after
// the first left at least pauseMs after the answer before it, as the manager logged them.
inline void expectPausesAfterAnswers(const Recorder &rec, const QStringList &lines, int pauseMs)
{
    const QList<qint64> times = rec.logTimesInOrder(lines);
    ASSERT_EQ(times.size(), lines.size());
    for (int i = 2; i < times.size(); i += 2)
        EXPECT_GE(times.at(i) - times.at(i - 1), pauseMs - 1) << lines.at(i).toStdString();
}

// The earliest a timer of this interval may fire: Qt's default (coarse) timers keep
// within 5 % of their interval.
inline qint64 early(qint64 ms)
{
    return ms * 95 / 100 - 2;
}

// How much later than due a timer of the manager may fire on a loaded machine. Upper bounds
// on the manager's timers allow this much; the lower bounds, which are the behaviour (no
// step early), stay exact.
constexpr qint64 kLateTimerMs = 3000;

// A timer's check and the log line it then writes are one step of the manager apart, which
// a loaded machine may hold up for a moment.
constexpr qint64 kOneStepMs = 20;

// The times of the log lines with this direction and label, in order.
inline QList<qint64> logTimesOf(const Recorder &rec, const QString &direction, const QString &label)
{
    QList<qint64> times;
    for (const Event &e : rec.events)
        if (e.kind == QLatin1String("log") && e.a == direction && e.b == label)
            times.append(e.ms);
    return times;
}

// Consecutive differences of increasing times.
inline QList<qint64> gapsOf(const QList<qint64> &times)
{
    QList<qint64> gaps;
    for (int i = 1; i < times.size(); ++i)
        gaps.append(times.at(i) - times.at(i - 1));
    return gaps;
}

// The gaps between increasing times, as "a, b, c" for messages and figures.
inline std::string gapsText(const QList<qint64> &times)
{
    QStringList shown;
    for (const qint64 gap : gapsOf(times))
        shown.append(QString::number(gap));
    return shown.join(QStringLiteral(", ")).toStdString();
}

// How much longer than the interval the shortest gap between two heartbeats may be. The
// coarse timer moves a beat by up to 5 % of the interval; a beat held up by a loaded machine
// lengthens its own gap and shortens the next, so some gap stays near the interval unless
// every beat comes later than the one before. An eighth lies below the shortest gap of a
// period a quarter longer (at least 1.25 x 0.95 of the interval).
inline qint64 shortestGapSlack(qint64 intervalMs)
{
    return intervalMs / 8;
}

// Has the processor stop answering validly (faults) once the manager took its first answer
// to a heartbeat in Live, so the silence runs from that answer. Call it once the link is Live.
inline void faultAfterTheFirstHeartbeatAnswer(Recorder &rec, t388sim::SimProcessor &processor,
                                              const t388sim::SimFaults &faults)
{
    auto armed = std::make_shared<bool>(true);
    QObject::connect(&rec.manager, &T388DeviceManager::logLine, &rec.context,
                     [&processor, faults, armed](const QString &direction, const QString &label, const QString &) {
                         if (*armed && direction == QLatin1String("RX") && label == QLatin1String("RSP 0XE3")) {
                             *armed = false;
                             processor.setFaults(faults);
                         }
                     });
}

// A link dropped for silence, as the manager's log shows it.
struct SilenceDrop
{
    qint64 lastAnswer = -1; // the last checksum-valid answer
    qint64 lastBeat = -1;   // the last heartbeat sent after it
    qint64 droppedAt = -1;  // the error line of the drop
    int badAnswers = 0;     // answers after the last valid one that failed their checksum
    int beats = 0;          // heartbeats sent in Live before the drop
    QList<qint64> ticks;    // the heartbeat timer's ticks: every heartbeat sent in Live, then the drop
};

inline SilenceDrop silenceDrop(const Recorder &rec)
{
    SilenceDrop drop;
    for (const Event &e : rec.events) {
        if (e.kind != QLatin1String("log"))
            continue;
        if (e.a == QLatin1String("ERR")) {
            drop.droppedAt = e.ms;
            drop.ticks.append(e.ms);
            break;
        }
        if (e.a == QLatin1String("RX") && !e.b.endsWith(QLatin1String(" BAD-CS"))) {
            drop.lastAnswer = e.ms;
            drop.lastBeat = -1;
            drop.badAnswers = 0;
        } else if (e.a == QLatin1String("RX")) {
            ++drop.badAnswers;
        } else if (e.a == QLatin1String("TX") && e.b == QLatin1String("Heartbeat 0x1C")) {
            drop.lastBeat = e.ms;
            ++drop.beats;
            drop.ticks.append(e.ms);
        }
    }
    return drop;
}

// Dropped on the first tick of the heartbeat timer (started at startedAt) after more than the
// silence limit without a valid answer, measured where the manager keeps the times: never
// sooner, and on the tick after the last heartbeat, which still found the line within the
// limit. A tick held up by a loaded machine moves the manager's check and its log line
// together, so only the bound on that tick's own lateness needs to be generous.
inline void expectDroppedOnTheFirstTickPastTheSilence(const SilenceDrop &drop, qint64 startedAt, qint64 silenceMs,
                                                      qint64 intervalMs)
{
    ASSERT_GE(drop.lastAnswer, 0);
    ASSERT_GT(drop.lastBeat, drop.lastAnswer) << "no heartbeat sent in the silence";
    ASSERT_GT(drop.droppedAt, drop.lastBeat);
    EXPECT_GT(drop.droppedAt - drop.lastAnswer, silenceMs);
    EXPECT_LE(drop.lastBeat - drop.lastAnswer, silenceMs + kOneStepMs)
        << "a heartbeat was sent past the silence limit instead of dropping the link";
    EXPECT_GE(drop.droppedAt - startedAt, early((drop.beats + 1) * intervalMs)) << "not on a tick of the timer";
    EXPECT_LE(drop.droppedAt - drop.lastBeat, intervalMs + kLateTimerMs);
}

// Runs the event loop until the condition holds, handling each event as it comes as the
// program's own loop does. QTest::qWaitFor sleeps 10 ms between its rounds, which would
// stretch every step the manager takes on the next round (a pause shorter than that, or
// one left out, could not be told from a kept one).
inline bool runEventLoopUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return condition();
}

inline bool waitForStatus(T388DeviceManager &m, const QString &status, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m.status() == status; }, timeoutMs);
}

// The same in a real event loop, for waits whose steps are timed.
inline bool runUntilStatus(T388DeviceManager &m, const QString &status, int timeoutMs)
{
    return runEventLoopUntil([&] { return m.status() == status; }, timeoutMs);
}

// When the manager's heartbeats fall due: a timer like its heartbeat timer (the same interval,
// Qt's default coarse type, the same thread), started as the link comes Live, where the
// manager starts its own. A loaded machine holds the two up alike: they fire in the same pass
// of the event loop, and a pass held up by more than an interval moves the later ticks of
// both, as Qt then restarts a repeating timer's period instead of firing it twice. So the
// manager's n-th tick comes with the n-th due tick however busy the machine is, and a beat
// left out puts every later tick a whole interval after its own. Make it before the connect.
class DueTicks
{
public:
    DueTicks(Recorder &rec, qint64 intervalMs)
        : DueTicks(rec.clock, intervalMs)
    {
        // Started again by each step the manager announces in Live before the first tick: the
        // last, the LIVE port label, comes right before it starts its timer, after it saved
        // the port (a write to disk, which a busy machine may hold up).
        const auto startOnceConnected = [this, &rec] {
            if (rec.manager.status() == QLatin1String("connected"))
                start();
        };
        QObject::connect(&rec.manager, &T388DeviceManager::statusChanged, &m_timer, startOnceConnected);
        QObject::connect(&rec.manager, &T388DeviceManager::portLabelChanged, &m_timer, startOnceConnected);
    }

    // The same for a heartbeat timer the manager starts again outside a connect (after a preset
    // operation): the test calls start() where it sees the restart, in the same pass of the
    // event loop.
    DueTicks(const QElapsedTimer &clock, qint64 intervalMs)
        : m_clock(clock)
    {
        m_timer.setInterval(int(intervalMs));
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { m_times.append(m_clock.elapsed()); });
    }

    void start()
    {
        if (m_times.isEmpty())
            m_timer.start();
    }

    // The due ticks so far, once there are count of them or an interval has passed: the
    // manager's last tick and its due tick may be handled one after the other.
    const QList<qint64> &atLeast(int count)
    {
        (void)runEventLoopUntil([&] { return m_times.size() >= count; }, m_timer.interval());
        return m_times;
    }

    const QList<qint64> &times() const { return m_times; }

private:
    const QElapsedTimer &m_clock;
    QTimer m_timer;
    QList<qint64> m_times;
};

// Times after a start, as "a, b, c" for messages.
inline std::string timesText(const QList<qint64> &times, qint64 startedAt)
{
    QStringList shown;
    for (const qint64 at : times)
        shown.append(QString::number(at - startedAt));
    return shown.join(QStringLiteral(", ")).toStdString();
}

// How far each tick lay from its due tick, as "+a, -b, c" in ms, for the figures.
inline std::string dueOffsetsText(const QList<qint64> &ticks, const QList<qint64> &due)
{
    QStringList shown;
    for (int i = 0; i < ticks.size() && i < due.size(); ++i)
        shown.append(QString::asprintf("%+lld", static_cast<long long>(ticks.at(i) - due.at(i))));
    return shown.join(QStringLiteral(", ")).toStdString();
}

// The ticks of the heartbeat timer in Live (the heartbeats the manager sent and, where the
// link fell silent, the drop), its timer started at startedAt. The timer keeps its phase: a
// tick held up by a loaded machine does not move the next one. So each tick comes no sooner
// than its number of intervals after the start (exact: a shorter period fails here), no
// later than a late timer after the one before, and the shortest gap lies close to the
// interval (a longer period fails there). Each tick comes with its due tick, within half an
// interval: a beat left out (a gap of two intervals) or one too many fails there, while a
// late timer, which holds up the due tick too, does not.
inline void expectHeartbeatPeriod(const QList<qint64> &ticks, DueTicks &dueTicks, qint64 startedAt, qint64 intervalMs)
{
    ASSERT_GE(ticks.size(), 2);
    for (int i = 0; i < ticks.size(); ++i) {
        const qint64 at = ticks.at(i) - startedAt;
        if (at >= early((i + 1) * intervalMs))
            continue;
        ADD_FAILURE() << "tick " << i + 1 << " of the heartbeat timer came " << at
                      << " ms after it started, sooner than " << i + 1 << " x " << intervalMs << " ms allow ("
                      << early((i + 1) * intervalMs) << " ms; gaps " << gapsText(ticks)
                      << " ms): the period is shorter than the interval";
        break; // one report: with a shorter period every later tick is early too
    }
    const QList<qint64> gaps = gapsOf(ticks);
    for (int i = 0; i < gaps.size(); ++i)
        EXPECT_LE(gaps.at(i), intervalMs + kLateTimerMs) << "tick " << i + 2 << " of the heartbeat timer";
    EXPECT_LE(*std::min_element(gaps.cbegin(), gaps.cend()), intervalMs + shortestGapSlack(intervalMs))
        << "no gap between the ticks of the heartbeat timer lies close to the interval of " << intervalMs
        << " ms (gaps " << gapsText(ticks) << " ms): the period is longer";

    const QList<qint64> &due = dueTicks.atLeast(int(ticks.size()));
    for (int i = 0; i < ticks.size(); ++i) {
        // Half an interval, not more: this is the only check that catches a beat left out at a
        // restart (after a Recall the first beat then comes two intervals after it, while every
        // gap is one interval). Widened by the late-timer allowance, it lets that fault through.
        if (i < due.size() && std::abs(ticks.at(i) - due.at(i)) <= intervalMs / 2)
            continue;
        testing::Message message;
        message << "tick " << i + 1 << " of the heartbeat timer came " << ticks.at(i) - startedAt
                << " ms after it started, ";
        if (i < due.size())
            message << "tick " << i + 1 << " was due at " << due.at(i) - startedAt << " ms";
        else
            message << "only " << due.size() << " were due";
        message << " (ticks at " << timesText(ticks, startedAt) << " ms, due at " << timesText(due, startedAt)
                << " ms): "
                << (i < due.size() && ticks.at(i) > due.at(i) ? "a beat was left out before it" : "a beat too many");
        ADD_FAILURE() << message;
        break; // one report: every later tick is off by as much
    }
}

// The frames with this command the processor has read, once it has read count of them or a
// late timer's time has passed: the manager logs a frame when it hands it to the worker, the
// processor counts it when it reads it, which a loaded machine may leave for later.
inline QList<t388sim::SimFrame> framesOnceRead(t388sim::SimProcessor &processor, quint8 command, int count)
{
    (void)runEventLoopUntil([&] { return processor.frames(command).size() >= count; }, kLateTimerMs);
    return processor.frames(command);
}

// Test set-up shared by every fixture: clean settings, no serial ports exposed.
inline void resetEnvironment(const LinkTimings &timings)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Halvoret"));
    QCoreApplication::setApplicationName(QStringLiteral("Velquart T388"));
    QSettings().clear();
    QSettings().sync();
    setLinkTimingsForTesting(timings);
    t388sim::SimPty::clearExposedPorts();
}

inline void restoreEnvironment()
{
    setLinkTimingsForTesting(LinkTimings());
    t388sim::SimPty::clearExposedPorts();
    t388sys::setSerialPortsForTesting(std::nullopt);
}

} // namespace devmgr_test
