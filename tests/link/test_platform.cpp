// The Linux platform layer on its own: COM names, report descriptors, the hidraw list,
// serial reads and error texts.

#include "link/sys/HidDevice.h"
#include "link/sys/HidReportDescriptor.h"
#include "link/sys/SerialDevice.h"
#include "link/sys/SysError.h"
#include "sim/SimHidDevice.h"
#include "sim/SimProcessor.h"
#include "sim/SimPty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace t388sys;

namespace {

// Polls the condition and, between checks, runs the Qt event loop for up to 5 ms so that
// event-driven simulator objects can move data. Returns true as soon as the condition holds and
// false once timeoutMs has passed without it. The condition is tested before the deadline, so a
// condition that already holds returns true even when the time is up.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 2000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

// Checks the mapping rule: rfcommN becomes COMN, ttyUSBN becomes COM(1000+N) and ttyACMN becomes
// COM(2000+N), so ttyUSB12 gives COM1012. Any other device name gives an empty name, as do a
// lowercase prefix, a missing or non-digit suffix, a minus sign, a trailing letter and an extra
// leading character.
TEST(Platform, ComNamesOfDeviceFiles)
{
    struct Case
    {
        const char *file;
        const char *com;
    };
    for (const Case &c :
         {Case{"rfcomm0", "COM0"}, Case{"rfcomm7", "COM7"}, Case{"rfcomm200", "COM200"}, Case{"ttyUSB0", "COM1000"},
          Case{"ttyUSB12", "COM1012"}, Case{"ttyACM0", "COM2000"}, Case{"ttyACM5", "COM2005"}, Case{"ttyS0", ""},
          Case{"ttyAMA0", ""}, Case{"pts", ""}, Case{"ptmx", ""}, Case{"rfcomm", ""}, Case{"rfcommX", ""},
          Case{"xrfcomm1", ""}, Case{"ttyusb1", ""}, Case{"ttyUSB1a", ""}, Case{"rfcomm-1", ""}}) {
        EXPECT_EQ(comNameForDeviceName(QString::fromLatin1(c.file)), QString::fromLatin1(c.com)) << c.file;
    }
    // comPortNumber ignores the case of the prefix and gives 0 when no digits follow it.
    EXPECT_EQ(comPortNumber(QStringLiteral("COM12")), 12);
    EXPECT_EQ(comPortNumber(QStringLiteral("com3")), 3);
    EXPECT_EQ(comPortNumber(QStringLiteral("COMX")), 0);
    EXPECT_EQ(comPortNumber(QStringLiteral("COM")), 0);
}

TEST(Platform, InjectedPortsResolveIgnoringCaseAndSortByNumber)
{
    // The names are given out of numeric order on purpose, because a plain string sort would put
    // COM10 before COM2.
    setSerialPortsForTesting(QList<SerialPortEntry>{{QStringLiteral("COM10"), QStringLiteral("/dev/a")},
                                                    {QStringLiteral("COM2"), QStringLiteral("/dev/b")}});
    const QList<SerialPortEntry> table = serialPortTable();
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table.at(0).name, QStringLiteral("COM2"));
    // Lookup matches the name without regard to case. An unknown name, or a device path given in
    // place of a name, yields an empty path.
    EXPECT_EQ(serialDevicePath(QStringLiteral("com10")), QStringLiteral("/dev/a"));
    EXPECT_TRUE(serialDevicePath(QStringLiteral("COM3")).isEmpty());
    EXPECT_TRUE(serialDevicePath(QStringLiteral("/dev/b")).isEmpty());
    // Removes the injected table so that it does not carry into later tests.
    setSerialPortsForTesting(std::nullopt);
}

// One row of the descriptor table: the descriptor bytes, the expected input and output report
// lengths, whether reports carry IDs, and whether the parse is expected to succeed.
struct DescriptorCase
{
    const char *name;
    QByteArray descriptor;
    int input;
    int output;
    bool numbered;
    bool known;
};

class Descriptor : public ::testing::TestWithParam<DescriptorCase>
{
};

TEST_P(Descriptor, GivesWindowsReportLengths)
{
    const DescriptorCase c = GetParam();
    // When the row expects the parse to fail, only the known flag is compared and the row's
    // lengths are not checked.
    const HidReportLengths lengths = parseHidReportDescriptor(c.descriptor);
    EXPECT_EQ(lengths.known, c.known);
    if (!c.known)
        return;
    EXPECT_EQ(lengths.input, c.input);
    EXPECT_EQ(lengths.output, c.output);
    EXPECT_EQ(lengths.numbered, c.numbered);
}

// Each row's name becomes its test name. In twoIds the larger input report holds 8 bytes, against
// 6 for report 2, and the expected length is 9, one byte more than that report. No output item
// appears in it, so output is 0. The rows that expect known to be false cover an empty descriptor,
// an item or long item cut off by the end of the data, and a Pop with no matching Push.
INSTANTIATE_TEST_SUITE_P(
    Table, Descriptor,
    ::testing::Values(
        DescriptorCase{"vendor64", t388sim::SimHidDevice::makeReportDescriptor(65, 65, false), 65, 65, false, true},
        DescriptorCase{"output9", t388sim::SimHidDevice::makeReportDescriptor(65, 9, false), 65, 9, false, true},
        DescriptorCase{"noOutput", t388sim::SimHidDevice::makeReportDescriptor(65, 0, false), 65, 0, false, true},
        DescriptorCase{"emptyOutput", t388sim::SimHidDevice::makeReportDescriptor(65, 1, false), 65, 1, false, true},
        DescriptorCase{"numbered", t388sim::SimHidDevice::makeReportDescriptor(33, 65, true), 33, 65, true, true},
        DescriptorCase{"large", t388sim::SimHidDevice::makeReportDescriptor(1025, 513, false), 1025, 513, false, true},
        // Two report IDs: the larger report counts. Report 1: 8 bytes in; report 2: 3 x 16 bits in.
        DescriptorCase{"twoIds", QByteArray::fromHex("0601FF0901A101 8501 7508 9508 8102 8502 7510 9503 8102 C0"), 9, 0,
                       true, true},
        // Bits are rounded up to whole bytes; Output items add up within a report.
        DescriptorCase{"bits", QByteArray::fromHex("A101 7501 9503 8102 7505 9501 8103 7501 9504 9102 C0"), 2, 2, false,
                       true},
        // Push and Pop restore the report size.
        DescriptorCase{"pushPop", QByteArray::fromHex("A101 7508 9504 A4 7510 9504 8102 B4 9102 C0"), 9, 5, false,
                       true},
        // A long item is skipped whole.
        DescriptorCase{"longItem", QByteArray::fromHex("FE0210AABB 7508 9502 8102"), 3, 0, false, true},
        // Feature reports do not count.
        DescriptorCase{"feature", QByteArray::fromHex("7508 953F B102"), 0, 0, false, true},
        DescriptorCase{"empty", QByteArray(), 65, 65, false, false},
        DescriptorCase{"truncatedItem", QByteArray::fromHex("7508 96FF"), 65, 65, false, false},
        DescriptorCase{"truncatedLong", QByteArray::fromHex("FE05"), 65, 65, false, false},
        DescriptorCase{"popWithoutPush", QByteArray::fromHex("B4"), 65, 65, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Builds a fake sysfs tree in a temporary directory, points the enumerator at it, and checks which
// nodes are listed and in what order.
TEST(Platform, HidListReadsIdsDescriptorsAndProductsInNumericOrder)
{
    QTemporaryDir root;
    const QDir dir(root.path());
    // Creates one device. devices/usb/N/iface/hid holds the uevent text and an optional
    // report_descriptor, devices/usb/N may hold a product file, and class/hidrawN/device is a
    // symbolic link to the hid directory.
    auto node = [&](int n, const QByteArray &uevent, const std::optional<QByteArray> &descriptor,
                    const std::optional<QByteArray> &product) {
        const QString usb = QStringLiteral("devices/usb/%1").arg(n);
        const QString hid = usb + QStringLiteral("/iface/hid");
        ASSERT_TRUE(dir.mkpath(hid));
        ASSERT_TRUE(dir.mkpath(QStringLiteral("class/hidraw%1").arg(n)));
        QFile u(dir.filePath(hid + QStringLiteral("/uevent")));
        ASSERT_TRUE(u.open(QIODevice::WriteOnly));
        u.write(uevent);
        u.close();
        if (descriptor) {
            QFile d(dir.filePath(hid + QStringLiteral("/report_descriptor")));
            ASSERT_TRUE(d.open(QIODevice::WriteOnly));
            d.write(*descriptor);
        }
        if (product) {
            QFile p(dir.filePath(usb + QStringLiteral("/product")));
            ASSERT_TRUE(p.open(QIODevice::WriteOnly));
            p.write(*product);
        }
        ASSERT_TRUE(QFile::link(dir.filePath(hid), dir.filePath(QStringLiteral("class/hidraw%1/device").arg(n))));
    };
    // Node 10 is created before node 2, so the order checked below shows a numeric sort rather
    // than creation order or string order.
    node(10, "HID_ID=0003:000010C4:00000321\nHID_NAME=x\n", t388sim::SimHidDevice::makeReportDescriptor(65, 9, false),
         QByteArray("T388\n"));
    // Node 2 has its HID_ID on the second line, after another key, and has neither a descriptor
    // nor a product file.
    node(2, "DRIVER=hid-generic\nHID_ID=0005:0000046D:0000B023\n", std::nullopt, std::nullopt);
    node(3, "HID_NAME=no id here\n", std::nullopt, std::nullopt);           // skipped
    node(4, "HID_ID=0003:00010000:00000001\n", std::nullopt, std::nullopt); // vendor out of range: skipped
    // This class entry is not named hidraw and has no device link; it must not appear in the list.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("class/somethingelse")));

    // The first root takes the place of the class directory, and the second is the prefix of each
    // nodePath, as /fake/dev/hidraw2 below shows. The roots are reset straight after the call,
    // before any assertion can end the test.
    setHidTestRootsForTesting(HidTestRoots{dir.filePath(QStringLiteral("class")), QStringLiteral("/fake/dev"), {}});
    bool ok = false;
    const QList<HidDeviceInfo> devices = enumerateHidDevices(&ok);
    setHidTestRootsForTesting(std::nullopt);

    ASSERT_TRUE(ok);
    // Nodes 3 and 4 are dropped, which leaves 2 and 10 in numeric order.
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices.at(0).nodePath, QStringLiteral("/fake/dev/hidraw2"));
    EXPECT_EQ(devices.at(0).vendorId, 0x046D);
    EXPECT_EQ(devices.at(0).productId, 0xB023);
    EXPECT_FALSE(devices.at(0).hasProduct);
    EXPECT_EQ(devices.at(0).lengths.input, 65); // no descriptor: the Windows defaults
    EXPECT_EQ(devices.at(0).lengths.output, 65);
    EXPECT_EQ(devices.at(1).nodePath, QStringLiteral("/fake/dev/hidraw10"));
    EXPECT_EQ(devices.at(1).vendorId, 0x10C4);
    EXPECT_EQ(devices.at(1).productId, 0x0321);
    EXPECT_TRUE(devices.at(1).hasProduct);
    // The product file was written with a trailing newline, so the text is compared after
    // trimming.
    EXPECT_EQ(devices.at(1).product.trimmed(), QStringLiteral("T388"));
    EXPECT_EQ(devices.at(1).lengths.input, 65);
    EXPECT_EQ(devices.at(1).lengths.output, 9);
}

TEST(Platform, SerialReadTakesWhatIsWaitingUpToTheLimit)
{
    // The simulated processor sits behind a pseudo-terminal registered under the name COM21, so
    // SerialDevice opens it by name like any port.
    t388sim::SimProcessor processor;
    t388sim::SimPty pty(&processor);
    ASSERT_TRUE(pty.start());
    pty.exposeAsPort(QStringLiteral("COM21"));
    SerialDevice port;
    // step and error are out parameters; error is printed if the open fails.
    SerialDevice::OpenStep step = SerialDevice::OpenStep::Open;
    int error = 0;
    ASSERT_TRUE(port.open(QStringLiteral("COM21"), &step, &error)) << error;
    int waitingError = 0;
    EXPECT_EQ(port.bytesWaiting(&waitingError), 0);

    // A 5000-byte counting pattern (0, 1, … 255, 0, …) lets the joined reads be compared with what
    // was sent, byte for byte.
    QByteArray sent(5000, '\0');
    for (int i = 0; i < sent.size(); ++i)
        sent[i] = char(i & 0xFF);
    pty.sendRaw(sent);
    // A terminal holds about 4 KiB for the reader (4095 bytes in raw mode); the rest
    // follows as it is taken.
    ASSERT_TRUE(waitUntil([&] { return port.bytesWaiting(&waitingError) >= 4000; }));
    QByteArray first;
    // Asks for no more than is waiting and no more than 4096 bytes.
    ASSERT_TRUE(port.read(std::min(port.bytesWaiting(&waitingError), 4096), &first, &error));
    EXPECT_GE(first.size(), 4000);
    EXPECT_LE(first.size(), 4096);
    // The remainder, for example 905 bytes if the first read took 4095, can only arrive after the
    // first read has drained the terminal.
    const int rest = int(sent.size() - first.size());
    ASSERT_TRUE(waitUntil([&] { return port.bytesWaiting(&waitingError) >= rest; }));
    QByteArray second;
    ASSERT_TRUE(port.read(4096, &second, &error));
    EXPECT_EQ(second.size(), rest);
    EXPECT_EQ(first + second, sent);
    QByteArray limited;
    pty.sendRaw(sent.left(100));
    ASSERT_TRUE(waitUntil([&] { return port.bytesWaiting(&waitingError) >= 100; }));
    ASSERT_TRUE(port.read(30, &limited, &error)); // never more than asked for
    EXPECT_EQ(limited, sent.left(30));
    // The same array now receives only the next 70 bytes: read replaces its contents rather than
    // appending to them.
    ASSERT_TRUE(port.read(4096, &limited, &error));
    EXPECT_EQ(limited, sent.mid(30, 70));
    QByteArray none;
    // With nothing waiting, read returns at once with success and an empty array.
    EXPECT_TRUE(port.read(4096, &none, &error)); // nothing waiting: no error, no bytes
    EXPECT_TRUE(none.isEmpty());

    // After the simulated line hangs up, bytesWaiting returns -1 and reports the errno value EIO
    // through its out parameter.
    pty.hangUp();
    EXPECT_EQ(port.bytesWaiting(&waitingError), -1);
    EXPECT_EQ(waitingError, EIO);
    // Unregisters the port name so that it does not carry into later tests.
    t388sim::SimPty::clearExposedPorts();
}

TEST(Platform, SystemErrorTexts)
{
    // Known errno values give the usual system message texts. A number with no such text is
    // reported as "Windows error" followed by the number.
    EXPECT_EQ(systemErrorText(ENOENT), QStringLiteral("No such file or directory"));
    EXPECT_EQ(systemErrorText(EACCES), QStringLiteral("Permission denied"));
    EXPECT_EQ(systemErrorText(1234567), QStringLiteral("Windows error 1234567"));
}
