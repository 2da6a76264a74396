/*
 * Keeps the device-link log. append normalises the direction and label and replaces store and
 * active-memory payloads with fixed markers. It then keeps the redacted text as the last RX or TX
 * and appends a timestamped line to a list capped at kProtocolLogMaxLines.
 */
#include "link/ProtocolLog.h"

const QString kRedactedActiveMemory = QStringLiteral("[REDACTED ACTIVE MEMORY]");
const QString kRedactedPresetPayload = QStringLiteral("[REDACTED PRESET PAYLOAD]");

QString redactProtocolHex(const QString &direction, const QString &label, const QString &hex)
{
    if (direction == QLatin1String("RX") && label.startsWith(QLatin1String("RSP 0xBF"), Qt::CaseInsensitive))
        return kRedactedActiveMemory;
    if (direction == QLatin1String("TX") && label.startsWith(QLatin1String("Store "), Qt::CaseInsensitive))
        return kRedactedPresetPayload;
    return hex;
}

QString formatProtocolLogLine(const QDateTime &time, const QString &direction, const QString &label, const QString &hex)
{
    QString line = QStringLiteral("[%1] %2 %3").arg(time.toUTC().toString(Qt::ISODateWithMs), direction, label);
    if (!hex.isEmpty())
        line += QStringLiteral(" | ") + hex;
    return line;
}

void ProtocolLog::append(const QString &direction, const QString &label, const QString &hex, const QDateTime &now)
{
    // Upper-casing and trimming here is what lets redactProtocolHex compare the direction exactly;
    // a direction other than RX or TX is still logged but updates neither last text.
    const QString dir = direction.trimmed().toUpper();
    const QString lbl = label.trimmed();
    const QString text = redactProtocolHex(dir, lbl, hex.trimmed());

    if (dir == QLatin1String("RX"))
        m_redactedLastRx = text;
    else if (dir == QLatin1String("TX"))
        m_redactedLastTx = text;

    m_lines.append(formatProtocolLogLine(now, dir, lbl, text));
    while (m_lines.size() > kProtocolLogMaxLines)
        m_lines.removeFirst();
}
