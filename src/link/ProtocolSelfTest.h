#pragma once

// The studio's own check of the device protocol: every frame builder and the response
// parser against fixed byte sequences. Each function stops at its first failure and
// writes its text to the error out (when given).

#include "link/ResponseParser.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// One case of the frame-builder check: what a builder gives for fixed records, and either
// the exact frame it must give or, for the cases reported by their name alone, a check.
struct ProtocolSelfTestCase
{
    const char *name;
    std::function<QByteArray()> build;
    QByteArray expected;
    bool (*check)(const QByteArray &frame) = nullptr;
};

// The cases in the order they run.
const std::vector<ProtocolSelfTestCase> &protocolSelfTestCases();

// Checks a built frame against the expected bytes; on a difference the error becomes
// the case name followed by " frame mismatch".
bool expectFrame(QString *error, const QByteArray &frame, const QByteArray &expected, const QString &caseName);

// Lets a test replace what a case's builder produced, to prove the check catches it.
// The running program never passes one.
using SelfTestFrameFilter = std::function<QByteArray(const QString &caseName, const QByteArray &frame)>;
using SelfTestParser = std::function<QList<DeviceResponse>(QByteArray &buffer, const QByteArray &incoming)>;

bool runProtocolSelfTest(QString *error, const SelfTestFrameFilter &filter = SelfTestFrameFilter());
bool runRxParserSelfTest(QString *error, const SelfTestParser &parser = SelfTestParser());

// The "--protocol-self-test" command: both tests in order, the console message, and the
// exit code (0 pass, 3 frame builders fail, 4 response parser fails).
int runProtocolSelfTestCommand(const SelfTestFrameFilter &filter = SelfTestFrameFilter(),
                               const SelfTestParser &parser = SelfTestParser());
