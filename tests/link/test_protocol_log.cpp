// The protocol log ring: redaction, line form, normalisation and the 240-line bound, on
// its own and as the device manager keeps it while talking to the simulated processor.

#include "test_devicemanager_harness.h"

#include "link/Frames.h"
#include "link/ProtocolLog.h"

#include <QRegularExpression>

using namespace devmgr_test;

namespace {

// A fixed UTC instant with non-zero milliseconds, so that each expected line can be written out in
// full.
const QDateTime kTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);

// direction and label decide whether the hex text is kept; expected is what redactProtocolHex must
// return.
struct RedactionCase
{
    const char *direction;
    const char *label;
    const char *hex;
    const char *expected;
};

} // namespace

TEST(ProtocolLogRedaction, OnlyActiveMemoryAnswersAndStoreFramesLoseTheirBytes)
{
    // Only two rules redact. An RX line whose label is RSP 0XBF, in any case and with or without
    // words after it, loses its bytes as active memory. A TX line whose first word is Store, in
    // any case, loses them as preset payload. Storefront keeps its bytes because Store must be a
    // whole word. The same labels under the other direction keep their text, and so does every SYS
    // or ERR line.
    const RedactionCase cases[] = {
        {"RX", "RSP 0XBF", "55 3B 00 BF 01 02", "[REDACTED ACTIVE MEMORY]"},
        {"RX", "RSP 0XBF BAD-CS", "55 3B 00 BF 01 00", "[REDACTED ACTIVE MEMORY]"},
        {"RX", "rsp 0xbf", "55 3B 00 BF 01 02", "[REDACTED ACTIVE MEMORY]"},
        {"RX", "RSP 0XE3", "55 01 00 E3 1D", "55 01 00 E3 1D"},
        {"RX", "RSP 0XBE", "55 01 00 BE 42", "55 01 00 BE 42"},
        {"RX", "Store slot 1", "AA", "AA"},
        {"TX", "Read 0x0000 len 58", "AA 06 40 00 00 3A 00 63 23", "AA 06 40 00 00 3A 00 63 23"},
        {"TX", "P2 read 0x0000 len 58", "AA 06 40", "AA 06 40"},
        {"TX", "Store begin slot 1 · 656 bytes", "AA 04 41 00 90 02 29", "[REDACTED PRESET PAYLOAD]"},
        {"TX", "Store slot 3 · 0x0040 · 58 bytes", "AA 3D 42 01 02", "[REDACTED PRESET PAYLOAD]"},
        {"TX", "STORE COMMIT SLOT 1", "AA 02 43 00 BD", "[REDACTED PRESET PAYLOAD]"},
        {"TX", "Storefront", "AA 01 1C E3", "AA 01 1C E3"},
        {"TX", "RSP 0XBF", "AA 01 1C E3", "AA 01 1C E3"},
        {"SYS", "RSP 0XBF", "connected", "connected"},
        {"ERR", "Store begin", "boom", "boom"},
    };
    for (const RedactionCase &c : cases) {
        SCOPED_TRACE(std::string(c.direction) + " " + c.label);
        EXPECT_EQ(redactProtocolHex(c.direction, QString::fromUtf8(c.label), c.hex), QString::fromUtf8(c.expected));
    }
}

// A line has the form [UTC time with milliseconds and Z], then the direction and label, then " | "
// and the hex text only when that text is not empty.
TEST(ProtocolLogLine, UtcTimeWithMillisecondsAndHexOnlyWhenPresent)
{
    EXPECT_EQ(formatProtocolLogLine(kTime, "TX", "Heartbeat 0x1C", "AA 01 1C E3"),
              "[2026-01-02T03:04:05.678Z] TX Heartbeat 0x1C | AA 01 1C E3");
    EXPECT_EQ(formatProtocolLogLine(kTime, "SYS", "support report saved", ""),
              "[2026-01-02T03:04:05.678Z] SYS support report saved");
    // A local time is written as the same instant in UTC.
    const QDateTime local = kTime.toOffsetFromUtc(2 * 3600);
    EXPECT_EQ(formatProtocolLogLine(local, "SYS", "status", "connected"),
              "[2026-01-02T03:04:05.678Z] SYS status | connected");
    // Whole seconds still carry three digits of milliseconds.
    EXPECT_EQ(formatProtocolLogLine(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), "RX", "RSP 0XE3", ""),
              "[2026-01-02T03:04:05.000Z] RX RSP 0XE3");
}

TEST(ProtocolLogRing, NormalisesDirectionLabelAndHexBeforeRedacting)
{
    ProtocolLog log;
    // append trims the direction, label and hex text and writes the direction in capitals. The
    // redaction rule sees the trimmed label, so " Store commit slot 2 " still starts with Store.
    log.append(" rx ", "  RSP 0XBF  ", " 55 3B 00 BF 01 ", kTime);
    log.append("tx\t", " Store commit slot 2 ", "AA 02 43 01 BC ", kTime);
    log.append("sys", " status ", " connected ", kTime);
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_EQ(log.lines().at(0), "[2026-01-02T03:04:05.678Z] RX RSP 0XBF | [REDACTED ACTIVE MEMORY]");
    EXPECT_EQ(log.lines().at(1), "[2026-01-02T03:04:05.678Z] TX Store commit slot 2 | [REDACTED PRESET PAYLOAD]");
    EXPECT_EQ(log.lines().at(2), "[2026-01-02T03:04:05.678Z] SYS status | connected");
    // The last RX and TX copies hold the redacted text, not the bytes given to append.
    EXPECT_EQ(log.redactedLastRx(), "[REDACTED ACTIVE MEMORY]");
    EXPECT_EQ(log.redactedLastTx(), "[REDACTED PRESET PAYLOAD]");
}

TEST(ProtocolLogRing, LastRxAndTxFollowOnlyTheirOwnDirections)
{
    ProtocolLog log;
    log.append("TX", "Heartbeat 0x1C", "AA 01 1C E3", kTime);
    log.append("RX", "RSP 0XE3", "55 01 00 E3 1D", kTime);
    // ERR and SYS lines leave both copies as they were.
    log.append("ERR", "device error", "kaput", kTime);
    log.append("SYS", "status", "error", kTime);
    EXPECT_EQ(log.redactedLastTx(), "AA 01 1C E3");
    EXPECT_EQ(log.redactedLastRx(), "55 01 00 E3 1D");
    // A later line with an empty hex text empties the copy of its direction.
    log.append("TX", "odd", "", kTime);
    EXPECT_EQ(log.redactedLastTx(), "");
    EXPECT_EQ(log.lines().last(), "[2026-01-02T03:04:05.678Z] TX odd");
}

// The ring keeps the newest 240 lines. After 1000 appends the oldest line kept is 1000 - 240 + 1 =
// 761.
TEST(ProtocolLogRing, TheLineAfterTheTwoHundredFortiethDropsTheOldest)
{
    ProtocolLog log;
    for (int i = 1; i <= 240; ++i)
        log.append("SYS", QStringLiteral("line %1").arg(i), "", kTime);
    ASSERT_EQ(log.lines().size(), 240);
    EXPECT_TRUE(log.lines().first().endsWith(" SYS line 1"));

    log.append("SYS", "line 241", "", kTime);
    ASSERT_EQ(log.lines().size(), 240);
    EXPECT_TRUE(log.lines().first().endsWith(" SYS line 2"));
    EXPECT_TRUE(log.lines().last().endsWith(" SYS line 241"));

    for (int i = 242; i <= 1000; ++i)
        log.append("SYS", QStringLiteral("line %1").arg(i), "", kTime);
    EXPECT_EQ(log.lines().size(), 240);
    EXPECT_TRUE(log.lines().first().endsWith(" SYS line 761"));
}

// ---- as the device manager keeps it -------------------------------------------------------

class ProtocolLogManagerTest : public ::testing::Test
{
protected:
    // Each test starts from a reset environment with patientTimings and restores the environment
    // afterwards.
    void SetUp() override { resetEnvironment(patientTimings()); }
    void TearDown() override { restoreEnvironment(); }
};

TEST_F(ProtocolLogManagerTest, EveryLogEventBecomesOneLineInOrder)
{
    // Creating the manager and the recorder adds no line, since exactly three lines are expected
    // from the three events below.
    T388DeviceManager manager;
    Recorder rec(manager);
    // A status change is logged as SYS status with the status in lower case, and setLastError as
    // ERR device error. The logLine signal goes through the same ring, so its padded " tx "
    // direction is trimmed and capitalised.
    manager.setStatus(T388DeviceManager::LinkStatus::Connecting);
    manager.setLastError("kaput");
    emit manager.logLine(" tx ", "Heartbeat 0x1C", "AA 01 1C E3");

    const QStringList log = manager.protocolLog();
    ASSERT_EQ(log.size(), 3);
    const QRegularExpression stamp(QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] )"));
    for (const QString &line : log)
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(log.at(0).endsWith("] SYS status | connecting"));
    EXPECT_TRUE(log.at(1).endsWith("] ERR device error | kaput"));
    EXPECT_TRUE(log.at(2).endsWith("] TX Heartbeat 0x1C | AA 01 1C E3"));
    // The time stamp is the time of the event, in UTC.
    const QDateTime at = QDateTime::fromString(log.at(2).mid(1, 24), Qt::ISODateWithMs);
    // Characters 1 to 24 of the line are the stamp inside the brackets; 2026-01-02T03:04:05.678Z,
    // for example, has exactly 24 characters.
    EXPECT_LE(qAbs(at.msecsTo(QDateTime::currentDateTimeUtc())), 60000);
}

TEST_F(ProtocolLogManagerTest, ReadbackAnswersAndStoreFramesAreRedactedWhileTheRawPropertiesKeepTheBytes)
{
    // The simulated Bluetooth processor is reached as COM4. Connecting runs a handshake and a
    // sync, and the log below shows 17 Read requests, each answered by one RSP 0XBF.
    BtSim sim(QStringLiteral("COM4"));
    T388DeviceManager manager;
    manager.connectDevice();
    ASSERT_TRUE(waitForStatus(manager, "connected", 8000)) << manager.lastError().toStdString();

    const QStringList log = manager.protocolLog();
    int answers = 0;
    int requests = 0;
    for (const QString &line : log) {
        if (line.contains("] RX RSP 0XBF")) {
            ++answers;
            EXPECT_TRUE(line.endsWith(" | [REDACTED ACTIVE MEMORY]")) << line.toStdString();
        }
        if (line.contains("] TX Read 0x")) {
            ++requests;
            // Read requests keep their bytes, because only TX lines labelled Store are redacted.
            EXPECT_TRUE(line.contains(" | AA 06 40 ")) << line.toStdString();
        }
    }
    EXPECT_EQ(answers, 17);
    EXPECT_EQ(requests, 17);
    // The sync reports 939 loaded bytes in exactly one SYS line.
    EXPECT_EQ(
        log.filter(QRegularExpression(R"(\] SYS device sync complete \| 939 bytes loaded into native editor$)")).size(),
        1);
    // The handshake answer is not active memory and keeps its bytes.
    EXPECT_EQ(log.filter("] RX RSP 0XC0 | 55 ").size(), 1);

    // The answer to the last read is the last RX so far: redacted for the report only.
    EXPECT_TRUE(manager.lastRx().startsWith("55 0C 00 BF")) << manager.lastRx().toStdString();
    EXPECT_EQ(manager.redactedLastRx(), "[REDACTED ACTIVE MEMORY]");

    // buildFrame adds the framing to the given body. The label starting with Store makes the log
    // line and redactedLastTx lose the bytes, while lastTx keeps the raw hex.
    const QByteArray store = buildFrame(QByteArray::fromHex("044100900200"));
    ASSERT_TRUE(manager.sendFrame(store, QStringLiteral("Store begin slot 1 · 656 bytes")));
    EXPECT_EQ(manager.lastTx(), hexBytes(store));
    EXPECT_EQ(manager.redactedLastTx(), "[REDACTED PRESET PAYLOAD]");
    EXPECT_TRUE(
        manager.protocolLog().last().endsWith("] TX Store begin slot 1 · 656 bytes | [REDACTED PRESET PAYLOAD]"));
    // No line anywhere in the log holds the raw hex of the store frame.
    EXPECT_FALSE(manager.protocolLog().join('\n').contains(hexBytes(store)));

    // The next ordinary frame shows its bytes again.
    manager.sendPlayerCommand("playPause");
    EXPECT_EQ(manager.redactedLastTx(), manager.lastTx());
}
