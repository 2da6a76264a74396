// Downloads of single catalogue files that go wrong: each keeps the cached copy and its
// recorded hashes, reports its own text, and the sync goes on with the next file.
#include "CatalogueFixture.h"
#include "presets/GuardedRequest.h"

#include <QElapsedTimer>
#include <QFileInfo>

using namespace presettest;

namespace {

// The cached file the rows below seed, serve and check.
const QString kRock = QStringLiteral("04_ROCK.t388");
// Eleven, not ten, because the extra file stored in the same sync counts. The tests that store no
// extra file end with 10.
const QString kFallbackEnd = QStringLiteral("Preset sync completed with fallback · 11 official ready");

} // namespace

TEST_F(CatalogueTest, FailedDownloadsKeepTheCachedCopy)
{
    const QByteArray oldRock = makePreset("OLD ROCK", 1);
    const QByteArray newRock = makePreset("NEW ROCK", 2);
    const QByteArray extra = makePreset("EXTRA", 3);
    QByteArray badChecksum = newRock;
    // Byte 200 lies in the filled range 8..239, so after this change the checksum that makePreset
    // fixed no longer matches the bytes.
    badChecksum[200] = char(badChecksum.at(200) + 1);
    // At most 1000 bytes of the new preset. The row expects size/checksum validation to refuse it.
    const QByteArray short1000 = newRock.left(1000);
    const QString rockPath = filePath(kRock);
    // Used to build redirect addresses that reach this same server on another host address or
    // scheme.
    const QString port = QString::number(server->port());

    const QString validation =
        QStringLiteral("04_ROCK.t388 failed T388 size/checksum validation; cached copy was kept.");
    const QString redirected =
        QStringLiteral("04_ROCK.t388 was redirected to an untrusted address; cached copy was kept.");
    const QString stopped = QStringLiteral("04_ROCK.t388: ") + kStoppedResponding;

    HttpResponse midBody = HttpResponse::ok(newRock);
    // The body starts, then halts after 500 bytes and never ends.
    midBody.stallAfterBodyBytes = 500;
    HttpResponse unannounced = HttpResponse::filler(300000);
    // Without an announced length, only the bytes counted as they arrive can show that the body is
    // too large.
    unannounced.announceLength = false;
    HttpResponse slowTooLarge = HttpResponse::slow(QByteArray(4000, 'z'), 1000, 10);
    // The drip of bytes keeps arriving, so only a size cap, not a stall time-out, can end this
    // download.
    slowTooLarge.announceLength = false;
    // Past the size of a preset file, then nothing more: stopped at once, not by the time-out.
    HttpResponse overThenStalled = HttpResponse::ok(QByteArray(1200, 'z'));
    overThenStalled.announceLength = false;
    // The stall begins only after all 1200 bytes are sent.
    overThenStalled.stallAfterBodyBytes = 1200;

    struct Row
    {
        const char *label;
        HttpResponse response;
        QString listedSha; // empty: the served bytes' own hash
        QString error;
        int handshakeDelayMs = 0; // of the raw-content host
    };
    const Row rows[] = {
        {"1000 bytes", HttpResponse::ok(short1000), QString(), validation},
        {"checksum", HttpResponse::ok(badChecksum), QString(), validation},
        {"SHA-1 mismatch", HttpResponse::ok(newRock), gitSha(extra),
         QStringLiteral("04_ROCK.t388 failed git SHA-1 verification; cached copy was kept.")},
        {"SHA-1 of the cached copy", HttpResponse::ok(newRock), gitSha(oldRock),
         QStringLiteral("04_ROCK.t388 failed git SHA-1 verification; cached copy was kept.")},
        {"redirect to a foreign host", HttpResponse::redirect(server->url(rockPath, QStringLiteral("127.0.0.9"))),
         gitSha(newRock), redirected},
        {"redirect to the API host", HttpResponse::redirect(server->url(rockPath, QStringLiteral("127.0.0.1"))),
         gitSha(newRock), redirected},
        {"redirect to another port", HttpResponse::redirect(QUrl(QStringLiteral("https://127.0.0.2:1") + rockPath)),
         gitSha(newRock), redirected},
        {"redirect to http", HttpResponse::redirect(QUrl(QStringLiteral("http://127.0.0.2:") + port + rockPath)),
         gitSha(newRock), QStringLiteral("04_ROCK.t388: Insecure redirect")},
        {"redirect outside the project",
         HttpResponse::redirect(server->url(QStringLiteral("/elsewhere/04_ROCK.t388"), QStringLiteral("127.0.0.2"))),
         gitSha(newRock), redirected},
        {"redirect with userinfo",
         HttpResponse::redirect(QUrl(QStringLiteral("https://u@127.0.0.2:") + port + rockPath)), gitSha(newRock),
         redirected},
        {"stalled", HttpResponse::stalled(), gitSha(newRock), stopped},
        {"stalled mid-body", midBody, gitSha(newRock), stopped},
        // The short time-out runs from the server's receipt of the request and from each
        // arrival of data, not through a handshake a loaded machine holds up.
        {"stalled mid-body after a slow handshake", midBody, gitSha(newRock), stopped,
         t388test::HttpsTestServer::heldHandshakeMs()},
        {"announced too large", HttpResponse::filler(5000), gitSha(newRock), validation},
        {"unannounced too large", unannounced, gitSha(newRock), validation},
        {"slowly too large", slowTooLarge, gitSha(newRock), validation},
        {"too large, then stalled", overThenStalled, gitSha(newRock), validation},
    };

    // Every row starts from the same state. The cache folder and settings are wiped, the old rock
    // copy is seeded with the hash "old-sha", and the request log is cleared, so no row sees what
    // an earlier row left.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        QDir(T388PresetFileBridge::officialCacheDir()).removeRecursively();
        QSettings().clear();
        seedCache(kRock, oldRock, QStringLiteral("old-sha"));
        server->clearRequests();
        server->setRoute(rockPath.toUtf8(), row.response);
        // Reset on every row, so the held handshake of one row does not carry into the rows after
        // it.
        server->setHandshakeDelay(QStringLiteral("127.0.0.2"), row.handshakeDelayMs);
        // The route's own bytes hash when nothing else is listed.
        const QString sha = row.listedSha.isEmpty() ? gitSha(row.response.body) : row.listedSha;
        // The rock file is listed first with the row's hash, and a valid extra file follows. The
        // extra file shows that the sync carries on after the failure.
        serveListing({entry(kRock, sha, rawUrl(kRock).toString()), serveFile(QStringLiteral("11_EXTRA.t388"), extra)});

        auto bridge = makeBridge();
        // The rock file, fetched first, gets the short time-out only where the row expects it
        // to end that way; the listing, the next file and a server silent after a fault to
        // reject keep the patient one.
        if (expectsTimeout(row.error))
            shortenTimeoutDuring(*bridge, QStringLiteral("Updating Velquart presets · 0/2"));
        SyncLog log(*bridge);
        sync(*bridge);

        // Entry 2 is the status after the first file. It already carries the rock file's error.
        EXPECT_EQ(log.entries.value(2), QStringLiteral("busy|Updating Velquart presets · 1/2|") + row.error);
        // After the extra file succeeds, the error is still reported.
        EXPECT_EQ(log.entries.value(3), QStringLiteral("busy|Updating Velquart presets · 2/2|") + row.error)
            << "the sync goes on with the next file";
        EXPECT_EQ(bridge->officialSyncStatus(), kFallbackEnd);
        EXPECT_EQ(bridge->officialSyncError(), row.error);
        // Only the extra file counts as updated.
        EXPECT_EQ(bridge->officialUpdateCount(), 1);

        // The cached bytes, the recorded git hash and the recorded SHA-256 all stay those of the
        // old copy.
        EXPECT_EQ(readFile(cachePath(kRock)), oldRock);
        EXPECT_EQ(gitShaSetting(kRock), QStringLiteral("old-sha"));
        EXPECT_EQ(sha256Setting(kRock), sha256(oldRock));
        EXPECT_EQ(readFile(cachePath("11_EXTRA.t388")), extra);
        // Hidden files are counted too, so a partial or temporary download left next to the two
        // cache files would fail this.
        EXPECT_EQ(QDir(T388PresetFileBridge::officialCacheDir()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // Row 3 is 04_ROCK.t388 in the built-in order, and it still reads the cached copy's name.
        EXPECT_EQ(bridge->builtInPresets().at(3).toMap().value("presetName").toString(), QStringLiteral("OLD ROCK"));
        // One request only: a failure is not retried within the sync.
        EXPECT_EQ(server->requestCount(rockPath.toUtf8()), 1) << "the file's request reached the server";
        for (const t388test::HttpRequest &request : server->requests())
            EXPECT_NE(request.host, QByteArray("127.0.0.9")) << "a refused redirect is never followed";
    }
}

// A whole valid preset file and a few bytes more, no length announced, then silence: the
// bytes alone pass the cap, and the download ends on them, not by the transfer time-out.
TEST_F(CatalogueTest, BodyPastTheCapEndsAtOnceWhenTheServerFallsSilent)
{
    const QByteArray oldRock = makePreset("OLD ROCK", 1);
    const QByteArray newRock = makePreset("NEW ROCK", 2);
    // The body is a whole valid preset plus 56 extra bytes, so it passes the size cap only by its
    // final bytes.
    HttpResponse overThenSilent = HttpResponse::ok(newRock + QByteArray(56, 'z'));
    overThenSilent.announceLength = false;
    // The stall starts right after the last byte, so nothing but the byte count can end the
    // download early.
    overThenSilent.stallAfterBodyBytes = overThenSilent.body.size();
    seedCache(kRock, oldRock, QStringLiteral("old-sha"));
    server->setRoute(filePath(kRock).toUtf8(), overThenSilent);
    serveListing({entry(kRock, gitSha(newRock), rawUrl(kRock).toString())});
    T388PresetFileBridge::setTransferTimeoutOverride(0); // the shipped time-out

    auto bridge = makeBridge();
    QElapsedTimer clock;
    clock.start();
    bridge->syncOfficialPresets();
    // Waiting half the shipped time-out is enough only if the cap ends the download by itself.
    ASSERT_TRUE(settle(*bridge, t388net::kTransferTimeoutMs / 2)) << "still waiting for the stalled file";
    // Far below the time-out, yet loose enough for a loaded machine and a sanitizer build.
    EXPECT_LT(clock.elapsed(), t388net::kTransferTimeoutMs / 3);

    EXPECT_EQ(bridge->officialSyncError(),
              QStringLiteral("04_ROCK.t388 failed T388 size/checksum validation; cached copy was kept."));
    // Ten, because the only listed file failed and nothing was added.
    EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Preset sync completed with fallback · 10 official ready"));
    EXPECT_EQ(readFile(cachePath(kRock)), oldRock);
    EXPECT_EQ(gitShaSetting(kRock), QStringLiteral("old-sha"));
    EXPECT_EQ(sha256Setting(kRock), sha256(oldRock));
}

TEST_F(CatalogueTest, ServerErrorOnAFileIsNamed)
{
    const QByteArray extra = makePreset("EXTRA", 3);
    // The listed hash "1" is never compared, because the 404 ends the download first.
    server->setRoute(filePath(kRock).toUtf8(), HttpResponse::withStatus(404, "missing"));
    serveListing({entry(kRock, QStringLiteral("1"), rawUrl(kRock).toString()),
                  serveFile(QStringLiteral("11_EXTRA.t388"), extra)});
    auto bridge = makeBridge();
    sync(*bridge);
    // The server's own error wording is not pinned down. The test only requires the file name
    // prefix followed by some text.
    EXPECT_TRUE(bridge->officialSyncError().startsWith(QStringLiteral("04_ROCK.t388: ")));
    EXPECT_GT(bridge->officialSyncError().size(), QStringLiteral("04_ROCK.t388: ").size());
    EXPECT_EQ(bridge->officialSyncStatus(), kFallbackEnd);
    // No copy was seeded, so the failure must not leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(cachePath(kRock)));
    // With no cached copy, row 3 falls back to the bundled preset.
    EXPECT_EQ(bridge->builtInPresets().at(3).toMap().value("source").toString(), QStringLiteral("official-bundled"));
}

TEST_F(CatalogueTest, LastFailureOfTheSyncIsReported)
{
    const QByteArray good = makePreset("GOOD", 4);
    // 1000 bytes of 'a' fail size/checksum validation.
    server->setRoute(filePath(QStringLiteral("a.t388")).toUtf8(), HttpResponse::ok(QByteArray(1000, 'a')));
    // A valid file, but listed below under the hash of other bytes, so it fails git SHA-1
    // verification.
    server->setRoute(filePath(QStringLiteral("b.t388")).toUtf8(), HttpResponse::ok(good));
    serveListing(
        {entry(QStringLiteral("a.t388"), QStringLiteral("1"), rawUrl(QStringLiteral("a.t388")).toString()),
         entry(QStringLiteral("b.t388"), gitSha(QByteArray("other")), rawUrl(QStringLiteral("b.t388")).toString()),
         serveFile(QStringLiteral("c.t388"), good)});
    auto bridge = makeBridge();
    SyncLog log(*bridge);
    sync(*bridge);
    // Entries 2 to 5 trace the three files and then the final idle status.
    EXPECT_EQ(log.entries.value(2), QStringLiteral("busy|Updating Velquart presets · 1/3|a.t388 failed T388 "
                                                   "size/checksum validation; cached copy was kept."));
    const QString last = QStringLiteral("b.t388 failed git SHA-1 verification; cached copy was kept.");
    EXPECT_EQ(log.entries.value(3), QStringLiteral("busy|Updating Velquart presets · 2/3|") + last);
    EXPECT_EQ(log.entries.value(4), QStringLiteral("busy|Updating Velquart presets · 3/3|") + last)
        << "a success does not clear the failure";
    // The error reported at the end is the last failure (b), not the first one (a).
    EXPECT_EQ(log.entries.value(5),
              QStringLiteral("idle|Preset sync completed with fallback · 11 official ready|") + last);
    // Only c.t388 was updated.
    EXPECT_EQ(bridge->officialUpdateCount(), 1);
    EXPECT_EQ(readFile(cachePath("c.t388")), good);
}

TEST_F(CatalogueTest, CacheWriteFailureKeepsThePreviousState)
{
    const QByteArray extra = makePreset("EXTRA", 3);
    // A folder where the cache file belongs cannot be replaced by the save file.
    ASSERT_TRUE(QDir(T388PresetFileBridge::officialCacheDir()).mkpath(QStringLiteral("11_EXTRA.t388")));
    serveListing({serveFile(QStringLiteral("11_EXTRA.t388"), extra)});
    auto bridge = makeBridge();
    sync(*bridge);
    EXPECT_EQ(bridge->officialSyncError(), QStringLiteral("Could not update official preset cache: 11_EXTRA.t388"));
    EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Preset sync completed with fallback · 10 official ready"));
    // A failed write records no hashes for the file.
    EXPECT_TRUE(gitShaSetting("11_EXTRA.t388").isEmpty());
    EXPECT_TRUE(sha256Setting("11_EXTRA.t388").isEmpty());
    EXPECT_EQ(bridge->officialUpdateCount(), 0);
    EXPECT_EQ(remoteNames(), QStringList{"11_EXTRA.t388"});
}
