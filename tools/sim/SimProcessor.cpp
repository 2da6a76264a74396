/*
 * Acts as the processor's protocol core. receiveFrame records each raw frame, takes the command
 * code and arguments after a header whose size depends on the transport, and applies the
 * frame-counting hang-up fault. It then runs the frame through execute, which dispatches on the
 * command code against the active memory, the ten slots and the store buffer. Each reply passes
 * through answer, which builds a 0x55 response frame and applies the drop, bad-checksum and
 * duplicate faults. A store needs begin, then chunks, then commit, since begin zeroes the buffer
 * that commit copies into a slot. takeCommandFrames cuts a byte stream into the whole frames that
 * front ends pass to receiveFrame.
 */
#include "sim/SimProcessor.h"

#include "sim/SimLiveFrames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

namespace t388sim {

namespace {

// Command codes the simulated processor acts on.
constexpr quint8 kRecall = 0x01;
constexpr quint8 kUseInitVolume = 0x12;
constexpr quint8 kHeartbeat = 0x1C;
constexpr quint8 kHandshake = 0x3F;
constexpr quint8 kReadBlock = 0x40;
constexpr quint8 kStoreBegin = 0x41;
constexpr quint8 kStoreChunk = 0x42;
constexpr quint8 kStoreCommit = 0x43;

// Upper bound on the length field in takeCommandFrames for both transports; a larger value is
// taken as noise and only the start byte is dropped.
constexpr int kMaxHidFrameLength = 4096;

// Little-endian 16-bit read of the bytes at `at` and `at + 1`, so the caller must ensure both
// exist; for example 0x34 0x12 gives 0x1234, which is 4660.
int word(const QByteArray &bytes, int at)
{
    return quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8);
}

// The two's complement of the 8-bit sum of the bytes from `from` on.
quint8 checksumOf(const QByteArray &bytes, int from)
{
    quint8 sum = 0;
    for (int i = from; i < bytes.size(); ++i)
        sum = quint8(sum + quint8(bytes.at(i)));
    // Negating the sum makes a frame's bytes plus this checksum add to 0 mod 256; for example
    // bytes 01 02 sum to 3 and give FD.
    return quint8(-sum);
}

// A command frame as the processor accepts it: AA, at least a length, a code and the
// checksum, and every byte after AA summing to 0 modulo 256.
bool commandChecksumOk(const QByteArray &frame)
{
    // The checksum covers the length byte or bytes too, so the same test serves serial frames and
    // HID frames.
    return frame.size() >= 4 && quint8(frame.at(0)) == 0xAA && checksumOf(frame, 1) == 0;
}

// An answer: 55, the length of code and payload (16-bit little-endian), the code, the
// payload and the checksum over every byte after 55.
QByteArray responseFrame(quint8 code, const QByteArray &payload)
{
    // The length counts the code and payload but not the checksum; a heartbeat answer has length 1
    // and is 55 01 00 E3 1C, since -(01+00+E3) = 1C.
    const int length = int(payload.size()) + 1;
    QByteArray frame;
    frame.append(char(0x55));
    frame.append(char(length & 0xFF));
    frame.append(char((length >> 8) & 0xFF));
    frame.append(char(code));
    frame.append(payload);
    // Appended last and summed from index 1, so the checksum covers the length, code and payload
    // but not the 0x55.
    frame.append(char(checksumOf(frame, 1)));
    return frame;
}

// Takes a device address, not an image offset, and needs one that imageByteOfAddress maps; only
// the low 8 bits of value are kept.
void putByte(QByteArray &image, int address, int value)
{
    image[imageByteOfAddress(address)] = char(quint8(value));
}

// The low byte goes to address and the high byte to address + 1, each mapped on its own; 20000
// (0x4E20) puts 20 then 4E.
void putWord(QByteArray &image, int address, int value)
{
    image[imageByteOfAddress(address)] = char(quint8(value & 0xFF));
    image[imageByteOfAddress(address + 1)] = char(quint8((value >> 8) & 0xFF));
}

// Writes exactly length bytes at a raw image offset: longer text is cut and shorter text is padded
// with zeros.
void putText(QByteArray &image, int at, int length, const char *text)
{
    const QByteArray bytes(text);
    for (int i = 0; i < length; ++i)
        image[at + i] = i < bytes.size() ? bytes.at(i) : '\0';
}

} // namespace

// Each slot starts as the first 656 bytes of the built-in image; the bytes from 656 on exist only
// in active memory.
SimProcessor::SimProcessor(QObject *parent)
    : QObject(parent)
    , m_memory(builtInImage())
{
    // Registration lets SimFrame travel through queued signal connections and QVariant.
    qRegisterMetaType<t388sim::SimFrame>();
    m_clock.start();
    for (int i = 0; i < kSlotCount; ++i)
        m_slots.append(m_memory.left(kSlotBytes));
    m_storeBuffer = QByteArray(kSlotBytes, '\0');
}

bool SimProcessor::setActiveMemory(const QByteArray &image)
{
    // A wrong size leaves both the memory and the slots as they were.
    if (image.size() != kMemoryBytes)
        return false;
    m_memory = image;
    return true;
}

QByteArray SimProcessor::slot(int index) const
{
    return index >= 0 && index < kSlotCount ? m_slots.at(index) : QByteArray();
}

bool SimProcessor::setSlot(int index, const QByteArray &image)
{
    if (index < 0 || index >= kSlotCount || image.size() != kSlotBytes)
        return false;
    m_slots[index] = image;
    return true;
}

void SimProcessor::setActiveSlot(int index)
{
    // Out-of-range indexes are pulled to the nearest end: -3 becomes 0 and 12 becomes 9.
    m_activeSlot = std::clamp(index, 0, kSlotCount - 1);
}

void SimProcessor::setFaults(const SimFaults &faults)
{
    m_faults = faults;
    // Both counters restart, so dropAnswer and hangUpAfterFrames count from this call.
    m_answersSinceFaults = 0;
    m_framesSinceFaults = 0;
}

QList<SimFrame> SimProcessor::frames(quint8 command) const
{
    QList<SimFrame> result;
    std::copy_if(m_frames.cbegin(), m_frames.cend(), std::back_inserter(result),
                 [command](const SimFrame &f) { return f.command == command; });
    return result;
}

bool SimProcessor::waitForFrames(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_frames.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return m_frames.size() >= count;
}

SimReaction SimProcessor::receiveFrame(SimTransport transport, const QByteArray &raw)
{
    SimFrame frame;
    frame.timeUtc = QDateTime::currentDateTimeUtc();
    frame.elapsedMs = m_clock.elapsed();
    frame.transport = transport;
    frame.raw = raw;
    // A serial header is AA plus one length byte (2 bytes); a HID header is AA plus a 16-bit
    // length (3 bytes). Requiring two more bytes ensures a code and a checksum exist.
    const int header = transport == SimTransport::Hid ? 3 : 2;
    if (raw.size() >= header + 2) {
        const int length = transport == SimTransport::Hid ? word(raw, 1) : quint8(raw.at(1));
        frame.command = quint8(raw.at(header));
        // The length counts the code, so length - 1 argument bytes follow it; AA 05 40 00 00 10 00
        // cs gives command 40 and four arguments.
        frame.arguments = raw.mid(header + 1, std::max(length - 1, 0));
    }
    frame.checksumOk = commandChecksumOk(raw);
    m_frames.append(frame);

    SimReaction reaction;
    reaction.latencyMs = m_faults.latencyMs;
    ++m_framesSinceFaults;
    // The counter matches only once per setFaults. The matching frame is recorded and signalled
    // but not executed, even with a good checksum.
    if (m_faults.hangUpAfterFrames > 0 && m_framesSinceFaults == m_faults.hangUpAfterFrames) {
        reaction.hangUp = true;
        emit frameReceived(frame);
        return reaction;
    }
    // With a bad checksum or while silent, memory is left unchanged and no answers are sent.
    if (frame.checksumOk && !m_faults.silent)
        reaction.answers = execute(frame);
    // The signal follows execution, so listeners already see the memory the frame changed.
    emit frameReceived(frame);
    return reaction;
}

void SimProcessor::answer(QList<QByteArray> &answers, quint8 code, const QByteArray &payload)
{
    // Every answer is counted, including the dropped one, so exactly the Nth answer after
    // setFaults is lost.
    ++m_answersSinceFaults;
    if (m_faults.dropAnswer > 0 && m_answersSinceFaults == m_faults.dropAnswer)
        return;
    QByteArray frame = responseFrame(code, payload);
    if (m_faults.badChecksum)
        frame[frame.size() - 1] = char(quint8(frame.back()) ^ 0x5A);
    answers.append(frame);
    if (m_faults.duplicateAnswers)
        answers.append(frame);
}

QList<QByteArray> SimProcessor::execute(const SimFrame &frame)
{
    QList<QByteArray> answers;
    const QByteArray &args = frame.arguments;
    switch (frame.command) {
    case kHeartbeat:
        // Each answer code is the bitwise complement of its command: 1C gives E3, 3F gives C0 and
        // 40 gives BF.
        answer(answers, quint8(~kHeartbeat), {});
        break;
    case kHandshake: // the handshake and the refresh handshake after a recall
        answer(answers, quint8(~kHandshake), QByteArray(1, char(m_activeSlot)));
        break;
    case kReadBlock: {
        // A read block with fewer than four argument bytes gets no answer at all.
        if (args.size() < 4)
            break;
        const int offset = word(args, 0);
        const int length = word(args, 2);
        // mid clips at the end of memory, so offset 900 with length 100 answers 39 bytes; an
        // offset past the end answers an empty payload.
        QByteArray payload = offset < kMemoryBytes ? m_memory.mid(offset, length) : QByteArray();
        // Negative values count as 0, and the payload is never cut below empty.
        payload.chop(std::min<qsizetype>(std::max(m_faults.shortReadBytes, 0), payload.size()));
        answer(answers, quint8(~kReadBlock), payload);
        break;
    }
    case kRecall: // not answered: the studio follows it with a refresh handshake
        if (!args.isEmpty()) {
            // The slot byte is clamped to 0 to 9. Only the first 656 bytes of active memory are
            // replaced; the rest stays as it was.
            setActiveSlot(quint8(args.at(0)));
            m_memory.replace(0, kSlotBytes, m_slots.at(m_activeSlot));
        }
        break;
    case kUseInitVolume:
        // Any nonzero byte turns it on; without arguments the flag is kept, but the frame is still
        // answered.
        if (!args.isEmpty())
            m_useInitVolume = args.at(0) != 0;
        answer(answers, quint8(~kUseInitVolume), {});
        break;
    case kStoreBegin:
        // The buffer is zeroed so that bytes no chunk covers are stored in the slot as 0.
        m_storeBuffer = QByteArray(kSlotBytes, '\0');
        m_storeBeginArguments = args;
        answer(answers, quint8(~kStoreBegin), {});
        break;
    case kStoreChunk:
        if (args.size() >= 4) {
            const int offset = word(args, 0);
            // The arguments are an offset word, a length word, then data; data past the buffer's
            // 656 bytes is dropped, so offset 650 with 10 bytes writes only 6.
            const QByteArray data = args.mid(4, word(args, 2));
            for (int i = 0; i < data.size() && offset + i < kSlotBytes; ++i)
                m_storeBuffer[offset + i] = data.at(i);
        }
        answer(answers, quint8(~kStoreChunk), {});
        break;
    case kStoreCommit:
        if (!args.isEmpty())
            m_slots[std::min<int>(quint8(args.at(0)), kSlotCount - 1)] = m_storeBuffer;
        answer(answers, quint8(~kStoreCommit), {});
        break;
    default: // live-control frames are not answered; what they set is kept where it has a place
        // Unknown codes also land here; applyLiveFrame's false result leaves memory untouched and
        // is not reported.
        applyLiveFrame(m_memory, frame.command, args);
        break;
    }
    return answers;
}

QByteArray SimProcessor::builtInImage()
{
    // The pairs below are device addresses mapped through putByte and putWord. The EQ records,
    // text and mode names further down use raw image offsets.
    QByteArray image(kMemoryBytes, '\0');
    // Top volumes and limits, mic levels, music source and key, input gains at 0 dB.
    for (auto [address, value] : {std::pair{8, 40}, {9, 40},   {10, 30},  {11, 30},  {12, 60},  {14, 2},  {17, 7},
                                  {18, 30},         {19, 60},  {20, 50},  {21, 50},  {22, 21},  {27, 10}, {28, 10},
                                  {29, 20},         {149, 29}, {150, 29}, {116, 40}, {123, 35}, {124, 30}})
        putByte(image, address, value);
    for (int address = 30; address <= 34; ++address)
        putByte(image, address, 12);
    // Outputs at 0 dB with a modest mix; compressors open.
    for (int address : {36, 38, 56, 58, 76, 96})
        putByte(image, address, 75);
    for (int base : {40, 60, 80, 100}) {
        putByte(image, base, 20);
        putByte(image, base + 2, 60);
        putByte(image, base + 4, 30);
        putByte(image, base + 6, 30);
    }
    for (int base : {23, 48, 68, 88, 108}) {
        putByte(image, base, 50);
        putByte(image, base + 1, 1);
        putByte(image, base + 2, 10);
        putByte(image, base + 3, 5);
    }
    // Crossover words (high-pass first), effect times and delays.
    for (auto [address, hz] : {std::pair{152, 20}, {154, 20000}, {156, 20},    {158, 20000}, {160, 20},    {162, 20},
                               {164, 20000},       {166, 20000}, {168, 20},    {170, 20},    {172, 20000}, {174, 20000},
                               {176, 20},          {178, 20},    {180, 20000}, {182, 20000}, {184, 40},    {186, 40},
                               {188, 95},          {190, 95},    {192, 217},   {194, 12000}, {196, 700},   {198, 4400},
                               {200, 1800},        {202, 20},    {204, 250},   {216, 0},     {218, 0}})
        putWord(image, address, hz);
    // EQ band records: default centre frequencies, Q 1.0, bell, 0 dB.
    struct Section
    {
        int first;
        std::initializer_list<int> hz;
    };
    const std::initializer_list<int> mic = {80, 125, 250, 500, 1000, 2000, 4000, 6300, 10000, 12500};
    const std::initializer_list<int> music = {80, 160, 315, 630, 1300, 2500, 8000};
    const std::initializer_list<int> main = {80, 160, 315, 630, 1250, 2500, 8000};
    const std::initializer_list<int> five = {125, 250, 1000, 2500, 8000};
    const std::initializer_list<int> sub = {40, 55, 70, 85, 100};
    // The sections lie back to back at five bytes per band: 10 mic bands take 231 to 280, so the
    // next starts at 281, and the last ends at 635, just before the write at 636.
    for (const Section &s :
         {Section{231, mic}, Section{281, mic}, Section{331, music}, Section{366, main}, Section{401, main},
          Section{436, five}, Section{461, five}, Section{486, five}, Section{511, five}, Section{536, sub},
          Section{561, sub}, Section{586, five}, Section{611, five}}) {
        int at = s.first;
        for (int hz : s.hz) {
            // Each record is the frequency low byte first, a Q byte of 10, then two zero bytes;
            // 12500 (0x30D4) is stored as D4 30.
            image[at] = char(hz & 0xFF);
            image[at + 1] = char(hz >> 8);
            image[at + 2] = char(10);
            image[at + 3] = 0;
            image[at + 4] = 0;
            at += 5;
        }
    }
    putText(image, 636, 4, "\x40\xFD\xFF\x03");
    putText(image, 640, 16, "T388 SIMULATOR");
    // The ten 16-byte names fill offsets 656 to 815. They lie past the 656-byte slot part, so
    // recalls and commits never touch them.
    const char *modes[kSlotCount] = {"ALL GENRE", "POP",  "ROCK",    "KARAOKE", "DANGDUT",
                                     "JAZZ",      "LIVE", "CONCERT", "BALLAD",  "REGGAE"};
    for (int n = 0; n < kSlotCount; ++n)
        putText(image, 656 + 16 * n, 16, modes[n]);
    // The two 19-byte fields run from 901 to 938, the image's last byte.
    putText(image, 901, 19, "T388-SIM");
    putText(image, 920, 19, "T388-SIM-BLE");
    return image;
}

QList<QByteArray> takeCommandFrames(QByteArray &buffer, SimTransport transport)
{
    QList<QByteArray> frames;
    const bool hid = transport == SimTransport::Hid;
    const int header = hid ? 3 : 2;
    for (;;) {
        const qsizetype start = buffer.indexOf(char(0xAA));
        // With no start byte anywhere, the whole buffer is noise and is discarded.
        if (start < 0) {
            buffer.clear();
            break;
        }
        buffer.remove(0, start);
        // A frame is kept until its whole header has arrived, because the length cannot be read
        // before that.
        if (buffer.size() < header)
            break;
        const int length = hid ? word(buffer, 1) : quint8(buffer.at(1));
        // Dropping only the AA lets the search resume at the next byte, so a stray AA in noise
        // cannot stall the stream.
        if (length == 0 || length > kMaxHidFrameLength) {
            buffer.remove(0, 1);
            continue;
        }
        // The total is the header, then the code and arguments, then one checksum byte; serial AA
        // 05 ... gives 2 + 5 + 1 = 8. Checksums are checked later, in receiveFrame.
        const int total = header + length + 1;
        if (buffer.size() < total)
            break;
        frames.append(buffer.left(total));
        buffer.remove(0, total);
    }
    return frames;
}

} // namespace t388sim
