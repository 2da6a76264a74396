// The official catalogue sync against a loopback HTTPS server: the listing, what it
// downloads, what it keeps and deletes, and how it ends.
#include "CatalogueFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace presettest;

namespace {

// Each expected SyncLog entry joins the state (busy or idle), the status text and the error text
// with bars; the checking step has an empty error field.
const QString kChecking = QStringLiteral("busy|Checking Velquart preset updates…|");
// End state when the listing parses as an array but no entry passes the filters, as with an empty
// array or only a folder and a wrong extension.
const QString kNoValid = QStringLiteral(
    "idle|Using bundled/cached Velquart presets|No valid .t388 files were found in the official GitHub catalog.");
// End state when the listing body is not a JSON array or is larger than the sync accepts, whether
// the size is announced or only found while reading.
const QString kInvalid =
    QStringLiteral("idle|Using bundled/cached Velquart presets|Official preset catalog response is invalid.");
// End state when the listing redirect leaves the allowed hosts or port; the status stays idle
// rather than offline.
const QString kRedirected = QStringLiteral(
    "idle|Using bundled/cached Velquart presets|Official preset catalog was redirected to an untrusted address.");
// End state of a stalled listing: unlike the other refusals the status turns offline, and the
// error text comes from the fixture.
const QString kStopped =
    QStringLiteral("idle|Offline · using bundled/cached Velquart presets|") + CatalogueTest::kStoppedResponding;

} // namespace

// Two changed files out of ten bundled rows: 04_ROCK replaces row 3 in place and 11_EXTRA adds row
// 10, giving 11 official rows.
TEST_F(CatalogueTest, NewAndChangedFilesAreDownloadedCachedAndListed)
{
    const QByteArray extra = makePreset("EXTRA ONE", 7);
    const QByteArray rock = makePreset("NEW ROCK", 9);
    // The "docs" entry has type dir, so it is neither downloaded nor counted; the progress
    // therefore runs to 2, not 3.
    serveListing({serveFile(QStringLiteral("11_EXTRA.t388"), extra),
                  entry(QStringLiteral("docs"), QStringLiteral("abc"), QString(), QStringLiteral("dir")),
                  serveFile(QStringLiteral("04_ROCK.t388"), rock)});
    auto bridge = makeBridge();
    // Taken before the sync so the combined list can be checked as built-in rows followed by an
    // unchanged folder list.
    const QVariantList folderBefore = bridge->folderPresets();
    // Attached before the sync so that every status change, including the first busy one, is
    // recorded.
    SyncLog log(*bridge);
    sync(*bridge);

    // One entry at the start of the downloads (0/2) and one after each finished file, then the
    // idle summary.
    EXPECT_EQ(log.entries, (QStringList{kChecking, QStringLiteral("busy|Updating Velquart presets · 0/2|"),
                                        QStringLiteral("busy|Updating Velquart presets · 1/2|"),
                                        QStringLiteral("busy|Updating Velquart presets · 2/2|"),
                                        QStringLiteral("idle|Updated 2 preset(s) · 11 official ready|")}));
    // The library is announced once, when the sync ends.
    EXPECT_EQ(recorder.names, (QStringList{"officialSyncChanged", "officialSyncChanged", "officialSyncChanged",
                                           "officialSyncChanged", "libraryChanged", "officialSyncChanged"}));
    // Counts only the files downloaded by this sync, not the rows listed.
    EXPECT_EQ(bridge->officialUpdateCount(), 2);

    // The cache holds the served bytes, and the settings record both the listed git hash and a
    // SHA-256 of each file.
    EXPECT_EQ(readFile(cachePath("11_EXTRA.t388")), extra);
    EXPECT_EQ(readFile(cachePath("04_ROCK.t388")), rock);
    EXPECT_EQ(gitShaSetting("11_EXTRA.t388"), gitSha(extra));
    EXPECT_EQ(sha256Setting("11_EXTRA.t388"), sha256(extra));
    EXPECT_EQ(gitShaSetting("04_ROCK.t388"), gitSha(rock));
    EXPECT_EQ(sha256Setting("04_ROCK.t388"), sha256(rock));
    // Names are kept in listing order, not sorted: 11_EXTRA was listed before 04_ROCK.
    EXPECT_EQ(remoteNames(), (QStringList{"11_EXTRA.t388", "04_ROCK.t388"}));
    // Hidden entries are counted too, so a dot-named partial file left over from a download would
    // push the count above two.
    EXPECT_TRUE(QDir(T388PresetFileBridge::officialCacheDir()).entryList(QDir::Files | QDir::Hidden).size() == 2)
        << "no temporary file is left behind";

    const QVariantList list = bridge->builtInPresets();
    // Ten bundled rows plus the one new name 11_EXTRA.
    ASSERT_EQ(list.size(), 11);
    const QVariantMap rockEntry = list.at(3).toMap();
    // Row 3 is where 04_ROCK sits in the bundled list; the cached copy takes that row rather than
    // being appended.
    EXPECT_EQ(rockEntry.value("source").toString(), QStringLiteral("official-cache"));
    // presetName comes from the file's contents ("NEW ROCK") while displayName, "ROCK", is not
    // taken from them.
    EXPECT_EQ(rockEntry.value("presetName").toString(), QStringLiteral("NEW ROCK"));
    EXPECT_EQ(rockEntry.value("displayName").toString(), QStringLiteral("ROCK"));
    const QVariantMap extraEntry = list.at(10).toMap();
    EXPECT_EQ(extraEntry.value("fileName").toString(), QStringLiteral("11_EXTRA.t388"));
    // The index field matches the row's position in the list.
    EXPECT_EQ(extraEntry.value("index").toInt(), 10);
    // The folder presets are unchanged by the sync and follow the built-in rows.
    EXPECT_EQ(bridge->combinedPresets(), list + folderBefore);
}

TEST_F(CatalogueTest, RequestsCarryExactlyTheirHeaders)
{
    serveListing({serveFile(QStringLiteral("11_EXTRA.t388"), makePreset("EXTRA", 1))});
    auto bridge = makeBridge();
    sync(*bridge);

    const QList<t388test::HttpRequest> requests = server->requests();
    // Exactly one listing request and one file download, with no retries or extra calls.
    ASSERT_EQ(requests.size(), 2);
    const t388test::HttpRequest &listing = requests.at(0);
    EXPECT_EQ(listing.method, QByteArray("GET"));
    EXPECT_EQ(listing.path, QByteArray(kListingPath));
    // The listing asks for the main ref as its only query.
    EXPECT_EQ(listing.query, QByteArray("ref=main"));
    EXPECT_EQ(listing.host, QByteArray("127.0.0.1"));
    EXPECT_EQ(listing.header("User-Agent"), QByteArray("Velquart-T388/0.6 official-preset-sync"));
    EXPECT_EQ(listing.header("Accept"), QByteArray("application/vnd.github+json"));
    EXPECT_EQ(listing.header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
    // Headers are collected in the order they were sent, so a duplicated or reordered header fails
    // the comparison below.
    QList<QByteArray> ours;
    for (const auto &header : listing.headers) {
        const QByteArray name = header.first.toLower();
        if (name == "user-agent" || name == "accept" || name == "x-github-api-version")
            ours.append(name);
    }
    EXPECT_EQ(ours, (QList<QByteArray>{"user-agent", "accept", "x-github-api-version"}));

    const t388test::HttpRequest &file = requests.at(1);
    EXPECT_EQ(file.method, QByteArray("GET"));
    EXPECT_EQ(file.path, QByteArray(kFilesPath) + "11_EXTRA.t388");
    EXPECT_EQ(file.host, QByteArray("127.0.0.2"));
    EXPECT_EQ(file.header("User-Agent"), QByteArray("Velquart-T388/0.6 official-preset-sync"));
    // A file download sends the user agent but none of the listing's API headers.
    EXPECT_FALSE(file.hasHeader("Accept"));
    EXPECT_FALSE(file.hasHeader("X-GitHub-Api-Version"));
    // No request of either kind carries credentials or cookies.
    for (const t388test::HttpRequest &request : requests) {
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_FALSE(request.hasHeader("Cookie"));
    }
}

TEST_F(CatalogueTest, UnchangedCatalogueCostsOneRequestAndChangedShaOneDownload)
{
    QByteArray rock = makePreset("ROCK A", 1);
    const QByteArray extra = makePreset("EXTRA", 2);
    serveListing({serveFile(QStringLiteral("04_ROCK.t388"), rock), serveFile(QStringLiteral("11_EXTRA.t388"), extra)});
    auto bridge = makeBridge();
    sync(*bridge);
    // The first sync fills the cache so that the second one has nothing to fetch.
    ASSERT_EQ(bridge->officialUpdateCount(), 2);

    // Cleared so that the request count covers only the next sync.
    server->clearRequests();
    SyncLog log(*bridge);
    // Reset so the libraryChanged count below covers only this sync; even an up-to-date sync
    // announces the library exactly once.
    recorder.reset();
    sync(*bridge);
    // Only the listing: both listed hashes match the recorded ones and the cached bytes, so no
    // file is fetched.
    EXPECT_EQ(server->requests().size(), 1);
    // No progress entries appear when there is nothing to download.
    EXPECT_EQ(log.entries, (QStringList{kChecking, QStringLiteral("idle|Preset library up to date · 11 official|")}));
    EXPECT_EQ(bridge->officialUpdateCount(), 0);
    EXPECT_EQ(recorder.names.count("libraryChanged"), 1);

    // One changed hash downloads exactly that file.
    rock = makePreset("ROCK B", 5);
    serveListing({serveFile(QStringLiteral("04_ROCK.t388"), rock), serveFile(QStringLiteral("11_EXTRA.t388"), extra)});
    server->clearRequests();
    log.entries.clear();
    sync(*bridge);
    // Counts file downloads only, leaving the listing request out.
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_EQ(server->requestCount(QByteArray(kFilesPath) + "04_ROCK.t388"), 1);
    EXPECT_EQ(log.entries.last(), QStringLiteral("idle|Updated 1 preset(s) · 11 official ready|"));
    EXPECT_EQ(readFile(cachePath("04_ROCK.t388")), rock);
    EXPECT_EQ(gitShaSetting("04_ROCK.t388"), gitSha(rock));
    EXPECT_EQ(sha256Setting("04_ROCK.t388"), sha256(rock));
    // The built-in list shows the new contents at once, without making a new bridge.
    EXPECT_EQ(bridge->builtInPresets().at(3).toMap().value("presetName").toString(), QStringLiteral("ROCK B"));
}

TEST_F(CatalogueTest, DamagedCachedCopyIsDownloadedAgain)
{
    const QByteArray extra = makePreset("EXTRA", 2);
    serveListing({serveFile(QStringLiteral("11_EXTRA.t388"), extra)});
    // One byte is changed while the recorded hash is left equal to the listed one, so only a check
    // of the cached bytes themselves can find the damage.
    QByteArray damaged = extra;
    damaged[100] = char(damaged.at(100) + 1);
    seedCache(QStringLiteral("11_EXTRA.t388"), damaged, gitSha(extra));
    auto bridge = makeBridge();
    sync(*bridge);
    // The damaged copy alone is fetched again and overwritten with the served bytes.
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_EQ(readFile(cachePath("11_EXTRA.t388")), extra);
    EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Updated 1 preset(s) · 11 official ready"));
}

TEST_F(CatalogueTest, RedirectsWithinTheTrustedHostsAreFollowed)
{
    const QByteArray extra = makePreset("EXTRA", 2);
    // A moved repository answers from another path of the API host; the file from
    // another path of the project on the raw-content host.
    server->setRoute(kListingTarget, HttpResponse::redirect(server->url(QStringLiteral("/repositories/7/contents"))));
    server->setRoute("/halvoret/t388/moved/11_EXTRA.t388", HttpResponse::ok(extra));
    // The file route redirects to a path under the same project on the file host, which the sync
    // must follow.
    server->setRoute(QByteArray(kFilesPath) + "11_EXTRA.t388",
                     HttpResponse::redirect(server->url(QStringLiteral("/halvoret/t388/moved/11_EXTRA.t388"),
                                                        QStringLiteral("127.0.0.2"))));
    server->setRoute(
        "/repositories/7/contents",
        HttpResponse::json(QJsonDocument(QJsonArray{entry(QStringLiteral("11_EXTRA.t388"), gitSha(extra),
                                                          rawUrl(QStringLiteral("11_EXTRA.t388")).toString())})
                               .toJson()));
    auto bridge = makeBridge();
    sync(*bridge);
    // On failure the sync error is printed to show which step refused.
    EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Updated 1 preset(s) · 11 official ready"))
        << qPrintable(bridge->officialSyncError());
    EXPECT_EQ(readFile(cachePath("11_EXTRA.t388")), extra);
}

TEST_F(CatalogueTest, UnusableListingsFallBackAndChangeNothing)
{
    HttpResponse announcedTooLarge = HttpResponse::json("[]");
    // The body is only "[]", but the announced length alone must be enough to refuse it.
    announcedTooLarge.announcedLength = 8 * 1024 * 1024;
    // Sent without a length header, so the size can only be caught while the bytes arrive; both
    // sizes must stay above the accepted limit.
    HttpResponse unannouncedTooLarge = HttpResponse::filler(6 * 1024 * 1024, ' ');
    unannouncedTooLarge.announceLength = false;
    // A .t388 name typed as a folder and a file with the wrong extension: neither is acceptable,
    // so the result is "no valid files", not "invalid".
    const QJsonArray noAcceptable{
        entry(QStringLiteral("a.t388"), QStringLiteral("1"), rawUrl(QStringLiteral("a.t388")).toString(),
              QStringLiteral("dir")),
        entry(QStringLiteral("a.bin"), QStringLiteral("1"), rawUrl(QStringLiteral("a.bin")).toString())};
    struct Row
    {
        const char *label;
        HttpResponse response;
        QString last;
        int handshakeDelayMs = 0; // of the release API host
    };
    // A redirect to plain http ends offline with its own error, while a redirect to a foreign host
    // or port ends idle with kRedirected.
    const Row rows[] = {
        {"not JSON", HttpResponse::text("<html>rate limited</html>"), kInvalid},
        {"an object", HttpResponse::json(R"({"message":"Not Found"})"), kInvalid},
        {"empty array", HttpResponse::json("[]"), kNoValid},
        {"no acceptable entry", HttpResponse::json(QJsonDocument(noAcceptable).toJson()), kNoValid},
        {"announced too large", announcedTooLarge, kInvalid},
        {"too large", unannouncedTooLarge, kInvalid},
        {"redirect to a foreign host",
         HttpResponse::redirect(server->url(QLatin1String(kListingTarget), QStringLiteral("127.0.0.9"))), kRedirected},
        {"redirect to another port",
         HttpResponse::redirect(QUrl(QStringLiteral("https://127.0.0.1:1") + QLatin1String(kListingTarget))),
         kRedirected},
        {"redirect to http",
         HttpResponse::redirect(QUrl(QStringLiteral("http://") + server->authority() + QLatin1String(kListingTarget))),
         QStringLiteral("idle|Offline · using bundled/cached Velquart presets|Insecure redirect")},
        {"stalled", HttpResponse::stalled(), kStopped},
        // The short time-out runs from the server's receipt of the request, not through a
        // handshake a loaded machine holds up.
        {"stalled after a slow handshake", HttpResponse::stalled(), kStopped,
         t388test::HttpsTestServer::heldHandshakeMs()},
    };

    // Each row first seeds a stale cached file and its name so that any cleanup after a refused
    // listing would be visible.
    const QByteArray stale = makePreset("STALE", 4);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        seedCache(QStringLiteral("gone.t388"), stale);
        QSettings().setValue(QStringLiteral("officialPresetLibrary/remoteNames"), QStringList{"gone.t388"});
        server->clearRequests();
        server->setRoute(kListingTarget, row.response);
        // Set on every row, so the slow handshake of one row does not carry over into the next.
        server->setHandshakeDelay(QStringLiteral("127.0.0.1"), row.handshakeDelayMs);
        // A fresh bridge per row, so no state of the previous sync carries over.
        auto bridge = makeBridge();
        // Short only where the row expects the time-out; elsewhere it only bounds how long a
        // fault takes to show (a big body takes a while on one thread).
        if (expectsTimeout(row.last))
            shortenTimeoutDuring(*bridge, QStringLiteral("Checking Velquart preset updates…"));
        // Taken before the sync to show the built-in list is left exactly as it was.
        const QVariantList before = bridge->builtInPresets();
        SyncLog log(*bridge);
        sync(*bridge);
        EXPECT_EQ(log.entries, (QStringList{kChecking, row.last}));
        EXPECT_FALSE(recorder.names.contains("libraryChanged"));
        EXPECT_EQ(bridge->builtInPresets(), before);
        // Only the listing request is made: redirects that are refused are not followed, and no
        // file is fetched.
        EXPECT_EQ(server->requests().size(), 1);
        // Every request, even for the redirect rows, went to the listing host itself.
        for (const t388test::HttpRequest &request : server->requests())
            EXPECT_EQ(request.host, QByteArray("127.0.0.1"));
        EXPECT_EQ(readFile(cachePath("gone.t388")), stale) << "nothing is deleted";
        // The stale file's recorded hash survives as well as its bytes.
        EXPECT_EQ(gitShaSetting("gone.t388"), gitSha(stale));
        EXPECT_EQ(remoteNames(), QStringList{"gone.t388"});
    }
}

TEST_F(CatalogueTest, ServerErrorsEndOffline)
{
    // The recorder is not reset between statuses; since no libraryChanged may appear at all, its
    // contents from earlier rounds do not matter.
    for (int status : {404, 500, 403}) {
        server->setRoute(kListingTarget, HttpResponse::withStatus(status, "no"));
        auto bridge = makeBridge();
        sync(*bridge);
        EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Offline · using bundled/cached Velquart presets"));
        // The status text alone does not tell the HTTP status, so each round also needs a
        // non-empty error.
        EXPECT_FALSE(bridge->officialSyncError().isEmpty()) << status;
        EXPECT_FALSE(recorder.names.contains("libraryChanged"));
    }
}

TEST_F(CatalogueTest, EveryUnacceptableEntryIsSkipped)
{
    // A valid download URL, used where a row varies only the name, type or hash.
    const QString good = rawUrl(QStringLiteral("a.t388")).toString();
    const QString port = QString::number(server->port());
    // Prefix on the file host and server port, used to build paths that leave the project folder.
    const QString raw = QStringLiteral("https://127.0.0.2:") + port;
    struct Row
    {
        const char *label;
        QJsonObject entry;
    };
    // The hash is a number rather than text, so it must be refused rather than converted.
    QJsonObject numberSha = entry(QStringLiteral("a.t388"), QString(), good);
    numberSha.insert(QStringLiteral("sha"), 5);
    // The entry has no download_url key at all, not just an empty one.
    QJsonObject noUrl = entry(QStringLiteral("a.t388"), QStringLiteral("1"), good);
    noUrl.remove(QStringLiteral("download_url"));
    // Every row keeps a .t388 name and a valid URL except for the one field it breaks; "type File"
    // shows the type is compared case-sensitively.
    const Row rows[] = {
        {"type dir", entry(QStringLiteral("a.t388"), QStringLiteral("1"), good, QStringLiteral("dir"))},
        {"type symlink", entry(QStringLiteral("a.t388"), QStringLiteral("1"), good, QStringLiteral("symlink"))},
        {"type File", entry(QStringLiteral("a.t388"), QStringLiteral("1"), good, QStringLiteral("File"))},
        {"folder name", entry(QStringLiteral("sub/a.t388"), QStringLiteral("1"), good)},
        {"traversal name", entry(QStringLiteral("../a.t388"), QStringLiteral("1"), good)},
        {"backslash name", entry(QStringLiteral("..\\a.t388"), QStringLiteral("1"), good)},
        {"hidden name", entry(QStringLiteral(".a.t388"), QStringLiteral("1"), good)},
        {"wrong extension", entry(QStringLiteral("a.t38"), QStringLiteral("1"), good)},
        {"empty sha", entry(QStringLiteral("a.t388"), QString(), good)},
        {"sha not text", numberSha},
        {"no url", noUrl},
        {"http", entry(QStringLiteral("a.t388"), QStringLiteral("1"),
                       QStringLiteral("http://127.0.0.2:") + port + QStringLiteral("/halvoret/t388/a.t388"))},
        {"foreign host", entry(QStringLiteral("a.t388"), QStringLiteral("1"),
                               rawUrl(QStringLiteral("a.t388"), QStringLiteral("127.0.0.9")).toString())},
        {"api host", entry(QStringLiteral("a.t388"), QStringLiteral("1"),
                           rawUrl(QStringLiteral("a.t388"), QStringLiteral("127.0.0.1")).toString())},
        {"outside the project",
         entry(QStringLiteral("a.t388"), QStringLiteral("1"), raw + QStringLiteral("/halvoret/other/a.t388"))},
        {"dot dot",
         entry(QStringLiteral("a.t388"), QStringLiteral("1"), raw + QStringLiteral("/halvoret/t388/../other/a.t388"))},
        {"encoded dot dot", entry(QStringLiteral("a.t388"), QStringLiteral("1"),
                                  raw + QStringLiteral("/halvoret/t388/%2e%2e/other/a.t388"))},
        {"encoded slash", entry(QStringLiteral("a.t388"), QStringLiteral("1"),
                                raw + QStringLiteral("/halvoret/t388/..%2Fother/a.t388"))},
        {"userinfo", entry(QStringLiteral("a.t388"), QStringLiteral("1"),
                           QStringLiteral("https://x@127.0.0.2:") + port + QStringLiteral("/halvoret/t388/a.t388"))},
        {"another port", entry(QStringLiteral("a.t388"), QStringLiteral("1"),
                               QStringLiteral("https://127.0.0.2:1/halvoret/t388/a.t388"))},
        {"fragment", entry(QStringLiteral("a.t388"), QStringLiteral("1"), good + QStringLiteral("#x"))},
    };
    // Alone, each entry leaves nothing valid: the result is "no valid files", only the listing
    // request is made and no name is recorded.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        server->clearRequests();
        serveListing({row.entry});
        auto bridge = makeBridge();
        SyncLog log(*bridge);
        sync(*bridge);
        EXPECT_EQ(log.entries, (QStringList{kChecking, kNoValid}));
        EXPECT_EQ(server->requests().size(), 1) << "nothing is downloaded";
        EXPECT_TRUE(remoteNames().isEmpty());
    }

    // Next to an acceptable file they are skipped and do not count as names.
    const QByteArray bytes = makePreset("GOOD", 3);
    // All the refused rows listed together with one good file, to show they neither block it nor
    // add names.
    QJsonArray mixed;
    for (const Row &row : rows)
        mixed.append(row.entry);
    mixed.append(serveFile(QStringLiteral("good.t388"), bytes));
    serveListing(mixed);
    server->clearRequests();
    auto bridge = makeBridge();
    sync(*bridge);
    EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Updated 1 preset(s) · 11 official ready"));
    EXPECT_EQ(remoteNames(), QStringList{"good.t388"});
    // Only good.t388 is downloaded from the whole mixed listing.
    EXPECT_EQ(fileRequests(), 1);
}

TEST_F(CatalogueTest, NamesEqualIgnoringCaseAreFetchedOnce)
{
    const QByteArray first = makePreset("FIRST", 1);
    const QByteArray second = makePreset("SECOND", 2);
    // The two names differ only in case; the first in listing order is kept and the second is
    // skipped, not downloaded.
    serveListing({serveFile(QStringLiteral("Extra.t388"), first), serveFile(QStringLiteral("EXTRA.T388"), second)});
    auto bridge = makeBridge();
    sync(*bridge);
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_EQ(remoteNames(), QStringList{"Extra.t388"});
    EXPECT_EQ(readFile(cachePath("Extra.t388")), first);
    // No second file is written under the other spelling.
    EXPECT_FALSE(QFileInfo::exists(cachePath("EXTRA.T388")));
}

TEST_F(CatalogueTest, NameStartingWithAColonIsCachedAsAFile)
{
    // Such a name once went to a resource path: every sync downloaded it and failed to write it.
    const QByteArray bytes = makePreset("COLON", 4);
    // In Qt a path that begins with ':' names a resource, so the cached file must be reached
    // through the cache folder path.
    serveListing({serveFile(QStringLiteral(":Colon.t388"), bytes)});
    auto bridge = makeBridge();
    sync(*bridge);
    EXPECT_TRUE(bridge->officialSyncError().isEmpty()) << qPrintable(bridge->officialSyncError());
    // The file sits in the cache folder under its literal name.
    EXPECT_EQ(readFile(T388PresetFileBridge::officialCacheDir() + QStringLiteral("/:Colon.t388")), bytes);
    EXPECT_EQ(gitShaSetting(":Colon.t388"), gitSha(bytes));

    // A second bridge with the same cache and settings must treat the copy as current, which means
    // it read the file and its hash back under that name.
    server->clearRequests();
    auto again = makeBridge();
    sync(*again);
    EXPECT_EQ(fileRequests(), 0) << "the cached copy is current";
}

TEST_F(CatalogueTest, NamesThatLeftTheCatalogueLoseTheirCacheAndKeys)
{
    const QByteArray kept = makePreset("KEPT", 1);
    const QByteArray gone = makePreset("GONE", 2);
    const QByteArray renamed = makePreset("CASE", 3);
    // Four recorded names: kept stays, gone is no longer listed, Case.T388 is listed only in
    // another case, and missing.t388 has no cached file.
    seedCache(QStringLiteral("kept.t388"), kept);
    seedCache(QStringLiteral("gone.t388"), gone);
    seedCache(QStringLiteral("Case.T388"), renamed);
    QSettings().setValue(QStringLiteral("officialPresetLibrary/remoteNames"),
                         QStringList{"kept.t388", "gone.t388", "Case.T388", "missing.t388"});
    // case.t388 differs from the recorded Case.T388 only in case.
    serveListing({serveFile(QStringLiteral("kept.t388"), kept), serveFile(QStringLiteral("case.t388"), renamed)});
    auto bridge = makeBridge();
    sync(*bridge);

    EXPECT_FALSE(QFileInfo::exists(cachePath("gone.t388")));
    // Both recorded hash keys of a removed name are deleted with its file.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("officialPresetLibrary/gitSha/gone.t388")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("officialPresetLibrary/sha256/gone.t388")));
    EXPECT_EQ(readFile(cachePath("kept.t388")), kept);
    EXPECT_EQ(gitShaSetting("kept.t388"), gitSha(kept));
    // Names compare exactly, as the file system does: "Case.T388" left, "case.t388" is new.
    EXPECT_FALSE(QFileInfo::exists(cachePath("Case.T388")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("officialPresetLibrary/gitSha/Case.T388")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("officialPresetLibrary/sha256/Case.T388")));
    EXPECT_EQ(readFile(cachePath("case.t388")), renamed);
    EXPECT_EQ(gitShaSetting("case.t388"), gitSha(renamed));
    EXPECT_EQ(remoteNames(), (QStringList{"kept.t388", "case.t388"}));
    // Rows are counted without regard to case, so a row left over under the old spelling would
    // also be counted.
    int caseRows = 0;
    for (const QVariant &row : bridge->builtInPresets())
        caseRows += row.toMap().value("fileName").toString().compare("case.t388", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(caseRows, 1) << "the old spelling is listed no more";
    // missing.t388 had no cached file, and removing it must not be reported as an error.
    EXPECT_TRUE(bridge->officialSyncError().isEmpty()) << "a stale file that is already gone is no error";
}

TEST_F(CatalogueTest, TamperedRemoteNamesDeleteNothingOutsideTheCache)
{
    const QString cache = T388PresetFileBridge::officialCacheDir();
    const QByteArray victim = makePreset("VICTIM", 9);
    // A path in the cache folder's parent, reached through "..".
    const QString outsideParent = QDir(cache).filePath(QStringLiteral("../outside.t388"));
    // An absolute path in another folder, written directly into the recorded names.
    const QString outsideAbsolute = inOther(QStringLiteral("absolute.t388"));
    const QString linkTarget = inOther(QStringLiteral("target.t388"));
    ASSERT_TRUE(writeFile(outsideParent, victim));
    ASSERT_TRUE(writeFile(outsideAbsolute, victim));
    ASSERT_TRUE(writeFile(linkTarget, victim));
    ASSERT_TRUE(QDir(cache).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(writeFile(QDir(cache).filePath(QStringLiteral("sub/inner.t388")), victim));
    ASSERT_TRUE(writeFile(cachePath(".hidden.t388"), victim));
    // A link inside the cache that points to a file outside it.
    ASSERT_TRUE(QFile::link(linkTarget, cachePath("link.t388")));
    // A folder whose name looks like a preset file.
    ASSERT_TRUE(QDir(cache).mkpath(QStringLiteral("folder.t388")));

    const QByteArray current = makePreset("CURRENT", 1);
    seedCache(QStringLiteral("current.t388"), current);
    QSettings settings;
    // A recorded hash for the link's name, to show that its key is removed while the link itself
    // is left alone.
    settings.setValue(QStringLiteral("officialPresetLibrary/gitSha/link.t388"), QStringLiteral("x"));
    // Every recorded name here is something other than a plain, visible file name inside the
    // cache: paths, separators, an empty name, a link, a folder and a newline.
    settings.setValue(QStringLiteral("officialPresetLibrary/remoteNames"),
                      QStringList{"../outside.t388", outsideAbsolute, "sub/inner.t388", "sub\\inner.t388",
                                  ".hidden.t388", "", "/", "..", "link.t388", "folder.t388", "x\n.t388"});
    // Written out before the bridge reads its own settings.
    settings.sync();
    serveListing({serveFile(QStringLiteral("current.t388"), current)});
    auto bridge = makeBridge();
    sync(*bridge);
    // Assert, not expect: the checks below mean something only if the sync finished normally with
    // nothing to fetch.
    ASSERT_EQ(bridge->officialSyncStatus(), QStringLiteral("Preset library up to date · 11 official"));

    EXPECT_EQ(readFile(outsideParent), victim);
    EXPECT_EQ(readFile(outsideAbsolute), victim);
    EXPECT_EQ(readFile(linkTarget), victim);
    EXPECT_EQ(readFile(QDir(cache).filePath(QStringLiteral("sub/inner.t388"))), victim);
    EXPECT_EQ(readFile(cachePath(".hidden.t388")), victim);
    EXPECT_TRUE(QFileInfo(cachePath("link.t388")).isSymLink()) << "a link is not a cached file";
    EXPECT_TRUE(QFileInfo(cachePath("folder.t388")).isDir());
    EXPECT_EQ(readFile(cachePath("current.t388")), current);
    // An empty name must not take the whole group of recorded hashes with it.
    EXPECT_EQ(gitShaSetting("current.t388"), gitSha(current));
    EXPECT_EQ(sha256Setting("current.t388"), sha256(current));
    // The key is removed because link.t388 is not in the new listing, even though the link itself
    // is not deleted.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("officialPresetLibrary/gitSha/link.t388")));
    // Only the listed file remains as a recorded name.
    EXPECT_EQ(remoteNames(), QStringList{"current.t388"});
}

// A symbolic link where a cache file goes leads nowhere: the sync neither reads its target
// as the cached copy nor writes through it, and the built-in list does not take it.
TEST_F(CatalogueTest, LinksInTheCacheAreNeitherReadNorWrittenThrough)
{
    const QString rock = QStringLiteral("04_ROCK.t388");
    const QByteArray victim = makePreset("VICTIM", 9);
    const QByteArray newRock = makePreset("NEW ROCK", 2);
    struct Row
    {
        const char *label;
        QByteArray served;
    };
    // The target's own hash recorded and listed: only a read through the link would call
    // it current. New bytes listed: only a write through the link would reach the target.
    const Row rows[] = {{"listed bytes equal the target", victim}, {"new bytes listed", newRock}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Cache and settings are emptied for each row so one row's download does not serve the
        // next.
        QDir(T388PresetFileBridge::officialCacheDir()).removeRecursively();
        QSettings().clear();
        const QString target = inOther(QStringLiteral("victim.t388"));
        QFile::remove(target);
        ASSERT_TRUE(writeFile(target, victim));
        ASSERT_TRUE(QFile::link(target, cachePath(rock)));
        // The recorded hash is the target's, so in the first row only reading through the link
        // would make the cached copy look current.
        QSettings().setValue(QStringLiteral("officialPresetLibrary/gitSha/") + rock, gitSha(victim));
        server->clearRequests();
        serveListing({serveFile(rock, row.served)});

        auto bridge = makeBridge();
        // Before the sync, row 3 stays the bundled one: the link is not taken as a cached copy.
        EXPECT_EQ(bridge->builtInPresets().at(3).toMap().value("source").toString(), "official-bundled");
        sync(*bridge);

        // Both rows download once: in neither case does the linked copy count as current.
        EXPECT_EQ(fileRequests(), 1) << "the linked copy is not current";
        // Ten rows in all, since 04_ROCK replaces a bundled row and no name is added.
        EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Updated 1 preset(s) · 10 official ready"));
        EXPECT_EQ(readFile(target), victim) << "nothing is written through the link";
        const QFileInfo cached(cachePath(rock));
        // The link is replaced by a regular file rather than written through.
        EXPECT_FALSE(cached.isSymLink());
        EXPECT_TRUE(cached.isFile());
        EXPECT_EQ(readFile(cachePath(rock)), row.served);
        const QVariantMap row3 = bridge->builtInPresets().at(3).toMap();
        EXPECT_EQ(row3.value("source").toString(), "official-cache");
        // The row points at the cache path itself, now a regular file.
        EXPECT_EQ(row3.value("path").toString(), cachePath(rock));
    }
}

TEST_F(CatalogueTest, SecondCallWhileBusyIsIgnored)
{
    // The first sync ends by the time-out; the one after it must not.
    server->setRoute(kListingTarget, HttpResponse::stalled());
    auto bridge = makeBridge();
    // Shortened only while the checking status is shown, so the stalled listing ends quickly.
    shortenTimeoutDuring(*bridge, QStringLiteral("Checking Velquart preset updates…"));
    SyncLog log(*bridge);
    // Waiting for the server to receive the listing makes sure the first sync is in flight before
    // the further calls.
    QSignalSpy received(server, &t388test::HttpsTestServer::requestReceived);
    bridge->syncOfficialPresets();
    ASSERT_TRUE(received.wait(t388test::HttpsTestServer::patientWaitMs()));
    bridge->syncOfficialPresets();
    bridge->syncOfficialPresets();
    // The extra calls neither restart the sync nor add a status entry.
    EXPECT_EQ(log.entries, QStringList{kChecking});
    // Waits for the first sync to end by its time-out.
    ASSERT_TRUE(settle(*bridge));
    // The ignored calls sent no listing requests of their own.
    EXPECT_EQ(server->requests().size(), 1);
    EXPECT_EQ(log.entries, (QStringList{kChecking, kStopped}));

    // Once it has ended, the next call starts a new sync.
    serveListing({serveFile(QStringLiteral("x.t388"), makePreset("X", 1))});
    // The same bridge runs a full sync once the earlier one has ended.
    sync(*bridge);
    EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Updated 1 preset(s) · 11 official ready"));
    // The earlier time-out error is cleared when the new sync succeeds.
    EXPECT_TRUE(bridge->officialSyncError().isEmpty());
}

TEST_F(CatalogueTest, UnreachableHostsEndOfflineAtOnce)
{
    // Both the listing host and the file host are set to one that cannot be reached.
    T388PresetFileBridge::setHostOverride(QLatin1String(kUnreachable), QLatin1String(kUnreachable));
    T388PresetFileBridge::setTransferTimeoutOverride(0);
    auto bridge = makeBridge();
    const QVariantList before = bridge->builtInPresets();
    SyncLog log(*bridge);
    QElapsedTimer clock;
    clock.start();
    sync(*bridge);
    // The sync must end within five seconds of starting.
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(log.entries.size(), 2);
    EXPECT_EQ(log.entries.first(), kChecking);
    // Only the prefix is checked, since the error text depends on how the connection failed.
    EXPECT_TRUE(log.entries.last().startsWith(QStringLiteral("idle|Offline · using bundled/cached Velquart presets|")));
    EXPECT_FALSE(bridge->officialSyncError().isEmpty());
    EXPECT_FALSE(bridge->officialSyncBusy());
    // A failed connection changes neither the built-in list nor the library.
    EXPECT_EQ(bridge->builtInPresets(), before);
    EXPECT_FALSE(recorder.names.contains("libraryChanged"));
}

TEST_F(CatalogueTest, BridgeMayGoWhileADownloadRuns)
{
    // The file download never completes, so the sync is still busy when the bridge is destroyed.
    server->setRoute(QByteArray(kFilesPath) + "x.t388", HttpResponse::stalled());
    serveListing({entry(QStringLiteral("x.t388"), QStringLiteral("1"), rawUrl(QStringLiteral("x.t388")).toString())});
    auto bridge = makeBridge();
    QSignalSpy received(server, &t388test::HttpsTestServer::requestReceived);
    bridge->syncOfficialPresets();
    // Waits for two requests, the listing and then the file download, to reach the server.
    while (received.size() < 2 && received.wait(t388test::HttpsTestServer::patientWaitMs())) {
    }
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(bridge->officialSyncBusy());
    // The bridge is destroyed while its download is still pending.
    bridge.reset();
    // Runs pending deferred deletions so that objects scheduled for deletion with the bridge are
    // actually destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Lets the event loop run briefly so that any late reply handler would fire now.
    QTest::qWait(50);
    // No cached file is written after the bridge is gone.
    EXPECT_FALSE(QFileInfo::exists(cachePath("x.t388")));
}
