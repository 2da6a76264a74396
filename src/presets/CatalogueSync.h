#pragma once
// The pure parts of the official catalogue sync: the listing reply, the accepted file
// names and download addresses, and the git blob hash a download must match. Everything
// here reads untrusted network text, so each function refuses rather than repairs.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// One acceptable file of the catalogue listing.
struct CatalogueFile
{
    QString name;   // accepted catalogue file name
    QString gitSha; // the listing's "sha" of the file
    QUrl url;       // the checked download address, exactly as it will be requested
};

struct CatalogueListing
{
    bool isArray = false;       // the body is a JSON array (otherwise the reply is unusable)
    QList<CatalogueFile> files; // acceptable files in listing order, one per name ignoring case
};

// The listing's "name" when it is a plain file name ending in ".t388" in any letter case:
// no folder part, no separator or backslash, no control character and no leading dot.
// Otherwise the empty text.
QString catalogueFileName(const QString &name);

// The cache file of an accepted catalogue name, always directly inside the folder. (A QDir
// join would take a name that starts with ':' for a resource path.)
QString catalogueCachePath(const QString &cacheFolder, const QString &name);

// True when the address may be downloaded from: a valid https address on the raw-content
// host ("host" or "host:port"; the port must match, 443 when none is given) whose path
// begins with "/halvoret/t388/". Refused: user information, a fragment, another port, dot
// segments, backslashes and encoded dots, slashes or backslashes ("%2e", "%2f", "%5c"),
// and a path the network layer would send in another form than it reads.
bool isTrustedDownloadUrl(const QString &urlText, const QString &rawContentHost);

// True when the address is https on the given host with its port ("host" or "host:port").
bool isHttpsOnHost(const QUrl &url, const QString &hostAndPort);

// Reads the contents listing: every object element whose "type" is "file", with an
// accepted name, a non-empty "sha" and a trusted "download_url". A later name equal to an
// earlier one ignoring letter case is dropped.
CatalogueListing parseCatalogueListing(const QByteArray &body, const QString &rawContentHost);

// The git blob SHA-1 of the bytes ("blob <size>\0" followed by them), 40 lower-case hex digits.
QString gitBlobSha1(const QByteArray &bytes);
