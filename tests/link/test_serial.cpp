// The Bluetooth serial link over a pseudo-terminal: port listing, line settings, writes,
// the poll and its failures, stalls and closing.

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/LinkTimings.h"
#include "link/T388WinIo.h"
#include "link/sys/SerialDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <sys/stat.h>
#include <termios.h>

using t388sim::SimProcessor;
using t388sim::SimPty;

namespace {

class SerialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        started = pty.start(&error);
        pty.exposeAsPort(QStringLiteral("COM7"));
    }
    void TearDown() override
    {
        SimPty::clearExposedPorts();
        t388sys::setSerialDevRootForTesting(QString());
    }
    bool open() { return io.openSerial(QStringLiteral("COM7"), &error); }

    SimProcessor processor;
    SimPty pty{&processor};
    T388WinIo io;
    QString error;
    bool started = false;
};

} // namespace

TEST_F(SerialTest, OpenSetsLabelModeAndLineSettings)
{
    ASSERT_TRUE(started) << error.toStdString();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(io.openSerial(QStringLiteral("com7"), &error)) << error.toStdString();
    // The open is a blocking call into the worker; it must stay short.
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_TRUE(io.isOpen());
    EXPECT_EQ(io.mode(), T388WinIo::Serial);
    EXPECT_EQ(io.label(), QStringLiteral("COM7"));

    struct termios tio = {};
    ASSERT_TRUE(pty.lineSettings(&tio));
    EXPECT_EQ(cfgetispeed(&tio), speed_t(B115200));
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B115200));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & PARENB, 0u);
    EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST_F(SerialTest, FramesGoOutUnchanged)
{
    ASSERT_TRUE(started && open());
    ASSERT_TRUE(io.write(buildHeartbeatFrame()));
    // Bytes a terminal would translate (CR, LF, XON, XOFF) pass unchanged as well.
    const QByteArray chunk = buildStoreChunkFrame(0x0A, QByteArray::fromHex("0D0A1113FF00"));
    ASSERT_TRUE(io.write(chunk));
    ASSERT_TRUE(processor.waitForFrames(2, 2000));
    EXPECT_EQ(processor.frames().at(0).raw, QByteArray::fromHex("AA011CE3"));
    EXPECT_EQ(processor.frames().at(1).raw, chunk);
    EXPECT_TRUE(processor.frames().at(1).checksumOk);
}

TEST_F(SerialTest, PollDeliversAtMost4096BytesInOrder)
{
    ASSERT_TRUE(started && open());
    QList<QByteArray> deliveries;
    QObject::connect(&io, &T388WinIo::bytesReceived, &io, [&](const QByteArray &b) { deliveries.append(b); });
    QByteArray sent(5000, '\0');
    for (int i = 0; i < sent.size(); ++i)
        sent[i] = char((i * 13) & 0xFF);
    pty.sendRaw(sent);
    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received.clear();
            for (const QByteArray &d : deliveries)
                received += d;
            return received.size() >= sent.size();
        },
        3000));
    EXPECT_EQ(received, sent);
    EXPECT_GE(deliveries.size(), 2);
    for (const QByteArray &d : deliveries)
        EXPECT_LE(d.size(), 4096);
}

TEST_F(SerialTest, PollIntervalComesFromTheLinkTimings)
{
    ASSERT_TRUE(started);
    LinkTimings slow;
    slow.serialPollMs = 400;
    setLinkTimingsForTesting(slow);
    const bool opened = open();
    setLinkTimingsForTesting(LinkTimings());
    ASSERT_TRUE(opened) << error.toStdString();
    QSignalSpy bytes(&io, &T388WinIo::bytesReceived);
    QElapsedTimer clock;
    clock.start();
    pty.sendRaw(buildHeartbeatFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytes.count() >= 1; }, 3000));
    // The first poll comes one interval after the open.
    EXPECT_GE(clock.elapsed(), 300);
}

TEST_F(SerialTest, QuietLinePostsNothing)
{
    ASSERT_TRUE(started && open());
    QSignalSpy bytes(&io, &T388WinIo::bytesReceived);
    QSignalSpy errors(&io, &T388WinIo::errorOccurred);
    QTest::qWait(150);
    EXPECT_EQ(bytes.count(), 0);
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(SerialTest, HangUpIsReportedByTheStatusQueryOnEveryPoll)
{
    ASSERT_TRUE(started && open());
    QSignalSpy errors(&io, &T388WinIo::errorOccurred);
    pty.hangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() >= 2; }, 2000));
    EXPECT_EQ(errors.first().first().toString(), QStringLiteral("Serial status failed: Input/output error"));
    EXPECT_TRUE(io.isOpen()); // the transport leaves closing to its user
    io.close();
    QTest::qWait(60);
    const int afterClose = errors.count();
    QTest::qWait(100);
    EXPECT_EQ(errors.count(), afterClose);
}

TEST_F(SerialTest, UnlistedPortCannotBeOpened)
{
    ASSERT_TRUE(started);
    EXPECT_FALSE(io.openSerial(QStringLiteral("COM99"), &error));
    EXPECT_EQ(error, QStringLiteral("Cannot open COM99 (Windows error %1)").arg(ENOENT));
    EXPECT_FALSE(io.isOpen());
    EXPECT_EQ(io.mode(), T388WinIo::None);
    // A device path is never taken for a port name.
    EXPECT_FALSE(io.openSerial(pty.slavePath(), &error));
    EXPECT_FALSE(io.isOpen());
}

TEST_F(SerialTest, PortHeldByThisProcessIsRefusedAsBusy)
{
    ASSERT_TRUE(started && open());
    T388WinIo other;
    QString otherError;
    EXPECT_FALSE(other.openSerial(QStringLiteral("COM7"), &otherError));
    EXPECT_EQ(otherError, QStringLiteral("Cannot open COM7 (Windows error 16)"));
    EXPECT_FALSE(other.isOpen());
    // The refused open left nothing behind: once the holder lets go, it opens.
    io.close();
    QTest::qWait(50);
    EXPECT_TRUE(other.openSerial(QStringLiteral("COM7"), &otherError)) << otherError.toStdString();
}

TEST_F(SerialTest, PortHeldByAnotherProcessIsRefusedAsBusy)
{
    ASSERT_TRUE(started);
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        GTEST_SKIP() << "flock(1) is not installed";
    QProcess holder;
    // One process from start to end (no fork, exec all the way), so killing it frees the lock.
    holder.start(flock, {QStringLiteral("--no-fork"), QStringLiteral("--exclusive"), pty.slavePath(),
                         QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo locked; exec sleep 20")});
    ASSERT_TRUE(holder.waitForStarted(2000));
    ASSERT_TRUE(holder.waitForReadyRead(3000));
    ASSERT_TRUE(holder.readAll().contains("locked"));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(open());
    EXPECT_LT(clock.elapsed(), 500); // refused at once, never waiting for the holder
    EXPECT_EQ(error, QStringLiteral("Cannot open COM7 (Windows error 16)"));
    EXPECT_FALSE(io.isOpen());

    holder.kill();
    holder.waitForFinished(2000);
    EXPECT_TRUE(open()) << error.toStdString();
}

TEST_F(SerialTest, SomethingThatIsNoTerminalFailsReadingItsSettings)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("not-a-tty"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    t388sys::setSerialPortsForTesting(QList<t388sys::SerialPortEntry>{{QStringLiteral("COM8"), fifo}});
    EXPECT_FALSE(io.openSerial(QStringLiteral("COM8"), &error));
    EXPECT_EQ(error, QStringLiteral("GetCommState COM8 failed (%1)").arg(ENOTTY));
    EXPECT_FALSE(io.isOpen());
}

TEST_F(SerialTest, WriteGivesUpAfter900Milliseconds)
{
    ASSERT_TRUE(started && open());
    QSignalSpy errors(&io, &T388WinIo::errorOccurred);
    pty.setReadingPaused(true);
    // Far more than the line holds while nobody reads it.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(io.write(QByteArray(512 * 1024, '\x11')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() >= 1; }, 5000));
    const qint64 took = clock.elapsed();
    EXPECT_EQ(errors.first().first().toString(),
              QStringLiteral("Serial write failed on COM7 (Windows error %1)").arg(ETIMEDOUT));
    EXPECT_GE(took, 850);
    EXPECT_LT(took, 4000);
}

// Writes queued behind one that found the line stalled are dropped, so a blocking call
// after a stall waits at most one bounded write, not the whole backlog.
TEST(SerialStall, OpenAndShutdownAfterAStalledLineWaitAtMostOneWrite)
{
    constexpr int kQueuedWrites = 5;
    constexpr qint64 kOneWriteBoundMs = 900;
    for (const bool reopen : {true, false}) {
        SCOPED_TRACE(reopen ? "open" : "shutdown");
        SimProcessor processor;
        SimPty pty(&processor);
        ASSERT_TRUE(pty.start());
        pty.exposeAsPort(QStringLiteral("COM7"));
        T388WinIo io;
        QString error;
        ASSERT_TRUE(io.openSerial(QStringLiteral("COM7"), &error)) << error.toStdString();
        pty.setReadingPaused(true);
        // Each frame alone is more than the line holds while nobody reads it.
        for (int i = 0; i < kQueuedWrites; ++i)
            ASSERT_TRUE(io.write(QByteArray(128 * 1024, char(0x11 + i))));

        QElapsedTimer blocked;
        blocked.start();
        if (reopen)
            EXPECT_TRUE(io.openSerial(QStringLiteral("COM7"), &error)) << error.toStdString();
        else
            io.shutdown();
        const qint64 took = blocked.elapsed();
        std::cout << "[ info ] " << (reopen ? "open" : "shutdown") << " after " << kQueuedWrites
                  << " writes on a stalled line blocked " << took << " ms\n";
        EXPECT_LT(took, 2 * kOneWriteBoundMs);
        SimPty::clearExposedPorts();
    }
}

// Closing never waits for the line to drain: what the port has not sent yet is dropped.
TEST_F(SerialTest, CloseDiscardsOutputTheLineHasNotSent)
{
    ASSERT_TRUE(started && open());
    pty.setReadingPaused(true);
    // Fits into the line at once, so the write itself succeeds before the close runs.
    constexpr int kFrames = 2000;
    QByteArray beats;
    for (int i = 0; i < kFrames; ++i)
        beats += buildHeartbeatFrame();
    ASSERT_TRUE(io.write(beats));
    io.close();
    io.shutdown(); // waits for the worker, so the close has run
    pty.setReadingPaused(false);
    EXPECT_FALSE(processor.waitForFrames(kFrames, 1000));
    EXPECT_LT(processor.frames(0x1C).size(), kFrames);
}

TEST_F(SerialTest, PortsAreListedByComNameFromTheDeviceFolder)
{
    ASSERT_TRUE(started);
    SimPty::clearExposedPorts();
    t388sys::setSerialPortsForTesting(std::nullopt);
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    auto link = [&](const QString &target, const QString &name) { return QFile::link(target, dev.filePath(name)); };
    ASSERT_TRUE(link(QStringLiteral("/dev/null"), QStringLiteral("ttyUSB0")));
    ASSERT_TRUE(link(QStringLiteral("/dev/null"), QStringLiteral("ttyACM3")));
    ASSERT_TRUE(link(QStringLiteral("/dev/null"), QStringLiteral("rfcomm0")));
    ASSERT_TRUE(link(pty.slavePath(), QStringLiteral("rfcomm12")));
    ASSERT_TRUE(link(QStringLiteral("/dev/null"), QStringLiteral("ttyS0")));            // never listed
    ASSERT_TRUE(link(QStringLiteral("/dev/null"), QStringLiteral("rfcommX")));          // no number
    ASSERT_TRUE(link(dev.filePath(QStringLiteral("gone")), QStringLiteral("ttyUSB1"))); // dangling
    QFile plain(dev.filePath(QStringLiteral("rfcomm5")));                               // not a device
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    t388sys::setSerialDevRootForTesting(dev.path());

    EXPECT_EQ(T388WinIo::availablePorts(), (QStringList{QStringLiteral("COM0"), QStringLiteral("COM12"),
                                                        QStringLiteral("COM1000"), QStringLiteral("COM2003")}));
    const QList<t388sys::SerialPortEntry> table = t388sys::serialPortTable();
    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table.at(1).devicePath, QFileInfo(pty.slavePath()).canonicalFilePath()); // links followed

    // The listed name reaches the simulator behind the link.
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM12"), &error)) << error.toStdString();
    ASSERT_TRUE(io.write(buildHeartbeatFrame()));
    EXPECT_TRUE(processor.waitForFrames(1, 2000));
}
