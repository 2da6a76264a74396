#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

// The simulated T388 processor: one protocol core that front ends (a pseudo-terminal for
// the Bluetooth serial link, a fake hidraw device for USB HID) feed with the frames they
// receive and that tells them what to answer. Like the processor it answers no
// live-control frame and keeps what each one sets in its active memory, so a readback
// after edits shows them (SimLiveFrames.h says which frames have a place there).
//
// Tests create it in-process, set its memory and slots, flip fault switches and read the
// record of every frame received. Everything runs on the thread the object lives on.
namespace t388sim {

enum class SimTransport { Serial, Hid };

// One frame as the processor received it.
struct SimFrame
{
    QDateTime timeUtc;    // when it arrived
    qint64 elapsedMs = 0; // since the processor was created
    SimTransport transport = SimTransport::Serial;
    QByteArray raw;          // as on the wire: the command frame, or over HID the HID command frame
    quint8 command = 0;      // the command code
    QByteArray arguments;    // the bytes between the command code and the checksum
    bool checksumOk = false; // a frame with a bad checksum is recorded, neither executed nor answered
};

// Fault switches. They apply from the moment they are set; setFaults restarts the counts.
struct SimFaults
{
    bool silent = false;           // frames are recorded, neither executed nor answered
    int dropAnswer = 0;            // the Nth answer from now (1: the next one) is not sent
    int shortReadBytes = 0;        // read-block answers carry this many bytes fewer than asked
    bool duplicateAnswers = false; // every answer is sent twice, back to back
    bool badChecksum = false;      // every answer carries a wrong checksum
    int latencyMs = 0;             // every answer leaves this much later (order is kept)
    int hangUpAfterFrames = 0;     // the line is hung up on the Nth frame from now, unanswered
};

// What a front end does with one received frame.
struct SimReaction
{
    QList<QByteArray> answers; // response frames, in order
    int latencyMs = 0;
    bool hangUp = false; // hang the line up (after nothing more is sent)
};

class SimProcessor : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMemoryBytes = 939;
    static constexpr int kSlotBytes = 656;
    static constexpr int kSlotCount = 10;

    explicit SimProcessor(QObject *parent = nullptr);

    // The 939-byte active memory (the built-in image until set). Refuses other sizes.
    QByteArray activeMemory() const { return m_memory; }
    bool setActiveMemory(const QByteArray &image);

    // The ten 656-byte slots, index 0 to 9 (slot number minus 1). Refuses other sizes.
    QByteArray slot(int index) const;
    bool setSlot(int index, const QByteArray &image);

    // The active slot index 0 to 9, answered in byte 0 of every handshake answer.
    int activeSlot() const { return m_activeSlot; }
    void setActiveSlot(int index);

    bool useInitVolume() const { return m_useInitVolume; }
    void setUseInitVolume(bool on) { m_useInitVolume = on; }

    // The image being stored: cleared by a store begin, filled by the chunks, copied into
    // a slot by the commit. The begin's arguments are kept for inspection.
    QByteArray storeBuffer() const { return m_storeBuffer; }
    QByteArray storeBeginArguments() const { return m_storeBeginArguments; }

    SimFaults faults() const { return m_faults; }
    void setFaults(const SimFaults &faults);

    // Every frame received, oldest first.
    QList<SimFrame> frames() const { return m_frames; }
    // The frames with one command code.
    QList<SimFrame> frames(quint8 command) const;
    void clearFrames() { m_frames.clear(); }
    // Runs the event loop until at least count frames were received or timeoutMs passed.
    bool waitForFrames(int count, int timeoutMs);

    // For front ends: records and executes one complete frame (as on the wire) and says
    // what to answer.
    SimReaction receiveFrame(SimTransport transport, const QByteArray &raw);

    // The built-in 939-byte image: plausible settings, default EQ bands, mode names.
    static QByteArray builtInImage();

signals:
    void frameReceived(const t388sim::SimFrame &frame);

private:
    QList<QByteArray> execute(const SimFrame &frame);
    void answer(QList<QByteArray> &answers, quint8 code, const QByteArray &payload);

    QElapsedTimer m_clock;
    QByteArray m_memory;
    QList<QByteArray> m_slots;
    int m_activeSlot = 0;
    bool m_useInitVolume = false;
    QByteArray m_storeBuffer;
    QByteArray m_storeBeginArguments;
    SimFaults m_faults;
    int m_answersSinceFaults = 0;
    int m_framesSinceFaults = 0;
    QList<SimFrame> m_frames;
};

// Cuts complete command frames out of a byte stream: serial command frames (one length
// byte) or HID command frames (16-bit length). Noise before a start byte is skipped and
// an impossible length drops the start byte; an incomplete frame stays for the next call.
QList<QByteArray> takeCommandFrames(QByteArray &buffer, SimTransport transport);

} // namespace t388sim

Q_DECLARE_METATYPE(t388sim::SimFrame)
