// The official catalogue's readers of network text: the contents listing, the file names
// it offers and the download addresses. Checks that an accepted name is a plain file name
// that stays inside the cache folder, that an accepted address really lies on the trusted
// host and under the catalogue's path in the exact form it will be requested, and that
// plainly good addresses and listings are not refused.
#include "FuzzSupport.h"

#include "presets/CatalogueSync.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace {

const char *const kHosts[] = {"raw.githubusercontent.com", "127.0.0.2:8443", "RAW.GitHubUserContent.com",
                              "127.0.0.1:9"};
const QString kPathPrefix = QStringLiteral("/halvoret/t388/");

struct Host
{
    QString name; // lower case
    int port = 443;
};

// The host setting read by hand rather than through QUrl, so the check does not share the
// code it checks.
Host splitHost(const QString &setting)
{
    Host host;
    const int colon = int(setting.lastIndexOf(QLatin1Char(':')));
    host.name = (colon < 0 ? setting : setting.left(colon)).toLower();
    if (colon >= 0)
        host.port = setting.mid(colon + 1).toInt();
    return host;
}

bool hasDotSegment(const QString &path)
{
    for (const QString &segment : path.split(QLatin1Char('/')))
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return true;
    return false;
}

// An address the sync accepted, as the request will carry it.
void checkTrustedAddress(const QString &text, const QString &hostSetting)
{
    const Host host = splitHost(hostSetting);
    const QUrl url(text, QUrl::TolerantMode);
    FUZZ_CHECK(url.isValid(), "trusted address is not valid: %s", qPrintable(text));
    const QString requested = url.toString(QUrl::FullyEncoded);

    // The bytes on the wire: scheme, then exactly the host and port, then the path.
    QString authority = host.name;
    if (url.port() != -1)
        authority += QLatin1Char(':') + QString::number(url.port());
    const QString start = QStringLiteral("https://") + authority + kPathPrefix;
    FUZZ_CHECK(requested.startsWith(start, Qt::CaseInsensitive), "request '%s' does not start with '%s'",
               qPrintable(requested), qPrintable(start));
    FUZZ_CHECK(url.port(443) == host.port, "request '%s' goes to port %d, not %d", qPrintable(requested), url.port(443),
               host.port);
    FUZZ_CHECK(url.userInfo().isEmpty() && !url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')),
               "request '%s' carries user information", qPrintable(requested));
    FUZZ_CHECK(!url.hasFragment() && !requested.contains(QLatin1Char('#')), "request '%s' has a fragment",
               qPrintable(requested));

    // No way for the server to resolve the path to another place than it reads.
    const QString decoded = url.path(QUrl::FullyDecoded);
    FUZZ_CHECK(decoded.startsWith(kPathPrefix), "decoded path '%s'", qPrintable(decoded));
    FUZZ_CHECK(!hasDotSegment(decoded) && !hasDotSegment(url.path(QUrl::FullyEncoded))
                   && !decoded.contains(QLatin1Char('\\')),
               "path '%s' has a dot segment or a backslash", qPrintable(decoded));
    FUZZ_CHECK(url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded) == url.path(QUrl::FullyEncoded),
               "path '%s' changes when normalised", qPrintable(url.path(QUrl::FullyEncoded)));
    // The query is not a place on the server; only the path must be free of encoded
    // dots, slashes and backslashes.
    for (const char *encoded : {"%2e", "%2f", "%5c"})
        FUZZ_CHECK(!url.path(QUrl::FullyEncoded).contains(QLatin1String(encoded), Qt::CaseInsensitive),
                   "request '%s' carries an encoded dot, slash or backslash in its path", qPrintable(requested));

    // Read back the way the network layer reads it: the same host, port and path.
    const QUrl reparsed(requested, QUrl::StrictMode);
    FUZZ_CHECK(reparsed.isValid() && reparsed.host().toLower() == host.name && reparsed.port(443) == host.port
                   && reparsed.path(QUrl::FullyEncoded) == url.path(QUrl::FullyEncoded),
               "request '%s' reads back as another address", qPrintable(requested));
}

void checkName(const QString &input)
{
    const QString name = catalogueFileName(input);
    if (name.isEmpty())
        return;
    FUZZ_CHECK(name == input, "the name was changed");
    FUZZ_CHECK(name.endsWith(QLatin1String(".t388"), Qt::CaseInsensitive) && !name.startsWith(QLatin1Char('.')),
               "accepted name '%s'", qPrintable(name));
    for (const QChar c : name)
        FUZZ_CHECK(c != QLatin1Char('/') && c != QLatin1Char('\\') && c.unicode() >= 0x20
                       && !(c.unicode() >= 0x7f && c.unicode() <= 0x9f),
                   "accepted name '%s' has a separator or a control character", qPrintable(name));
    // Joined to the cache folder it names a file directly inside it.
    const QString base = QStringLiteral("/cache/official");
    const QString joined = catalogueCachePath(base, name);
    FUZZ_CHECK(QFileInfo(joined).absolutePath() == base && QFileInfo(joined).fileName() == name
                   && QDir::cleanPath(joined) == joined,
               "name '%s' leaves the cache folder as '%s'", qPrintable(name), qPrintable(joined));
}

void checkAddress(const QString &text, const QString &hostSetting)
{
    if (isTrustedDownloadUrl(text, hostSetting))
        checkTrustedAddress(text, hostSetting);
}

void checkListing(const QByteArray &body, const QString &hostSetting)
{
    const CatalogueListing listing = parseCatalogueListing(body, hostSetting);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    const bool isArray = error.error == QJsonParseError::NoError && document.isArray();
    FUZZ_CHECK(listing.isArray == isArray, "array flag %d for a body that is %s an array", listing.isArray,
               isArray ? "" : "not");
    FUZZ_CHECK(listing.files.size() <= (isArray ? document.array().size() : 0), "more files than elements");

    QSet<QString> names;
    for (const CatalogueFile &file : listing.files) {
        FUZZ_CHECK(!catalogueFileName(file.name).isEmpty(), "listed name '%s' is not acceptable",
                   qPrintable(file.name));
        FUZZ_CHECK(!names.contains(file.name.toLower()), "name '%s' listed twice", qPrintable(file.name));
        names.insert(file.name.toLower());
        FUZZ_CHECK(!file.gitSha.isEmpty(), "file '%s' without a sha", qPrintable(file.name));
        checkTrustedAddress(file.url.toString(QUrl::FullyEncoded), hostSetting);
    }
    // Every element that is a plain, correct entry is kept (unless a name repeats).
    if (!isArray)
        return;
    QSet<QString> expected;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const QString name = object.value(QLatin1String("name")).toString();
        const QString url = object.value(QLatin1String("download_url")).toString();
        bool plain = !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".t388"));
        for (const QChar c : name)
            plain = plain
                    && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'))
                    && c.unicode() < 0x80;
        if (plain && object.value(QLatin1String("type")).toString() == QLatin1String("file")
            && !object.value(QLatin1String("sha")).toString().isEmpty()
            && url == QStringLiteral("https://%1/halvoret/t388/main/resources/presets/%2").arg(hostSetting, name))
            expected.insert(name.toLower());
    }
    for (const QString &name : expected)
        FUZZ_CHECK(names.contains(name), "plain entry '%s' was dropped", qPrintable(name));
}

// A good address assembled from safe pieces must be trusted.
void checkGoodAddress(FuzzInput &in, const QString &hostSetting)
{
    static const char kSafe[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
    QString path = kPathPrefix;
    const int segments = in.byte() % 4;
    for (int s = 0; s <= segments; ++s) {
        const int length = 1 + in.byte() % 12;
        for (int i = 0; i < length; ++i)
            path += QLatin1Char(kSafe[in.byte() % (sizeof kSafe - 1)]);
        path += s == segments ? QStringLiteral(".t388") : QStringLiteral("/");
    }
    QString host = hostSetting;
    if (in.byte() & 1)
        host = host.toUpper();
    const QString text = QStringLiteral("https://") + host + path;
    FUZZ_CHECK(isTrustedDownloadUrl(text, hostSetting), "good address '%s' refused", qPrintable(text));
    checkTrustedAddress(text, hostSetting);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t selector = in.byte();
    const QString host = QString::fromLatin1(in.pick(kHosts));
    switch (selector % 4) {
    case 0:
        checkListing(in.rest(), host);
        break;
    case 1:
        checkName(QString::fromUtf8(in.rest()));
        break;
    case 2: {
        // Half the time the input only continues a trusted-looking start, so the fuzzer
        // spends its effort where the checks decide.
        QString text = QString::fromUtf8(in.rest());
        if (selector & 0x10)
            text.prepend(QStringLiteral("https://") + host + kPathPrefix);
        else if (selector & 0x20)
            text.prepend(QStringLiteral("https://"));
        checkAddress(text, host);
        break;
    }
    default:
        checkGoodAddress(in, host);
        break;
    }
    return 0;
}
