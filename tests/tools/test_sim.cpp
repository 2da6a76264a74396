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

#include <memory>

using t388sim::SimFaults;
using t388sim::SimFrame;
using t388sim::SimHidDevice;
using t388sim::SimProcessor;
using t388sim::SimPty;
using t388sim::SimTransport;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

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
    explicit Link(SimTransport transport) : m_transport(transport)
    {
        if (transport == SimTransport::Serial) {
            auto pty = std::make_unique<SimPty>(&processor);
            ready = pty->start();
            pty->exposeAsPort(QStringLiteral("COM12"));
            frontEnd = std::move(pty);
            ready = ready && io.openSerial(QStringLiteral("COM12"), &error);
        } else {
            auto hid = std::make_unique<SimHidDevice>(&processor);
            ready = hid->start(&error);
            frontEnd = std::move(hid);
            ready = ready && io.openHid(0x10C4, 0x0321, nullptr, &error);
        }
        QObject::connect(&io, &T388WinIo::bytesReceived, &io, [this](const QByteArray &bytes) {
            const QList<DeviceResponse> parsed = parseResponseStream(m_buffer, bytes);
            responses.append(parsed);
        });
    }
    ~Link() { SimPty::clearExposedPorts(); }

    int transportByte() const { return m_transport == SimTransport::Hid ? 0 : 99; }

    bool send(const QByteArray &frame) { return io.write(frame, &error); }
    bool waitResponses(int count, int timeoutMs = 2000)
    {
        return QTest::qWaitFor([&] { return responses.size() >= count; }, timeoutMs);
    }

    SimProcessor processor;
    std::unique_ptr<t388sim::SimFrontEnd> frontEnd;
    T388WinIo io;
    QList<DeviceResponse> responses;
    QString error;
    bool ready = false;

private:
    SimTransport m_transport;
    QByteArray m_buffer;
};

class SimOverBothLinks : public ::testing::TestWithParam<SimTransport>
{
};

} // namespace

TEST_P(SimOverBothLinks, AnswersHeartbeatHandshakeAndReadBlockExactly)
{
    Link link(GetParam());
    ASSERT_TRUE(link.ready) << link.error.toStdString();
    link.processor.setActiveSlot(3);
    const QByteArray memory = pattern(SimProcessor::kMemoryBytes, 5);
    ASSERT_TRUE(link.processor.setActiveMemory(memory));

    ASSERT_TRUE(link.send(buildHeartbeatFrame()));
    ASSERT_TRUE(link.send(buildHandshakeFrame()));
    ASSERT_TRUE(link.send(buildReadBlockFrame(0, 58, link.transportByte())));
    ASSERT_TRUE(link.send(buildReadBlockFrame(928, 11, link.transportByte())));
    ASSERT_TRUE(link.waitResponses(4));

    ASSERT_EQ(link.responses.size(), 4);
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
    EXPECT_EQ(frames.at(2).arguments, hex("00003A00") + QByteArray(1, char(link.transportByte())));
    EXPECT_EQ(frames.at(3).arguments, hex("A0030B00") + QByteArray(1, char(link.transportByte())));
    for (const SimFrame &f : frames) {
        EXPECT_EQ(f.transport, GetParam());
        EXPECT_TRUE(f.checksumOk);
        EXPECT_TRUE(f.timeUtc.isValid());
        EXPECT_EQ(f.timeUtc.timeSpec(), Qt::UTC);
    }
    EXPECT_LE(frames.first().elapsedMs, frames.last().elapsedMs);
    const QByteArray firstOnWire = GetParam() == SimTransport::Hid ? hex("AA01001CE3") : hex("AA011CE3");
    EXPECT_EQ(frames.first().raw, firstOnWire);
}

INSTANTIATE_TEST_SUITE_P(Links, SimOverBothLinks, ::testing::Values(SimTransport::Serial, SimTransport::Hid),
                         [](const auto &info) {
                             return std::string(info.param == SimTransport::Hid ? "Hid" : "Serial");
                         });
