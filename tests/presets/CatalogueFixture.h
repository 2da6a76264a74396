/*
 * Runs catalogue sync tests on top of the bridge fixture. One HTTPS test server is started for the
 * whole suite. Each test clears its routes, logged requests and handshake delays, points the
 * bridge's two hosts at it and sets a patient transfer time-out. Helpers serve a listing and files
 * under git-style blob hashes, seed the cache and settings as an earlier sync would, and run the
 * event loop until the bridge reports its sync idle. At the end of the suite the hosts are pointed
 * at an unreachable port, so no later request can reach the deleted server.
 */
#pragma once
// Catalogue sync tests: one loopback HTTPS server per test program plays the release API
// host (127.0.0.1) and the raw-content host (127.0.0.2); 127.0.0.9 is a foreign host.
#include "BridgeFixture.h"
#include "support/HttpsTestServer.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace presettest {

using t388test::HttpResponse;

// Records each officialSyncChanged as "busy|status|error".
struct SyncLog
{
    explicit SyncLog(T388PresetFileBridge &bridge)
    {
        // The connection has no context object, so it ends only with the bridge; the SyncLog has
        // to stay alive for as long as the bridge can emit.
        QObject::connect(&bridge, &T388PresetFileBridge::officialSyncChanged, [this, &bridge] {
            entries.append(QStringLiteral("%1|%2|%3")
                               .arg(bridge.officialSyncBusy() ? "busy" : "idle", bridge.officialSyncStatus(),
                                    bridge.officialSyncError()));
        });
    }
    QStringList entries;
};

class CatalogueTest : public BridgeTest
{
public:
    static constexpr const char *kListingPath = "/repos/halvoret/t388/contents/resources/presets";
    // The route is keyed by the full target with its query, while kListingPath, without the query,
    // is what listing requests are counted by.
    static constexpr const char *kListingTarget = "/repos/halvoret/t388/contents/resources/presets?ref=main";
    static constexpr const char *kFilesPath = "/halvoret/t388/main/resources/presets/";
    // Loopback, and nothing listens there: a request fails at once.
    static constexpr const char *kUnreachable = "127.0.0.1:1";

    static void SetUpTestSuite()
    {
        // Runs once before the suite's first test, and a failed start fails the suite's setup.
        server = new t388test::HttpsTestServer;
        ASSERT_TRUE(server->start()) << qPrintable(server->errorText());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        // Once the server is gone, any later request fails at once instead of going to a freed
        // server.
        T388PresetFileBridge::setHostOverride(QLatin1String(kUnreachable), QLatin1String(kUnreachable));
        T388PresetFileBridge::setTransferTimeoutOverride(0);
    }

protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        // The server is shared across the suite, so whatever the previous test left is cleared.
        server->clearRoutes();
        server->clearRequests();
        server->clearHandshakeDelays();
        T388PresetFileBridge::setHostOverride(server->authority(), server->authority(QStringLiteral("127.0.0.2")));
        // No transfer may time out unless a test shortens its time-out (see
        // shortenTimeoutDuring); a loaded machine can pause for seconds between reads.
        T388PresetFileBridge::setTransferTimeoutOverride(t388test::HttpsTestServer::patientTimeoutMs());
    }
    void TearDown() override
    {
        // Deletes the objects queued with deleteLater before the base TearDown clears the settings
        // and cache.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BridgeTest::TearDown();
    }

public:
    static QString gitSha(const QByteArray &bytes)
    {
        // The git blob id is the SHA-1 of "blob ", the decimal size, a NUL byte and then the
        // content; for "hi" the hashed input is "blob 2", a NUL and "hi".
        return QString::fromLatin1(QCryptographicHash::hash("blob " + QByteArray::number(bytes.size()) + '\0' + bytes,
                                                            QCryptographicHash::Sha1)
                                       .toHex());
    }
    static QString sha256(const QByteArray &bytes)
    {
        // Hashes the bytes alone, with no header, and is recorded next to the git sha.
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    static QString filePath(const QString &name) { return QLatin1String(kFilesPath) + name; }
    static QUrl rawUrl(const QString &name, const QString &host = QStringLiteral("127.0.0.2"))
    {
        return server->url(filePath(name), host);
    }

    // size is always 1144 whatever the bytes, so only sha and download_url tie an entry to its
    // file.
    static QJsonObject entry(const QString &name, const QString &sha, const QString &url,
                             const QString &type = QStringLiteral("file"))
    {
        return QJsonObject{{QStringLiteral("type"), type},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("path"), QStringLiteral("resources/presets/") + name},
                           {QStringLiteral("sha"), sha},
                           {QStringLiteral("size"), 1144},
                           {QStringLiteral("download_url"), url}};
    }
    // A listing entry for these bytes, served on the raw-content host.
    static QJsonObject serveFile(const QString &name, const QByteArray &bytes)
    {
        // The route is matched by path only; the raw-content host appears only in the URL the
        // listing hands out.
        server->setRoute(filePath(name).toUtf8(), HttpResponse::ok(bytes));
        return entry(name, gitSha(bytes), rawUrl(name).toString());
    }
    static void serveListing(const QJsonArray &entries)
    {
        server->setRoute(kListingTarget, HttpResponse::json(QJsonDocument(entries).toJson()));
    }

    // Every request not made to the listing path counts as a file download.
    static int fileRequests() { return server->requests().size() - server->requestCount(kListingPath); }

    static bool settle(T388PresetFileBridge &bridge, int timeoutMs = t388test::HttpsTestServer::patientWaitMs())
    {
        // With the sync already idle no change signal would come, so the wait is skipped instead
        // of running the whole time-out.
        if (bridge.officialSyncBusy()) {
            QEventLoop loop;
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            QObject::connect(&bridge, &T388PresetFileBridge::officialSyncChanged, &loop, [&loop, &bridge] {
                if (!bridge.officialSyncBusy())
                    loop.quit();
            });
            loop.exec();
        }
        // Deferred deletes and posted events are run before the result is read, so objects the
        // sync dropped are gone and late posts have been handled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return !bridge.officialSyncBusy();
    }

    // Runs one sync to its end.
    static void sync(T388PresetFileBridge &bridge)
    {
        bridge.syncOfficialPresets();
        // A failed ASSERT returns only from this helper, so the test goes on unless it checks for
        // a fatal failure.
        ASSERT_TRUE(settle(bridge)) << "sync did not end";
    }

    // The text of a transfer given up by its time-out.
    static inline const QString kStoppedResponding = QStringLiteral("Official preset catalog stopped responding.");
    // Matches by containment, so a longer outcome text that includes this sentence counts as a
    // time-out.
    static bool expectsTimeout(const QString &outcome) { return outcome.contains(kStoppedResponding); }

    // Only the transfer the bridge starts under this status may end by its time-out,
    // counted from the moment the server has its request.
    static void shortenTimeoutDuring(T388PresetFileBridge &bridge, const QString &status)
    {
        t388test::shortenTimeoutDuring(*server, bridge, &T388PresetFileBridge::officialSyncStatus, status);
    }

    static QString settingText(const QString &key) { return QSettings().value(key).toString(); }
    static QString gitShaSetting(const QString &name)
    {
        return settingText(QStringLiteral("officialPresetLibrary/gitSha/") + name);
    }
    static QString sha256Setting(const QString &name)
    {
        return settingText(QStringLiteral("officialPresetLibrary/sha256/") + name);
    }
    static QStringList remoteNames()
    {
        return QSettings().value(QStringLiteral("officialPresetLibrary/remoteNames")).toStringList();
    }
    // A cached copy with its recorded hashes, as an earlier sync leaves it.
    static void seedCache(const QString &name, const QByteArray &bytes, const QString &recordedSha = QString())
    {
        ASSERT_TRUE(writeFile(cachePath(name), bytes));
        QSettings settings;
        // A given recordedSha replaces the real git sha, so a test can record a hash that
        // disagrees with the cached bytes; the sha256 is always of the bytes.
        settings.setValue(QStringLiteral("officialPresetLibrary/gitSha/") + name,
                          recordedSha.isEmpty() ? gitSha(bytes) : recordedSha);
        settings.setValue(QStringLiteral("officialPresetLibrary/sha256/") + name, sha256(bytes));
    }

    // A single pointer shared by every test of the suite; it is null before SetUpTestSuite runs
    // and after TearDownTestSuite.
    static inline t388test::HttpsTestServer *server = nullptr;
};

} // namespace presettest
