// The USB HID link against a fake hidraw device: enumeration, labels, report sizes,
// output reports, input reports and failures.

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/T388WinIo.h"
#include "link/sys/HidDevice.h"
#include "sim/SimHidDevice.h"
#include "sim/SimProcessor.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

using t388sim::SimHidDevice;
using t388sim::SimHidOptions;
using t388sim::SimProcessor;

namespace {

// The default fake device answers to this vendor and product pair; the not-found test changes the
// product ID so that nothing matches.
constexpr quint16 kVendor = 0x10C4;
constexpr quint16 kProduct = 0x0321;

QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A transport opened on a fake device.
struct HidFixture
{
    // Starts the fake device at construction and keeps the result in started and any failure text
    // in error, so each test asserts started before using the device.
    explicit HidFixture(const SimHidOptions &options = {})
        : device(&processor, options)
    {
        started = device.start(&error);
    }
    // openHid fills label and error through their pointers; both stay in the fixture for the
    // assertions.
    bool open() { return io.openHid(kVendor, kProduct, &label, &error); }
    bool waitReports(int count)
    {
        // Runs the event loop for up to 2000 ms until the device holds at least count output
        // reports; false on timeout.
        return QTest::qWaitFor([&] { return device.outputReports().size() >= count; }, 2000);
    }
    // Declared before device because device is built with its address; members are built in
    // declaration order and destroyed in reverse, so io goes first and processor last.
    SimProcessor processor;
    SimHidDevice device;
    T388WinIo io;
    QString label;
    QString error;
    bool started = false;
};

} // namespace

TEST(Hid, HeartbeatLeavesAsOneReportOfTheOutputLength)
{
    HidFixture f;
    ASSERT_TRUE(f.started) << f.error.toStdString();
    ASSERT_TRUE(f.open()) << f.error.toStdString();
    EXPECT_EQ(f.io.mode(), T388WinIo::Hid);
    EXPECT_TRUE(f.io.isOpen());

    ASSERT_TRUE(f.io.write(hex("AA011CE3")));
    ASSERT_TRUE(f.waitReports(1));
    // The pause gives any surplus report time to arrive before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(f.device.outputReports().size(), 1);
    // Report ID 00, the widened frame AA 01 00 1C E3 and 59 zeros of padding make 65 bytes.
    EXPECT_EQ(f.device.outputReports().first(), hex("00AA01001CE3") + zeros(59));
}

TEST(Hid, ReadRequestTravelsWithTransportByteZero)
{
    HidFixture f;
    ASSERT_TRUE(f.started && f.open());
    ASSERT_TRUE(f.io.write(buildReadBlockFrame(0, 58, kReadTransportBluetooth)));
    ASSERT_TRUE(f.waitReports(1));
    // The Bluetooth transport byte 0x63 becomes 00 and the checksum 80; one ID byte, ten frame
    // bytes and 54 zeros make 65.
    EXPECT_EQ(f.device.outputReports().first(), hex("00AA0600400000 3A000080") + zeros(54));
}

TEST(Hid, LongStoreChunkTakesTwoReports)
{
    HidFixture f;
    ASSERT_TRUE(f.started && f.open());
    QByteArray data(60, '\0');
    for (int i = 0; i < 60; ++i)
        data[i] = char(i + 1);
    const QByteArray frame = buildStoreChunkFrame(0, data);
    // Sixty data bytes make a 72-byte frame, 73 once widened, more than the 64 frame bytes one
    // report carries.
    ASSERT_EQ(frame.size(), 72);
    const QByteArray wide = widenFrameLength(frame);
    ASSERT_EQ(wide.size(), 73);

    ASSERT_TRUE(f.io.write(frame));
    ASSERT_TRUE(f.waitReports(2));
    const QList<QByteArray> reports = f.device.outputReports();
    ASSERT_EQ(reports.size(), 2);
    // The first report carries widened bytes 0 to 63 after its ID byte; the second carries the
    // last nine plus 55 zeros.
    EXPECT_EQ(reports.at(0), QByteArray(1, '\0') + wide.left(64));
    EXPECT_EQ(reports.at(1), QByteArray(1, '\0') + wide.mid(64) + zeros(55));
}

struct OutputLengthCase
{
    int outputLength; // as the device reports it
    int reportSize;   // what the link writes
};

class HidOutputLength : public ::testing::TestWithParam<OutputLengthCase>
{
};

TEST_P(HidOutputLength, ReportsFollowTheDeviceOutputLength)
{
    const OutputLengthCase c = GetParam();
    SimHidOptions options;
    options.outputReportLength = c.outputLength;
    HidFixture f(options);
    ASSERT_TRUE(f.started && f.open()) << f.error.toStdString();

    const QByteArray wide = hex("AA01001CE3");
    ASSERT_TRUE(f.io.write(hex("AA011CE3")));
    // Each report spends its first byte on the report ID, so the five widened bytes need ceil(5 /
    // piece) reports: one at sizes 9 and 65, five at size 2.
    const int piece = c.reportSize - 1;
    const int expectedReports = int((wide.size() + piece - 1) / piece);
    ASSERT_TRUE(f.waitReports(expectedReports));
    QTest::qWait(50);
    const QList<QByteArray> reports = f.device.outputReports();
    ASSERT_EQ(reports.size(), expectedReports);
    QByteArray carried;
    for (const QByteArray &report : reports) {
        ASSERT_EQ(report.size(), c.reportSize);
        EXPECT_EQ(report.at(0), '\0');
        carried += report.mid(1);
    }
    EXPECT_EQ(carried.left(wide.size()), wide);
    EXPECT_EQ(carried.mid(wide.size()), zeros(int(carried.size() - wide.size())));
    // The simulated processor put the pieces together and answered.
    EXPECT_TRUE(f.processor.waitForFrames(1, 2000));
    EXPECT_EQ(f.processor.frames().first().raw, wide);
}

// Lengths 0 and 1 both give two-byte reports carrying one data byte each.
INSTANTIATE_TEST_SUITE_P(Lengths, HidOutputLength,
                         ::testing::Values(OutputLengthCase{9, 9}, OutputLengthCase{0, 2}, OutputLengthCase{1, 2},
                                           OutputLengthCase{65, 65}));

TEST(Hid, InputReportDeliversEverythingAfterTheReportId)
{
    HidFixture f;
    ASSERT_TRUE(f.started && f.open());
    QSignalSpy bytes(&f.io, &T388WinIo::bytesReceived);
    // Without report IDs the driver hands over 64 data bytes: a 65-byte report.
    const QByteArray response = hex("550100E31C");
    ASSERT_TRUE(f.device.sendRawInputReport(response + QByteArray(59, '\0')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytes.count() >= 1; }, 2000));
    EXPECT_EQ(bytes.takeFirst().first().toByteArray(), response + QByteArray(59, '\0'));
}

TEST(Hid, NumberedReportsLoseTheirIdAndAOneByteReadDeliversNothing)
{
    SimHidOptions options;
    options.numbered = true;
    HidFixture f(options);
    ASSERT_TRUE(f.started && f.open());
    QSignalSpy bytes(&f.io, &T388WinIo::bytesReceived);
    // A report holding only its ID leaves no data, so it produces no bytesReceived; fromHex skips
    // the space in the next string.
    ASSERT_TRUE(f.device.sendRawInputReport(hex("01"))); // the ID alone
    ASSERT_TRUE(f.device.sendRawInputReport(hex("01") + hex("55010 0E31C")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytes.count() >= 1; }, 2000));
    // The wait lets a stray emission for the ID-only report arrive before the count is checked.
    QTest::qWait(50);
    ASSERT_EQ(bytes.count(), 1);
    EXPECT_EQ(bytes.first().first().toByteArray(), hex("550100E31C"));
}

TEST(Hid, AnEmptyReportDeliversNothingAndReadingGoesOn)
{
    HidFixture f;
    ASSERT_TRUE(f.started && f.open());
    QSignalSpy bytes(&f.io, &T388WinIo::bytesReceived);
    QSignalSpy errors(&f.io, &T388WinIo::errorOccurred);
    // The empty report must raise neither bytes nor an error, and the next report still arrives,
    // so the read loop kept going.
    ASSERT_TRUE(f.device.sendRawInputReport(QByteArray()));
    ASSERT_TRUE(f.device.sendRawInputReport(hex("AB")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytes.count() >= 1; }, 2000));
    EXPECT_EQ(bytes.first().first().toByteArray(), hex("AB"));
    EXPECT_EQ(errors.count(), 0);
}

TEST(Hid, SimulatedProcessorAnswersThroughInputReports)
{
    HidFixture f;
    ASSERT_TRUE(f.started && f.open());
    QByteArray received;
    // Bytes are accumulated because the reply may come in more than one emission.
    QObject::connect(&f.io, &T388WinIo::bytesReceived, &f.io, [&](const QByteArray &b) { received += b; });
    ASSERT_TRUE(f.io.write(buildHeartbeatFrame()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 64; }, 2000));
    // The simulated heartbeat answer starts with 55 and arrives padded with zeros to 64 bytes.
    EXPECT_EQ(received, hex("550100E31C") + zeros(59));
}

TEST(Hid, LabelIsTheProductStringOrTheDefault)
{
    struct Case
    {
        // std::optional lets a case leave the product unset, distinct from setting an empty
        // QString.
        std::optional<QString> product;
        QString label;
    };
    // Surrounding spaces are trimmed, and a blank, empty or unset product yields the default
    // label; the out-parameter and io.label() must agree.
    for (const Case &c : {Case{QStringLiteral("  T388 DSP  "), QStringLiteral("T388 DSP")},
                          Case{QStringLiteral("   "), QStringLiteral("USB HID DSP AUDIO")},
                          Case{QString(), QStringLiteral("USB HID DSP AUDIO")},
                          Case{std::nullopt, QStringLiteral("USB HID DSP AUDIO")}}) {
        SimHidOptions options;
        options.product = c.product;
        HidFixture f(options);
        ASSERT_TRUE(f.started && f.open()) << f.error.toStdString();
        EXPECT_EQ(f.label, c.label);
        EXPECT_EQ(f.io.label(), c.label);
    }
}

TEST(Hid, AbsentDeviceGivesTheUpperCasedNotFoundText)
{
    SimHidOptions options;
    options.productId = 0x0322;
    // The only remaining device carries other IDs, so enumeration finds nothing.
    options.decoys = {t388sim::SimHidDecoy{1, 0x046D, 0xC31C}};
    HidFixture f(options);
    ASSERT_TRUE(f.started);
    QString label = QStringLiteral("unchanged");
    QString error;
    EXPECT_FALSE(f.io.openHid(kVendor, kProduct, &label, &error));
    EXPECT_EQ(error, QStringLiteral("USB HID DSP AUDIO 10C4:0321 NOT FOUND"));
    // On failure the label is left untouched and the transport stays closed with mode None.
    EXPECT_EQ(label, QStringLiteral("unchanged"));
    EXPECT_FALSE(f.io.isOpen());
    EXPECT_EQ(f.io.mode(), T388WinIo::None);
    error.clear();
    // IDs print as four upper-case hex digits with leading zeros, and a null label pointer is
    // accepted.
    EXPECT_FALSE(f.io.openHid(0x00ab, 0x0c0d, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("USB HID DSP AUDIO 00AB:0C0D NOT FOUND"));
}

TEST(Hid, DeviceThatCannotBeOpenedGivesItsErrorCode)
{
    SimHidOptions options;
    options.openError = EACCES;
    HidFixture f(options);
    ASSERT_TRUE(f.started);
    EXPECT_FALSE(f.open());
    // The raw error code, here EACCES, is inserted through %1.
    EXPECT_EQ(f.error, QStringLiteral("T388 USB HID is present but cannot be opened. Close the original T388 app "
                                      "and retry. Windows error %1")
                           .arg(EACCES));
    EXPECT_FALSE(f.io.isOpen());
}

TEST(Hid, FirstMatchingNodeInNumericOrderIsTaken)
{
    // hidraw2 matches too but refuses to open; hidraw10 is the simulator. Numeric order
    // tries hidraw2 first (a text order would have taken hidraw10).
    SimHidOptions options;
    options.node = 10;
    options.decoys = {t388sim::SimHidDecoy{2, kVendor, kProduct}, t388sim::SimHidDecoy{1, 0x046D, 0xC31C}};
    HidFixture f(options);
    ASSERT_TRUE(f.started);
    EXPECT_FALSE(f.open());
    EXPECT_TRUE(f.error.startsWith(QStringLiteral("T388 USB HID is present but cannot be opened.")))
        << f.error.toStdString();

    // Without the refusing match on hidraw2, the simulator on hidraw10 is the first match and
    // opens.
    SimHidOptions second;
    second.node = 10;
    second.decoys = {t388sim::SimHidDecoy{2, 0x046D, 0xC31C}};
    HidFixture g(second);
    ASSERT_TRUE(g.started);
    EXPECT_TRUE(g.open()) << g.error.toStdString();
}

// hidraw not loaded: no class folder, so no device, as with an empty list.
TEST(Hid, MissingHidrawFolderGivesTheNotFoundText)
{
    t388sys::HidTestRoots roots;
    roots.sysfsClassRoot = QStringLiteral("/nonexistent/sys/class/hidraw");
    roots.devRoot = QStringLiteral("/nonexistent/dev");
    // The roots setting is process-wide, so it is reset to nullopt at the end; only EXPECT checks
    // sit between the two calls, so the reset always runs.
    t388sys::setHidTestRootsForTesting(roots);
    T388WinIo io;
    QString error;
    EXPECT_FALSE(io.openHid(kVendor, kProduct, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("USB HID DSP AUDIO 10C4:0321 NOT FOUND"));
    t388sys::setHidTestRootsForTesting(std::nullopt);
}

TEST(Hid, UnlistableHidrawFolderGivesTheEnumerationText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file stands where the class folder should be, so listing fails and the enumeration
    // text appears rather than the not-found text.
    QFile notAFolder(dir.filePath(QStringLiteral("hidraw")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    t388sys::HidTestRoots roots;
    roots.sysfsClassRoot = notAFolder.fileName();
    roots.devRoot = dir.path();
    t388sys::setHidTestRootsForTesting(roots);
    T388WinIo io;
    QString error;
    EXPECT_FALSE(io.openHid(kVendor, kProduct, nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("Cannot enumerate HID devices"));
    t388sys::setHidTestRootsForTesting(std::nullopt);
}

TEST(Hid, DeviceGoneStopsReadingWithTheCompletionText)
{
    HidFixture f;
    ASSERT_TRUE(f.started && f.open());
    QSignalSpy errors(&f.io, &T388WinIo::errorOccurred);
    // hangUp fails the pending read; the 100 ms wait shows no second error follows.
    f.device.hangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() >= 1; }, 2000));
    QTest::qWait(100);
    EXPECT_EQ(errors.count(), 1); // reading stops after the failure
    EXPECT_EQ(errors.first().first().toString(), QStringLiteral("USB HID read completion failed: Input/output error"));
    EXPECT_TRUE(f.io.isOpen()); // the transport does not close on its own
}

TEST(Hid, WriteToAVanishedDeviceIsReported)
{
    HidFixture f;
    ASSERT_TRUE(f.started && f.open());
    QSignalSpy errors(&f.io, &T388WinIo::errorOccurred);
    f.device.hangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() >= 1; }, 2000)); // the read notices first
    // write still returns true; its failure arrives later as the second errorOccurred, after the
    // read's.
    ASSERT_TRUE(f.io.write(buildHeartbeatFrame()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() >= 2; }, 2000));
    EXPECT_TRUE(errors.at(1).first().toString().startsWith(QStringLiteral("USB HID write failed: ")))
        << errors.at(1).first().toString().toStdString();
}

TEST(Hid, ClosingWithReadsPendingReportsNothingAndReopens)
{
    HidFixture f;
    ASSERT_TRUE(f.started && f.open());
    QSignalSpy errors(&f.io, &T388WinIo::errorOccurred);
    // Closing with a read outstanding must not turn the cancelled read into an error.
    f.io.close();
    QTest::qWait(100);
    EXPECT_EQ(errors.count(), 0);
    ASSERT_TRUE(f.open()) << f.error.toStdString();
    // Two opens show the reopen reached the device again, and a heartbeat afterwards still reaches
    // the processor.
    EXPECT_EQ(f.device.openCount(), 2);
    ASSERT_TRUE(f.io.write(buildHeartbeatFrame()));
    EXPECT_TRUE(f.processor.waitForFrames(1, 2000));
}
