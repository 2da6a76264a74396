/*
 * Wraps a T388Controller whose clock returns nowNs, so time moves only when a test calls
 * advanceMs. Each frameReady, writeDeferred and unsupportedPath emission is appended to events in
 * the order it arrives. Tests read events, or the Frame-only copy that frames() returns, and reach
 * the controller's two pacing timers by object name to check or stop them.
 */
#pragma once

// A T388Controller on a hand-driven clock, with every signal it emits recorded in order.

#include "StateFixtures.h"

#include "state/T388Controller.h"

#include <QObject>
#include <QCoreApplication>
#include <QTimer>

#include <vector>

namespace statefixtures {

inline QByteArray hexFrame(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

struct ControllerEvent
{
    enum Kind { Frame, Deferred, Unsupported } kind;
    QByteArray frame;
    QString text; // label, reason or path
    QString path; // for Deferred
};

class ControllerHarness : public QObject
{
public:
    ControllerHarness()
    {
        // The controller reads the harness's field through this lambda, so a test decides exactly
        // how many milliseconds pass between two edits.
        controller.setClockForTesting([this] { return nowNs; });
        connect(&controller, &T388Controller::frameReady, this, [this](const QByteArray &frame, const QString &label) {
            events.push_back({ControllerEvent::Frame, frame, label, QString()});
        });
        connect(&controller, &T388Controller::writeDeferred, this, [this](const QString &path, const QString &reason) {
            events.push_back({ControllerEvent::Deferred, QByteArray(), reason, path});
        });
        connect(&controller, &T388Controller::unsupportedPath, this, [this](const QString &path) {
            events.push_back({ControllerEvent::Unsupported, QByteArray(), path, path});
        });
    }

    // Converts to whole nanoseconds, truncating: 44.9 ms adds 44900000 ns.
    void advanceMs(double ms) { nowNs += qint64(ms * 1e6); }
    // Either lookup gives nullptr if the controller has no child timer of that name.
    QTimer *eqTimer() { return controller.findChild<QTimer *>(QStringLiteral("eqFlushTimer")); }
    QTimer *timer() { return controller.findChild<QTimer *>(QStringLiteral("flushTimer")); }

    std::vector<ControllerEvent> frames() const
    {
        std::vector<ControllerEvent> out;
        for (const ControllerEvent &e : events)
            if (e.kind == ControllerEvent::Frame)
                out.push_back(e);
        return out;
    }

    T388Controller controller;
    qint64 nowNs = qint64(1000) * 1000000000; // far from zero, so "never flushed" is distinct
    std::vector<ControllerEvent> events;
};

} // namespace statefixtures
