/*
 * Checks the built-in protocol self-test. runProtocolSelfTest builds each frame case of
 * protocolSelfTestCases and compares the result. runRxParserSelfTest feeds prepared deliveries to
 * a parser. runProtocolSelfTestCommand runs the two in turn and reports the outcome as an exit
 * code and one Qt message. A SelfTestFrameFilter sees each case name with its built frame and may
 * replace the frame before the comparison, and a SelfTestParser may take the place of
 * parseResponseStream. breakCase and faultyAt use these hooks to inject one fault, so the tests
 * can check which error text appears and that the run stops at the first failing case.
 */
#include "link/ProtocolSelfTest.h"

#include "link/Frames.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The names of the frame cases in the order the self-test runs them. Both the run and the table
// are compared against this list.
const QStringList kCaseNames = {
    "heartbeat",
    "USB heartbeat",
    "handshake",
    "mute off",
    "mute on",
    "rewind",
    "forward",
    "play/pause",
    "Bluetooth read-block",
    "USB read-block",
    "Bluetooth final read-block",
    "USB final read-block",
    "music EQ",
    "mic A EQ",
    "sub EQ",
    "unsupported EQ section must not produce a frame",
    "music crossover",
    "mic HPF selector",
    "main LPF selector",
    "reverb HPF selector",
    "surround LPF selector",
    "echo HPF selector",
    "center LPF selector",
    "sub LPF selector",
    "center LPF bypass preserves cutoff",
    "unsupported crossover section must not produce a frame",
    "top music default",
    "top music mirrored scalar",
    "top mic default",
    "top effect",
    "mic EQ link off",
    "mic EQ link on",
    "main output block",
    "surround output block",
    "center output block",
    "sub output block",
    "output block must preserve unknown device bytes",
    "unsupported output section must not produce a frame",
};

// Cases whose failure text is the case name itself.
bool reportsBareName(const QString &name)
{
    // For these cases the failure text is the name alone; every other failing case reports the
    // name followed by " frame mismatch".
    return name.startsWith(QLatin1String("unsupported")) || name.startsWith(QLatin1String("output block must"));
}

// Replaces the frame of one case with a wrong one: a flipped byte, or a frame
// where the case expects none.
SelfTestFrameFilter breakCase(const QString &target, QStringList *seen = nullptr)
{
    // The filter sees every case in turn and records its name in seen when one is given. Frames of
    // other cases pass unchanged. A case that produces no frame gets a non-empty one instead.
    // Otherwise the low bit of byte 21 is flipped, or of the last byte when the frame has 21 bytes
    // or fewer, so a 9-byte frame changes at index 8.
    return [target, seen](const QString &name, const QByteArray &frame) {
        if (seen)
            seen->append(name);
        if (name != target)
            return frame;
        if (frame.isEmpty())
            return QByteArray::fromHex("AA 01 1C E3");
        QByteArray broken = frame;
        broken[broken.size() > 21 ? 21 : broken.size() - 1] ^= char(0x01);
        return broken;
    };
}

using Parser = SelfTestParser;

// A parser that works correctly except at one call, where it returns what the fault gives.
Parser faultyAt(int faultyCall, std::function<QList<DeviceResponse>(QList<DeviceResponse>)> fault)
{
    // The counter is shared, so every copy of the returned function counts the same calls; the
    // first call is number 1.
    auto calls = std::make_shared<int>(0);
    return [calls, faultyCall, fault](QByteArray &buffer, const QByteArray &incoming) {
        // The real parser always runs, so the buffer advances as usual and only the list returned
        // at the faulty call is replaced.
        QList<DeviceResponse> real = parseResponseStream(buffer, incoming);
        return ++*calls == faultyCall ? fault(real) : real;
    };
}

struct MessageCapture
{
    // A QtMessageHandler is a plain function pointer, so the handler is a lambda with no capture
    // and keeps messages in function-local static storage. The constructor empties that storage so
    // that each capture starts with no lines.
    MessageCapture()
    {
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            lines().append({type, text});
        });
    }
    // Puts back the handler that was in place, so messages outside the scope go where they went
    // before.
    ~MessageCapture() { qInstallMessageHandler(previous); }
    static QList<QPair<QtMsgType, QString>> &lines()
    {
        static QList<QPair<QtMsgType, QString>> stored;
        return stored;
    }
    QtMessageHandler previous;
};

} // namespace

TEST(ProtocolSelfTest, PassesAndRunsEveryCaseInOrder)
{
    QStringList seen;
    QString error = QStringLiteral("untouched");
    // An identity filter only records the names, which shows that the run visits every case once,
    // in table order.
    EXPECT_TRUE(runProtocolSelfTest(&error, [&seen](const QString &name, const QByteArray &frame) {
        seen.append(name);
        return frame;
    }));
    EXPECT_EQ(seen, kCaseNames);
    EXPECT_EQ(error, QStringLiteral("untouched")); // written only on failure

    // The error pointer may be null, and both runs still pass.
    EXPECT_TRUE(runProtocolSelfTest(nullptr));
    EXPECT_TRUE(runRxParserSelfTest(nullptr));
    EXPECT_TRUE(runRxParserSelfTest(&error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
}

// The table the running program checks holds exactly the expected cases, in order.
TEST(ProtocolSelfTest, TableHoldsTheCasesInOrder)
{
    QStringList names;
    for (const ProtocolSelfTestCase &c : protocolSelfTestCases())
        names.append(QString::fromLatin1(c.name));
    EXPECT_EQ(names, kCaseNames);
}

// Each case of the table on its own: the builder gives the expected frame (or passes
// its check), and the check refuses a frame with one byte changed.
class ProtocolSelfTestCaseTest : public ::testing::TestWithParam<int>
{
};

TEST_P(ProtocolSelfTestCaseTest, BuilderGivesTheExpectedFrame)
{
    // Cases with a check function validate the frame themselves and carry no expected bytes. The
    // rest compare the frame with expected and need a correct checksum, except cases that must
    // produce no frame.
    const ProtocolSelfTestCase &c = protocolSelfTestCases().at(size_t(GetParam()));
    const QByteArray frame = c.build();
    if (c.check) {
        EXPECT_TRUE(c.check(frame)) << c.name;
        EXPECT_TRUE(c.expected.isEmpty()) << c.name;
    } else {
        EXPECT_EQ(frame.toHex(' '), c.expected.toHex(' ')) << c.name;
        EXPECT_TRUE(frameChecksumOk(frame) || frame.isEmpty()) << c.name;
    }
    // Passing the case's own name as the target makes breakCase alter this frame. An empty frame
    // becomes a non-empty one, which differs from an empty expected value.
    const QByteArray broken = breakCase(QString::fromLatin1(c.name))(QString::fromLatin1(c.name), frame);
    EXPECT_FALSE(c.check ? c.check(broken) : broken == c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(EveryCase, ProtocolSelfTestCaseTest, ::testing::Range(0, int(protocolSelfTestCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters become underscores and the index goes in front;
                             // play/pause at index 7 gives 7_play_pause.
                             QString name = QString::fromLatin1(protocolSelfTestCases().at(size_t(info.param)).name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return QStringLiteral("%1_%2").arg(info.param).arg(name).toStdString();
                         });

TEST(ProtocolSelfTest, EachBrokenCaseIsNamedAndStopsTheRun)
{
    // For each case, breaking only that case must fail the run with its own error text. The names
    // seen must end at that case, so no later case runs after a failure.
    for (int i = 0; i < kCaseNames.size(); ++i) {
        const QString &name = kCaseNames.at(i);
        QStringList seen;
        QString error;
        EXPECT_FALSE(runProtocolSelfTest(&error, breakCase(name, &seen))) << name.toStdString();
        const QString expected = reportsBareName(name) ? name : name + QStringLiteral(" frame mismatch");
        EXPECT_EQ(error, expected) << name.toStdString();
        EXPECT_EQ(seen, kCaseNames.mid(0, i + 1)) << "later cases must not run after " << name.toStdString();
        EXPECT_FALSE(runProtocolSelfTest(nullptr, breakCase(name))) << name.toStdString();
    }
}

TEST(ProtocolSelfTest, ExpectFrame)
{
    QString error;
    EXPECT_TRUE(expectFrame(&error, QByteArray("\xAA\x01", 2), QByteArray("\xAA\x01", 2), QStringLiteral("x")));
    EXPECT_TRUE(error.isEmpty());
    // On a mismatch the error becomes the name followed by " frame mismatch". On success the error
    // is left as it was, here empty.
    EXPECT_FALSE(expectFrame(&error, QByteArray("\xAA", 1), QByteArray("\xAA\x01", 2), QStringLiteral("heartbeat")));
    EXPECT_EQ(error, QStringLiteral("heartbeat frame mismatch"));
    EXPECT_FALSE(expectFrame(nullptr, QByteArray(), QByteArray("\xAA", 1), QStringLiteral("x")));
}

TEST(ProtocolSelfTest, ParserFaultsAreReportedPerStep)
{
    // Each fault replaces the list returned by one parser call. The faults are a default
    // DeviceResponse where none should appear, the last response removed, the status code set to
    // 0x00, a payload shortened by one byte, payload byte 10 changed, or every checksum marked
    // good.
    auto emitJunk = [](QList<DeviceResponse>) { return QList<DeviceResponse>{DeviceResponse()}; };
    auto dropLast = [](QList<DeviceResponse> r) {
        if (!r.isEmpty())
            r.removeLast();
        return r;
    };
    auto spoilFirstCode = [](QList<DeviceResponse> r) {
        if (!r.isEmpty())
            r[0].code = 0x00;
        return r;
    };
    auto shortenSecondPayload = [](QList<DeviceResponse> r) {
        if (r.size() > 1)
            r[1].payload.chop(1);
        return r;
    };
    auto spoilPayloadByte = [](QList<DeviceResponse> r) {
        if (!r.isEmpty())
            r[0].payload[10] = char(0x20);
        return r;
    };
    auto passBadChecksum = [](QList<DeviceResponse> r) {
        for (DeviceResponse &x : r)
            x.checksumOk = true;
        return r;
    };
    // The error texts tie each call number to a step of the parser self-test. Call 1 is a partial
    // frame, call 2 a merged delivery of a status and a readback response, calls 3 and 4 a
    // readback split across reports, and call 5 a frame with a bad checksum. Different faults at
    // the same step give the same text.
    const struct
    {
        const char *what;
        Parser parser;
        const char *error;
    } cases[] = {
        {"emits on a partial frame", faultyAt(1, emitJunk), "partial response emitted too early"},
        {"loses a frame of a merged delivery", faultyAt(2, dropLast), "expected two parsed responses"},
        {"wrong status code", faultyAt(2, spoilFirstCode), "status response mismatch"},
        {"short readback payload", faultyAt(2, shortenSecondPayload), "readback response mismatch"},
        {"emits before the continuation", faultyAt(3, emitJunk), "multi-report readback emitted before continuation"},
        {"wrong payload after continuation", faultyAt(4, spoilPayloadByte),
         "multi-report scalar readback parse mismatch"},
        {"misses the continuation", faultyAt(4, dropLast), "multi-report scalar readback parse mismatch"},
        {"accepts a bad checksum", faultyAt(5, passBadChecksum), "bad checksum was not detected"},
        {"drops a bad frame", faultyAt(5, dropLast), "bad checksum was not detected"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(runRxParserSelfTest(&error, c.parser)) << c.what;
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.what;
    }
    // With a null error pointer the run still fails.
    EXPECT_FALSE(runRxParserSelfTest(nullptr, faultyAt(1, emitJunk)));
}

TEST(ProtocolSelfTest, CommandExitCodesAndMessages)
{
    {
        MessageCapture capture;
        // A full pass returns exit code 0 and logs one info message.
        EXPECT_EQ(runProtocolSelfTestCommand(), 0);
        ASSERT_EQ(MessageCapture::lines().size(), 1);
        EXPECT_EQ(MessageCapture::lines()[0].first, QtInfoMsg);
        EXPECT_EQ(MessageCapture::lines()[0].second, QStringLiteral("T388 protocol + RX parser self-test passed"));
    }
    {
        MessageCapture capture;
        // The parser must not run once a builder failed.
        bool parserRan = false;
        Parser spy = [&parserRan](QByteArray &buffer, const QByteArray &incoming) {
            parserRan = true;
            return parseResponseStream(buffer, incoming);
        };
        // A failing frame case gives exit code 3 and one critical message with that case's error
        // text, and the parser check is never reached.
        EXPECT_EQ(runProtocolSelfTestCommand(breakCase(QStringLiteral("heartbeat")), spy), 3);
        EXPECT_FALSE(parserRan);
        ASSERT_EQ(MessageCapture::lines().size(), 1);
        EXPECT_EQ(MessageCapture::lines()[0].first, QtCriticalMsg);
        EXPECT_EQ(MessageCapture::lines()[0].second,
                  QStringLiteral("T388 protocol self-test failed: heartbeat frame mismatch"));
    }
    {
        MessageCapture capture;
        // A default-constructed filter leaves every frame unchanged. An empty list from parser
        // call 5 fails the bad-checksum step, which gives exit code 4.
        EXPECT_EQ(
            runProtocolSelfTestCommand(SelfTestFrameFilter(),
                                       faultyAt(5, [](QList<DeviceResponse>) { return QList<DeviceResponse>(); })),
            4);
        ASSERT_EQ(MessageCapture::lines().size(), 1);
        EXPECT_EQ(MessageCapture::lines()[0].first, QtCriticalMsg);
        EXPECT_EQ(MessageCapture::lines()[0].second,
                  QStringLiteral("T388 RX parser self-test failed: bad checksum was not detected"));
    }
}
