/*
 * Assembles the JSON support report from the device status, two preset objects read through their
 * Qt properties, the protocol log lines and a fixed privacy statement. It also turns a save-dialog
 * URL into the path the report is written to. buildSupportReport copies the log lines and the last
 * TX and RX texts as given and redacts nothing itself.
 */
#include "link/SupportReport.h"

#include "link/AtomicWrite.h"
#include "link/ProtocolLog.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLibraryInfo>
#include <QObject>
#include <QSysInfo>
#include <QVariant>

// Properties are read by name, and a property the object lacks gives an invalid QVariant, so that
// field reads false, 0 or an empty string rather than failing; a null object gives an empty JSON
// object.
QJsonObject presetOperationJson(const QObject *presetManager)
{
    if (!presetManager)
        return {};
    return QJsonObject{
        {QStringLiteral("busy"), presetManager->property("busy").toBool()},
        {QStringLiteral("activeSlot"), presetManager->property("activeSlot").toInt()},
        {QStringLiteral("progress"), presetManager->property("progress").toString()},
    };
}

QJsonObject presetFileJson(const QObject *presetFileBridge)
{
    if (!presetFileBridge)
        return {};
    return QJsonObject{
        {QStringLiteral("loaded"), presetFileBridge->property("loaded").toBool()},
        {QStringLiteral("checksumOk"), presetFileBridge->property("checksumOk").toBool()},
        {QStringLiteral("dirty"), presetFileBridge->property("dirty").toBool()},
        {QStringLiteral("changedByteCount"), presetFileBridge->property("changedByteCount").toInt()},
    };
}

// These are fixed statements, not checks: nothing here inspects the report, and the line cap comes
// from the same constant ProtocolLog trims to.
QJsonObject supportReportPrivacyJson()
{
    return QJsonObject{
        {QStringLiteral("activeMemoryIncluded"), false},
        {QStringLiteral("presetBytesIncluded"), false},
        {QStringLiteral("presetPathsIncluded"), false},
        {QStringLiteral("payloadRedaction"),
         QStringLiteral("RSP 0xBF active-memory payloads and Store TX payloads are redacted")},
        {QStringLiteral("maxProtocolLogLines"), kProtocolLogMaxLines},
    };
}

QJsonObject buildSupportReport(const SupportReportDevice &device, const QObject *presetManager,
                               const QObject *presetFileBridge, const QStringList &protocolLog, const QDateTime &now)
{
    QJsonObject report;
    report.insert(QStringLiteral("schema"), QLatin1String(kSupportReportSchema));
    // Converted to UTC so the report's time matches the UTC stamps on the protocol log lines.
    report.insert(QStringLiteral("generatedUtc"), now.toUTC().toString(Qt::ISODateWithMs));
    report.insert(QStringLiteral("application"), QCoreApplication::applicationName());
    report.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    report.insert(QStringLiteral("qtVersion"), QString::fromLatin1(qVersion()));
    report.insert(QStringLiteral("platform"),
                  QJsonObject{
                      {QStringLiteral("os"), QSysInfo::prettyProductName()},
                      {QStringLiteral("kernelType"), QSysInfo::kernelType()},
                      {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
                      {QStringLiteral("cpuArchitecture"), QSysInfo::currentCpuArchitecture()},
                      {QStringLiteral("buildCpuArchitecture"), QSysInfo::buildCpuArchitecture()},
                  });
    report.insert(QStringLiteral("device"), QJsonObject{
                                                {QStringLiteral("transport"), device.transport},
                                                {QStringLiteral("status"), device.status},
                                                {QStringLiteral("portLabel"), device.portLabel},
                                                {QStringLiteral("connected"), device.connected},
                                                {QStringLiteral("liveEnabled"), device.liveEnabled},
                                                {QStringLiteral("muted"), device.muted},
                                                {QStringLiteral("lastError"), device.lastError},
                                                {QStringLiteral("lastTx"), device.lastTx},
                                                {QStringLiteral("lastRx"), device.lastRx},
                                            });
    report.insert(QStringLiteral("presetOperation"), presetOperationJson(presetManager));
    report.insert(QStringLiteral("presetFile"), presetFileJson(presetFileBridge));
    // Lines go in as given, oldest first when they come from ProtocolLog::lines.
    report.insert(QStringLiteral("protocolLog"), QJsonArray::fromStringList(protocolLog));
    report.insert(QStringLiteral("privacy"), supportReportPrivacyJson());
    return report;
}

QString supportReportPathFromUrl(const QUrl &url)
{
    // QUrl has already decoded the path once; decoding it again would turn a file
    // literally named "a%41.json" into "aA.json".
    if (url.isLocalFile())
        return url.toLocalFile();
    // A URL with no scheme and no host is taken as a bare path; any other non-file URL, such as an
    // http one, yields an empty path.
    if (url.scheme().isEmpty() && url.host().isEmpty())
        return url.path(QUrl::FullyDecoded);
    return {};
}

QString withJsonSuffix(const QString &path)
{
    // The test ignores case, so "report.JSON" stays as it is while "report" becomes "report.json".
    if (path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".json");
}

QString supportReportSavePath(const QUrl &url)
{
    const QString path = supportReportPathFromUrl(url);
    // An empty result tells the caller there is nothing to save to; the suffix is added only to a
    // path namesAFile accepts.
    return namesAFile(path) ? withJsonSuffix(path) : QString();
}
