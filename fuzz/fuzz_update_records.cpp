// The updater's three readers of downloaded metadata: the release record, the release
// manifest and "SHA256SUMS.txt", on any bytes. Checks that an offered release names a plain
// newer version whose setup, manifest and checksum list all lie on the trusted asset hosts
// over https, that an accepted manifest and checksum list carry a 64-digit lower-case digest
// and agree, and that the checksum list is read by its rules (compared with a model).
#include "FuzzSupport.h"

#include "app/AppUpdateManager.h"
#include "BuildConfig.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QVersionNumber>

// The updater grants this name access to its private steps.
struct AppUpdateManagerTestAccess
{
    // Each forwarder calls the updater's private step unchanged, so the checks run the same
    // parsing code the network handlers run, fed directly with fuzzed bytes.
    static void parseLatestRelease(AppUpdateManager &m, const QByteArray &body, bool user)
    {
        m.parseLatestRelease(body, user);
    }
    static bool validateManifest(AppUpdateManager &m, const QByteArray &body, QString *message)
    {
        return m.validateManifest(body, message);
    }
    static bool validateChecksums(AppUpdateManager &m, const QByteArray &body, QString *message)
    {
        return m.validateChecksums(body, message);
    }
    // Seeds the fields that the manifest and checksum steps compare against, as parseLatestRelease
    // and validateManifest would have set them, so each step can be exercised on its own.
    static AppUpdateManager &offer(AppUpdateManager &m, const QString &version, const QString &setup, qint64 size,
                                   const QByteArray &manifestSha)
    {
        m.m_latestVersion = version;
        m.m_setupFileName = setup;
        m.m_setupAssetSize = size;
        m.m_manifestSha256 = manifestSha;
        return m;
    }
    static const AppUpdateManager &read(const AppUpdateManager &m) { return m; }
    static QString setupFileName(const AppUpdateManager &m) { return m.m_setupFileName; }
    // The three asset URLs in the order setup, manifest, checksum list; checkRelease requires each
    // to pass onTrustedAssetHost.
    static QList<QUrl> urls(const AppUpdateManager &m) { return {m.m_setupUrl, m.m_manifestUrl, m.m_checksumsUrl}; }
    static qint64 setupAssetSize(const AppUpdateManager &m) { return m.m_setupAssetSize; }
    static QByteArray manifestSha(const AppUpdateManager &m) { return m.m_manifestSha256; }
    static QByteArray checksumSha(const AppUpdateManager &m) { return m.m_checksumSha256; }
    static qint64 manifestBytes(const AppUpdateManager &m) { return m.m_manifestBytes; }
};

namespace {

using Access = AppUpdateManagerTestAccess;

bool onTrustedAssetHost(const QUrl &url)
{
    // Built once on the first call and reused for every later input.
    static const QSet<QString> hosts = [] {
        QSet<QString> out;
        for (const QString &entry :
             QString::fromUtf8(t388build::releaseAssetHosts).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            out.insert(QUrl(QStringLiteral("https://") + entry.trimmed()).host().toLower());
        return out;
    }();
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && hosts.contains(url.host(QUrl::FullyDecoded).toLower());
}

// Exactly 64 characters, each 0-9 or a-f; upper-case digits fail, so callers lower-case first
// where upper case should be accepted.
bool isLowerHex64(const QByteArray &digits)
{
    if (digits.size() != 64)
        return false;
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Runs one release record through a fresh updater and judges the outcome by its state. An
// automatic check may only end idle or available, since failCheck turns its failures into idle; a
// user check may also end in error or up-to-date.
void checkRelease(const QByteArray &body, bool user)
{
    AppUpdateManager m;
    Access::parseLatestRelease(m, body, user);
    const QString state = m.state();
    FUZZ_CHECK(!m.busy(), "busy after reading a release record");
    FUZZ_CHECK(state == QLatin1String("idle") || state == QLatin1String("available")
                   || (user && (state == QLatin1String("error") || state == QLatin1String("up-to-date"))),
               "state %s after a %s check", qPrintable(state), user ? "user" : "automatic");
    // Any state other than available must leave updateAvailable false; the remaining checks apply
    // only to an offered release.
    if (state != QLatin1String("available")) {
        FUZZ_CHECK(!m.updateAvailable(), "update offered in state %s", qPrintable(state));
        return;
    }
    const QString version = m.latestVersion();
    FUZZ_CHECK(m.updateAvailable() && !version.isEmpty(), "available without a version");
    FUZZ_CHECK(AppUpdateManager::isPlainVersionText(version) && !version.contains(QLatin1Char('/'))
                   && !version.contains(QLatin1Char('\\')) && !version.contains(QLatin1String("..")),
               "offered version text '%s' is not plain", qPrintable(version));
    // LLVMFuzzerInitialize sets the application version to 1.0.2, so any offered version must
    // compare above it.
    FUZZ_CHECK(QVersionNumber::compare(QVersionNumber::fromString(version), QVersionNumber(1, 0, 2)) > 0,
               "offered version %s is not newer", qPrintable(version));
    const QString setup = Access::setupFileName(m);
    // The setup name must be the fixed pattern with the offered version inserted, so a release
    // cannot substitute another asset name.
    FUZZ_CHECK(setup == QStringLiteral("Velquart-T388-v%1-Windows-Setup.exe").arg(version), "setup name %s",
               qPrintable(setup));
    for (const QUrl &url : Access::urls(m))
        FUZZ_CHECK(onTrustedAssetHost(url), "offered asset URL %s is off the trusted hosts",
                   qPrintable(url.toString()));
    // parseLatestRelease refuses setups below 1048576 bytes, so an offer must never carry a
    // smaller size.
    FUZZ_CHECK(Access::setupAssetSize(m) >= 1048576, "setup of %lld bytes offered", Access::setupAssetSize(m));
    // Re-reads the body independently: a record flagged draft or prerelease must end idle, never
    // as an offer.
    const QJsonObject record = QJsonDocument::fromJson(body).object();
    FUZZ_CHECK(!record.value("draft").toBool() && !record.value("prerelease").toBool(), "draft or prerelease offered");
}

// Feeds a manifest body to an updater primed with the given version, setup name and asset size,
// and no manifest digest yet.
void checkManifest(const QByteArray &body, const QString &version, const QString &setup, qint64 size)
{
    AppUpdateManager m;
    Access::offer(m, version, setup, size, QByteArray());
    QString message;
    const bool ok = Access::validateManifest(m, body, &message);
    if (!ok) {
        // Every refusal must carry one of validateManifest's four messages; any other text means
        // an unexpected exit path.
        static const QSet<QString> messages = {
            QStringLiteral("release-manifest.json is invalid."),
            QStringLiteral("Release manifest does not match this stable Windows update."),
            QStringLiteral("Release manifest is missing a valid Setup artifact identity."),
            QStringLiteral("GitHub asset size does not match the signed release manifest metadata.")};
        FUZZ_CHECK(messages.contains(message), "manifest refused with '%s'", qPrintable(message));
        // A refused manifest must not have stored its digest or byte count.
        FUZZ_CHECK(Access::manifestSha(m).isEmpty() && Access::manifestBytes(m) == -1, "refused manifest kept values");
        return;
    }
    // For an accepted body each identity field is checked again from the JSON itself, including
    // that stableReleaseEligible is a real boolean true rather than a string or number.
    const QJsonObject manifest = QJsonDocument::fromJson(body).object();
    FUZZ_CHECK(manifest.value("schema").toString() == QLatin1String("velquart-t388-release-manifest-v3")
                   && manifest.value("product").toString() == QLatin1String("Velquart T388")
                   && manifest.value("channel").toString() == QLatin1String("stable")
                   && manifest.value("version").toString() == version
                   && manifest.value("stableReleaseEligible").isBool()
                   && manifest.value("stableReleaseEligible").toBool()
                   && manifest.value("target").toString() == QLatin1String("windows-x64")
                   && manifest.value("installerTechnology").toString() == QLatin1String("Inno Setup 6"),
               "accepted manifest does not match this update");
    FUZZ_CHECK(isLowerHex64(Access::manifestSha(m)), "accepted manifest digest '%s'",
               Access::manifestSha(m).constData());
    // The stored byte count must equal the offered asset size and reach the minimum, so the table
    // sizes 1048575, -1 and 0 must always be refused.
    FUZZ_CHECK(Access::manifestBytes(m) == size && size >= 1048576, "accepted manifest size %lld for asset size %lld",
               Access::manifestBytes(m), size);
    FUZZ_CHECK(!setup.isEmpty(), "manifest accepted for an empty setup name");
}

// The checksum list's rules: the first line naming the setup decides.
int modelChecksums(const QByteArray &body, const QString &setup, QByteArray *digitsOut)
{
    // Splits on LF only; trimmed removes a CR before it. For example 64 hex digits, two spaces and
    // '*Setup.exe' yield that digest with the name Setup.exe.
    for (const QByteArray &raw : body.split('\n')) {
        const QByteArray line = raw.trimmed();
        // A line of 65 characters or fewer cannot hold 64 digits, a separator and at least one
        // name character, so it is skipped.
        if (line.size() <= 65)
            continue;
        // Lower-casing before the hex test lets upper-case digests count, kept in lower case for
        // comparison with the manifest digest.
        const QByteArray digits = line.left(64).toLower();
        if (!isLowerHex64(digits))
            continue;
        QByteArray name = line.mid(64).trimmed();
        if (name.startsWith('*'))
            name = name.mid(1).trimmed();
        // Only the first well-formed line naming the setup decides: it returns 1 with its digits,
        // and later lines with the same name are never read; 0 means no such line exists.
        if (QString::fromUtf8(name) != setup)
            continue;
        *digitsOut = digits;
        return 1;
    }
    return 0;
}

// Primes an updater with a fixed version and size plus the given setup name and manifest digest,
// then compares validateChecksums with the model: acceptance needs a deciding line equal to a
// non-empty manifest digest, and a refusal must keep no digest and give the message for its
// reason.
void checkChecksums(const QByteArray &body, const QString &setup, const QByteArray &manifestSha)
{
    AppUpdateManager m;
    // validateChecksums reads only the setup name and manifest digest; the version and size just
    // complete the offer.
    Access::offer(m, QStringLiteral("1.0.3"), setup, 2000000, manifestSha);
    QString message;
    const bool ok = Access::validateChecksums(m, body, &message);
    QByteArray deciding;
    const bool found = modelChecksums(body, setup, &deciding);
    if (ok) {
        FUZZ_CHECK(found && deciding == manifestSha && !manifestSha.isEmpty() && Access::checksumSha(m) == manifestSha,
                   "checksum list accepted without a matching setup line");
        return;
    }
    FUZZ_CHECK(Access::checksumSha(m).isEmpty(), "refused list kept a digest");
    if (!found)
        FUZZ_CHECK(message == QLatin1String("Setup checksum is missing from SHA256SUMS.txt."), "missing-line message");
    else
        FUZZ_CHECK((deciding != manifestSha || manifestSha.isEmpty())
                       && message == QLatin1String("SHA256SUMS.txt disagrees with release-manifest.json."),
                   "a matching setup line was refused with '%s'", qPrintable(message));
}

} // namespace

// Runs once before any input. The application object is static so it outlives every run;
// QSettings, used by the release step, takes its storage from the organization and application
// names set here, and parseLatestRelease compares against the version.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The updater follows the application's shut-down, so it wants an application object.
    static int argc = 1;
    // argv must stay valid as long as the application object, hence static storage.
    static char name[] = "fuzz_update_records";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvoret"));
    QCoreApplication::setApplicationName(QStringLiteral("Velquart T388 fuzz"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2"));
    return 0;
}

// The first byte's value mod 3 picks the reader and its high bits pick how that reader's inputs
// are built; the remaining data is the document under test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t selector = in.byte();
    switch (selector % 3) {
    case 0:
        // Bit 0x10 makes it a user check, which widens the allowed end states.
        checkRelease(in.rest(), selector & 0x10);
        break;
    case 1: {
        // Bit 0x20 switches from these fixed version texts to 12 raw input bytes read as Latin-1.
        static const char *const versions[] = {"1.0.3", "2.0.0", "1.0.3-rc1", "v1.0.3", ""};
        const QString version =
            (selector & 0x20) ? QString::fromLatin1(in.bytes(12)) : QLatin1String(in.pick(versions));
        // Bit 0x40 replaces the matching setup name with 40 raw bytes, which rarely match any
        // artifact.
        const QString setup = (selector & 0x40) ? QString::fromLatin1(in.bytes(40))
                                                : QStringLiteral("Velquart-T388-v%1-Windows-Setup.exe").arg(version);
        // The fixed sizes sit on both sides of the 1048576 minimum plus -1 and 0; bit 0x80 instead
        // shifts an input word left by 0 to 39 bits to reach large sizes.
        static const qint64 sizes[] = {2000000, 1048576, 1048575, -1, 0};
        const qint64 assetSize = (selector & 0x80) ? qint64(in.word()) << (in.byte() % 40) : in.pick(sizes);
        checkManifest(in.rest(), version, setup, assetSize);
        break;
    }
    default: {
        // Bit 0x20 uses 40 raw bytes read as UTF-8 as the setup name, the same decoding
        // validateChecksums applies to names in the list.
        const QString setup = (selector & 0x20) ? QString::fromUtf8(in.bytes(40))
                                                : QStringLiteral("Velquart-T388-v1.0.3-Windows-Setup.exe");
        QByteArray sha;
        // Bit 0x40 leaves the manifest digest empty, which validateChecksums must never accept;
        // otherwise 32 input bytes are written as lower-case hex.
        if (!(selector & 0x40))
            sha = in.bytes(32).toHex();
        checkChecksums(in.rest(), setup, sha);
        break;
    }
    }
    return 0;
}
