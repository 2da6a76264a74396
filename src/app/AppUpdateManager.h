#pragma once
// Finds newer stable releases on the release feed, fetches and cross-checks the release
// manifest and checksum list, streams the installer into the update folder, verifies it
// and hands it to the platform launcher. Exposed to QML as the singleton AppUpdater.

#include "app/InstallerLauncher.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

class AppUpdateManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY updateChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY updateChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)

public:
    explicit AppUpdateManager(QObject *parent = nullptr);
    ~AppUpdateManager() override;

    QString currentVersion() const;
    QString latestVersion() const { return m_latestVersion; }
    QString releaseNotes() const { return m_releaseNotes; }
    QString state() const { return stateWord(m_state); }
    QString statusText() const { return m_statusText; }
    QString errorText() const { return m_errorText; }
    double progress() const { return m_progress; }
    bool updateAvailable() const { return m_updateAvailable; }
    bool busy() const;

    Q_INVOKABLE void checkForUpdates(bool userInitiated = false);
    Q_INVOKABLE void remindLater();
    Q_INVOKABLE void skipThisVersion();
    Q_INVOKABLE void downloadAndInstall();

    // Replaces the platform launcher (tests).
    void setInstallerLauncher(std::unique_ptr<InstallerLauncher> launcher);

    static bool isTrustedApiUrl(const QUrl &url);
    static bool isTrustedAssetUrl(const QUrl &url);
    static QString setupAssetName(const QString &versionText);
    // "tag_name" → version text: trimmed, one leading v/V dropped, through Latin-1.
    static QString versionTextFromTag(const QString &tag);
    // Digits and dots with an optional pre-release/build suffix; nothing path-like.
    static bool isPlainVersionText(const QString &versionText);

    // The update folder for the current latestVersion (created); empty when the system
    // gives no application data folder.
    QString updateDirectory() const;

    // In-process host override for tests: apiHost and a semicolon-separated list of
    // the four asset hosts, each optionally with ":port". Empty texts restore the
    // build's hosts.
    static void setHostOverride(const QString &apiHost, const QString &assetHosts);
    // In-process override of the transfer time-out (ms without data); 0 restores it.
    static void setTransferTimeoutOverride(int milliseconds);

signals:
    void updateChanged();
    void stateChanged();
    void progressChanged();
    void updateReadyToInstall();

private:
    friend struct AppUpdateManagerTestAccess;
    enum class Trust { Api, Asset };
    struct ReplyResult;

    // Where the update stands, as the state property words it.
    enum class UpdateState {
        Idle,
        Checking,
        UpToDate,
        Available,
        Preparing,
        Downloading,
        Verifying,
        Installing,
        Error
    };
    static QString stateWord(UpdateState state);
    void setState(UpdateState state, const QString &statusText, const QString &errorText);
    void setProgress(double value);
    QNetworkReply *startRequest(const QUrl &url, Trust trust, qint64 bodyCap);
    static ReplyResult takeReply(QNetworkReply *reply, bool readBody = true);

    void handleReleaseReply(QNetworkReply *reply, bool userInitiated);
    void parseLatestRelease(const QByteArray &body, bool userInitiated);
    void failCheck(bool userInitiated, const QString &statusText, const QString &detail);

    void handleManifestReply(QNetworkReply *reply);
    bool validateManifest(const QByteArray &body, QString *message);
    void requestChecksums();
    void handleChecksumReply(QNetworkReply *reply);
    bool validateChecksums(const QByteArray &body, QString *message);
    void startDownload();
    bool appendDownloadChunk(QNetworkReply *reply, QSaveFile *file);
    void reportDownloadProgress(qint64 received, qint64 total);
    void handleDownloadFinished(QNetworkReply *reply, QSaveFile *file);
    bool verifyInstaller(const QString &path, QString *message) const;
    bool launchInstaller(const QString &path, QString *message);
    QString installerPath() const;

    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<InstallerLauncher> m_launcher;

    QString m_latestVersion;
    QString m_releaseNotes;
    UpdateState m_state = UpdateState::Idle;
    QString m_statusText;
    QString m_errorText;
    double m_progress = 0.0;
    bool m_updateAvailable = false;

    QString m_setupFileName;
    QUrl m_setupUrl;
    QUrl m_manifestUrl;
    QUrl m_checksumsUrl;
    QByteArray m_manifestSha256;
    QByteArray m_checksumSha256;
    qint64 m_manifestBytes = -1;
    qint64 m_setupAssetSize = -1;
    qint64 m_downloadedBytes = 0;
};
