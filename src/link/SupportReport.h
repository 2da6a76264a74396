#pragma once

// The support report: the protocol log and the state of the link, the preset operations
// and the working preset file, as one JSON document the user saves and hands to support.
// It carries no active-memory bytes, no preset bytes and no preset file paths.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;

constexpr auto kSupportReportSchema = "velquart-t388-support-report-v1";

// The link's side of the report, as the device manager shows it.
struct SupportReportDevice
{
    QString transport;
    QString status;
    QString portLabel;
    bool connected = false;
    bool liveEnabled = false;
    bool muted = false;
    QString lastError;
    QString lastTx; // the redacted copies, never the raw hex
    QString lastRx;
};

// "busy", "activeSlot", "progress" of the preset manager; empty without one.
QJsonObject presetOperationJson(const QObject *presetManager);
// "loaded", "checksumOk", "dirty", "changedByteCount" of the preset file bridge; empty without one.
QJsonObject presetFileJson(const QObject *presetFileBridge);
// The fixed statement of what the report leaves out.
QJsonObject supportReportPrivacyJson();

QJsonObject buildSupportReport(const SupportReportDevice &device, const QObject *presetManager,
                               const QObject *presetFileBridge, const QStringList &protocolLog,
                               const QDateTime &now = QDateTime::currentDateTimeUtc());

// The local path a save-dialog URL names, decoded exactly once: a file URL gives its
// local file, a URL without scheme its path; any other URL gives an empty path.
QString supportReportPathFromUrl(const QUrl &url);

// The path with ".json" appended unless it already ends so (ignoring case).
QString withJsonSuffix(const QString &path);

// The file a report saved at a save-dialog URL is written to (".json" appended); empty when
// the URL names no file or a hidden one.
QString supportReportSavePath(const QUrl &url);
