/*
 * Cuts command frames out of the incoming stream, passes each to the processor and sends its
 * answers. An answer goes out at once unless it has a latency or an earlier one is still queued;
 * queued answers are sent in arrival order by a single-shot precise timer that is always re-armed
 * for the head of the queue.
 */
#include "sim/SimFrontEnd.h"

namespace t388sim {

SimFrontEnd::SimFrontEnd(SimProcessor *processor, SimTransport transport, QObject *parent)
    : QObject(parent)
    , m_processor(processor)
    , m_transport(transport)
{
    m_clock.start();
    m_latencyTimer.setSingleShot(true);
    m_latencyTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_latencyTimer, &QTimer::timeout, this, &SimFrontEnd::flushDue);
}

SimFrontEnd::~SimFrontEnd() = default;

void SimFrontEnd::resetStream()
{
    // A new link must not finish the old link's partial frame or receive answers meant for the old
    // link.
    m_stream.clear();
    m_pending.clear();
    m_latencyTimer.stop();
}

void SimFrontEnd::receiveStream(const QByteArray &bytes)
{
    m_stream.append(bytes);
    const QList<QByteArray> frames = takeCommandFrames(m_stream, m_transport);
    for (const QByteArray &raw : frames) {
        // The processor can vanish, since it is held by a QPointer, or an earlier answer can hang
        // the line up; the frames after that are dropped.
        if (!m_processor || !isRunning())
            return;
        const SimReaction reaction = m_processor->receiveFrame(m_transport, raw);
        if (reaction.hangUp) {
            hangUp();
            return;
        }
        for (const QByteArray &answer : reaction.answers) {
            // Once anything is queued, even a zero-latency answer queues behind it, so the answers
            // never overtake one another on the line.
            if (reaction.latencyMs <= 0 && m_pending.isEmpty())
                sendAnswer(answer);
            else
                m_pending.append({m_clock.elapsed() + std::max(reaction.latencyMs, 0), answer});
        }
    }
    flushDue();
}

void SimFrontEnd::flushDue()
{
    const qint64 now = m_clock.elapsed();
    // Only the head is looked at, so a later answer with a short latency waits for an earlier one
    // with a long latency.
    while (!m_pending.isEmpty() && m_pending.first().dueMs <= now && isRunning())
        sendAnswer(m_pending.takeFirst().frame);
    if (!isRunning())
        m_pending.clear();
    // Re-arms for the head's remaining time, which is 0 when it is already due.
    if (!m_pending.isEmpty())
        m_latencyTimer.start(int(std::max<qint64>(m_pending.first().dueMs - now, 0)));
}

} // namespace t388sim
