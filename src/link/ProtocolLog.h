#pragma once

// The protocol log: one line per event on the device link, the last 240 kept in memory
// for the support report. Active-memory answers and preset store frames lose their
// payload here, so a report handed to support never carries device or preset bytes.

#include <QDateTime>
#include <QString>
#include <QStringList>

constexpr int kProtocolLogMaxLines = 240;

extern const QString kRedactedActiveMemory;  // "[REDACTED ACTIVE MEMORY]"
extern const QString kRedactedPresetPayload; // "[REDACTED PRESET PAYLOAD]"

// The hex text as the log keeps it: an RX line whose label begins "RSP 0xBF" becomes
// the active-memory marker, a TX line whose label begins "Store " the preset-payload
// marker (both labels compared ignoring case); every other text is kept. The direction
// and label are expected normalised (upper-cased, trimmed).
QString redactProtocolHex(const QString &direction, const QString &label, const QString &hex);

// "[time] DIR label", plus " | hex" when there is hex text; time is UTC ISO 8601 with
// milliseconds.
QString formatProtocolLogLine(const QDateTime &time, const QString &direction, const QString &label,
                              const QString &hex);

// The ring of log lines with the redacted copies of the last RX and TX hex texts.
class ProtocolLog
{
public:
    // Normalises, redacts, formats and appends one line, dropping the oldest beyond 240.
    void append(const QString &direction, const QString &label, const QString &hex,
                const QDateTime &now = QDateTime::currentDateTimeUtc());

    const QStringList &lines() const { return m_lines; }
    const QString &redactedLastRx() const { return m_redactedLastRx; }
    const QString &redactedLastTx() const { return m_redactedLastTx; }

private:
    QStringList m_lines;
    QString m_redactedLastRx;
    QString m_redactedLastTx;
};
