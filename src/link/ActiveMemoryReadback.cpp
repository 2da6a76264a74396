/*
 * Reads the active memory into a zeroed image one block at a time. start requests the first block,
 * and each full answer passed to accept is stored. After the caller's pause the next block is
 * requested, until the offset reaches the end and finished is called.
 */
#include "link/ActiveMemoryReadback.h"

#include <QTimer>

#include <algorithm>

ActiveMemoryReadback::ActiveMemoryReadback(QObject *context, int LinkTimings::*pause, Qt::TimerType timerType,
                                           Steps steps)
    : m_context(context)
    , m_pause(pause)
    , m_timerType(timerType)
    , m_steps(std::move(steps))
{
}

void ActiveMemoryReadback::start()
{
    ++m_generation;
    m_image = QByteArray(kActiveMemorySize, '\0');
    m_offset = 0;
    m_blockLength = 0;
    requestNext();
}

void ActiveMemoryReadback::reset()
{
    ++m_generation;
    m_image.clear();
    m_offset = 0;
    m_blockLength = 0;
}

void ActiveMemoryReadback::requestNext()
{
    if (!m_steps.running())
        return;
    if (m_offset >= kActiveMemorySize) {
        m_steps.finished();
        return;
    }
    m_blockLength = std::min(kReadBlockMaxBytes, kActiveMemorySize - m_offset);
    m_steps.request(m_offset, m_blockLength);
}

void ActiveMemoryReadback::accept(const QByteArray &payload)
{
    if (m_blockLength < 1 || payload.size() < m_blockLength) {
        m_steps.shortBlock(m_offset, int(payload.size()), m_blockLength);
        return;
    }
    // Bytes beyond the requested block are dropped.
    m_image.replace(m_offset, m_blockLength, payload.left(m_blockLength));
    m_offset += m_blockLength;
    m_blockLength = 0;
    if (m_offset >= kActiveMemorySize) {
        m_steps.finished();
        return;
    }
    const quint64 generation = m_generation;
    // The captured generation turns a pause that outlives a reset or restart into a no-op, and Qt
    // drops the callback if the context object is destroyed first.
    QTimer::singleShot(linkTimings().*m_pause, m_timerType, m_context, [this, generation] {
        if (generation == m_generation)
            requestNext();
    });
}
