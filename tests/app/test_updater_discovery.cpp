// Release discovery against the loopback release feed: request form, throttle, tags,
// draft/prerelease, asset choice, skipped version, final-URL checks and failures.
#include "app/UpdaterFixture.h"

#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QPointer>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>
#include <limits>

// Runs AppUpdateManager's release discovery against the fixture's local HTTPS server and checks
// what each check leaves behind. Most tests set a route on `server`, build a fresh manager, call
// checkForUpdates with the user flag, wait with settle, then compare triple(m)
// (state|status|error), latestVersion, updateAvailable, the QSettings keys
// updates/lastSuccessfulCheckUtc and updates/skippedVersion, and the server's request counts.
// Table-driven tests clear those settings per row, because a stored check time throttles later
// automatic checks and a skipped version silences them. Across the tables, a failure a user asked
// about ends in an error triple, while an automatic check that finds nothing to offer ends in
// "idle||". The static plugin import makes the VelquartStudio QML module loadable for the
// singleton test at the end.
Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using t388test::HttpResponse;

namespace {

// Triple of a user-initiated check whose release lacks a usable setup, manifest or checksum asset;
// the same release on an automatic check ends in "idle||" instead.
const QString kIncomplete = QStringLiteral("error|Stable update package is incomplete|Required setup/manifest/checksum "
                                           "assets were not found.");

TEST_F(UpdaterTest, UserCheckOffersACompleteNewerReleaseWithTheRequestForm)
{
    serveGoodRelease();
    AppUpdateManager m;
    EXPECT_EQ(m.state(), QStringLiteral("idle"));
    EXPECT_EQ(m.currentVersion(), QStringLiteral("1.0.2"));
    // StateLog records each state change as a state|status|error string and the busy flag beside
    // it, so the whole sequence can be compared, not only the final state.
    StateLog log(m);
    QSignalSpy updates(&m, &AppUpdateManager::updateChanged);
    // The stored time must fall within one second either side of the check; the margin on both
    // ends keeps sub-second rounding from failing the bounds below.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    offer(m);

    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("checking|Checking for updates…|"),
                                        QStringLiteral("available|Velquart T388 1.0.3 is ready|")}));
    EXPECT_EQ(log.busy, (QList<bool>{true, false}));
    EXPECT_EQ(updates.count(), 2); // reset, then the offer
    EXPECT_TRUE(m.updateAvailable());
    EXPECT_EQ(m.latestVersion(), QStringLiteral("1.0.3"));
    EXPECT_EQ(m.releaseNotes(), QStringLiteral("Catatan rilis"));
    EXPECT_EQ(m.progress(), 0.0);

    // One request in total shows that discovery downloads no assets; only the release record is
    // fetched.
    ASSERT_EQ(server->requestCount(), 1); // discovery fetches nothing but the record
    const t388test::HttpRequest request = server->requests().first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.target, QByteArray(kReleasePath));
    EXPECT_EQ(request.host, QByteArray("127.0.0.1"));
    // The version in the User-Agent is the running version reported by currentVersion above.
    EXPECT_EQ(request.header("User-Agent"), QByteArray("Velquart-T388/1.0.2"));
    EXPECT_EQ(request.header("Accept"),
              QByteArray("application/vnd.github+json, application/octet-stream;q=0.9, */*;q=0.8"));
    // No credentials of any kind go out with the discovery request.
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("Cookie"));

    const QVariant stored = QSettings().value(QStringLiteral("updates/lastSuccessfulCheckUtc"));
    // The time is stored as a QDateTime rather than text; the throttle test below shows that an
    // unreadable stored value does not block a check.
    EXPECT_EQ(stored.typeId(), QMetaType::QDateTime); // a date-time value, not text
    EXPECT_GE(stored.toDateTime(), before);
    EXPECT_LE(stored.toDateTime(), QDateTime::currentDateTimeUtc().addSecs(1));
}

TEST_F(UpdaterTest, AutomaticChecksAreThrottledForSixHours)
{
    // Each row gives what is stored as the last successful check, who starts the check, and
    // whether a request must reach the server.
    struct Row
    {
        const char *name;
        QVariant stored; // invalid: nothing stored
        bool userInitiated;
        bool requested;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The window is 21600 s (6 h): a minute inside it suppresses an automatic check, one second
    // past it does not. A time in the future and a value that is not a time both let the check
    // through, so a wrong clock or bad setting cannot silence checks for good.
    const std::vector<Row> rows = {
        {"none stored", QVariant(), false, true},
        {"5 h ago, automatic", now.addSecs(-5 * 3600), false, false},
        {"5 h ago, user", now.addSecs(-5 * 3600), true, true},
        {"just now, automatic", now, false, false},
        {"6 h minus a minute ago", now.addSecs(-21600 + 60), false, false},
        {"6 h ago", now.addSecs(-21600 - 1), false, true},
        {"1 h in the future", now.addSecs(3600), false, true},
        {"unreadable", QStringLiteral("not a time"), false, true},
    };
    serveGoodRelease();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server->clearRequests();
        // Removed first so a row with no stored value really starts without one, whatever the
        // previous row's successful check wrote.
        QSettings().remove(QStringLiteral("updates/lastSuccessfulCheckUtc"));
        if (row.stored.isValid())
            QSettings().setValue(QStringLiteral("updates/lastSuccessfulCheckUtc"), row.stored);
        // A fresh manager per row, so no release found by an earlier row is carried over.
        AppUpdateManager m;
        QSignalSpy states(&m, &AppUpdateManager::stateChanged);
        QSignalSpy updates(&m, &AppUpdateManager::updateChanged);
        m.checkForUpdates(row.userInitiated);
        ASSERT_TRUE(settle(m));
        EXPECT_EQ(server->requestCount(), row.requested ? 1 : 0);
        if (row.requested) {
            EXPECT_EQ(m.state(), QStringLiteral("available"));
        } else {
            EXPECT_EQ(triple(m), QStringLiteral("idle||"));
            // A throttled check still emits one state change (to idle) but touches nothing about
            // the update itself.
            EXPECT_EQ(states.count(), 1);
            EXPECT_EQ(updates.count(), 0);
        }
    }
}

TEST_F(UpdaterTest, ThrottledCheckKeepsTheDiscoveredRelease)
{
    serveGoodRelease();
    AppUpdateManager m;
    // The successful check stores the last-check time, so the automatic check right after it falls
    // inside the throttle window.
    offer(m); // stores the last-check time
    server->clearRequests();
    m.checkForUpdates(false);
    EXPECT_EQ(triple(m), QStringLiteral("idle||"));
    EXPECT_EQ(server->requestCount(), 0);
    // Being throttled resets the state to idle but keeps the release already found, so
    // updateAvailable stays true.
    EXPECT_TRUE(m.updateAvailable());
    EXPECT_EQ(m.latestVersion(), QStringLiteral("1.0.3"));
}

TEST_F(UpdaterTest, TagsGiveTheVersionText)
{
    struct Row
    {
        QString tag;
        QString assetsFor; // version whose assets the release carries
        bool userInitiated;
        QString expected; // state|status|error
        QString latest;
    };
    const QString invalid = QStringLiteral("error|Version information is invalid|");
    // Rows show the tag parsing: a leading v or V and surrounding whitespace are dropped, a fourth
    // part or a suffix such as -rc1 is kept, and parts compare as numbers, so 1.0.10 beats the
    // running 1.0.2. An equal or older tag gives up-to-date to a user and "idle||" to an automatic
    // check; an unreadable tag gives the invalid triple to a user only.
    const std::vector<Row> rows = {
        {QStringLiteral("v1.0.3"), QStringLiteral("1.0.3"), true,
         QStringLiteral("available|Velquart T388 1.0.3 is ready|"), QStringLiteral("1.0.3")},
        {QStringLiteral("V1.0.3"), QStringLiteral("1.0.3"), true,
         QStringLiteral("available|Velquart T388 1.0.3 is ready|"), QStringLiteral("1.0.3")},
        {QStringLiteral("1.0.3"), QStringLiteral("1.0.3"), true,
         QStringLiteral("available|Velquart T388 1.0.3 is ready|"), QStringLiteral("1.0.3")},
        {QStringLiteral("  v1.0.3 \n"), QStringLiteral("1.0.3"), false,
         QStringLiteral("available|Velquart T388 1.0.3 is ready|"), QStringLiteral("1.0.3")},
        {QStringLiteral("1.0.2.0"), QStringLiteral("1.0.2.0"), true,
         QStringLiteral("available|Velquart T388 1.0.2.0 is ready|"), QStringLiteral("1.0.2.0")},
        {QStringLiteral("v1.1.0-rc1"), QStringLiteral("1.1.0-rc1"), true,
         QStringLiteral("available|Velquart T388 1.1.0-rc1 is ready|"), QStringLiteral("1.1.0-rc1")},
        {QStringLiteral("v1.0.10"), QStringLiteral("1.0.10"), true,
         QStringLiteral("available|Velquart T388 1.0.10 is ready|"), QStringLiteral("1.0.10")},
        {QStringLiteral("1.0.2"), QStringLiteral("1.0.2"), true,
         QStringLiteral("up-to-date|You already have the latest version|"), QStringLiteral("1.0.2")},
        {QStringLiteral("v1.0.2"), QStringLiteral("1.0.2"), false, QStringLiteral("idle||"), QStringLiteral("1.0.2")},
        {QStringLiteral("v1.0.1"), QStringLiteral("1.0.1"), true,
         QStringLiteral("up-to-date|You already have the latest version|"), QStringLiteral("1.0.1")},
        {QStringLiteral("abc"), QStringLiteral("1.0.3"), true, invalid, QString()},
        {QStringLiteral("abc"), QStringLiteral("1.0.3"), false, QStringLiteral("idle||"), QString()},
        {QStringLiteral("vv1.0.3"), QStringLiteral("1.0.3"), true, invalid, QString()},
        {QString(), QStringLiteral("1.0.3"), true, invalid, QString()},
        // Path-like tags read as newer numbers, but they would name files and folders.
        {QStringLiteral("v1.0.3/../../evil"), QStringLiteral("1.0.3/../../evil"), true, invalid, QString()},
        {QStringLiteral("1.0.3\\..\\evil"), QStringLiteral("1.0.3\\..\\evil"), true, invalid, QString()},
        {QStringLiteral("1.0.3/"), QStringLiteral("1.0.3/"), true, invalid, QString()},
        {QStringLiteral("1.0.3 x"), QStringLiteral("1.0.3 x"), true, invalid, QString()},
        {QStringLiteral("1.0.3-rc..1"), QStringLiteral("1.0.3-rc..1"), true, invalid, QString()},
        {QStringLiteral("1.0.3\u20ac"), QStringLiteral("1.0.3?"), true, invalid, QString()},
    };
    // assetsFor builds asset names from the same text as the tag, so tags that would be refused
    // for their characters are not refused merely for missing assets.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tag.toStdString() + (row.userInitiated ? " user" : " automatic"));
        // Cleared per row; otherwise the first row's successful check would throttle every later
        // automatic row and they would end idle for the wrong reason.
        QSettings().clear();
        serveRelease(release(row.tag, goodAssets(row.assetsFor)));
        AppUpdateManager m;
        m.checkForUpdates(row.userInitiated);
        ASSERT_TRUE(settle(m));
        EXPECT_EQ(triple(m), row.expected);
        EXPECT_EQ(m.latestVersion(), row.latest);
        // updateAvailable is true exactly when the check ends in the available state.
        EXPECT_EQ(m.updateAvailable(), row.expected.startsWith(QStringLiteral("available")));
    }
}

TEST_F(UpdaterTest, DraftsAndPrereleasesEndInIdle)
{
    for (const char *flag : {"draft", "prerelease"}) {
        for (bool user : {true, false}) {
            SCOPED_TRACE(std::string(flag) + (user ? " user" : " automatic"));
            QSettings().clear();
            QJsonObject record = release(QStringLiteral("v1.0.3"), goodAssets(QStringLiteral("1.0.3")));
            // The flag is added to an otherwise complete, newer release, so the flag alone decides
            // the outcome.
            record.insert(QLatin1String(flag), true);
            serveRelease(record);
            AppUpdateManager m;
            m.checkForUpdates(user);
            ASSERT_TRUE(settle(m));
            EXPECT_EQ(triple(m), QStringLiteral("idle||"));
            EXPECT_TRUE(m.latestVersion().isEmpty());
            EXPECT_FALSE(m.updateAvailable());
            // The record came from the trusted host: the check still counts.
            EXPECT_TRUE(QSettings().contains(QStringLiteral("updates/lastSuccessfulCheckUtc")));
        }
    }
    // A flag of another type reads as false.
    QJsonObject record = release(QStringLiteral("v1.0.3"), goodAssets(QStringLiteral("1.0.3")));
    // A JSON string "true" is not a boolean, so this release is still offered.
    record.insert(QStringLiteral("draft"), QStringLiteral("true"));
    serveRelease(record);
    AppUpdateManager m;
    offer(m);
}

TEST_F(UpdaterTest, AssetChoiceNeedsTrustedSetupManifestAndChecksums)
{
    const QString v = QStringLiteral("1.0.3");
    const QString setupName = AppUpdateManager::setupAssetName(v);
    // Setup, manifest and checksum list sit on separate loopback addresses, so a row can move one
    // file to another address and only that file changes.
    const QUrl setupUrl = server->url(setupPath(v), QStringLiteral("127.0.0.2"));
    const QUrl manifestUrl = server->url(manifestPath(v), QStringLiteral("127.0.0.3"));
    const QUrl sumsUrl = server->url(sumsPath(v), QStringLiteral("127.0.0.5"));
    const QJsonObject manifestAsset = asset(QStringLiteral("release-manifest.json"), manifestUrl);
    const QJsonObject sumsAsset = asset(QStringLiteral("SHA256SUMS.txt"), sumsUrl);
    QJsonObject sizeAsText = asset(setupName, setupUrl);
    sizeAsText.insert(QStringLiteral("size"), QStringLiteral("2000000"));
    QJsonObject sizeMissing = asset(setupName, setupUrl);
    sizeMissing.remove(QStringLiteral("size"));
    QJsonObject sizeFraction = asset(setupName, setupUrl);
    sizeFraction.insert(QStringLiteral("size"), 1048575.9);
    struct Row
    {
        const char *name;
        QJsonArray assets;
        bool complete;
    };
    // The setup size must be a JSON number of at least 1048576 bytes: 1048575 fails, a text or
    // missing size fails, and 1048575.9 fails because it is truncated to 1048575. Asset names
    // match case-sensitively. A later asset with the same name replaces an earlier one only if its
    // URL is accepted, so order decides between two setups.
    const std::vector<Row> rows = {
        {"all three", {asset(setupName, setupUrl, 1048576), manifestAsset, sumsAsset}, true},
        {"setup of 1 MiB less one byte", {asset(setupName, setupUrl, 1048575), manifestAsset, sumsAsset}, false},
        {"setup size missing", {sizeMissing, manifestAsset, sumsAsset}, false},
        {"setup size as text", {sizeAsText, manifestAsset, sumsAsset}, false},
        {"setup size truncated below 1 MiB", {sizeFraction, manifestAsset, sumsAsset}, false},
        {"setup name in other case",
         {asset(QStringLiteral("velquart-t388-v1.0.3-windows-setup.exe"), setupUrl, kSetupBytes), manifestAsset,
          sumsAsset},
         false},
        {"manifest name in other case",
         {asset(setupName, setupUrl, kSetupBytes), asset(QStringLiteral("Release-Manifest.json"), manifestUrl),
          sumsAsset},
         false},
        {"checksum name in other case",
         {asset(setupName, setupUrl, kSetupBytes), manifestAsset, asset(QStringLiteral("sha256sums.txt"), sumsUrl)},
         false},
        {"no setup", {manifestAsset, sumsAsset}, false},
        {"no manifest", {asset(setupName, setupUrl, kSetupBytes), sumsAsset}, false},
        {"no checksum list", {asset(setupName, setupUrl, kSetupBytes), manifestAsset}, false},
        {"setup on a host off the list",
         {asset(setupName, server->url(setupPath(v), QStringLiteral("127.0.0.9")), kSetupBytes), manifestAsset,
          sumsAsset},
         false},
        {"manifest on the API host",
         {asset(setupName, setupUrl, kSetupBytes),
          asset(QStringLiteral("release-manifest.json"), server->url(manifestPath(v))), sumsAsset},
         false},
        {"checksum list over http",
         {asset(setupName, setupUrl, kSetupBytes), manifestAsset,
          asset(QStringLiteral("SHA256SUMS.txt"), QUrl(QStringLiteral("http://127.0.0.4/sums")))},
         false},
        {"setup URL empty", {asset(setupName, QUrl(), kSetupBytes), manifestAsset, sumsAsset}, false},
        {"a later setup replaces an earlier one",
         {asset(setupName, setupUrl, 100), manifestAsset, sumsAsset, asset(setupName, setupUrl, kSetupBytes)},
         true},
        {"a later small setup replaces a good one",
         {asset(setupName, setupUrl, kSetupBytes), manifestAsset, sumsAsset, asset(setupName, setupUrl, 100)},
         false},
        {"an untrusted later setup is skipped",
         {asset(setupName, setupUrl, kSetupBytes), manifestAsset, sumsAsset,
          asset(setupName, server->url(setupPath(v), QStringLiteral("127.0.0.9")), 100)},
         true},
    };
    for (const Row &row : rows) {
        // Each row runs as both a user and an automatic check, since they differ only in how an
        // incomplete release is reported.
        for (bool user : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (user ? " user" : " automatic"));
            QSettings().clear();
            serveRelease(release(QStringLiteral("v1.0.3"), row.assets));
            AppUpdateManager m;
            m.checkForUpdates(user);
            ASSERT_TRUE(settle(m));
            if (row.complete) {
                EXPECT_EQ(triple(m), QStringLiteral("available|Velquart T388 1.0.3 is ready|"));
                EXPECT_TRUE(m.updateAvailable());
            } else {
                // An incomplete release leaves no version behind, so nothing stale is shown as
                // available.
                EXPECT_EQ(triple(m), user ? kIncomplete : QStringLiteral("idle||"));
                EXPECT_TRUE(m.latestVersion().isEmpty());
                EXPECT_FALSE(m.updateAvailable());
            }
        }
    }
}

TEST_F(UpdaterTest, SkippedVersionSilencesOnlyAutomaticChecks)
{
    serveGoodRelease();
    AppUpdateManager m;
    QSignalSpy states(&m, &AppUpdateManager::stateChanged);
    QSignalSpy updates(&m, &AppUpdateManager::updateChanged);
    // With no release known, skipping writes nothing and emits nothing.
    m.skipThisVersion(); // nothing known yet
    EXPECT_EQ(states.count() + updates.count(), 0);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("updates/skippedVersion")));

    offer(m);
    const QVariant lastCheck = QSettings().value(QStringLiteral("updates/lastSuccessfulCheckUtc"));
    updates.clear();
    // Skipping the offered release stores its version, drops the offer with one updateChanged, and
    // leaves the last-check time as it was.
    m.skipThisVersion();
    EXPECT_EQ(triple(m), QStringLiteral("idle||"));
    EXPECT_FALSE(m.updateAvailable());
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("updates/skippedVersion")).toString(), QStringLiteral("1.0.3"));
    EXPECT_EQ(QSettings().value(QStringLiteral("updates/lastSuccessfulCheckUtc")), lastCheck);

    // Removed so the automatic check below is not throttled and the skipped version is what keeps
    // it quiet.
    QSettings().remove(QStringLiteral("updates/lastSuccessfulCheckUtc"));
    m.checkForUpdates(false);
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(triple(m), QStringLiteral("idle||"));
    EXPECT_TRUE(m.latestVersion().isEmpty());
    EXPECT_FALSE(m.updateAvailable());

    // A user check ignores the skipped version and offers it again.
    m.checkForUpdates(true);
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(triple(m), QStringLiteral("available|Velquart T388 1.0.3 is ready|"));
    EXPECT_TRUE(m.updateAvailable());
}

TEST_F(UpdaterTest, RemindLaterPostponesAndForgetsTheLastCheck)
{
    AppUpdateManager m;
    QSettings().setValue(QStringLiteral("updates/lastSuccessfulCheckUtc"), QDateTime::currentDateTimeUtc());
    // With nothing discovered, remindLater still shows the postponed status in the available
    // state, but updateAvailable stays false; it also forgets the stored last-check time.
    m.remindLater();
    EXPECT_EQ(triple(m), QStringLiteral("available|Update postponed until the next launch|"));
    EXPECT_FALSE(m.updateAvailable());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("updates/lastSuccessfulCheckUtc")));

    serveGoodRelease();
    offer(m);
    // With a release found, postponing keeps the release and its version.
    m.remindLater();
    EXPECT_EQ(triple(m), QStringLiteral("available|Update postponed until the next launch|"));
    EXPECT_TRUE(m.updateAvailable());
    EXPECT_EQ(m.latestVersion(), QStringLiteral("1.0.3"));
    // The next automatic check is not throttled.
    server->clearRequests();
    m.checkForUpdates(false);
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(server->requestCount(kReleasePath), 1);
}

TEST_F(UpdaterTest, FailedChecksReportOnlyWhenUserInitiated)
{
    const QByteArray notJson = "<html>rate limited</html>";
    const QByteArray array = "[1,2]";
    // The parser's own error text for the same bodies is computed here, so the expected error
    // strings follow Qt's wording instead of repeating it.
    QJsonParseError notJsonError;
    QJsonDocument::fromJson(notJson, &notJsonError);
    QJsonParseError arrayError;
    QJsonDocument::fromJson(array, &arrayError);

    struct Row
    {
        const char *name;
        HttpResponse response;
        // An expected triple ending in '|' means only state and status are fixed and the error
        // text need only be non-empty.
        QString expected; // user-initiated state|status|error; empty error: any non-empty text
        bool storesLastCheck;
        // Zero for most rows; set per row so a delay from one row never slows the next.
        int handshakeDelayMs = 0; // of the release API host
    };
    // 5 MiB of spaces, more than the manager accepts for the release record according to the
    // expected "more data than expected" error.
    HttpResponse oversized = HttpResponse::filler(5 * 1024 * 1024, ' ');
    // Only the two rows with a body that arrived but failed to parse store the last-check time;
    // redirects that are refused, HTTP errors, stalls and oversized bodies do not count as a
    // completed check.
    const std::vector<Row> rows = {
        {"redirect to an asset host",
         HttpResponse::redirect(server->url(QStringLiteral("/moved"), QStringLiteral("127.0.0.2"))),
         QStringLiteral("error|Update check failed|Update discovery left the trusted GitHub API endpoint."), false},
        {"redirect to a foreign host",
         HttpResponse::redirect(server->url(QStringLiteral("/moved"), QStringLiteral("127.0.0.9")), 301),
         QStringLiteral("error|Update check failed|Update discovery left the trusted GitHub API endpoint."), false},
        {"redirect to plain http",
         HttpResponse::redirect(QUrl(QStringLiteral("http://127.0.0.1:%1/moved").arg(server->port()))),
         QStringLiteral("error|Update check failed|Insecure redirect"), false},
        {"not found", HttpResponse::withStatus(404, "{}"), QStringLiteral("error|Update check failed|"), false},
        {"server error", HttpResponse::withStatus(500), QStringLiteral("error|Update check failed|"), false},
        {"stalled", HttpResponse::stalled(), QStringLiteral("error|Update check failed|") + kStoppedResponding, false},
        // The short time-out runs from the server's receipt of the request, not through a
        // handshake a loaded machine holds up.
        {"stalled after a slow handshake", HttpResponse::stalled(),
         QStringLiteral("error|Update check failed|") + kStoppedResponding, false,
         t388test::HttpsTestServer::heldHandshakeMs()},
        {"oversized", oversized,
         QStringLiteral("error|Update check failed|The update server sent more data than expected."), false},
        {"not JSON", HttpResponse::json(notJson),
         QStringLiteral("error|Update response is invalid|") + notJsonError.errorString(), true},
        {"JSON array", HttpResponse::json(array),
         QStringLiteral("error|Update response is invalid|") + arrayError.errorString(), true},
    };
    for (const Row &row : rows) {
        for (bool user : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (user ? " user" : " automatic"));
            QSettings().clear();
            server->clearRequests();
            server->setRoute(kReleasePath, row.response);
            // Reset on every row, because the server keeps the delay from the previous row.
            server->setHandshakeDelay(QStringLiteral("127.0.0.1"), row.handshakeDelayMs);
            // /moved serves a complete release, so a followed redirect would show up both as a
            // request to /moved and as an offer.
            server->setRoute("/moved", HttpResponse::json(json(
                                           release(QStringLiteral("v1.0.3"), goodAssets(QStringLiteral("1.0.3"))))));
            AppUpdateManager m;
            // Short only where the time-out is what ends the check (silently when automatic);
            // elsewhere it only bounds how long a fault takes to show.
            if (expectsTimeout(row.expected))
                shortenTimeoutDuring(m, QStringLiteral("Checking for updates…"));
            m.checkForUpdates(user);
            ASSERT_TRUE(settle(m));
            if (!user) {
                EXPECT_EQ(triple(m), QStringLiteral("idle||"));
            } else if (row.expected.endsWith(QLatin1Char('|'))) {
                EXPECT_TRUE(triple(m).startsWith(row.expected)) << qPrintable(triple(m));
                EXPECT_FALSE(m.errorText().isEmpty());
            } else {
                EXPECT_EQ(triple(m), row.expected);
            }
            EXPECT_FALSE(m.updateAvailable());
            EXPECT_EQ(QSettings().contains(QStringLiteral("updates/lastSuccessfulCheckUtc")), row.storesLastCheck);
            // Exactly one request per check, so a failure is never retried inside the same check.
            EXPECT_EQ(server->requestCount(kReleasePath), 1) << "the check's request reached the server";
            // A refused redirect is never followed.
            EXPECT_EQ(server->requestCount("/moved"), 0);
        }
    }
}

TEST_F(UpdaterTest, RedirectWithinTheApiHostIsFollowed)
{
    serveGoodRelease();
    // /moved is on the same host and port as the release path, so this redirect stays on the API
    // host and must be followed.
    server->setRoute("/moved",
                     HttpResponse::json(json(release(QStringLiteral("v1.0.3"), goodAssets(QStringLiteral("1.0.3"))))));
    server->setRoute(kReleasePath, HttpResponse::redirect(server->url(QStringLiteral("/moved"))));
    AppUpdateManager m;
    offer(m);
    EXPECT_EQ(server->requestCount("/moved"), 1);
}

TEST_F(UpdaterTest, EntryPointsDoNothingWhileChecking)
{
    // The stalled route keeps the manager in the checking state long enough to call every entry
    // point.
    server->setRoute(kReleasePath, HttpResponse::stalled());
    AppUpdateManager m;
    // The time-out is what ends this check.
    shortenTimeoutDuring(m, QStringLiteral("Checking for updates…"));
    m.checkForUpdates(true);
    ASSERT_EQ(m.state(), QStringLiteral("checking"));
    QSignalSpy states(&m, &AppUpdateManager::stateChanged);
    QSignalSpy updates(&m, &AppUpdateManager::updateChanged);
    QSignalSpy progress(&m, &AppUpdateManager::progressChanged);
    // Storing a check time here makes a stray remindLater visible, since it would remove this key.
    QSettings().setValue(QStringLiteral("updates/lastSuccessfulCheckUtc"), QDateTime::currentDateTimeUtc());
    m.checkForUpdates(true);
    m.checkForUpdates(false);
    m.remindLater();
    m.skipThisVersion();
    m.downloadAndInstall();
    // None of the five calls changes anything while a check is running.
    EXPECT_EQ(states.count() + updates.count() + progress.count(), 0);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("updates/lastSuccessfulCheckUtc")));
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(triple(m), QStringLiteral("error|Update check failed|") + kStoppedResponding);
    // Neither repeated checkForUpdates call sent a second request.
    EXPECT_EQ(server->requestCount(), 1);
}

TEST_F(UpdaterTest, ProgressIsClampedAndNotifiesOnRealChanges)
{
    AppUpdateManager m;
    QSignalSpy spy(&m, &AppUpdateManager::progressChanged);
    // Values above 1 clamp to 1.0, below 0 to 0.0, and NaN gives 0.0; the sequence 1.0, 0.0, 0.5,
    // 0.0 is four real changes, so four signals.
    AppUpdateManagerTestAccess::setProgress(m, 1.5);
    EXPECT_EQ(m.progress(), 1.0);
    AppUpdateManagerTestAccess::setProgress(m, -0.2);
    EXPECT_EQ(m.progress(), 0.0);
    AppUpdateManagerTestAccess::setProgress(m, 0.5);
    AppUpdateManagerTestAccess::setProgress(m, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(m.progress(), 0.0);
    EXPECT_EQ(spy.count(), 4);
    AppUpdateManagerTestAccess::setProgress(m, 0.3);
    // Setting the same value again emits nothing, so the count rises by one only.
    AppUpdateManagerTestAccess::setProgress(m, 0.3);
    EXPECT_EQ(spy.count(), 5);
}

TEST_F(UpdaterTest, ProgressDuringTheDownloadFollowsTheAnnouncedSize)
{
    struct Row
    {
        qint64 manifestBytes, received, total;
        double expected;
    };
    // Progress runs from 0.12 to 0.90 across the download: 0.12 plus 0.78 times the received
    // share. With a 2000000-byte manifest size, 1000000 received gives 0.12 + 0.78 × 0.5 = 0.51,
    // and the reported total is ignored. Without a manifest size, 1000 of 4000 gives 0.12 + 0.78 ×
    // 0.25 = 0.315. More than the size clamps to 0.90.
    const std::vector<Row> rows = {
        {2000000, 1000000, -1, 0.51}, {2000000, 1000000, 4000000, 0.51}, {2000000, 0, -1, 0.12},
        {2000000, 3000000, -1, 0.90}, {-1, 1000, 4000, 0.315},           {-1, 5000, 4000, 0.90},
    };
    for (const Row &row : rows) {
        AppUpdateManager m;
        AppUpdateManagerTestAccess::setManifestBytes(m, row.manifestBytes);
        AppUpdateManagerTestAccess::reportDownloadProgress(m, row.received, row.total);
        EXPECT_NEAR(m.progress(), row.expected, 1e-12) << row.manifestBytes << " " << row.received;
    }
    AppUpdateManager m;
    AppUpdateManagerTestAccess::setProgress(m, 0.3);
    // With no manifest size and a total of -1 or 0 there is nothing to divide by, so progress
    // keeps its previous value.
    AppUpdateManagerTestAccess::reportDownloadProgress(m, 1000, -1); // nothing to measure against
    AppUpdateManagerTestAccess::reportDownloadProgress(m, 1000, 0);
    EXPECT_EQ(m.progress(), 0.3);
}

TEST_F(UpdaterTest, TrustedEndpointTestsLookAtSchemeAndHostOnly)
{
    // Sets the API host and a semicolon-separated list of asset hosts; the call is static, so the
    // hosts apply to every manager until changed.
    AppUpdateManager::setHostOverride(QStringLiteral("api.github.com"),
                                      QStringLiteral("github.com;objects.githubusercontent.com;"
                                                     "release-assets.githubusercontent.com;"
                                                     "github-releases.githubusercontent.com"));
    struct Row
    {
        const char *url;
        bool api, asset;
    };
    // Scheme and host compare without regard to case, while port, path and query are ignored.
    // Plain http, ftp and an empty URL fail, as do a host that only starts with an accepted name,
    // an unlisted subdomain and the bare parent domain. The API host is never an asset host.
    const std::vector<Row> rows = {
        {"https://api.github.com/repos/x", true, false},
        {"HTTPS://API.GitHub.com/repos/x", true, false},
        {"https://api.github.com:8443/x?y=1", true, false},
        {"http://api.github.com/repos/x", false, false},
        {"https://api.github.com.evil.example/x", false, false},
        {"https://github.com/halvoret/t388/releases/download/v1/x.exe", false, true},
        {"https://GitHub.COM/x", false, true},
        {"https://objects.githubusercontent.com/x", false, true},
        {"https://release-assets.githubusercontent.com/x", false, true},
        {"https://github-releases.githubusercontent.com:444/x", false, true},
        {"https://evil.github.com/x", false, false},
        {"https://githubusercontent.com/x", false, false},
        {"ftp://github.com/x", false, false},
        {"", false, false},
    };
    for (const Row &row : rows) {
        const QUrl url(QString::fromLatin1(row.url), QUrl::TolerantMode);
        EXPECT_EQ(AppUpdateManager::isTrustedApiUrl(url), row.api) << row.url;
        EXPECT_EQ(AppUpdateManager::isTrustedAssetUrl(url), row.asset) << row.url;
    }
    // Puts the loopback hosts back, since the override above would otherwise stay in force for the
    // tests that follow.
    useLoopbackHosts();
}

TEST_F(UpdaterTest, QmlSingletonIsCreatedByTheEngineAndChecksOnFirstUse)
{
    serveGoodRelease();
    QPointer<QObject> updater;
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Each instance reads the singleton, binds its state and starts a check on completion, so
        // two instances also test a second check started while the first is running.
        component.setData("import QtQuick\nimport VelquartStudio\n"
                          "Item { property QtObject updater: AppUpdater\n"
                          "       property string word: AppUpdater.state\n"
                          "       Component.onCompleted: AppUpdater.checkForUpdates() }",
                          QUrl(QStringLiteral("inline.qml")));
        std::unique_ptr<QObject> first(component.create());
        ASSERT_TRUE(first) << qPrintable(component.errorString());
        std::unique_ptr<QObject> second(component.create());
        updater = first->property("updater").value<QObject *>();
        ASSERT_TRUE(updater);
        // Both instances get the same object.
        EXPECT_EQ(second->property("updater").value<QObject *>(), updater.data());
        // No QObject parent, so its lifetime follows the engine's ownership and not an object
        // tree.
        EXPECT_EQ(updater->parent(), nullptr);
        auto *manager = qobject_cast<AppUpdateManager *>(updater.data());
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(settle(*manager));
        EXPECT_EQ(first->property("word").toString(), QStringLiteral("available"));
        // Only one request, because the second instance's checkForUpdates came while the first
        // check was still running and was ignored.
        EXPECT_EQ(server->requestCount(kReleasePath), 1); // the second call came while checking
    }
    // The QPointer is null once the engine is gone, so the engine destroyed the singleton.
    EXPECT_TRUE(updater.isNull()); // owned and destroyed by the engine
}

} // namespace
