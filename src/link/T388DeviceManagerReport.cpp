#include "link/T388DeviceManager.h"

#include "link/AtomicWrite.h"
#include "link/SupportReport.h"
#include "presets/T388PresetFileBridge.h"
#include "presets/T388PresetManager.h"

#include <QJsonDocument>

// The device manager's protocol log and support report.

// ---- protocol log and support report --------------------------------------------------

void T388DeviceManager::appendProtocolLog(const QString &direction, const QString &label, const QString &hex)
{
    m_protocolLog.append(direction, label, hex);
}

const QObject *T388DeviceManager::presetManagerIfCreated() const
{
    return m_presetManager;
}

const QObject *T388DeviceManager::presetFileBridgeIfCreated() const
{
    return m_presetFileBridge;
}

QByteArray T388DeviceManager::supportReportJson() const
{
    SupportReportDevice device;
    device.transport = transportMode();
    device.status = status();
    device.portLabel = m_portLabel;
    device.connected = connected();
    device.liveEnabled = m_liveEnabled;
    device.muted = m_muted;
    device.lastError = m_lastError;
    device.lastTx = redactedLastTx();
    device.lastRx = redactedLastRx();
    const QJsonObject report =
        buildSupportReport(device, presetManagerIfCreated(), presetFileBridgeIfCreated(), protocolLog());
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

bool T388DeviceManager::saveSupportReport(const QUrl &url)
{
    const QString path = supportReportSavePath(url);
    if (path.isEmpty()) {
        setLastError(QStringLiteral("Lokasi support report tidak valid."));
        return false;
    }
    // A symbolic link at the path is replaced, not written through, as "Save as" does: the
    // replace question names this path, so a file the link points at must stay as it is.
    switch (replaceFileAtomically(path, supportReportJson())) {
    case AtomicWriteResult::Written:
        emit logLine(QStringLiteral("SYS"), QStringLiteral("support report saved"), QString());
        return true;
    case AtomicWriteResult::OpenFailed:
        setLastError(QStringLiteral("Tidak dapat membuat support report: %1").arg(path));
        return false;
    case AtomicWriteResult::CommitFailed:
        break;
    }
    setLastError(QStringLiteral("Gagal menyimpan support report secara atomik: %1").arg(path));
    return false;
}
