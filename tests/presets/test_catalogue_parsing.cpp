// The pure parts of the catalogue sync: file names, download addresses, the listing
// reply and the git blob hash.
#include "PresetTestFiles.h"
#include "presets/CatalogueSync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The raw-content host handed to every check below as the trusted download host.
const QString kRaw = QStringLiteral("raw.githubusercontent.com");

TEST(CatalogueFileName, AcceptsOnlyPlainPresetFileNames)
{
    struct Case
    {
        const char *name;
        bool accepted;
    };
    // The extension is matched without regard to case, and a double dot inside a name is allowed.
    // Rejected are empty names, names that are only the extension, names with a leading dot,
    // either path separator, a trailing slash or space, another or extra extension, and any
    // control character, including DEL and C1 controls.
    const Case cases[] = {
        {"01_ALL_GENRE.t388", true},
        {"Extra Preset.T388", true},
        {"a.t388", true},
        {"a..t388", true},
        {"", false},
        {".t388", false},
        {".hidden.t388", false},
        {"..t388", false},
        {"presets/a.t388", false},
        {"/a.t388", false},
        {"../a.t388", false},
        {"..\\a.t388", false},
        {"a\\b.t388", false},
        {"a.t388/", false},
        {"a.bin", false},
        {"a.t388.bak", false},
        {"a.t388 ", false},
        {"a\tb.t388", false},
        {"a\nb.t388", false},
        {"a\x7f.t388", false},
        {"a\xc2\x85.t388", false}, // U+0085, a C1 control
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // An accepted name comes back unchanged. A rejected one comes back as an empty QString.
        EXPECT_EQ(catalogueFileName(name), c.accepted ? name : QString()) << c.name;
    }
    // Tested apart from the table, because fromUtf8 of a C string stops at the NUL and would test
    // "a" instead.
    EXPECT_EQ(catalogueFileName(QStringLiteral("a") + QChar(0) + QStringLiteral(".t388")), QString());
}

TEST(CatalogueDownloadUrl, AcceptsHttpsOnTheRawHostUnderTheProjectPath)
{
    struct Case
    {
        const char *url;
        bool trusted;
    };
    // Scheme and host match without regard to case, an explicit port 443 equals the default one,
    // and a query or an encoded space is allowed. The owner and project path segments must match
    // exactly, with case. Any other scheme, host, port, userinfo, fragment, missing part or
    // traversal segment is refused.
    const Case cases[] = {
        {"https://raw.githubusercontent.com/halvoret/t388/main/resources/presets/a.t388", true},
        {"HTTPS://RAW.GitHubUserContent.com/halvoret/t388/main/a.t388", true},
        {"https://raw.githubusercontent.com:443/halvoret/t388/main/a.t388", true},
        {"https://raw.githubusercontent.com/halvoret/t388/main/a.t388?token=abc", true},
        {"https://raw.githubusercontent.com/halvoret/t388/main/a%20b.t388", true},
        {"http://raw.githubusercontent.com/halvoret/t388/main/a.t388", false},
        {"ftp://raw.githubusercontent.com/halvoret/t388/main/a.t388", false},
        {"https://evil.example/halvoret/t388/main/a.t388", false},
        {"https://raw.githubusercontent.com.evil.example/halvoret/t388/a.t388", false},
        {"https://raw.githubusercontent.com./halvoret/t388/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/other/a.t388", false},
        {"https://raw.githubusercontent.com/Halvoret/t388/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388", false},
        {"https://raw.githubusercontent.com/x/halvoret/t388/a.t388", false},
        // Traversal in every spelling.
        {"https://raw.githubusercontent.com/halvoret/t388/../evil/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/./a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/%2e%2e/evil/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/%2E%2E/evil/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/a%2e.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/..%2Fevil/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/x%2fa.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/..%5cevil/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/..\\evil/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/%252e%252e/a.t388", false},
        // Segments starting with a dot that the network layer would send rewritten.
        {"https://raw.githubusercontent.com/halvoret/t388/.a/x/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/.&/x/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/a/.x/.y/.z.t388", false},
        // Userinfo, fragments and ports.
        {"https://user@raw.githubusercontent.com/halvoret/t388/a.t388", false},
        {"https://user:pw@raw.githubusercontent.com/halvoret/t388/a.t388", false},
        {"https://@raw.githubusercontent.com/halvoret/t388/a.t388", false},
        {"https://raw.githubusercontent.com@evil.example/halvoret/t388/a.t388", false},
        {"https://raw.githubusercontent.com/halvoret/t388/a.t388#frag", false},
        {"https://raw.githubusercontent.com/halvoret/t388/a.t388#", false},
        {"https://raw.githubusercontent.com:8443/halvoret/t388/a.t388", false},
        {"https://raw.githubusercontent.com:80/halvoret/t388/a.t388", false},
        {"", false},
        {"raw.githubusercontent.com/halvoret/t388/a.t388", false},
        {"/halvoret/t388/a.t388", false},
        {"https:///halvoret/t388/a.t388", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isTrustedDownloadUrl(QString::fromUtf8(c.url), kRaw), c.trusted) << c.url;
}

TEST(CatalogueFileName, CachePathLiesDirectlyInTheFolder)
{
    // A name starting with ':' would otherwise be read as a resource path.
    EXPECT_EQ(catalogueCachePath(QStringLiteral("/c/official"), QStringLiteral(":Rock.t388")),
              QStringLiteral("/c/official/:Rock.t388"));
    // A trailing slash on the folder is not doubled.
    EXPECT_EQ(catalogueCachePath(QStringLiteral("/c/official/"), QStringLiteral("a.t388")),
              QStringLiteral("/c/official/a.t388"));
    EXPECT_EQ(catalogueCachePath(QStringLiteral("/"), QStringLiteral("a.t388")), QStringLiteral("/a.t388"));
}

TEST(CatalogueDownloadUrl, HonoursTheConfiguredPort)
{
    // A host setting with a port trusts that port only. A URL with no port means 443, which does
    // not match 8443.
    const QString host = QStringLiteral("127.0.0.2:8443");
    EXPECT_TRUE(isTrustedDownloadUrl(QStringLiteral("https://127.0.0.2:8443/halvoret/t388/a.t388"), host));
    EXPECT_FALSE(isTrustedDownloadUrl(QStringLiteral("https://127.0.0.2/halvoret/t388/a.t388"), host));
    EXPECT_FALSE(isTrustedDownloadUrl(QStringLiteral("https://127.0.0.2:8444/halvoret/t388/a.t388"), host));
    EXPECT_FALSE(isTrustedDownloadUrl(QStringLiteral("https://127.0.0.3:8443/halvoret/t388/a.t388"), host));
    // A host setting that is not a host trusts nothing.
    EXPECT_FALSE(isTrustedDownloadUrl(QStringLiteral("https://127.0.0.2/halvoret/t388/a.t388"), QString()));
    EXPECT_FALSE(isTrustedDownloadUrl(QStringLiteral("https://a/halvoret/t388/a.t388"), QStringLiteral("a b")));

    // The host comparison ignores case, and :443 counts as the default https port.
    EXPECT_TRUE(isHttpsOnHost(QUrl(QStringLiteral("https://API.github.com/x")), QStringLiteral("api.github.com")));
    EXPECT_TRUE(isHttpsOnHost(QUrl(QStringLiteral("https://api.github.com:443/x")), QStringLiteral("api.github.com")));
    EXPECT_FALSE(isHttpsOnHost(QUrl(QStringLiteral("http://api.github.com/x")), QStringLiteral("api.github.com")));
    EXPECT_FALSE(isHttpsOnHost(QUrl(QStringLiteral("https://api.github.com:1/x")), QStringLiteral("api.github.com")));
    EXPECT_FALSE(isHttpsOnHost(QUrl(QStringLiteral("https://github.com/x")), QStringLiteral("api.github.com")));
}

// Builds one listing element with the four keys that the parser reads.
QJsonObject entry(const char *type, const char *name, const char *sha, const char *url)
{
    return QJsonObject{{"type", type}, {"name", name}, {"sha", sha}, {"download_url", url}};
}

QString rawUrl(const char *name)
{
    return QStringLiteral("https://raw.githubusercontent.com/halvoret/t388/main/resources/presets/")
           + QLatin1String(name);
}

TEST(CatalogueListing, KeepsAcceptableFilesInOrder)
{
    // Only b.t388 and A.T388 should survive. Non-object elements, a "dir" entry, a type spelled
    // "File", a name with a path, a wrong extension, an empty hash and an untrusted URL are
    // dropped. B.t388 and a.t388 repeat an earlier name, ignoring case, so the earlier entry is
    // kept.
    QJsonArray array{
        entry("file", "b.t388", "sha-b", qPrintable(rawUrl("b.t388"))),
        "a text element",
        42,
        QJsonArray{1, 2},
        entry("dir", "sub.t388", "sha-d", qPrintable(rawUrl("sub.t388"))),
        entry("File", "c.t388", "sha-c", qPrintable(rawUrl("c.t388"))),
        entry("file", "sub/d.t388", "sha", qPrintable(rawUrl("d.t388"))),
        entry("file", "e.bin", "sha", qPrintable(rawUrl("e.bin"))),
        entry("file", "f.t388", "", qPrintable(rawUrl("f.t388"))),
        entry("file", "g.t388", "sha", "http://raw.githubusercontent.com/halvoret/t388/g.t388"),
        entry("file", "h.t388", "sha", "https://evil.example/halvoret/t388/h.t388"),
        entry("file", "A.T388", "sha-a", qPrintable(rawUrl("A.T388"))),
        entry("file", "B.t388", "sha-B", qPrintable(rawUrl("B.t388"))), // same as b.t388 ignoring case
        entry("file", "a.t388", "sha-a2", qPrintable(rawUrl("a.t388"))),
    };
    QJsonObject numbers = entry("file", "n.t388", "", qPrintable(rawUrl("n.t388")));
    // A hash that is not a string reads as empty, and the entry is dropped just like f.t388.
    numbers.insert("sha", 12); // not a text: reads as empty
    array.append(numbers);
    QJsonObject noType = entry("file", "t.t388", "sha", qPrintable(rawUrl("t.t388")));
    noType.remove("type");
    array.append(noType);
    QJsonObject urlObject = entry("file", "u.t388", "sha", "");
    // An object in place of a URL string leaves no usable URL, so the entry is dropped.
    urlObject.insert("download_url", QJsonObject{{"href", rawUrl("u.t388")}});
    array.append(urlObject);

    const CatalogueListing listing = parseCatalogueListing(QJsonDocument(array).toJson(), kRaw);
    ASSERT_TRUE(listing.isArray);
    ASSERT_EQ(listing.files.size(), 2);
    EXPECT_EQ(listing.files.at(0).name, QStringLiteral("b.t388"));
    EXPECT_EQ(listing.files.at(0).gitSha, QStringLiteral("sha-b"));
    EXPECT_EQ(listing.files.at(0).url, QUrl(rawUrl("b.t388")));
    // Kept files stay in listing order: b.t388 came first, A.T388 later.
    EXPECT_EQ(listing.files.at(1).name, QStringLiteral("A.T388"));
    EXPECT_EQ(listing.files.at(1).gitSha, QStringLiteral("sha-a"));
}

TEST(CatalogueListing, RequestsTheAddressItChecked)
{
    const QJsonArray array{entry("file", "a.t388", "s", "HTTPS://RAW.GITHUBUSERCONTENT.COM/halvoret/t388/a%20b.t388")};
    const CatalogueListing listing = parseCatalogueListing(QJsonDocument(array).toJson(), kRaw);
    ASSERT_EQ(listing.files.size(), 1);
    // The listed host in capitals is stored lower-cased, and the stored address itself passes the
    // trust check. The URL that is fetched is therefore the one that was checked.
    EXPECT_EQ(listing.files.first().url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://raw.githubusercontent.com/halvoret/t388/a%20b.t388"));
    EXPECT_TRUE(isTrustedDownloadUrl(listing.files.first().url.toString(QUrl::FullyEncoded), kRaw));
}

TEST(CatalogueListing, TellsUnusableBodiesApart)
{
    struct Case
    {
        QByteArray body;
        bool isArray;
    };
    // isArray tells a reply that was a JSON array, even an empty one or one with no usable
    // entries, from a body that is not valid JSON, is not an array or has trailing text. A
    // 2000-deep nesting of arrays also reads as not an array.
    const Case cases[] = {
        {"", false},
        {"<html>rate limited</html>", false},
        {"{\"message\":\"Not Found\"}", false},
        {"\"text\"", false},
        {"[1,2", false},
        {"[] trailing", false},
        {"[]", true},
        {"[{}]", true},
        {QByteArray(2000, '[') + QByteArray(2000, ']'), false},
    };
    for (const Case &c : cases) {
        const CatalogueListing listing = parseCatalogueListing(c.body, kRaw);
        EXPECT_EQ(listing.isArray, c.isArray) << c.body.left(40).constData();
        // No case yields files: the array cases hold no usable entries.
        EXPECT_TRUE(listing.files.isEmpty());
    }
}

TEST(CatalogueBlobHash, MatchesGit)
{
    // `git hash-object` of an empty file and of "hello\n".
    EXPECT_EQ(gitBlobSha1(QByteArray()), QStringLiteral("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"));
    EXPECT_EQ(gitBlobSha1("hello\n"), QStringLiteral("ce013625030ba8dba906f756967f9e9ca394464a"));
    const QByteArray preset = presettest::makePreset("HASHED", 3);
    // 40 hex digits for a 160-bit SHA-1 digest. Changing only the fill changes the hash.
    EXPECT_EQ(gitBlobSha1(preset).size(), 40);
    EXPECT_NE(gitBlobSha1(preset), gitBlobSha1(presettest::makePreset("HASHED", 4)));
}

} // namespace
