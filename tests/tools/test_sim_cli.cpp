// The t388-sim command, run as a developer runs it: a link to its pseudo-terminal that the
// studio lists as a COM port, the processor's answers, the frame log and a clean exit.

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/ResponseParser.h"
#include "link/T388WinIo.h"
#include "link/sys/SerialDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The simulator binary under the build folder named by T388_BINARY_DIR; SetUp checks that it is
// executable before each test.
QString simProgram()
{
    return qEnvironmentVariable("T388_BINARY_DIR") + QStringLiteral("/tools/t388-sim");
}

// Byte i is (i*11 + 3) mod 256, so 03, 0E, 19 for i = 0, 1, 2.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 11 + 3) & 0xFF);
    return bytes;
}

class SimCommand : public ::testing::Test
{
protected:
    // The temporary folder becomes the serial device root, so the port list is built from it,
    // where the rfcomm200 link shows as COM200.
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(simProgram()).isExecutable()) << simProgram().toStdString();
        ASSERT_TRUE(dir.isValid());
        link = dir.filePath(QStringLiteral("rfcomm200"));
        t388sys::setSerialPortsForTesting(std::nullopt);
        t388sys::setSerialDevRootForTesting(dir.path());
    }
    // Restores the real device root and kills a simulator a failed test left running, so it does
    // not keep the link.
    void TearDown() override
    {
        t388sys::setSerialDevRootForTesting(QString());
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(3000);
        }
    }
    // The simulator's stderr goes to the test output. QFileInfo::exists follows the link, so both
    // checks together require a link whose target is already there.
    bool startSim(const QStringList &extra)
    {
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(simProgram(), QStringList{QStringLiteral("--link"), link} + extra);
        return sim.waitForStarted(3000)
               && QTest::qWaitFor([&] { return QFileInfo(link).isSymLink() && QFileInfo(link).exists(); }, 5000);
    }
    // Returns the exit code, or -100 when the run takes longer than 5 s and -101 when it crashed,
    // values a normal exit code does not take.
    int runToEnd(const QStringList &arguments, QByteArray *stderrText)
    {
        QProcess p;
        p.start(simProgram(), arguments);
        if (!p.waitForFinished(5000))
            return -100;
        *stderrText = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101;
    }

    QTemporaryDir dir;
    QString link;
    QProcess sim;
};

} // namespace

// Serves a 939-byte image as slot 5 and logs frames; checks the port list, three answers, a zero
// exit on SIGTERM with the link removed, and one log line per frame.
TEST_F(SimCommand, ServesAsComPortAnswersLogsAndRemovesItsLink)
{
    const QByteArray image = pattern(939);
    const QString imagePath = dir.filePath(QStringLiteral("image.bin"));
    const QString logPath = dir.filePath(QStringLiteral("frames.log"));
    {
        QFile f(imagePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    ASSERT_TRUE(startSim({QStringLiteral("--image"), imagePath, QStringLiteral("--slot"), QStringLiteral("5"),
                          QStringLiteral("--log"), logPath}));

    EXPECT_EQ(T388WinIo::availablePorts(), QStringList{QStringLiteral("COM200")});
    T388WinIo io;
    QString error;
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM200"), &error)) << error.toStdString();
    QByteArray buffer;
    QList<DeviceResponse> responses;
    QObject::connect(&io, &T388WinIo::bytesReceived, &io,
                     [&](const QByteArray &b) { responses += parseResponseStream(buffer, b); });
    ASSERT_TRUE(io.write(buildHeartbeatFrame()));
    ASSERT_TRUE(io.write(buildHandshakeFrame()));
    ASSERT_TRUE(io.write(buildReadBlockFrame(0, 58, 99)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return responses.size() >= 3; }, 3000));
    EXPECT_EQ(responses.at(0).raw, QByteArray::fromHex("550100E31C"));
    EXPECT_EQ(responses.at(1).payload, QByteArray::fromHex("04")); // slot 5 is index 4
    EXPECT_EQ(responses.at(2).payload, image.left(58));

    // SIGTERM ends it cleanly and the link goes away.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    // A line is a UTC timestamp with milliseconds, a space, then the frame in spaced hex; the
    // read-block line ends with 63 before its checksum, the serial transport byte 99.
    const QRegularExpression line(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z (.+)$"));
    const QStringList hexes{QStringLiteral("AA 01 1C E3"), QStringLiteral("AA 01 3F C0"),
                            QStringLiteral("AA 06 40 00 00 3A 00 63 1D")};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(lines.at(i)));
        ASSERT_TRUE(m.hasMatch()) << lines.at(i).toStdString();
        EXPECT_EQ(m.captured(1), hexes.at(i));
    }
}

// --silent must hold back every answer, checked over 300 ms. QProcess has no call for SIGINT, so
// kill sends it directly.
TEST_F(SimCommand, SilentSimulatorAnswersNothingAndStopsOnSigint)
{
    ASSERT_TRUE(startSim({QStringLiteral("--silent"), QStringLiteral("--latency-ms"), QStringLiteral("5")}));
    T388WinIo io;
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM200")));
    QByteArray received;
    QObject::connect(&io, &T388WinIo::bytesReceived, &io, [&](const QByteArray &b) { received += b; });
    ASSERT_TRUE(io.write(buildHeartbeatFrame()));
    QTest::qWait(300);
    EXPECT_TRUE(received.isEmpty());

    ASSERT_EQ(::kill(pid_t(sim.processId()), SIGINT), 0);
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// Each set must exit with code 2: no --link, an image one byte short of 939, slot 11, a
// non-numeric latency, and a link path where a regular file already is, whose content must
// survive.
TEST_F(SimCommand, RefusesBadArguments)
{
    const QString shortImage = dir.filePath(QStringLiteral("short.bin"));
    {
        QFile f(shortImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(938, '\0'));
    }
    const QString occupied = dir.filePath(QStringLiteral("occupied"));
    {
        QFile f(occupied);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    QByteArray err;
    EXPECT_EQ(runToEnd({}, &err), 2);
    EXPECT_TRUE(err.contains("--link")) << err.toStdString();
    EXPECT_EQ(runToEnd({QStringLiteral("--link"), link, QStringLiteral("--image"), shortImage}, &err), 2);
    EXPECT_TRUE(err.contains("938")) << err.toStdString();
    EXPECT_EQ(runToEnd({QStringLiteral("--link"), link, QStringLiteral("--slot"), QStringLiteral("11")}, &err), 2);
    EXPECT_EQ(runToEnd({QStringLiteral("--link"), link, QStringLiteral("--latency-ms"), QStringLiteral("x")}, &err), 2);
    EXPECT_EQ(runToEnd({QStringLiteral("--link"), occupied}, &err), 2);
    EXPECT_TRUE(err.contains("already exists")) << err.toStdString();
    QFile kept(occupied);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    // None of the refused runs created the link.
    EXPECT_FALSE(QFileInfo(link).exists());
}

// A link that is already there is the user's: refused, and still there afterwards.
TEST_F(SimCommand, LeavesAnExistingLinkAlone)
{
    const QString target = dir.filePath(QStringLiteral("users-device"));
    // Both a working and a dangling link are tried; the dangling one matters because a check that
    // follows the link finds nothing there.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link");
        // Each round starts with neither link nor target, so the first round's files do not shape
        // the second.
        QFile::remove(link);
        QFile::remove(target);
        if (!dangling) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QFile::link(target, link));
        QByteArray err;
        EXPECT_EQ(runToEnd({QStringLiteral("--link"), link}, &err), 2);
        EXPECT_TRUE(err.contains("already exists")) << err.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // Comparing the target shows the link was not replaced by one pointing elsewhere.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    }
}
