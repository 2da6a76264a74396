#pragma once

// The preset manager tests' rig: the real device manager (with a live controller and an
// engine wired as the program wires them) and its preset manager, linked to the simulated
// processor over a pseudo-terminal (Bluetooth) or a fake hidraw device (USB HID). Patient
// link timers (patientTimings()): a test whose subject is a time-out shortens that one
// itself, after the connect (shortTimeoutFrom).

#include "../link/test_devicemanager_harness.h"

#include <functional>

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/ResponseParser.h"
#include "presets/T388PresetManager.h"
#include "state/StudioEngine.h"
#include "state/T388Controller.h"

#include <QPair>

#include <memory>

namespace presetops_test {

using namespace devmgr_test;

// Ceilings that a machine loaded far beyond its cores still meets: a wait ends as soon as
// its condition holds.
constexpr int kConnectWaitMs = kPatientConnectWaitMs;
constexpr int kOperationWaitMs = 60000;

// The refusals every preset operation shares.
inline const QString kNotReady = QStringLiteral("T388 belum berada pada state Ready/LIVE.");
inline const QString kBusy = QStringLiteral("T388 sedang menjalankan operasi preset lain.");

// Everything the preset manager announces, in order.
class OpRecorder
{
public:
    explicit OpRecorder(T388PresetManager *p)
        : presets(p)
    {
        QObject::connect(p, &T388PresetManager::progressChanged, &context, [this] {
            add(QStringLiteral("progress:") + presets->progress());
            progress << presets->progress();
        });
        QObject::connect(p, &T388PresetManager::busyChanged, &context,
                         [this] { add(QStringLiteral("busy:%1").arg(presets->busy())); });
        QObject::connect(p, &T388PresetManager::activeSlotChanged, &context,
                         [this] { add(QStringLiteral("activeSlot:%1").arg(presets->activeSlot())); });
        QObject::connect(p, &T388PresetManager::useInitVolumeChanged, &context,
                         [this] { add(QStringLiteral("useInitVolume:%1").arg(presets->useInitVolume())); });
        QObject::connect(p, &T388PresetManager::connectedChanged, &context, [this] { ++connectedChanges; });
        QObject::connect(p, &T388PresetManager::activeMemoryReady, &context, [this](const QByteArray &m) {
            add(QStringLiteral("memory:%1").arg(m.size()));
            memories << m;
        });
        QObject::connect(p, &T388PresetManager::operationCompleted, &context, [this](const QString &k, int slot) {
            add(QStringLiteral("completed:%1:%2").arg(k).arg(slot));
            completed << qMakePair(k, slot);
        });
        QObject::connect(p, &T388PresetManager::operationFailed, &context, [this](const QString &k, const QString &m) {
            add(QStringLiteral("failed:%1:%2").arg(k, m));
            failed << qMakePair(k, m);
        });
    }

    void add(const QString &e) { events << e; }
    void clear()
    {
        events.clear();
        progress.clear();
        completed.clear();
        failed.clear();
        memories.clear();
        connectedChanges = 0;
    }
    int ended() const { return int(completed.size() + failed.size()); }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }

    T388PresetManager *presets;
    QObject context;
    QStringList events;
    QStringList progress;
    QList<QPair<QString, int>> completed;
    QList<QPair<QString, QString>> failed;
    QList<QByteArray> memories;
    int connectedChanges = 0;
};

struct Rig
{
    explicit Rig(Link l = Link::Bluetooth)
        : link(l)
    {
        QObject::connect(&manager, &T388DeviceManager::activeMemoryReady, &engine,
                         &StudioEngine::hydrateFromDeviceMemory);
        if (link == Link::Usb)
            manager.setTransportMode(QStringLiteral("usb"));
    }

    bool connectNow()
    {
        manager.connectDevice();
        const bool ok = waitForStatus(manager, QStringLiteral("connected"), kConnectWaitMs);
        rec.clear();
        ops.clear();
        return ok;
    }

    // Waits until the running operation has ended with one of its signals.
    bool waitForEnd(int timeoutMs = kOperationWaitMs)
    {
        const int before = ops.ended();
        return runEventLoopUntil([&] { return ops.ended() > before; }, timeoutMs);
    }
    bool waitUntilIdle(int timeoutMs = kOperationWaitMs)
    {
        return runEventLoopUntil([&] { return !presets->busy(); }, timeoutMs);
    }

    Link link;
    T388Controller controller;
    StudioEngine engine;
    T388DeviceManager manager{&controller};
    T388PresetManager *presets = qobject_cast<T388PresetManager *>(manager.presetManager());
    Recorder rec{manager};
    OpRecorder ops{presets};
};

class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { resetEnvironment(patientTimings()); }
    void TearDown() override { restoreEnvironment(); }
};

class PresetManagerLinkTest : public ::testing::TestWithParam<Link>
{
protected:
    void SetUp() override { resetEnvironment(patientTimings()); }
    void TearDown() override { restoreEnvironment(); }
};

inline std::string linkParamName(const ::testing::TestParamInfo<Link> &info)
{
    return linkName(info.param);
}

// The frame as the processor receives it over the link.
inline QByteArray onWire(Link link, const QByteArray &frame)
{
    return link == Link::Usb ? widenFrameLength(frame) : frame;
}

inline QString labelHex4(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

// The TX labels and progress texts of a whole 939-byte preset readback.
inline QStringList readbackTxLabels()
{
    QStringList out;
    for (int offset = 0; offset < 939; offset += 58)
        out << QStringLiteral("P2 read 0x%1 len %2").arg(labelHex4(offset)).arg(qMin(58, 939 - offset));
    return out;
}
inline QStringList readbackProgress(const QString &name)
{
    QStringList out;
    for (int offset = 0; offset < 939; offset += 58)
        out << QStringLiteral("%1 · reading T388 %2/939").arg(name).arg(offset);
    return out;
}

// The progress texts of one whole store into a slot ("Save", "Upload" or "Mass upload").
inline QStringList storeProgress(const QString &what, int slot)
{
    QStringList out{QStringLiteral("%1 slot %2 · begin 0x41").arg(what).arg(slot)};
    for (int block = 1; block <= 11; ++block)
        out << QStringLiteral("Slot %1 · block %2/11").arg(slot).arg(block);
    out << QStringLiteral("Slot %1 · commit 0x43").arg(slot)
        << QStringLiteral("Slot %1 saved · commit acknowledged").arg(slot);
    return out;
}

// A slot image with a recognisable filling; byte 0 is the top music volume.
inline QByteArray patternedSlot(int seed)
{
    QByteArray image(kSlotImageBytes, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 13 + seed * 31 + 5) & 0xFF);
    image[0] = char(10 + seed);
    return image;
}

// Answers the next frame with this command code with the given bytes instead of the
// processor's own answer (which the caller drops with a fault switch).
inline void injectAfter(t388sim::SimProcessor &processor, T388DeviceManager &manager, quint8 command,
                        const QByteArray &bytes, QObject *context)
{
    auto done = std::make_shared<bool>(false);
    QObject::connect(&processor, &t388sim::SimProcessor::frameReceived, context,
                     [&manager, command, bytes, done, context](const t388sim::SimFrame &frame) {
                         if (*done || frame.command != command)
                             return;
                         *done = true;
                         QTimer::singleShot(0, context,
                                            [&manager, bytes] { emit manager.transport().bytesReceived(bytes); });
                     });
}

// From the request the manager logs as "TX txLabel" on, the answer time-out given runs at a
// fifth: the manager logs a request before it arms that request's time-out, so the connect and
// every step answered before the request keep the patient ones. shortened tells the test
// whether the request was sent.
inline void shortTimeoutFrom(T388DeviceManager &manager, const QString &txLabel, int LinkTimings::*timeout,
                             QObject *context, bool &shortened)
{
    QObject::connect(&manager, &T388DeviceManager::logLine, context,
                     [txLabel, timeout, &shortened](const QString &direction, const QString &label, const QString &) {
                         if (shortened || direction != QLatin1String("TX") || label != txLabel)
                             return;
                         shortened = true;
                         LinkTimings timings = linkTimings();
                         timings.*timeout = scaledTimings().*timeout;
                         setLinkTimingsForTesting(timings);
                     });
}

// The operation failed with text once the time-out armed with the request logged as "TX
// txLabel" had run: never sooner than its timer may fire, and no later than a late timer,
// as the manager logged the request and the failure's error text.
inline void expectTimedOutAfter(const Recorder &rec, const QString &txLabel, const QString &text, int timeoutMs)
{
    const qint64 sent = rec.logTime(QStringLiteral("TX"), txLabel);
    ASSERT_GE(sent, 0) << "\"" << txLabel.toStdString() << "\" was not sent";
    qint64 failed = -1;
    for (const Event &e : rec.events)
        if (e.kind == QLatin1String("error") && e.a == text && e.ms >= sent) {
            failed = e.ms;
            break;
        }
    ASSERT_GE(failed, 0) << "no failure \"" << text.toStdString() << "\" after \"" << txLabel.toStdString() << '"';
    EXPECT_GE(failed - sent, early(timeoutMs)) << "the time-out ran out sooner than its " << timeoutMs << " ms";
    EXPECT_LE(failed - sent, timeoutMs + kLateTimerMs)
        << "the failure came later than a late time-out of " << timeoutMs << " ms: another time-out ended it";
}

// Runs action once, as the processor reads the nth frame with this command code (counted
// since its frames were last cleared), however late the test's own loop would have come
// round to it; done tells the test whether it came about.
inline void atFrame(t388sim::SimProcessor &processor, quint8 command, int nth, QObject *context, bool &done,
                    std::function<void()> action)
{
    QObject::connect(&processor, &t388sim::SimProcessor::frameReceived, context,
                     [&processor, command, nth, &done, action](const t388sim::SimFrame &frame) {
                         if (done || frame.command != command || processor.frames(command).size() != nth)
                             return;
                         done = true;
                         action();
                     });
}

} // namespace presetops_test
