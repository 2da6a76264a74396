#pragma once

// The read of the processor's whole active memory in read blocks of at most 58 bytes,
// shared by the device manager's connect and the preset manager's resync. The routine
// keeps the image, the offset and the pause between blocks; the caller sends each request
// (with its own label, progress text and time-out), hands back each read-block answer and
// says whether the read may still go on (its link still up, its operation still running).

#include "link/DeviceMap.h"
#include "link/LinkTimings.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>

class ActiveMemoryReadback
{
public:
    struct Steps
    {
        // Checked before every request, also the one after a pause.
        std::function<bool()> running;
        // Sends the request for `length` bytes at `offset` and arms the caller's time-out.
        std::function<void(int offset, int length)> request;
        // An answer shorter than the block asked for, also one while nothing is asked.
        std::function<void(int offset, int received, int expected)> shortBlock;
        // Every byte is in: image().
        std::function<void()> finished;
    };

    // `pause` names the caller's pause between blocks, read from the link timings each time.
    ActiveMemoryReadback(QObject *context, int LinkTimings::*pause, Qt::TimerType timerType, Steps steps);

    // A zeroed image, offset 0, and the first request.
    void start();
    // The payload of a read-block answer: stored, then the next request after the pause.
    void accept(const QByteArray &payload);
    // Forgets the image; a pause still running for it ends without a request.
    void reset();

    const QByteArray &image() const { return m_image; }
    int offset() const { return m_offset; }
    bool complete() const { return m_image.size() == kActiveMemorySize && m_offset >= kActiveMemorySize; }

private:
    void requestNext();

    QPointer<QObject> m_context;
    int LinkTimings::*m_pause;
    Qt::TimerType m_timerType;
    Steps m_steps;
    QByteArray m_image;
    int m_offset = 0;
    int m_blockLength = 0;
    // Bumped by every start and reset, so a pause scheduled for an earlier read never
    // requests for a later one.
    quint64 m_generation = 0;
};
