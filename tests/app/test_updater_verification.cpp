// Release manifest and checksum list, fetched from the loopback asset hosts and
// cross-checked before anything is downloaded.
#include "app/UpdaterFixture.h"

#include <functional>

using t388test::HttpResponse;

namespace {

// The offered version; manifest, checksum and setup paths all derive from it.
const QString kVersion = QStringLiteral("1.0.3");
// Reaching this triple means every verification passed and the chain got to the launch, which
// Linux refuses.
const QString kUnsupported =
    QStringLiteral("error|Could not start the updater|Installing updates is not supported on this platform.");

// SetUp publishes a consistent release and keeps the installer's SHA-256 hex digest, so tests can
// build manifests and checksum lists that agree or differ on purpose.
class UpdaterVerificationTest : public UpdaterTest
{
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        installer = makeInstaller();
        sha = sha256Hex(installer);
        serveGoodRelease(kVersion, installer);
    }

    // Offers the release, then runs the chain to its end; returns the chain's states.
    QStringList runChain(AppUpdateManager &m)
    {
        offer(m);
        server->clearRequests();
        StateLog log(m);
        m.downloadAndInstall();
        EXPECT_TRUE(settle(m));
        return log.entries;
    }

    // Each helper replaces only one route, leaving the rest of the good release in place.
    void serveManifest(const QByteArray &body)
    {
        server->setRoute(manifestPath(kVersion).toUtf8(), HttpResponse::json(body));
    }
    void serveSums(const QByteArray &body) { server->setRoute(sumsPath(kVersion).toUtf8(), HttpResponse::text(body)); }

    QByteArray installer;
    QByteArray sha;
};

using Edit = std::function<void(QJsonObject &)>;

// Assumes the setup artifact sits at index 1 of the fixture's manifest; QJsonArray and QJsonObject
// hand out copies, so the edited artifact and array must be written back.
void editSetupArtifact(QJsonObject &manifest, const std::function<void(QJsonObject &)> &edit)
{
    QJsonArray artifacts = manifest.value(QStringLiteral("artifacts")).toArray();
    QJsonObject setup = artifacts.at(1).toObject();
    edit(setup);
    artifacts.replace(1, setup);
    manifest.insert(QStringLiteral("artifacts"), artifacts);
}

TEST_F(UpdaterVerificationTest, ManifestFieldsAreCheckedInOrder)
{
    const QString mismatch = QStringLiteral("Release manifest does not match this stable Windows update.");
    const QString identity = QStringLiteral("Release manifest is missing a valid Setup artifact identity.");
    const QString size = QStringLiteral("GitHub asset size does not match the signed release manifest metadata.");
    // Each helper returns an Edit: set adds or overwrites a top-level key, drop removes one,
    // artifact changes a key of the setup artifact.
    const auto set = [](const char *key, const QJsonValue &value) {
        return Edit([key, value](QJsonObject &o) { o.insert(QLatin1String(key), value); });
    };
    const auto drop = [](const char *key) { return Edit([key](QJsonObject &o) { o.remove(QLatin1String(key)); }); };
    const auto artifact = [](const char *key, const QJsonValue &value) {
        return Edit([key, value](QJsonObject &o) {
            editSetupArtifact(o, [key, value](QJsonObject &a) { a.insert(QLatin1String(key), value); });
        });
    };
    struct Row
    {
        const char *name;
        Edit edit;
        QString error; // empty: accepted (the chain goes on to the download)
    };
    // Rows follow the order the checks apply: top-level identity fields give the mismatch text,
    // then the setup artifact's shape, then its size against the release.
    const std::vector<Row> rows = {
        {"as published", [](QJsonObject &) {}, QString()},
        {"schema", set("schema", QStringLiteral("velquart-t388-release-manifest-v2")), mismatch},
        {"schema missing", drop("schema"), mismatch},
        {"product", set("product", QStringLiteral("velquart t388")), mismatch},
        {"channel", set("channel", QStringLiteral("beta")), mismatch},
        {"version with a leading v", set("version", QStringLiteral("v1.0.3")), mismatch},
        {"other version", set("version", QStringLiteral("1.0.4")), mismatch},
        {"eligible as text", set("stableReleaseEligible", QStringLiteral("true")), mismatch},
        {"eligible false", set("stableReleaseEligible", false), mismatch},
        {"eligible missing", drop("stableReleaseEligible"), mismatch},
        {"target", set("target", QStringLiteral("linux-x64")), mismatch},
        {"installer technology", set("installerTechnology", QStringLiteral("NSIS")), mismatch},
        {"no artifacts", drop("artifacts"), identity},
        {"artifacts not an array", set("artifacts", QStringLiteral("x")), identity},
        {"setup file in other case", artifact("file", AppUpdateManager::setupAssetName(kVersion).toLower()), identity},
        {"sha256 of 63 digits", artifact("sha256", QString::fromLatin1(sha.left(63))), identity},
        {"sha256 of 65 digits", artifact("sha256", QString::fromLatin1(sha + "0")), identity},
        {"sha256 not hex", artifact("sha256", QString::fromLatin1("g" + sha.mid(1))), identity},
        {"sha256 upper case", artifact("sha256", QString::fromLatin1(sha.toUpper())), QString()},
        {"bytes 1048575", artifact("bytes", 1048575), identity},
        {"bytes as text", artifact("bytes", QString::number(kSetupBytes)), identity},
        {"bytes one more than the release", artifact("bytes", double(kSetupBytes + 1)), size},
        {"bytes one less than the release", artifact("bytes", double(kSetupBytes - 1)), size},
        {"bytes with a fraction", artifact("bytes", double(kSetupBytes) + 0.5), QString()},
        {"first setup artifact decides",
         [](QJsonObject &o) {
             // Puts a copy with a malformed digest ahead of the good setup artifact; the rejection
             // shows the first matching entry is used and later ones are not searched.
             QJsonArray artifacts = o.value(QStringLiteral("artifacts")).toArray();
             QJsonObject bad = artifacts.at(1).toObject();
             bad.insert(QStringLiteral("sha256"), QStringLiteral("xyz"));
             artifacts.insert(0, bad);
             o.insert(QStringLiteral("artifacts"), artifacts);
         },
         identity},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh, valid manifest per row, so each row changes exactly one thing.
        QJsonObject body = manifest(kVersion, sha, installer.size());
        row.edit(body);
        serveManifest(json(body));
        AppUpdateManager m;
        const QStringList states = runChain(m);
        if (row.error.isEmpty()) {
            // Accepted rows continue to the download, fetching the setup exactly once.
            EXPECT_EQ(triple(m), kUnsupported);
            EXPECT_EQ(server->requestCount(setupPath(kVersion).toUtf8()), 1);
        } else {
            EXPECT_EQ(triple(m), QStringLiteral("error|Update verification failed|") + row.error);
            // The failure comes from the first step; no checksum or setup request is made and
            // progress never reaches the 0.08 manifest mark.
            EXPECT_EQ(states.first(), QStringLiteral("preparing|Validating release metadata…|"));
            EXPECT_EQ(server->requestCount(sumsPath(kVersion).toUtf8()), 0);
            EXPECT_EQ(server->requestCount(setupPath(kVersion).toUtf8()), 0);
            EXPECT_EQ(m.progress(), 0.0);
            // The offer stands, so the user can try again.
            EXPECT_TRUE(m.updateAvailable());
        }
    }
}

TEST_F(UpdaterVerificationTest, ManifestThatIsNotAnObjectIsInvalid)
{
    // Invalid JSON, an array, an empty body and a bare string all fail before any field is read.
    for (const QByteArray &body : {QByteArray("not json"), QByteArray("[]"), QByteArray(), QByteArray("\"x\"")}) {
        SCOPED_TRACE(body.toStdString());
        serveManifest(body);
        AppUpdateManager m;
        runChain(m);
        EXPECT_EQ(triple(m), QStringLiteral("error|Update verification failed|release-manifest.json is invalid."));
    }
}

TEST_F(UpdaterVerificationTest, ChecksumListIsReadLineByLine)
{
    const QByteArray name = AppUpdateManager::setupAssetName(kVersion).toUtf8();
    // Sixty-four valid hex digits that differ from the real digest, used for lines that parse but
    // disagree or name other files.
    const QByteArray other = QByteArray(64, 'a');
    const QString disagree = QStringLiteral("SHA256SUMS.txt disagrees with release-manifest.json.");
    const QString missing = QStringLiteral("Setup checksum is missing from SHA256SUMS.txt.");
    struct Row
    {
        const char *name;
        QByteArray body;
        QString error;
    };
    const std::vector<Row> rows = {
        {"two blanks", sha + "  " + name + "\n", QString()},
        {"CRLF, star and other entries",
         other + " *notes.txt\r\n\r\n" + sha + " *" + name + "\r\n" + other + " *x.zip\r\n", QString()},
        {"upper-case digits", sha.toUpper() + " " + name, QString()},
        {"surrounding blanks and no final line end", "   " + sha + "\t* " + name + "   ", QString()},
        {"no separator", sha + name, QString()},
        {"first setup line decides", other + "  " + name + "\n" + sha + "  " + name + "\n", disagree},
        {"a wrong later line is not read", sha + "  " + name + "\n" + other + "  " + name + "\n", QString()},
        {"disagrees", other + "  " + name + "\n", disagree},
        {"no setup line", other + "  notes.txt\n", missing},
        {"empty", QByteArray(), missing},
        {"name in other case", sha + "  " + name.toLower() + "\n", missing},
        {"digits not hex", "z" + sha.mid(1) + "  " + name + "\n", missing},
        {"short line", sha + "x\n", missing},
        {"63 digits", sha.left(63) + "  " + name + "\n", missing},
        {"two stars", sha + " **" + name + "\n", missing},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        serveSums(row.body);
        AppUpdateManager m;
        const QStringList states = runChain(m);
        // The second state proves the manifest passed, so failures here come from the checksum
        // list.
        ASSERT_GE(states.size(), 2);
        EXPECT_EQ(states.at(1), QStringLiteral("preparing|Cross-checking release checksum…|"));
        if (row.error.isEmpty()) {
            EXPECT_EQ(triple(m), kUnsupported);
        } else {
            EXPECT_EQ(triple(m), QStringLiteral("error|Update verification failed|") + row.error);
            // Only the manifest mark, 0.08, was reached, and the installer was never requested.
            EXPECT_EQ(m.progress(), 0.08);
            EXPECT_EQ(server->requestCount(setupPath(kVersion).toUtf8()), 0);
        }
    }
}

TEST_F(UpdaterVerificationTest, MetadataRepliesMustStayOnTheAssetHosts)
{
    struct Row
    {
        const char *name;
        bool manifest; // else the checksum list
        HttpResponse response;
        QString error; // empty: accepted; "*": any network error text
    };
    // Redirect targets: an unknown host, the API host returned by url() without a host argument,
    // another asset host, and plain http.
    const QUrl elsewhere = server->url(QStringLiteral("/moved"), QStringLiteral("127.0.0.9"));
    const QUrl apiHost = server->url(QStringLiteral("/moved"));
    const QUrl otherAssetHost = server->url(QStringLiteral("/moved"), QStringLiteral("127.0.0.5"));
    const QUrl plain(QStringLiteral("http://127.0.0.3:%1/moved").arg(server->port()));
    const QString manifestOff = QStringLiteral("Release manifest redirected outside trusted GitHub asset hosts.");
    const QString sumsOff = QStringLiteral("Checksum file redirected outside trusted GitHub asset hosts.");
    const std::vector<Row> rows = {
        {"manifest to a foreign host", true, HttpResponse::redirect(elsewhere), manifestOff},
        {"manifest to the API host", true, HttpResponse::redirect(apiHost), manifestOff},
        {"manifest to another asset host", true, HttpResponse::redirect(otherAssetHost), QString()},
        {"manifest to http", true, HttpResponse::redirect(plain), QStringLiteral("Insecure redirect")},
        {"manifest not found", true, HttpResponse::withStatus(404), QStringLiteral("*")},
        {"manifest stalled", true, HttpResponse::stalled(), kStoppedResponding},
        {"manifest oversized", true, HttpResponse::filler(2 * 1024 * 1024, ' '),
         QStringLiteral("The update server sent more data than expected.")},
        {"checksums to a foreign host", false, HttpResponse::redirect(elsewhere), sumsOff},
        {"checksums to another asset host", false, HttpResponse::redirect(otherAssetHost), QString()},
        {"checksums not found", false, HttpResponse::withStatus(404), QStringLiteral("*")},
        {"checksums oversized", false, HttpResponse::filler(2 * 1024 * 1024, ' '),
         QStringLiteral("The update server sent more data than expected.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Republished each row because the previous row replaced one of the routes.
        serveGoodRelease(kVersion, installer);
        const QByteArray path = (row.manifest ? manifestPath(kVersion) : sumsPath(kVersion)).toUtf8();
        // The moved copy is what the original would have served.
        server->setRoute("/moved", row.manifest ? HttpResponse::json(json(manifest(kVersion, sha, installer.size())))
                                                : HttpResponse::text(sums(kVersion, sha)));
        server->setRoute(path, row.response);
        AppUpdateManager m;
        // Short only for the fetch whose time-out the row expects; elsewhere it only bounds
        // how long a fault takes to show.
        if (expectsTimeout(row.error))
            shortenTimeoutDuring(m, row.manifest ? QStringLiteral("Validating release metadata…")
                                                 : QStringLiteral("Cross-checking release checksum…"));
        runChain(m);
        // An accepted redirect fetches the moved copy once and the chain reaches the launch.
        if (row.error.isEmpty()) {
            EXPECT_EQ(triple(m), kUnsupported);
            EXPECT_EQ(server->requestCount("/moved"), 1);
            continue;
        }
        const QString prefix = QStringLiteral("error|Update verification failed|");
        // "*" rows accept any detail under the verification prefix, as long as one is given.
        if (row.error == QLatin1String("*")) {
            EXPECT_TRUE(triple(m).startsWith(prefix));
            EXPECT_FALSE(m.errorText().isEmpty());
        } else {
            EXPECT_EQ(triple(m), prefix + row.error);
        }
        // The failing fetch reached the server once, no redirect was followed and the installer
        // was never requested.
        EXPECT_EQ(server->requestCount(path), 1) << "the fetch's request reached the server";
        EXPECT_EQ(server->requestCount("/moved"), 0);
        EXPECT_EQ(server->requestCount(setupPath(kVersion).toUtf8()), 0);
    }
}

} // namespace
