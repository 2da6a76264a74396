#pragma once

#include "sim/SimProcessor.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace t388sim {

// What the two front ends share: cutting frames out of what the line delivers, handing
// them to the processor and sending its answers (late when the latency switch says so,
// always in order), and hanging the line up.
class SimFrontEnd : public QObject
{
    Q_OBJECT

public:
    ~SimFrontEnd() override;

    SimProcessor *processor() const { return m_processor; }
    SimTransport transport() const { return m_transport; }

    // False once the line was hung up (or before it was started).
    virtual bool isRunning() const = 0;

    // Hangs the line up now: the studio sees the port or device go away.
    virtual void hangUp() = 0;

    // Answers still waiting for their latency to pass.
    int pendingAnswers() const { return int(m_pending.size()); }

signals:
    void hungUp();

protected:
    SimFrontEnd(SimProcessor *processor, SimTransport transport, QObject *parent);

    // The command stream as it arrives: serial bytes, or the bytes after the report ID of
    // each HID output report.
    void receiveStream(const QByteArray &bytes);
    // Drops the partial frame and the answers not yet sent (a new studio link begins).
    void resetStream();

    // Puts one response frame on the line.
    virtual void sendAnswer(const QByteArray &frame) = 0;

private:
    struct Pending
    {
        qint64 dueMs;
        QByteArray frame;
    };
    void flushDue();

    QPointer<SimProcessor> m_processor;
    SimTransport m_transport;
    QByteArray m_stream;
    QList<Pending> m_pending;
    QTimer m_latencyTimer;
    QElapsedTimer m_clock;
};

} // namespace t388sim
