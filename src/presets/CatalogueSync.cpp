#include "presets/CatalogueSync.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

namespace {

const QString kExtension = QStringLiteral(".t388");
const QString kDownloadPathPrefix = QStringLiteral("/halvoret/t388/");
constexpr int kHttpsPort = 443;

bool isControl(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

// Percent-encoded dots, slashes and backslashes let a path name another place than it
// seems to once a server decodes it; no catalogue address needs them.
bool hasEncodedPathCharacter(const QString &text)
{
    for (const char *encoded : {"%2e", "%2f", "%5c"}) {
        if (text.contains(QLatin1String(encoded), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool hasDotSegment(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return true;
    }
    return false;
}

} // namespace

QString catalogueFileName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || !name.endsWith(kExtension, Qt::CaseInsensitive))
        return QString();
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || isControl(c))
            return QString();
    }
    return name;
}

QString catalogueCachePath(const QString &cacheFolder, const QString &name)
{
    QString folder = QDir::cleanPath(cacheFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

bool isHttpsOnHost(const QUrl &url, const QString &hostAndPort)
{
    const QUrl expected(QStringLiteral("https://%1/").arg(hostAndPort.trimmed()), QUrl::StrictMode);
    const QString host = expected.host(QUrl::FullyDecoded);
    if (!expected.isValid() || host.isEmpty() || !url.isValid())
        return false;
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && url.host(QUrl::FullyDecoded).compare(host, Qt::CaseInsensitive) == 0
           && url.port(kHttpsPort) == expected.port(kHttpsPort);
}

bool isTrustedDownloadUrl(const QString &urlText, const QString &rawContentHost)
{
    if (hasEncodedPathCharacter(urlText))
        return false;
    const QUrl url(urlText, QUrl::TolerantMode);
    if (!isHttpsOnHost(url, rawContentHost))
        return false;
    // Any user information, even an empty one, makes the host ambiguous to a reader.
    if (url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')) || url.hasFragment())
        return false;
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(kDownloadPathPrefix) || path.contains(QLatin1Char('\\')) || hasDotSegment(path)
        || hasEncodedPathCharacter(path) || hasDotSegment(url.path(QUrl::FullyEncoded)))
        return false;
    // HTTP requests go out with their path segments normalised, and this Qt also rewrites
    // segments that merely start with a dot ("/.a/x" is sent as "//x"): the path requested
    // must be the path checked.
    const QString encoded = url.path(QUrl::FullyEncoded);
    return url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded) == encoded;
}

CatalogueListing parseCatalogueListing(const QByteArray &body, const QString &rawContentHost)
{
    CatalogueListing listing;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return listing;
    listing.isArray = true;

    QSet<QString> seen;
    const QJsonArray elements = document.array();
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        if (object.value(QLatin1String("type")).toString() != QLatin1String("file"))
            continue;
        const QString name = catalogueFileName(object.value(QLatin1String("name")).toString());
        const QString sha = object.value(QLatin1String("sha")).toString();
        const QString urlText = object.value(QLatin1String("download_url")).toString();
        if (name.isEmpty() || sha.isEmpty() || !isTrustedDownloadUrl(urlText, rawContentHost))
            continue;
        // Two names that differ only in letter case would share one cache file on a
        // case-insensitive disk and one stale-name comparison; the first one wins.
        const QString key = name.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        listing.files.append({name, sha, QUrl(urlText, QUrl::TolerantMode)});
    }
    return listing;
}

QString gitBlobSha1(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob ");
    hash.addData(QByteArray::number(bytes.size()));
    hash.addData(QByteArray(1, '\0'));
    hash.addData(bytes);
    return QString::fromLatin1(hash.result().toHex());
}
