/*
 * Discovers, verifies and installs application updates published as release assets. A check
 * fetches the latest release record from the configured API host, and parseLatestRelease turns it
 * into an offer only when the version is newer and the setup, manifest and checksum assets all sit
 * on configured asset hosts. downloadAndInstall then runs a fixed chain of asynchronous steps,
 * each started from the previous step's finished handler: manifest, checksum list, setup download,
 * size and SHA-256 verification, launch. The offered version, asset URLs, sizes and digests live
 * in member fields that each step fills and the next compares against, and busy() keeps a second
 * chain from starting while one runs.
 */
#include "app/AppUpdateManager.h"

#include "BuildConfig.h"
#include "presets/GuardedRequest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVersionNumber>
#include <algorithm>
#include <cmath>

namespace {

// QSettings keys: the last check time throttles automatic checks, and the skipped version silences
// automatic offers of that one version.
const QString kLastCheckKey = QStringLiteral("updates/lastSuccessfulCheckUtc");
const QString kSkippedVersionKey = QStringLiteral("updates/skippedVersion");
// Appended to the configured API authority to form the request URL in checkForUpdates.
const char kReleasePath[] = "/repos/halvoret/t388/releases/latest";
const char kAccept[] = "application/vnd.github+json, application/octet-stream;q=0.9, */*;q=0.8";
const char kInstallerArguments[] = "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /AUToupdate=1";
const char kManifestName[] = "release-manifest.json";
const char kChecksumsName[] = "SHA256SUMS.txt";

// Smallest setup size accepted in the release record, the manifest and verifyInstaller alike.
constexpr qint64 kMinimumSetupBytes = 1048576;
// Six hours; an automatic check within this span of the last successful one ends idle without a
// request.
constexpr qint64 kThrottleSeconds = 21600;
// Replies are small JSON or text documents; anything far larger is not what we asked for.
constexpr qint64 kReleaseBodyCap = 4 * 1024 * 1024;
// Cap for the manifest and checksum list; the setup download passes 0 and is held to the manifest
// size by appendDownloadChunk.
constexpr qint64 kMetadataBodyCap = 1024 * 1024;

// Reply markers for outcomes the updater decides itself.
const char kOversizedProperty[] = "velquartDownloadOversized";
// Set on the save file when a write comes up short, so handleDownloadFinished can fail the
// download once the transfer ends.
const char kWriteFailedProperty[] = "velquartWriteFailed";

const QString kTooLargeText = QStringLiteral("The update server sent more data than expected.");
const QString kTimeoutText = QStringLiteral("The update server stopped responding.");
const QString kNoUpdateFolderText = QStringLiteral("No application data folder is available for the update.");
const QString kUnsupportedLaunchText = QStringLiteral("Installing updates is not supported on this platform.");

// Process-wide overrides set through the static setters; an empty string or zero means the build
// configuration applies.
QString g_apiHostOverride;
QString g_assetHostsOverride;
int g_transferTimeoutOverride = 0;

// The override wins when non-empty; the result may carry a port, so callers pass it through hostOf
// before comparing hosts.
QString configuredApiAuthority()
{
    const QString value =
        g_apiHostOverride.isEmpty() ? QString::fromUtf8(t388build::releaseApiHost) : g_apiHostOverride;
    return value.trimmed();
}

// The host part of "host" or "host:port" (IPv6 in brackets).
QString hostOf(const QString &authority)
{
    // Parsing inside an https URL lets QUrl split off a port and strip IPv6 brackets, e.g.
    // "api.example:8443" gives "api.example"; text QUrl cannot parse gives an empty host.
    return QUrl(QStringLiteral("https://%1/").arg(authority.trimmed())).host(QUrl::FullyDecoded);
}

// Re-read on every call so an override takes effect at once; entries whose host comes out empty
// are dropped, so a list of only unparsable entries matches no URL.
QStringList configuredAssetHosts()
{
    const QString value =
        g_assetHostsOverride.isEmpty() ? QString::fromUtf8(t388build::releaseAssetHosts) : g_assetHostsOverride;
    QStringList hosts;
    for (const QString &entry : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString host = hostOf(entry).toLower();
        if (!host.isEmpty())
            hosts.append(host);
    }
    return hosts;
}

// The scheme is compared case-insensitively, so HTTPS passes too.
bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// A JSON number truncated toward zero; the fallback for anything else (or out of range).
qint64 jsonInt64(const QJsonValue &value, qint64 fallback)
{
    // Strings and every other type, even numeric text, give the fallback.
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The negated form also sends NaN to the fallback, since every comparison with NaN is false;
    // the bounds keep the cast within qint64's range.
    if (!(number > -9.0e18 && number < 9.0e18))
        return fallback;
    // For example 1048576.9 becomes 1048576 and -1.5 becomes -1.
    return static_cast<qint64>(std::trunc(number));
}

// Upper-case digits fail, so callers lower-case digests before testing them.
bool isLowerHex64(const QByteArray &text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

// What takeReply distills from a finished reply: a network failure carries its text, a redirect
// refused while staying on https is flagged separately so each caller can word it, and finalUrl is
// the refused target in that case, otherwise the reply's URL.
struct AppUpdateManager::ReplyResult
{
    QByteArray body;
    bool networkFailed = false;
    QString errorText;
    QUrl finalUrl;
    bool refusedRedirect = false;
};

// The launcher comes from the platform factory and can be replaced through setInstallerLauncher.
AppUpdateManager::AppUpdateManager(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_launcher(createPlatformInstallerLauncher())
{
}

AppUpdateManager::~AppUpdateManager() = default;

// The running application's version, compared with the release tag in parseLatestRelease.
QString AppUpdateManager::currentVersion() const
{
    return QCoreApplication::applicationVersion();
}

// The in-flight states; from Idle, UpToDate, Available or Error the public entry points may start
// again.
bool AppUpdateManager::busy() const
{
    return m_state == UpdateState::Checking || m_state == UpdateState::Preparing || m_state == UpdateState::Downloading
           || m_state == UpdateState::Verifying || m_state == UpdateState::Installing;
}

void AppUpdateManager::setInstallerLauncher(std::unique_ptr<InstallerLauncher> launcher)
{
    m_launcher = std::move(launcher);
}

// Stored in globals, so it affects every AppUpdateManager in the process and every later URL
// check.
void AppUpdateManager::setHostOverride(const QString &apiHost, const QString &assetHosts)
{
    g_apiHostOverride = apiHost;
    g_assetHostsOverride = assetHosts;
}

// Negative values clamp to 0, which makes startRequest use the library's default transfer timeout.
void AppUpdateManager::setTransferTimeoutOverride(int milliseconds)
{
    g_transferTimeoutOverride = std::max(0, milliseconds);
}

// An empty configured host rejects every URL rather than matching an empty host; the port is not
// compared.
bool AppUpdateManager::isTrustedApiUrl(const QUrl &url)
{
    const QString apiHost = hostOf(configuredApiAuthority());
    return url.isValid() && isHttps(url) && !apiHost.isEmpty()
           && url.host(QUrl::FullyDecoded).compare(apiHost, Qt::CaseInsensitive) == 0;
}

// Hosts are compared lower-cased on both sides; the scheme must be https and the port is not
// compared.
bool AppUpdateManager::isTrustedAssetUrl(const QUrl &url)
{
    return url.isValid() && isHttps(url) && configuredAssetHosts().contains(url.host(QUrl::FullyDecoded).toLower());
}

// The same version text must name the release asset, the manifest artifact and the checksum line,
// since all three are matched against this name.
QString AppUpdateManager::setupAssetName(const QString &versionText)
{
    return QStringLiteral("Velquart-T388-v%1-Windows-Setup.exe").arg(versionText);
}

// Strips one leading v or V after trimming; the Latin-1 round trip turns characters outside
// Latin-1 into '?', which isPlainVersionText then refuses.
QString AppUpdateManager::versionTextFromTag(const QString &tag)
{
    QString text = tag.trimmed();
    if (text.startsWith(QLatin1Char('v')) || text.startsWith(QLatin1Char('V')))
        text.remove(0, 1);
    return QString::fromLatin1(text.toLatin1());
}

bool AppUpdateManager::isPlainVersionText(const QString &versionText)
{
    // Semantic-version shape: the text names a folder and a file, so it must not carry
    // separators, dot segments or anything else a path could use.
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9]+(\\.[0-9]+)*(-[0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*)?(\\+[0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*)?$"));
    return pattern.match(versionText).hasMatch();
}

// The final return is reached only for a value outside the listed enumerators.
QString AppUpdateManager::stateWord(UpdateState state)
{
    switch (state) {
    case UpdateState::Idle:
        return QStringLiteral("idle");
    case UpdateState::Checking:
        return QStringLiteral("checking");
    case UpdateState::UpToDate:
        return QStringLiteral("up-to-date");
    case UpdateState::Available:
        return QStringLiteral("available");
    case UpdateState::Preparing:
        return QStringLiteral("preparing");
    case UpdateState::Downloading:
        return QStringLiteral("downloading");
    case UpdateState::Verifying:
        return QStringLiteral("verifying");
    case UpdateState::Installing:
        return QStringLiteral("installing");
    case UpdateState::Error:
        return QStringLiteral("error");
    }
    return QString();
}

// Both texts are replaced on every change, so an old error never carries into the next state;
// stateChanged fires even when nothing differs.
void AppUpdateManager::setState(UpdateState state, const QString &statusText, const QString &errorText)
{
    m_state = state;
    m_statusText = statusText;
    m_errorText = errorText;
    emit stateChanged();
}

// Clamps to the range 0 to 1, and NaN fails value > 0.0 and becomes 0; a value within
// qFuzzyCompare's tolerance of the current one emits nothing.
void AppUpdateManager::setProgress(double value)
{
    if (!(value > 0.0))
        value = 0.0;
    else if (value > 1.0)
        value = 1.0;
    if (qFuzzyCompare(value, m_progress))
        return;
    m_progress = value;
    emit progressChanged();
}

// Every request goes through startGuardedGet with a redirect check chosen by trust: API requests
// follow only URLs passing isTrustedApiUrl, asset requests only isTrustedAssetUrl. A positive
// timeout override replaces the library default.
QNetworkReply *AppUpdateManager::startRequest(const QUrl &url, Trust trust, qint64 bodyCap)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Velquart-T388/" + QCoreApplication::applicationVersion().toUtf8());
    request.setRawHeader("Accept", kAccept);
    // Only https on the trusted hosts is followed, so no request ever reaches another host.
    return t388net::startGuardedGet(
        m_network, request,
        [trust](const QUrl &target) {
            return trust == Trust::Api ? isTrustedApiUrl(target) : isTrustedAssetUrl(target);
        },
        bodyCap, g_transferTimeoutOverride > 0 ? g_transferTimeoutOverride : t388net::kTransferTimeoutMs);
}

// Reads the body before releasing the reply, then classifies the outcome in priority order:
// oversized body, refused redirect, Qt network error; anything else is success. readBody is false
// for the download, whose bytes appendDownloadChunk has already taken.
AppUpdateManager::ReplyResult AppUpdateManager::takeReply(QNetworkReply *reply, bool readBody)
{
    ReplyResult result;
    if (readBody && reply->isOpen())
        result.body = reply->readAll();
    result.finalUrl = reply->url();
    const QUrl refused = t388net::refusedRedirect(reply);
    if (t388net::bodyWasTooLarge(reply)) {
        result.networkFailed = true;
        result.errorText = kTooLargeText;
    } else if (!refused.isEmpty()) {
        result.finalUrl = refused;
        // A redirect that left https fails with its own text; one that stayed on https but left
        // the allowed hosts is only flagged, and each caller reports it in its own words.
        if (t388net::redirectLeftHttps(reply)) {
            result.networkFailed = true;
            result.errorText = t388net::insecureRedirectText();
        } else {
            result.refusedRedirect = true;
        }
    } else if (reply->error() != QNetworkReply::NoError) {
        result.networkFailed = true;
        // We abort only with a marker set, so an unmarked cancel is the transfer time-out.
        result.errorText =
            reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError
                ? kTimeoutText
                : reply->errorString();
    }
    // The reply is released here, so callers must not use it after takeReply.
    reply->deleteLater();
    return result;
}

// ---------------------------------------------------------------- discovery

void AppUpdateManager::checkForUpdates(bool userInitiated)
{
    // Ignored while any step is in flight, so a check cannot clear fields a running download
    // depends on.
    if (busy())
        return;
    if (!userInitiated) {
        // An automatic check within kThrottleSeconds of the last successful one ends idle at once;
        // a stored time in the future gives a negative age and does not throttle.
        const QDateTime last = QSettings().value(kLastCheckKey).toDateTime();
        if (last.isValid()) {
            const qint64 seconds = last.secsTo(QDateTime::currentDateTimeUtc());
            if (seconds >= 0 && seconds < kThrottleSeconds) {
                setState(UpdateState::Idle, {}, {});
                return;
            }
        }
    }

    // Every offer field is reset before the request, so a failed check leaves no earlier offer
    // behind; -1 marks sizes not yet known.
    m_latestVersion.clear();
    m_releaseNotes.clear();
    m_setupFileName.clear();
    m_updateAvailable = false;
    m_setupUrl.clear();
    m_manifestUrl.clear();
    m_checksumsUrl.clear();
    m_manifestSha256.clear();
    m_checksumSha256.clear();
    m_manifestBytes = -1;
    m_setupAssetSize = -1;
    setProgress(0.0);
    emit updateChanged();

    setState(UpdateState::Checking, QStringLiteral("Checking for updates…"), {});
    const QUrl url(QStringLiteral("https://%1%2").arg(configuredApiAuthority(), QLatin1String(kReleasePath)));
    QNetworkReply *reply = startRequest(url, Trust::Api, kReleaseBodyCap);
    // The flag is captured with the reply so the handler knows whether failures should be shown.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, userInitiated] { handleReleaseReply(reply, userInitiated); });
}

// Only a user-started check reports errors; an automatic one falls back to idle without a message.
void AppUpdateManager::failCheck(bool userInitiated, const QString &statusText, const QString &detail)
{
    if (userInitiated)
        setState(UpdateState::Error, statusText, detail);
    else
        setState(UpdateState::Idle, {}, {});
}

void AppUpdateManager::handleReleaseReply(QNetworkReply *reply, bool userInitiated)
{
    const ReplyResult result = takeReply(reply);
    if (result.networkFailed) {
        failCheck(userInitiated, QStringLiteral("Update check failed"), result.errorText);
        return;
    }
    // Even a successful reply must end on the API host; otherwise its body is never parsed.
    if (result.refusedRedirect || !isTrustedApiUrl(result.finalUrl)) {
        failCheck(userInitiated, QStringLiteral("Update check failed"),
                  QStringLiteral("Update discovery left the trusted GitHub API endpoint."));
        return;
    }
    // Stored before parsing, so a record that later fails to parse still counts as a successful
    // check for throttling.
    QSettings().setValue(kLastCheckKey, QDateTime::currentDateTimeUtc());
    parseLatestRelease(result.body, userInitiated);
}

void AppUpdateManager::parseLatestRelease(const QByteArray &body, bool userInitiated)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (!document.isObject()) {
        failCheck(userInitiated, QStringLiteral("Update response is invalid"), parseError.errorString());
        return;
    }
    const QJsonObject release = document.object();
    // toBool(false) treats a missing or non-boolean flag as not set.
    if (release.value(QLatin1String("draft")).toBool(false)
        || release.value(QLatin1String("prerelease")).toBool(false)) {
        setState(UpdateState::Idle, {}, {});
        return;
    }

    const QString versionText = versionTextFromTag(release.value(QLatin1String("tag_name")).toString());
    const QVersionNumber remote = QVersionNumber::fromString(versionText);
    const QVersionNumber local = QVersionNumber::fromString(currentVersion());
    // Both versions must parse, and the text must be plain because it later names the update
    // folder and the setup file.
    if (!isPlainVersionText(versionText) || remote.isNull() || local.isNull()) {
        failCheck(userInitiated, QStringLiteral("Version information is invalid"), {});
        return;
    }

    // For example remote 1.0.2 against local 1.0.2 compares 0 and counts as up to date; the
    // version is still stored and updateChanged emitted.
    if (QVersionNumber::compare(remote, local) <= 0) {
        m_latestVersion = versionText;
        emit updateChanged();
        if (userInitiated)
            setState(UpdateState::UpToDate, QStringLiteral("You already have the latest version"), {});
        else
            setState(UpdateState::Idle, {}, {});
        return;
    }

    const QString expectedSetup = setupAssetName(versionText);
    bool haveSetup = false;
    QString setupName;
    QUrl setupUrl;
    qint64 setupSize = -1;
    QUrl manifestUrl;
    QUrl checksumsUrl;
    const QJsonArray assets = release.value(QLatin1String("assets")).toArray();
    // Assets whose download URL is not on an asset host are skipped outright; among the rest a
    // later asset with the same name replaces an earlier one.
    for (const QJsonValue &value : assets) {
        const QJsonObject asset = value.toObject();
        const QString name = asset.value(QLatin1String("name")).toString();
        const QUrl url(asset.value(QLatin1String("browser_download_url")).toString(), QUrl::TolerantMode);
        if (!isTrustedAssetUrl(url))
            continue;
        if (name == expectedSetup) {
            haveSetup = true;
            setupName = name;
            setupUrl = url;
            // A missing, non-numeric or out-of-range size gives -1, which fails the minimum below.
            setupSize = jsonInt64(asset.value(QLatin1String("size")), -1);
        } else if (name == QLatin1String(kManifestName)) {
            manifestUrl = url;
        } else if (name == QLatin1String(kChecksumsName)) {
            checksumsUrl = url;
        }
    }
    // All three assets are required; e.g. a setup of 1048575 bytes makes the package incomplete.
    const bool complete = haveSetup && !setupUrl.isEmpty() && setupSize >= kMinimumSetupBytes && !manifestUrl.isEmpty()
                          && !checksumsUrl.isEmpty();
    if (!complete) {
        failCheck(userInitiated, QStringLiteral("Stable update package is incomplete"),
                  QStringLiteral("Required setup/manifest/checksum assets were not found."));
        return;
    }
    // A skipped version is still offered to a user-started check.
    if (!userInitiated && versionText == QSettings().value(kSkippedVersionKey).toString()) {
        setState(UpdateState::Idle, {}, {});
        return;
    }

    m_latestVersion = versionText;
    m_releaseNotes = release.value(QLatin1String("body")).toString().trimmed();
    m_setupFileName = setupName;
    m_setupUrl = setupUrl;
    m_setupAssetSize = setupSize;
    m_manifestUrl = manifestUrl;
    m_checksumsUrl = checksumsUrl;
    m_updateAvailable = true;
    emit updateChanged();
    setState(UpdateState::Available, QStringLiteral("Velquart T388 %1 is ready").arg(versionText), {});
}

// Removing the last check time lets the next automatic check run at once instead of waiting out
// the throttle; the state returns to available.
void AppUpdateManager::remindLater()
{
    if (busy())
        return;
    QSettings().remove(kLastCheckKey);
    setState(UpdateState::Available, QStringLiteral("Update postponed until the next launch"), {});
}

// Records the version so automatic checks stop offering it; updateAvailable is cleared, so
// downloadAndInstall does nothing until another check.
void AppUpdateManager::skipThisVersion()
{
    if (busy() || m_latestVersion.isEmpty())
        return;
    QSettings().setValue(kSkippedVersionKey, m_latestVersion);
    m_updateAvailable = false;
    emit updateChanged();
    setState(UpdateState::Idle, {}, {});
}

// ---------------------------------------------------------------- installation

void AppUpdateManager::downloadAndInstall()
{
    // Digests and manifest size from an earlier attempt are cleared, so a retry must verify
    // everything again.
    if (!m_updateAvailable || busy())
        return;
    m_manifestSha256.clear();
    m_checksumSha256.clear();
    m_manifestBytes = -1;
    setProgress(0.0);
    setState(UpdateState::Preparing, QStringLiteral("Validating release metadata…"), {});
    QNetworkReply *reply = startRequest(m_manifestUrl, Trust::Asset, kMetadataBodyCap);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { handleManifestReply(reply); });
}

// Checks run in order: network failure, then a redirect or final URL off the asset hosts, then
// content; only a valid manifest moves on to the checksum list, every other path ends in error.
void AppUpdateManager::handleManifestReply(QNetworkReply *reply)
{
    const ReplyResult result = takeReply(reply);
    QString detail;
    if (result.networkFailed) {
        detail = result.errorText;
    } else if (result.refusedRedirect || !isTrustedAssetUrl(result.finalUrl)) {
        detail = QStringLiteral("Release manifest redirected outside trusted GitHub asset hosts.");
    } else if (validateManifest(result.body, &detail)) {
        setProgress(0.08);
        requestChecksums();
        return;
    }
    setState(UpdateState::Error, QStringLiteral("Update verification failed"), detail);
}

// Compares the manifest's identity fields with the offered version, then finds the artifact named
// like the offered setup and takes its digest and size; m_manifestSha256 and m_manifestBytes are
// written only on full success.
bool AppUpdateManager::validateManifest(const QByteArray &body, QString *message)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        *message = QStringLiteral("release-manifest.json is invalid.");
        return false;
    }
    const QJsonObject manifest = document.object();
    const auto text = [&manifest](const char *key) { return manifest.value(QLatin1String(key)).toString(); };
    const QJsonValue eligible = manifest.value(QLatin1String("stableReleaseEligible"));
    if (text("schema") != QLatin1String("velquart-t388-release-manifest-v3")
        || text("product") != QLatin1String("Velquart T388") || text("channel") != QLatin1String("stable")
        || text("version") != m_latestVersion || !(eligible.isBool() && eligible.toBool())
        || text("target") != QLatin1String("windows-x64")
        || text("installerTechnology") != QLatin1String("Inno Setup 6")) {
        *message = QStringLiteral("Release manifest does not match this stable Windows update.");
        return false;
    }

    QJsonObject setup;
    bool found = false;
    const QJsonArray artifacts = manifest.value(QLatin1String("artifacts")).toArray();
    for (const QJsonValue &value : artifacts) {
        const QJsonObject artifact = value.toObject();
        // The first artifact with the setup name is used; an empty setup name never matches, even
        // an artifact without a file entry.
        if (artifact.value(QLatin1String("file")).toString() == m_setupFileName && !m_setupFileName.isEmpty()) {
            setup = artifact;
            found = true;
            break;
        }
    }
    // Lower-casing accepts upper-case digests; a missing artifact gives empty text, which fails
    // the 64-digit test.
    const QByteArray sha = setup.value(QLatin1String("sha256")).toString().toLatin1().toLower();
    const qint64 bytes = jsonInt64(setup.value(QLatin1String("bytes")), -1);
    if (!found || !isLowerHex64(sha) || bytes < kMinimumSetupBytes) {
        *message = QStringLiteral("Release manifest is missing a valid Setup artifact identity.");
        return false;
    }
    // The manifest size must equal the release record's size exactly, tying the two sources
    // together.
    if (bytes != m_setupAssetSize) {
        *message = QStringLiteral("GitHub asset size does not match the signed release manifest metadata.");
        return false;
    }
    m_manifestSha256 = sha;
    m_manifestBytes = bytes;
    return true;
}

void AppUpdateManager::requestChecksums()
{
    setState(UpdateState::Preparing, QStringLiteral("Cross-checking release checksum…"), {});
    QNetworkReply *reply = startRequest(m_checksumsUrl, Trust::Asset, kMetadataBodyCap);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { handleChecksumReply(reply); });
}

void AppUpdateManager::handleChecksumReply(QNetworkReply *reply)
{
    const ReplyResult result = takeReply(reply);
    QString detail;
    if (result.networkFailed) {
        detail = result.errorText;
    } else if (result.refusedRedirect || !isTrustedAssetUrl(result.finalUrl)) {
        detail = QStringLiteral("Checksum file redirected outside trusted GitHub asset hosts.");
    } else if (validateChecksums(result.body, &detail)) {
        setProgress(0.12);
        startDownload();
        return;
    }
    setState(UpdateState::Error, QStringLiteral("Update verification failed"), detail);
}

// Lines are split on LF and trimmed; a line qualifies with more than 65 characters, 64 hex digits
// first, then the name after optional whitespace and an optional '*'. The first qualifying line
// naming the setup decides: accepted only if its digits equal a non-empty manifest digest,
// otherwise refused at once without reading later lines.
bool AppUpdateManager::validateChecksums(const QByteArray &body, QString *message)
{
    const QList<QByteArray> lines = body.split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.size() <= 65)
            continue;
        const QByteArray digits = line.left(64).toLower();
        const bool hex = std::all_of(digits.begin(), digits.end(),
                                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        if (!hex)
            continue;
        QByteArray name = line.mid(64).trimmed();
        if (name.startsWith('*'))
            name = name.mid(1).trimmed();
        if (QString::fromUtf8(name) != m_setupFileName)
            continue;
        // An empty manifest digest refuses even a well-formed line, so the list cannot be accepted
        // before the manifest step has run.
        if (!m_manifestSha256.isEmpty() && digits == m_manifestSha256) {
            m_checksumSha256 = digits;
            return true;
        }
        *message = QStringLiteral("SHA256SUMS.txt disagrees with release-manifest.json.");
        return false;
    }
    *message = QStringLiteral("Setup checksum is missing from SHA256SUMS.txt.");
    return false;
}

// One folder per version under the application's local data location, e.g. updates/v1.0.3, or
// updates/pending without a version.
QString AppUpdateManager::updateDirectory() const
{
    // No shared temporary folder: without a private data folder nothing is downloaded.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        return {};
    // Plain version text holds no separators or '..', so the leaf stays a single folder name.
    const QString leaf = m_latestVersion.isEmpty() ? QStringLiteral("pending") : QStringLiteral("v") + m_latestVersion;
    const QString folder = QDir::cleanPath(base + QStringLiteral("/updates/") + leaf);
    QDir().mkpath(folder);
    return folder;
}

QString AppUpdateManager::installerPath() const
{
    const QString folder = updateDirectory();
    if (folder.isEmpty() || m_setupFileName.isEmpty())
        return {};
    // Cleaning the path and comparing folder and file name rejects a setup name that would leave
    // the folder, e.g. one holding '/' or '..'.
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + m_setupFileName);
    const QFileInfo info(path);
    if (info.path() != folder || info.fileName() != m_setupFileName)
        return {};
    return path;
}

void AppUpdateManager::startDownload()
{
    setState(UpdateState::Downloading, QStringLiteral("Downloading Velquart T388 %1…").arg(m_latestVersion), {});
    const QString path = installerPath();
    if (path.isEmpty()) {
        setState(UpdateState::Error, QStringLiteral("Could not save the update"), kNoUpdateFolderText);
        return;
    }
    // isSymLink is tested too because isFile follows links and is false for a dangling one.
    if (QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
        QFile::remove(path);
    m_downloadedBytes = 0;

    // Body cap 0: the size bound comes from appendDownloadChunk checking against the manifest
    // size.
    QNetworkReply *reply = startRequest(m_setupUrl, Trust::Asset, 0);
    // The save file is a child of the reply, so it goes away with the reply after takeReply's
    // deleteLater; until commit its bytes stay in a temporary file.
    auto *file = new QSaveFile(path, reply);
    // Unbuffered, so a short write shows on the write that hit it.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reply->abort();
        reply->deleteLater();
        setState(UpdateState::Error, QStringLiteral("Could not save the update"), path);
        return;
    }
    // Each chunk is written as it arrives; a refusal aborts the transfer, which then still ends in
    // handleDownloadFinished.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, file] {
        if (!appendDownloadChunk(reply, file))
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, &AppUpdateManager::reportDownloadProgress);
    connect(reply, &QNetworkReply::finished, this, [this, reply, file] { handleDownloadFinished(reply, file); });
}

// Returns false once the download would exceed the manifest size, and the marker makes every later
// call, including the final one, refuse as well. A short write is only marked and the transfer
// goes on.
bool AppUpdateManager::appendDownloadChunk(QNetworkReply *reply, QSaveFile *file)
{
    if (reply->property(kOversizedProperty).toBool())
        return false;
    if (!reply->isOpen())
        return true;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty())
        return true;
    // Never take more than the release announced: stop at the first byte beyond it.
    if (m_downloadedBytes + chunk.size() > m_manifestBytes) {
        reply->setProperty(kOversizedProperty, true);
        return false;
    }
    m_downloadedBytes += chunk.size();
    if (file->write(chunk) < chunk.size())
        file->setProperty(kWriteFailedProperty, true);
    return true;
}

void AppUpdateManager::reportDownloadProgress(qint64 received, qint64 total)
{
    // The manifest size is preferred over the server's total; progress fills 0.12 to 0.90, so half
    // received gives 0.51.
    const qint64 expected = m_manifestBytes > 0 ? m_manifestBytes : total;
    if (expected <= 0)
        return;
    setProgress(0.12 + 0.78 * std::min(1.0, double(received) / double(expected)));
}

void AppUpdateManager::handleDownloadFinished(QNetworkReply *reply, QSaveFile *file)
{
    // Drains bytes still unread when the reply finished, which also catches an overflow in that
    // last chunk.
    const bool withinSize = appendDownloadChunk(reply, file);
    const QString path = file->fileName();
    const ReplyResult result = takeReply(reply, false);

    // cancelWriting discards the temporary file, so no partial installer reaches the final path.
    const auto fail = [this, file](const QString &status, const QString &detail) {
        file->cancelWriting();
        setState(UpdateState::Error, status, detail);
    };
    // Overflow is checked first because the abort it caused also shows as a cancelled transfer,
    // which would otherwise be reported as a time-out.
    if (!withinSize) {
        fail(QStringLiteral("Downloaded update failed verification"),
             QStringLiteral("Installer size does not match the release metadata."));
        return;
    }
    if (result.networkFailed) {
        fail(QStringLiteral("Download failed"), result.errorText);
        return;
    }
    if (result.refusedRedirect || !isTrustedAssetUrl(result.finalUrl)) {
        fail(QStringLiteral("Download failed"),
             QStringLiteral("Installer download redirected outside trusted GitHub asset hosts."));
        return;
    }
    if (file->property(kWriteFailedProperty).toBool()) {
        fail(QStringLiteral("Download failed"), QStringLiteral("Windows could not write the complete update package."));
        return;
    }
    if (!file->commit()) {
        setState(UpdateState::Error, QStringLiteral("Could not save the update"), path);
        return;
    }

    const qint64 size = QFileInfo(path).size();
    // The file must match both the manifest size and the release record's size, and the manifest
    // size must be positive.
    if (!(m_manifestBytes > 0 && size == m_manifestBytes && size == m_setupAssetSize)) {
        QFile::remove(path);
        setState(UpdateState::Error, QStringLiteral("Downloaded update failed verification"),
                 QStringLiteral("Installer size does not match the release metadata."));
        return;
    }
    setProgress(0.92);
    setState(UpdateState::Verifying, QStringLiteral("Verifying downloaded installer…"), {});
    QString message;
    if (!verifyInstaller(path, &message)) {
        QFile::remove(path);
        setState(UpdateState::Error, QStringLiteral("Downloaded update failed verification"), message);
        return;
    }
    setProgress(1.0);
    emit updateReadyToInstall();
    if (!launchInstaller(path, &message))
        setState(UpdateState::Error, QStringLiteral("Could not start the updater"), message);
}

// Checks in order: the size equals the manifest size and reaches the minimum, the file starts with
// the executable signature MZ, and its SHA-256 equals the checksum digest, which itself must equal
// the manifest digest.
bool AppUpdateManager::verifyInstaller(const QString &path, QString *message) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *message = QStringLiteral("Downloaded installer cannot be opened.");
        return false;
    }
    if (m_manifestBytes < kMinimumSetupBytes || file.size() != m_manifestBytes) {
        *message = QStringLiteral("Downloaded installer size is not the verified release size.");
        return false;
    }
    // seek(0) rewinds after reading the signature, so the hash covers the whole file.
    if (file.read(2) != "MZ" || !file.seek(0)) {
        *message = QStringLiteral("Downloaded package is not a Windows executable.");
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        *message = QStringLiteral("Could not hash the downloaded installer.");
        return false;
    }
    // toHex yields lower-case digits, matching the lower-cased digests stored by the manifest and
    // checksum steps.
    const QByteArray digest = hash.result().toHex();
    if (m_checksumSha256.isEmpty() || m_manifestSha256.isEmpty() || m_checksumSha256 != m_manifestSha256
        || digest != m_checksumSha256) {
        *message = QStringLiteral("SHA-256 mismatch. The update was not executed.");
        return false;
    }
    return true;
}

// A missing launcher is recreated from the platform factory. Only Started returns true, after
// moving to installing and asking the application to quit; every other outcome fills message and
// leaves the state to the caller.
bool AppUpdateManager::launchInstaller(const QString &path, QString *message)
{
    if (!m_launcher)
        m_launcher = createPlatformInstallerLauncher();
    const InstallerLauncher::Result result =
        m_launcher->launch(QDir::toNativeSeparators(path), QString::fromLatin1(kInstallerArguments));
    switch (result.outcome) {
    case InstallerLauncher::Outcome::Started:
        setState(UpdateState::Installing,
                 QStringLiteral("Installer started. Velquart T388 will restart automatically."), {});
        // quit(), not exit(): Qt then closes any open dialog and its boxes first, each with its
        // escape answer, where exit() would end a box of Qt's own unanswered.
        QCoreApplication::quit();
        return true;
    case InstallerLauncher::Outcome::Cancelled:
        *message = QStringLiteral("Administrator permission was cancelled.");
        return false;
    case InstallerLauncher::Outcome::Failed:
        *message = QStringLiteral("Windows could not launch the installer (error %1).").arg(result.errorCode);
        return false;
    case InstallerLauncher::Outcome::Unsupported:
        *message = kUnsupportedLaunchText;
        return false;
    }
    return false;
}
