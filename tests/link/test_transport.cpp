// The transport object: GUI-side rules, the worker thread, shut-down and the guard that
// keeps bytes and errors of an earlier link from reaching the next one.

#include "link/Frames.h"
#include "link/T388WinIo.h"
#include "link/sys/SerialDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

using t388sim::SimProcessor;
using t388sim::SimPty;

namespace {

// Threads of this process whose system name is the worker's (cut to 15 characters).
int workerThreadsRunning()
{
    // Each subdirectory of /proc/self/task is one thread of this process, and its comm file holds
    // that thread's name followed by a newline, which trimmed() drops. A thread that ends between
    // the listing and the open fails the open and is simply not counted.
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "T388TransportWo")
            ++count;
    }
    return count;
}

// A simulated processor on a pseudo-terminal, listed under a COM name.
struct PtyPort
{
    explicit PtyPort(const QString &name)
    {
        // started records whether the pseudo-terminal came up; exposeAsPort runs either way, so
        // every test asserts started before opening the port.
        started = pty.start();
        pty.exposeAsPort(name);
    }
    SimProcessor processor;
    // processor is declared before pty, so it is built first and destroyed last, and it outlives
    // the pty that is handed its address.
    SimPty pty{&processor};
    bool started = false;
};

class TransportTest : public ::testing::Test
{
protected:
    // Drops the COM names a test exposed, so a name from one test cannot resolve in the next.
    void TearDown() override { SimPty::clearExposedPorts(); }
};

} // namespace

TEST_F(TransportTest, WriteWhileClosedIsRefusedWhateverTheFrame)
{
    T388WinIo io;
    // An empty frame and a non-empty one must be refused with the same text, so the closed refusal
    // does not depend on the bytes written.
    for (const QByteArray &frame : {QByteArray(), QByteArray::fromHex("AA011CE3")}) {
        QString error;
        EXPECT_FALSE(io.write(frame, &error));
        EXPECT_EQ(error, QStringLiteral("T388 transport is not open"));
    }
    EXPECT_FALSE(io.write(QByteArray::fromHex("AA011CE3"))); // the error text is optional
    EXPECT_FALSE(io.isOpen());
    EXPECT_EQ(io.mode(), T388WinIo::None);
    EXPECT_TRUE(io.label().isEmpty());
}

TEST_F(TransportTest, EmptyWriteWhileOpenSendsNothing)
{
    PtyPort port(QStringLiteral("COM7"));
    ASSERT_TRUE(port.started);
    T388WinIo io;
    QString error;
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM7"), &error)) << error.toStdString();

    // An empty write while open reports success; the single frame counted below shows it put
    // nothing on the line.
    EXPECT_TRUE(io.write(QByteArray(), &error));
    EXPECT_TRUE(io.write(buildFrame(QByteArray::fromHex("011C")), &error));
    ASSERT_TRUE(port.processor.waitForFrames(1, 2000));
    // The extra wait lets any stray bytes from the empty write arrive as a second frame before the
    // count is taken.
    QTest::qWait(100);
    ASSERT_EQ(port.processor.frames().size(), 1);
    EXPECT_EQ(port.processor.frames().first().raw, QByteArray::fromHex("AA011CE3"));
}

TEST_F(TransportTest, CloseReportsClosedAtOnce)
{
    PtyPort port(QStringLiteral("COM3"));
    ASSERT_TRUE(port.started);
    T388WinIo io;
    // A lower-case name opens the port, and label() reports it upper-cased.
    ASSERT_TRUE(io.openSerial(QStringLiteral("com3")));
    EXPECT_TRUE(io.isOpen());
    EXPECT_EQ(io.mode(), T388WinIo::Serial);
    EXPECT_EQ(io.label(), QStringLiteral("COM3"));

    io.close(); // no event loop turn: the worker has not run its close yet
    // The GUI-side state changes at once, before the worker has run the queued close.
    EXPECT_FALSE(io.isOpen());
    EXPECT_EQ(io.mode(), T388WinIo::None);
    EXPECT_TRUE(io.label().isEmpty());
    QString error;
    EXPECT_FALSE(io.write(QByteArray::fromHex("AA011CE3"), &error));
    EXPECT_EQ(error, QStringLiteral("T388 transport is not open"));

    // The queued close runs before the next open, which may take the port again at once.
    EXPECT_TRUE(io.openSerial(QStringLiteral("COM3"), &error)) << error.toStdString();
    EXPECT_TRUE(io.write(buildFrame(QByteArray::fromHex("011C"))));
    EXPECT_TRUE(port.processor.waitForFrames(1, 2000));
}

TEST_F(TransportTest, BytesAreEmittedOnTheGuiThreadInOrder)
{
    PtyPort port(QStringLiteral("COM4"));
    ASSERT_TRUE(port.started);
    T388WinIo io;
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM4")));
    QByteArray received;
    bool otherThread = false;
    // The slot's context is io itself, so a queued call runs on io's thread; otherThread records
    // any call made on another one.
    QObject::connect(&io, &T388WinIo::bytesReceived, &io, [&](const QByteArray &bytes) {
        received += bytes;
        otherThread = otherThread || QThread::currentThread() != io.thread();
    });
    QByteArray sent;
    // char(i) wraps, so the 300 bytes are 0 to 255 followed by 0 to 43; sending them as 100 and
    // then 200 bytes makes the order check span a write boundary.
    for (int i = 0; i < 300; ++i)
        sent.append(char(i));
    port.pty.sendRaw(sent.left(100));
    port.pty.sendRaw(sent.mid(100));
    // The bytes are accumulated and compared by total size, so the test does not depend on how
    // many signals carry them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= sent.size(); }, 2000));
    EXPECT_EQ(received, sent);
    EXPECT_FALSE(otherThread);
}

TEST_F(TransportTest, ShutdownStopsTheWorkerOnce)
{
    // The thread count covers the whole process, so the test first waits until no worker from an
    // earlier test is left; that makes before 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workerThreadsRunning() == 0; }, 2000));
    const int before = 0;
    auto io = std::make_unique<T388WinIo>();
    // Constructing the transport starts its worker thread, before any open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workerThreadsRunning() == before + 1; }, 2000));

    io->shutdown();
    // wait() returns as the thread finishes; the system thread is gone a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return workerThreadsRunning() == before; }, 2000));
    EXPECT_FALSE(io->isOpen());
    io->shutdown(); // a second shut-down does nothing

    QString error;
    // After a shut-down every open fails with the worker error, while write still reports the
    // closed state.
    EXPECT_FALSE(io->openSerial(QStringLiteral("COM4"), &error));
    EXPECT_EQ(error, QStringLiteral("T388 transport worker is not running"));
    error.clear();
    EXPECT_FALSE(io->openHid(0x10C4, 0x0321, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("T388 transport worker is not running"));
    EXPECT_FALSE(io->write(QByteArray::fromHex("AA011CE3"), &error));
    EXPECT_EQ(error, QStringLiteral("T388 transport is not open"));
    io.reset(); // the destructor after a shut-down does nothing more
}

TEST_F(TransportTest, DestructorClosesTheLinkAndStopsTheWorker)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return workerThreadsRunning() == 0; }, 2000));
    const int before = 0;
    PtyPort port(QStringLiteral("COM9"));
    ASSERT_TRUE(port.started);
    {
        T388WinIo io;
        ASSERT_TRUE(io.openSerial(QStringLiteral("COM9")));
        // While a link is open, exactly one worker thread exists.
        EXPECT_EQ(workerThreadsRunning(), before + 1);
    }
    // Leaving the scope runs the destructor, which has to close the port and end the thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return workerThreadsRunning() == before; }, 2000));
    // The port was released: another transport takes it.
    T388WinIo again;
    QString error;
    EXPECT_TRUE(again.openSerial(QStringLiteral("COM9"), &error)) << error.toStdString();
}

TEST_F(TransportTest, BytesOfAnEarlierLinkNeverReachTheNextOne)
{
    PtyPort first(QStringLiteral("COM1"));
    PtyPort second(QStringLiteral("COM2"));
    ASSERT_TRUE(first.started && second.started);
    T388WinIo io;
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM1")));
    QByteArray received;
    QObject::connect(&io, &T388WinIo::bytesReceived, &io, [&](const QByteArray &b) { received += b; });

    // The first line talks; the GUI thread is busy, so the worker's posts pile up.
    QTimer chatter;
    // The timer's context is the first pty, and it fires only while the event loop runs, so the
    // first line keeps sending every 5 ms only during the wait after the switch.
    QObject::connect(&chatter, &QTimer::timeout, &first.pty, [&] { first.pty.sendRaw(QByteArray(16, 'A')); });
    first.pty.sendRaw(QByteArray(16, 'A'));
    // msleep blocks the GUI thread without handling events, so the first line's bytes are posted
    // but not yet delivered when the second open happens.
    QThread::msleep(120);
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM2")));
    chatter.start(5);
    second.pty.sendRaw(QByteArray(8, 'B'));
    QTest::qWait(200);
    // Only the second line's 8 bytes may arrive; any 'A' would be bytes of the first link that got
    // through.
    EXPECT_EQ(received, QByteArray(8, 'B'));
}

TEST_F(TransportTest, ErrorsOfAnEarlierLinkNeverReachTheNextOne)
{
    PtyPort first(QStringLiteral("COM1"));
    PtyPort second(QStringLiteral("COM2"));
    ASSERT_TRUE(first.started && second.started);
    T388WinIo io;
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM1")));
    QSignalSpy errors(&io, &T388WinIo::errorOccurred);
    first.pty.hangUp();
    QThread::msleep(120); // the worker reports the hang-up on every poll meanwhile
    // The hang-up errors posted during the sleep belong to the COM1 link, so none may be emitted
    // once COM2 is open.
    ASSERT_TRUE(io.openSerial(QStringLiteral("COM2")));
    QTest::qWait(150);
    EXPECT_EQ(errors.count(), 0);
}

TEST_F(TransportTest, PostsArrivingAfterDestructionTouchNothing)
{
    PtyPort port(QStringLiteral("COM6"));
    ASSERT_TRUE(port.started);
    QObject observer;
    int emitted = 0;
    {
        T388WinIo io;
        ASSERT_TRUE(io.openSerial(QStringLiteral("COM6")));
        // observer outlives io, so the connection can only end through io's destruction; posts
        // still queued at that point must not emit.
        QObject::connect(&io, &T388WinIo::bytesReceived, &observer, [&] { ++emitted; });
        port.pty.sendRaw(QByteArray(32, 'x'));
        QThread::msleep(100); // bytes are posted, not yet delivered
    }
    // Running the event loop now delivers whatever the worker posted before io was destroyed.
    QTest::qWait(100);
    EXPECT_EQ(emitted, 0);
}

TEST_F(TransportTest, ErrorTextsComeFromTheSystem)
{
    // Known errno codes give the system's message text, while an unknown code, even a negative
    // one, falls back to "Windows error" followed by the number.
    EXPECT_EQ(windowsErrorText(EBUSY), QStringLiteral("Device or resource busy"));
    EXPECT_EQ(windowsErrorText(EIO), QStringLiteral("Input/output error"));
    EXPECT_EQ(windowsErrorText(987654), QStringLiteral("Windows error 987654"));
    EXPECT_EQ(windowsErrorText(-3), QStringLiteral("Windows error -3"));
}

TEST_F(TransportTest, PortListIsFilteredUpperCasedAndSortedByNumber)
{
    // Of the injected entries, only names made of COM followed by digits are kept, so COMX and a
    // bare COM are dropped; com3 comes back upper-cased.
    t388sys::setSerialPortsForTesting(
        QList<t388sys::SerialPortEntry>{{QStringLiteral("COM10"), QStringLiteral("/dev/null")},
                                        {QStringLiteral("com3"), QStringLiteral("/dev/null")},
                                        {QStringLiteral("COM4"), QStringLiteral("/dev/null")},
                                        {QStringLiteral("COMX"), QStringLiteral("/dev/null")},
                                        {QStringLiteral("COM"), QStringLiteral("/dev/null")}});
    EXPECT_EQ(T388WinIo::availablePorts(),
              (QStringList{QStringLiteral("COM3"), QStringLiteral("COM4"), QStringLiteral("COM10")}));
    t388sys::setSerialPortsForTesting(QList<t388sys::SerialPortEntry>{});
    // An empty injected list leaves availablePorts() empty.
    EXPECT_TRUE(T388WinIo::availablePorts().isEmpty());

    // The comparison is by number, not by text: COM3 comes before COM10 even though "COM10" sorts
    // first as a string.
    EXPECT_TRUE(comPortNumberLess(QStringLiteral("COM3"), QStringLiteral("COM10")));
    EXPECT_FALSE(comPortNumberLess(QStringLiteral("COM10"), QStringLiteral("COM3")));
    EXPECT_TRUE(comPortNumberLess(QStringLiteral("COMX"), QStringLiteral("COM1"))); // COMX counts as 0
}
