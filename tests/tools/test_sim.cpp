// The simulated processor: exact answers over both transports, its memory, slots and
// store buffer, the record of received frames and the fault switches.

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/ResponseParser.h"
#include "link/T388WinIo.h"
#include "sim/SimHidDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

using t388sim::SimFaults;
using t388sim::SimFrame;
using t388sim::SimHidDevice;
using t388sim::SimProcessor;
using t388sim::SimPty;
using t388sim::SimTransport;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces some expectations
// use for readability are ignored.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Gives predictable filler that differs by seed, so images built with different seeds compare
// unequal: byte i is (i*7 + seed) mod 256, e.g. seed 5 gives 05, 0C, 13 for i = 0, 1, 2.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// The studio's transport talking to the simulated processor over one of the two links.
class Link
{
public:
    // Starts and exposes the front end before the studio's transport opens it; ready stays false
    // from the first failing step on, with error holding the reason when the step reports one.
    // Over serial the pseudo-terminal is made visible as COM12 so openSerial finds it by that
    // name.
    explicit Link(SimTransport transport)
        : m_transport(transport)
    {
        if (transport == SimTransport::Serial) {
            auto pty = std::make_unique<SimPty>(&processor);
            ready = pty->start();
            pty->exposeAsPort(QStringLiteral("COM12"));
            frontEnd = std::move(pty);
            // && short-circuits, so the port is not opened when the pseudo-terminal failed to
            // start; start gives no text, so error then stays empty.
            ready = ready && io.openSerial(QStringLiteral("COM12"), &error);
        } else {
            auto hid = std::make_unique<SimHidDevice>(&processor);
            ready = hid->start(&error);
            frontEnd = std::move(hid);
            ready = ready && io.openHid(0x10C4, 0x0321, nullptr, &error);
        }
        // Answers can arrive split across reads; m_buffer keeps the unfinished tail between calls
        // and parseResponseStream yields only whole frames. io is the context object, so the
        // connection ends with io.
        QObject::connect(&io, &T388WinIo::bytesReceived, &io, [this](const QByteArray &bytes) {
            const QList<DeviceResponse> parsed = parseResponseStream(m_buffer, bytes);
            responses.append(parsed);
        });
    }
    // Members are destroyed in reverse order: io first, then the front end, then the processor it
    // points at. clearExposedPorts keeps the COM12 name from reaching the next test.
    ~Link() { SimPty::clearExposedPorts(); }

    // The last argument of a read-block frame differs per link, 0 over HID and 99 over serial;
    // tests pass it through and check it reappears in the recorded arguments.
    int transportByte() const { return m_transport == SimTransport::Hid ? 0 : 99; }

    bool send(const QByteArray &frame) { return io.write(frame, &error); }
    // Answers arrive only through queued signals, so this spins the event loop until count answers
    // are parsed; false on timeout.
    bool waitResponses(int count, int timeoutMs = 2000)
    {
        return QTest::qWaitFor([&] { return responses.size() >= count; }, timeoutMs);
    }

    // Declared before frontEnd and io so it exists when the front end takes its address and
    // outlives both.
    SimProcessor processor;
    std::unique_ptr<t388sim::SimFrontEnd> frontEnd;
    T388WinIo io;
    QList<DeviceResponse> responses;
    QString error;
    bool ready = false;

private:
    SimTransport m_transport;
    // Bytes received but not yet forming a whole response frame.
    QByteArray m_buffer;
};

// Each test of this suite runs once per transport, named Serial and Hid by the instantiation
// below.
class SimOverBothLinks : public ::testing::TestWithParam<SimTransport>
{
};

} // namespace

// Four requests sent back to back must give four answers in the same order, compared byte for
// byte, plus four entries in the processor's record.
TEST_P(SimOverBothLinks, AnswersHeartbeatHandshakeAndReadBlockExactly)
{
    Link link(GetParam());
    ASSERT_TRUE(link.ready) << link.error.toStdString();
    link.processor.setActiveSlot(3);
    const QByteArray memory = pattern(SimProcessor::kMemoryBytes, 5);
    ASSERT_TRUE(link.processor.setActiveMemory(memory));

    ASSERT_TRUE(link.send(buildHeartbeatFrame()));
    ASSERT_TRUE(link.send(buildHandshakeFrame()));
    // 11 bytes at 928 end exactly at the last byte of the 939-byte memory.
    ASSERT_TRUE(link.send(buildReadBlockFrame(0, 58, link.transportByte())));
    ASSERT_TRUE(link.send(buildReadBlockFrame(928, 11, link.transportByte())));
    ASSERT_TRUE(link.waitResponses(4));

    ASSERT_EQ(link.responses.size(), 4);
    // The handshake answer's payload is the active slot index, 03 after setActiveSlot(3).
    EXPECT_EQ(link.responses.at(0).raw, hex("550100E31C"));
    EXPECT_EQ(link.responses.at(1).raw, hex("550200C003 3B"));
    EXPECT_EQ(link.responses.at(2).raw, buildResponseFrame(0xBF, memory.left(58)));
    EXPECT_EQ(link.responses.at(3).raw, buildResponseFrame(0xBF, memory.mid(928, 11)));
    for (const DeviceResponse &r : link.responses)
        EXPECT_TRUE(r.checksumOk);

    // The record holds every frame with its transport, code and arguments.
    const QList<SimFrame> frames = link.processor.frames();
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames.at(0).command, 0x1C);
    EXPECT_EQ(frames.at(1).command, 0x3F);
    EXPECT_EQ(frames.at(2).command, 0x40);
    // Offset and length are recorded as 16-bit little-endian values: 0 and 58 are 00 00 and 3A 00;
    // 928 and 11 below are A0 03 and 0B 00; the transport byte follows.
    EXPECT_EQ(frames.at(2).arguments, hex("00003A00") + QByteArray(1, char(link.transportByte())));
    EXPECT_EQ(frames.at(3).arguments, hex("A0030B00") + QByteArray(1, char(link.transportByte())));
    for (const SimFrame &f : frames) {
        EXPECT_EQ(f.transport, GetParam());
        EXPECT_TRUE(f.checksumOk);
        EXPECT_TRUE(f.timeUtc.isValid());
        EXPECT_EQ(f.timeUtc.timeSpec(), Qt::UTC);
    }
    // elapsedMs grows with arrival, so the first frame's value is never above the last's.
    EXPECT_LE(frames.first().elapsedMs, frames.last().elapsedMs);
    // The length field of the frame on the wire has two bytes over HID (01 00) and one over serial
    // (01).
    const QByteArray firstOnWire = GetParam() == SimTransport::Hid ? hex("AA01001CE3") : hex("AA011CE3");
    EXPECT_EQ(frames.first().raw, firstOnWire);
}

INSTANTIATE_TEST_SUITE_P(Links, SimOverBothLinks, ::testing::Values(SimTransport::Serial, SimTransport::Hid),
                         [](const auto &info) {
                             return std::string(info.param == SimTransport::Hid ? "Hid" : "Serial");
                         });

namespace {

// The processor on its own: one frame in, the reaction out.
class SimCore : public ::testing::Test
{
protected:
    // Hands one whole frame straight to the processor with no front end; the reaction holds the
    // answers, latency and hang-up flag a front end would act on.
    t388sim::SimReaction feed(const QByteArray &frame, SimTransport transport = SimTransport::Serial)
    {
        return processor.receiveFrame(transport, frame);
    }
    SimProcessor processor;
};

} // namespace

// Recall takes a 1-based slot number: 7 selects index 6, whose 656-byte image replaces the start
// of the active memory while the rest stays as it was.
TEST_F(SimCore, RecallSwitchesSlotAndLoadsItsImageWithoutAnswer)
{
    const QByteArray memory = pattern(SimProcessor::kMemoryBytes, 1);
    ASSERT_TRUE(processor.setActiveMemory(memory));
    const QByteArray slotImage = pattern(SimProcessor::kSlotBytes, 77);
    ASSERT_TRUE(processor.setSlot(6, slotImage));

    EXPECT_TRUE(feed(buildRecallFrame(7, 3)).answers.isEmpty());
    EXPECT_EQ(processor.activeSlot(), 6);
    EXPECT_EQ(processor.activeMemory().left(SimProcessor::kSlotBytes), slotImage);
    EXPECT_EQ(processor.activeMemory().mid(SimProcessor::kSlotBytes), memory.mid(SimProcessor::kSlotBytes));

    // The refresh handshake then answers with payload 06, the new active index.
    const t388sim::SimReaction refresh = feed(buildRefreshHandshakeFrame(3));
    ASSERT_EQ(refresh.answers.size(), 1);
    EXPECT_EQ(refresh.answers.first(), hex("550200C00638"));
}

TEST_F(SimCore, UseInitVolumeIsStoredAndAcknowledged)
{
    // Going on, off, on makes a stored value that never changes fail; every step gets the same
    // acknowledgement.
    for (bool on : {true, false, true}) {
        const t388sim::SimReaction r = feed(buildUseInitVolumeFrame(on, 3));
        ASSERT_EQ(r.answers.size(), 1);
        EXPECT_EQ(r.answers.first(), hex("550100ED12"));
        EXPECT_EQ(processor.useInitVolume(), on);
    }
}

// Begin keeps its seven argument bytes, the serial frame's bytes after start, length and command;
// each chunk is acknowledged; commit copies the buffer into a slot.
TEST_F(SimCore, StoreSequenceFillsTheSlotAndAnswersEveryStep)
{
    const QByteArray image = pattern(SimProcessor::kSlotBytes, 9);
    const QByteArray chain = hex("123456");
    const t388sim::SimReaction begin = feed(buildStoreBeginFrame(image, chain));
    ASSERT_EQ(begin.answers.size(), 1);
    EXPECT_EQ(begin.answers.first(), buildResponseFrame(0xBE, {}));
    EXPECT_EQ(processor.storeBeginArguments(), buildStoreBeginFrame(image, chain).mid(3, 7));

    int chunks = 0;
    // 60-byte chunks over 656 bytes: offsets 0 to 600, ten full chunks and a last one of 56 bytes,
    // 11 in all.
    for (int offset = 0; offset < image.size(); offset += 60, ++chunks) {
        const t388sim::SimReaction r = feed(buildStoreChunkFrame(offset, image.mid(offset, 60)));
        ASSERT_EQ(r.answers.size(), 1);
        EXPECT_EQ(r.answers.first(), buildResponseFrame(0xBD, {}));
    }
    EXPECT_EQ(chunks, 11);
    EXPECT_EQ(processor.storeBuffer(), image);
    // Slot index 3 is read before commit so the check below proves commit changed it; commit
    // number 4 fills index 3.
    const QByteArray before = processor.slot(3);

    const t388sim::SimReaction commit = feed(buildStoreCommitFrame(4, image));
    ASSERT_EQ(commit.answers.size(), 1);
    EXPECT_EQ(commit.answers.first(), hex("550100BC43"));
    EXPECT_EQ(processor.slot(3), image);
    EXPECT_NE(before, image);
    // The active memory is untouched until the slot is recalled.
    EXPECT_NE(processor.activeMemory().left(SimProcessor::kSlotBytes), image);
}

// A read is cut at the memory's end rather than refused: 58 bytes at 930 give the 9 bytes 930 to
// 938, and a start past the end gives an empty payload.
TEST_F(SimCore, ReadBeyondTheMemoryGivesWhatThereIs)
{
    const QByteArray memory = pattern(SimProcessor::kMemoryBytes, 3);
    ASSERT_TRUE(processor.setActiveMemory(memory));
    EXPECT_EQ(feed(buildReadBlockFrame(930, 58, 99)).answers.first(), buildResponseFrame(0xBF, memory.mid(930)));
    EXPECT_EQ(feed(buildReadBlockFrame(2000, 4, 99)).answers.first(), buildResponseFrame(0xBF, {}));
}

// A spoiled checksum and a mute command both go unanswered, yet both are recorded with command
// byte and checksum verdict; frames(code) filters the record by command.
TEST_F(SimCore, BadFramesAndLiveFramesAreRecordedButNotAnswered)
{
    QByteArray bad = buildHeartbeatFrame();
    // Index 3 is the checksum of the four-byte serial heartbeat, so the command stays readable
    // while the check fails.
    bad[3] = char(0xE4);
    EXPECT_TRUE(feed(bad).answers.isEmpty());
    EXPECT_TRUE(feed(hex("AA03150100E7")).answers.isEmpty()); // mute
    ASSERT_EQ(processor.frames().size(), 2);
    EXPECT_FALSE(processor.frames().at(0).checksumOk);
    EXPECT_EQ(processor.frames().at(0).command, 0x1C);
    EXPECT_TRUE(processor.frames().at(1).checksumOk);
    EXPECT_EQ(processor.frames().at(1).command, 0x15);
    EXPECT_EQ(processor.frames().at(1).arguments, hex("0100"));
    EXPECT_EQ(processor.frames(0x15).size(), 1);
    processor.clearFrames();
    EXPECT_TRUE(processor.frames().isEmpty());
}

// Wrong sizes are refused and change nothing: memory must be 939 bytes, slots 656 bytes at index 0
// to 9, and an out-of-range index reads as empty. setActiveSlot clamps, so 42 becomes 9.
TEST_F(SimCore, RefusesMemoryAndSlotsOfTheWrongSize)
{
    EXPECT_FALSE(processor.setActiveMemory(QByteArray(938, '\0')));
    EXPECT_FALSE(processor.setSlot(0, QByteArray(657, '\0')));
    EXPECT_FALSE(processor.setSlot(10, QByteArray(656, '\0')));
    EXPECT_TRUE(processor.slot(-1).isEmpty());
    EXPECT_EQ(processor.activeMemory(), SimProcessor::builtInImage());
    processor.setActiveSlot(42);
    EXPECT_EQ(processor.activeSlot(), 9);
}

// The crossover values are 16-bit little-endian: 28 00 is 40 and 5F 00 is 95.
TEST_F(SimCore, BuiltInImageHoldsPlausibleSettings)
{
    const QByteArray image = SimProcessor::builtInImage();
    ASSERT_EQ(image.size(), 939);
    // Music EQ band 1 at 80 Hz, Q 1.0, bell, 0 dB; the sub crossover at 40/95 Hz.
    EXPECT_EQ(image.mid(331, 5), hex("50000A0000"));
    EXPECT_EQ(image.mid(184 - 9, 2), hex("2800"));
    EXPECT_EQ(image.mid(188 - 9, 2), hex("5F00"));
    // Ten mode names; every slot starts as the image's first 656 bytes.
    EXPECT_EQ(image.mid(704, 7), QByteArray("KARAOKE"));
    EXPECT_EQ(SimProcessor().slot(9), image.left(656));
}

// One row of the fault table: the switches to set and the exact answer bytes expected.
struct FaultCase
{
    const char *name;
    SimFaults faults;
    // The answers to heartbeat, handshake, read of 4 bytes at 0, heartbeat.
    QList<QByteArray> expected;
    // Whether any of the four reactions asks the front end to hang up.
    bool hangUpOnLast = false;
};

class SimFaultSwitches : public ::testing::TestWithParam<FaultCase>
{
};

// Feeds four fixed frames to one processor under a row's faults and compares every answer byte,
// the hang-up flag and each reaction's latency, which must equal the configured value.
TEST_P(SimFaultSwitches, ShapeTheAnswers)
{
    SimProcessor processor;
    processor.setFaults(GetParam().faults);
    QList<QByteArray> answers;
    bool hungUp = false;
    for (const QByteArray &frame :
         {buildHeartbeatFrame(), buildHandshakeFrame(), buildReadBlockFrame(0, 4, 99), buildHeartbeatFrame()}) {
        const t388sim::SimReaction r = processor.receiveFrame(SimTransport::Serial, frame);
        answers += r.answers;
        hungUp = hungUp || r.hangUp;
        EXPECT_EQ(r.latencyMs, GetParam().faults.latencyMs);
    }
    EXPECT_EQ(answers, GetParam().expected);
    EXPECT_EQ(hungUp, GetParam().hangUpOnLast);
    EXPECT_EQ(processor.frames().size(), 4); // every frame is recorded whatever the faults
}

namespace {

// Answers of a processor with no faults in its starting state; the handshake carries slot index
// 00.
const QByteArray kBeat = QByteArray::fromHex("550100E31C");
const QByteArray kHand = QByteArray::fromHex("550200C0003E");
// A fresh processor's memory is the built-in image, so a read of n bytes at 0 answers with its
// first n bytes.
QByteArray readAnswer(int n)
{
    return buildResponseFrame(0xBF, SimProcessor::builtInImage().left(n));
}
// XORs the last byte, where the checksum sits, with 0x5A; the badChecksum row expects exactly this
// change to each answer.
QByteArray spoiled(QByteArray frame)
{
    frame[frame.size() - 1] = char(quint8(frame.back()) ^ 0x5A);
    return frame;
}
// Starts from default switches and lets the lambda set only the ones a row needs.
SimFaults faults(const std::function<void(SimFaults &)> &set)
{
    SimFaults f;
    set(f);
    return f;
}

} // namespace

// dropAnswer 2 loses the handshake's answer; shortReadBytes 3 on a 4-byte read leaves 1 byte,
// while 9 leaves 0 rather than going negative; duplicate sends each answer twice;
// hangUpAfterFrames 4 answers three frames and hangs up on the fourth unanswered.
INSTANTIATE_TEST_SUITE_P(
    Table, SimFaultSwitches,
    ::testing::Values(
        FaultCase{"none", {}, {kBeat, kHand, readAnswer(4), kBeat}},
        FaultCase{"silent", faults([](SimFaults &f) { f.silent = true; }), {}},
        FaultCase{"dropSecond", faults([](SimFaults &f) { f.dropAnswer = 2; }), {kBeat, readAnswer(4), kBeat}},
        FaultCase{
            "shortRead", faults([](SimFaults &f) { f.shortReadBytes = 3; }), {kBeat, kHand, readAnswer(1), kBeat}},
        FaultCase{"shortReadBeyond",
                  faults([](SimFaults &f) { f.shortReadBytes = 9; }),
                  {kBeat, kHand, readAnswer(0), kBeat}},
        FaultCase{"duplicate",
                  faults([](SimFaults &f) { f.duplicateAnswers = true; }),
                  {kBeat, kBeat, kHand, kHand, readAnswer(4), readAnswer(4), kBeat, kBeat}},
        FaultCase{"badChecksum",
                  faults([](SimFaults &f) { f.badChecksum = true; }),
                  {spoiled(kBeat), spoiled(kHand), spoiled(readAnswer(4)), spoiled(kBeat)}},
        FaultCase{"latency", faults([](SimFaults &f) { f.latencyMs = 40; }), {kBeat, kHand, readAnswer(4), kBeat}},
        FaultCase{"hangUpOnFourth",
                  faults([](SimFaults &f) { f.hangUpAfterFrames = 4; }),
                  {kBeat, kHand, readAnswer(4)},
                  true}),
    [](const auto &info) { return std::string(info.param.name); });

// Noise 00 13 and a zero-length start AA 00 are dropped, one whole frame is cut, and AA 03 15 01,
// two bytes short, stays in the buffer for the next call.
TEST(SimStream, CommandFramesAreCutOutOfTheStream)
{
    QByteArray serial = hex("00 13 AA 00 AA 01 1C E3 AA 03 15 01");
    QList<QByteArray> frames = t388sim::takeCommandFrames(serial, SimTransport::Serial);
    // Noise and a zero length are skipped; the incomplete frame waits.
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first(), hex("AA011CE3"));
    EXPECT_EQ(serial, hex("AA031501"));
    // The two missing bytes complete the waiting frame, and a second frame follows in the same
    // chunk.
    serial.append(hex("00 E7 AA 01 3F C0"));
    frames = t388sim::takeCommandFrames(serial, SimTransport::Serial);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames.at(0), hex("AA03150100E7"));
    EXPECT_EQ(frames.at(1), hex("AA013FC0"));
    EXPECT_TRUE(serial.isEmpty());

    // Over HID the padding after each frame is skipped; a 16-bit length spans reports.
    QByteArray hid = hex("AA 01 00 1C E3 00 00 00 AA 45 00 42");
    frames = t388sim::takeCommandFrames(hid, SimTransport::Hid);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first(), hex("AA01001CE3"));
    EXPECT_EQ(hid.size(), 4);
    // 69 more bytes make 73, exactly the announced frame.
    hid.append(QByteArray(69, '\x01'));
    frames = t388sim::takeCommandFrames(hid, SimTransport::Hid);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first().size(), 73);
    // Length bytes 01 11 read little-endian give 0x1101 = 4353; the start is thrown away and
    // nothing is kept.
    QByteArray huge = hex("AA 01 11 00");
    EXPECT_TRUE(t388sim::takeCommandFrames(huge, SimTransport::Hid).isEmpty()); // length 4353: dropped
    EXPECT_TRUE(huge.isEmpty());
}

// The 150 ms latency reaches the wire: both answers come no sooner than 140 ms, leaving room for
// timer granularity, and still in request order.
TEST_P(SimOverBothLinks, LatencyDelaysAnswersAndKeepsTheirOrder)
{
    Link link(GetParam());
    ASSERT_TRUE(link.ready) << link.error.toStdString();
    SimFaults f;
    f.latencyMs = 150;
    link.processor.setFaults(f);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(link.send(buildHeartbeatFrame()));
    ASSERT_TRUE(link.send(buildHandshakeFrame()));
    ASSERT_TRUE(link.waitResponses(2, 3000));
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_EQ(link.responses.at(0).code, 0xE3);
    EXPECT_EQ(link.responses.at(1).code, 0xC0);
}

// With hangUpAfterFrames 2 the second frame goes unanswered and the front end stops, which the
// studio's transport reports as an error.
TEST_P(SimOverBothLinks, HangUpAfterFramesDropsTheLine)
{
    Link link(GetParam());
    ASSERT_TRUE(link.ready) << link.error.toStdString();
    SimFaults f;
    f.hangUpAfterFrames = 2;
    link.processor.setFaults(f);
    QSignalSpy errors(&link.io, &T388WinIo::errorOccurred);
    // hungUp must fire exactly once, and the front end is then no longer running.
    QSignalSpy hungUp(link.frontEnd.get(), &t388sim::SimFrontEnd::hungUp);
    ASSERT_TRUE(link.send(buildHeartbeatFrame()));
    ASSERT_TRUE(link.waitResponses(1));
    ASSERT_TRUE(link.send(buildHandshakeFrame()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() >= 1; }, 2000));
    EXPECT_EQ(hungUp.count(), 1);
    EXPECT_FALSE(link.frontEnd->isRunning());
    ASSERT_EQ(link.responses.size(), 1); // the heartbeat was answered, the handshake not
    EXPECT_EQ(link.responses.first().code, 0xE3);
    const QString expected = GetParam() == SimTransport::Hid
                                 ? QStringLiteral("USB HID read completion failed: Input/output error")
                                 : QStringLiteral("Serial status failed: Input/output error");
    EXPECT_EQ(errors.first().first().toString(), expected);
}

// Expects 16 answers: begin, 11 chunks, commit, handshake, read and volume acknowledgement; the
// recall is the one frame unanswered, so 17 frames are recorded.
TEST_P(SimOverBothLinks, RecallAndStoreSequenceEndToEnd)
{
    Link link(GetParam());
    ASSERT_TRUE(link.ready) << link.error.toStdString();
    const QByteArray image = pattern(SimProcessor::kSlotBytes, 21);
    ASSERT_TRUE(link.send(buildStoreBeginFrame(image, hex("000000"))));
    for (int offset = 0; offset < image.size(); offset += 60)
        ASSERT_TRUE(link.send(buildStoreChunkFrame(offset, image.mid(offset, 60))));
    ASSERT_TRUE(link.send(buildStoreCommitFrame(5, image)));
    ASSERT_TRUE(link.send(buildRecallFrame(5, 3)));
    ASSERT_TRUE(link.send(buildRefreshHandshakeFrame(3)));
    ASSERT_TRUE(link.send(buildReadBlockFrame(0, 58, link.transportByte())));
    ASSERT_TRUE(link.send(buildUseInitVolumeFrame(true, 3)));
    ASSERT_TRUE(link.waitResponses(16, 3000));

    QList<quint8> codes;
    for (const DeviceResponse &r : link.responses)
        codes.append(r.code);
    QList<quint8> expected{0xBE};
    for (int i = 0; i < 11; ++i)
        expected.append(0xBD);
    expected += QList<quint8>{0xBC, 0xC0, 0xBF, 0xED};
    EXPECT_EQ(codes, expected);
    // Index 13 is the refresh handshake: payload 04 after recalling slot 5.
    EXPECT_EQ(link.responses.at(13).payload, hex("04"));
    // Recall copied the committed image to the start of the active memory, so the read returns its
    // first 58 bytes.
    EXPECT_EQ(link.responses.at(14).payload, image.left(58));
    EXPECT_EQ(link.processor.slot(4), image);
    EXPECT_EQ(link.processor.activeSlot(), 4);
    EXPECT_TRUE(link.processor.useInitVolume());
    EXPECT_EQ(link.processor.frames().size(), 17);
}

// After hang-up and restart, COM31 must still reach the processor, shown by a recorded heartbeat.
// No Link is used here, so the exposed names are cleared by hand.
TEST(SimFrontEnds, PseudoTerminalStartedAgainKeepsItsPortName)
{
    SimProcessor processor;
    SimPty pty(&processor);
    ASSERT_TRUE(pty.start());
    pty.exposeAsPort(QStringLiteral("COM31"));
    pty.hangUp();
    EXPECT_FALSE(pty.isRunning());
    ASSERT_TRUE(pty.start());
    T388WinIo io;
    QString error;
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM31"), &error)) << error.toStdString();
    ASSERT_TRUE(io.write(buildHeartbeatFrame()));
    EXPECT_TRUE(processor.waitForFrames(1, 2000));
    SimPty::clearExposedPorts();
}

// While setOpenError holds ENODEV, openHid fails with a message ending in that number; once
// cleared, the device opens again and answers a heartbeat.
TEST(SimFrontEnds, HidDeviceCanRefuseAndComeBack)
{
    SimProcessor processor;
    SimHidDevice hid(&processor);
    ASSERT_TRUE(hid.start());
    T388WinIo io;
    QString error;
    ASSERT_TRUE(io.openHid(0x10C4, 0x0321, nullptr, &error)) << error.toStdString();
    hid.hangUp(); // unplugged ...
    hid.setOpenError(ENODEV);
    EXPECT_FALSE(io.openHid(0x10C4, 0x0321, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("T388 USB HID is present but cannot be opened. Close the original T388 app and "
                                    "retry. Windows error %1")
                         .arg(ENODEV));
    hid.setOpenError(0); // ... and plugged in again
    ASSERT_TRUE(io.openHid(0x10C4, 0x0321, nullptr, &error)) << error.toStdString();
    EXPECT_TRUE(hid.isRunning());
    // Three open attempts were made, one of them refused, and the count must be 2.
    EXPECT_EQ(hid.openCount(), 2);
    QByteArray received;
    QObject::connect(&io, &T388WinIo::bytesReceived, &io, [&](const QByteArray &b) { received += b; });
    ASSERT_TRUE(io.write(buildHeartbeatFrame()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.startsWith(hex("550100E31C")); }, 2000));
}
