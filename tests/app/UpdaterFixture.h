/*
 * Runs the updater tests against one loopback HTTPS server built once per suite in SetUpTestSuite,
 * with the manager's host overrides aimed at it. Each test starts with no routes, no logged
 * requests, no handshake delays, empty settings, no updates folder and a long transfer time-out.
 * The builders compose a release record, manifest, checksum list and fake installer that agree
 * with each other, and serveGoodRelease puts them on the server's routes. A test then drives an
 * AppUpdateManager, waits in settle until it is no longer busy, and reads the outcome through
 * state, status and error text, with StateLog keeping the history.
 */
#pragma once
// Shared fixture of the updater tests: one loopback HTTPS server per test program that
// plays the release API host (127.0.0.1) and the four release-asset hosts
// (127.0.0.2 to 127.0.0.5); 127.0.0.9 is a host off every list.

#include "../support/QtPrinters.h"
#include "app/AppUpdateManager.h"
#include "support/HttpsTestServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Gives tests access to AppUpdateManager's progress reporting and its manifest size;
// setManifestBytes writes m_manifestBytes directly rather than going through a method.
struct AppUpdateManagerTestAccess
{
    static void setProgress(AppUpdateManager &m, double value) { m.setProgress(value); }
    static void reportDownloadProgress(AppUpdateManager &m, qint64 received, qint64 total)
    {
        m.reportDownloadProgress(received, total);
    }
    static void setManifestBytes(AppUpdateManager &m, qint64 bytes) { m.m_manifestBytes = bytes; }
};

// Records each stateChanged as "state|status|error".
struct StateLog
{
    // The lambdas capture this and have no context object, so they stay connected until m is
    // destroyed; the log must outlive every signal m still emits.
    explicit StateLog(AppUpdateManager &m)
    {
        QObject::connect(&m, &AppUpdateManager::stateChanged, [this, &m] {
            entries.append(m.state() + QLatin1Char('|') + m.statusText() + QLatin1Char('|') + m.errorText());
            // busy[i] belongs to entries[i]; both lists grow together on each stateChanged.
            busy.append(m.busy());
        });
        // Progress is logged on its own signal, so its length need not match entries.
        QObject::connect(&m, &AppUpdateManager::progressChanged, [this, &m] { progress.append(m.progress()); });
    }
    QStringList entries;
    QList<bool> busy;
    QList<double> progress;
};

class UpdaterTest : public ::testing::Test
{
public:
    static constexpr const char *kReleasePath = "/repos/halvoret/t388/releases/latest";
    // 1048576 + 4096 = 1052672 bytes, the default installer size the release record, manifest and
    // route all use.
    static constexpr qint64 kSetupBytes = 1048576 + 4096;

    static void SetUpTestSuite()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Halvoret"));
        QCoreApplication::setApplicationName(QStringLiteral("Velquart T388"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2"));
        server = new t388test::HttpsTestServer;
        // On failure ASSERT_TRUE returns from SetUpTestSuite at once, so the host overrides are
        // never installed.
        ASSERT_TRUE(server->start()) << qPrintable(server->errorText());
        useLoopbackHosts();
    }
    static void useLoopbackHosts()
    {
        // Hosts with and without a port: only the host part is compared.
        AppUpdateManager::setHostOverride(server->authority(),
                                          server->authority(QStringLiteral("127.0.0.2"))
                                              + QStringLiteral(";127.0.0.3;127.0.0.4:1;127.0.0.5"));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        // Runs after the server is gone, so no later suite in the program inherits loopback hosts.
        AppUpdateManager::setHostOverride({}, {});
    }

protected:
    void SetUp() override
    {
        server->clearRoutes();
        server->clearRequests();
        server->clearHandshakeDelays();
        // QSettings() uses the organization and application names set in SetUpTestSuite, so this
        // clears only this application's store.
        QSettings().clear();
        // Removes installers downloaded by earlier tests so nothing is reused from disk.
        QDir(updatesRoot()).removeRecursively();
        // No transfer may time out unless a test shortens its time-out (see
        // shortenTimeoutDuring); a loaded machine can pause for seconds between reads.
        AppUpdateManager::setTransferTimeoutOverride(t388test::HttpsTestServer::patientTimeoutMs());
    }
    void TearDown() override { AppUpdateManager::setTransferTimeoutOverride(0); }

public:
    static QString updatesRoot()
    {
        // AppLocalDataLocation depends on the names set in SetUpTestSuite, so this path is only
        // stable after it has run.
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/updates");
    }
    static QString installerPathFor(const QString &version)
    {
        // For "1.0.3" this is updatesRoot() + "/v1.0.3/" + setupAssetName("1.0.3").
        return updatesRoot() + QStringLiteral("/v") + version + QLatin1Char('/')
               + AppUpdateManager::setupAssetName(version);
    }

    // A fake installer: "MZ" and deterministic filler.
    static QByteArray makeInstaller(qint64 size = kSetupBytes, char seed = 'a')
    {
        QByteArray bytes(int(size), '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(seed + (i * 7 + i / 251) % 23);
        // Sizes below two get no header; size 0 yields an empty array.
        if (size >= 2) {
            bytes[0] = 'M';
            bytes[1] = 'Z';
        }
        return bytes;
    }
    static QByteArray sha256Hex(const QByteArray &bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }

    static QString setupPath(const QString &version) { return QStringLiteral("/dl/v%1/setup").arg(version); }
    static QString manifestPath(const QString &version) { return QStringLiteral("/dl/v%1/manifest").arg(version); }
    static QString sumsPath(const QString &version) { return QStringLiteral("/dl/v%1/sums").arg(version); }

    static QJsonObject asset(const QString &name, const QUrl &url, qint64 size = 1000)
    {
        // JSON numbers are doubles, so the size is stored as one.
        return QJsonObject{{QStringLiteral("name"), name},
                           {QStringLiteral("browser_download_url"), url.toString()},
                           {QStringLiteral("size"), double(size)}};
    }
    // The three assets of a version on three different asset hosts.
    static QJsonArray goodAssets(const QString &version, qint64 setupSize = kSetupBytes)
    {
        return QJsonArray{
            asset(QStringLiteral("notes.txt"), server->url(QStringLiteral("/dl/notes"), QStringLiteral("127.0.0.3"))),
            asset(AppUpdateManager::setupAssetName(version),
                  server->url(setupPath(version), QStringLiteral("127.0.0.2")), setupSize),
            asset(QStringLiteral("release-manifest.json"),
                  server->url(manifestPath(version), QStringLiteral("127.0.0.3"))),
            asset(QStringLiteral("SHA256SUMS.txt"), server->url(sumsPath(version), QStringLiteral("127.0.0.4")))};
    }
    static QJsonObject release(const QString &tag, const QJsonArray &assets)
    {
        return QJsonObject{{QStringLiteral("tag_name"), tag},
                           {QStringLiteral("draft"), false},
                           {QStringLiteral("prerelease"), false},
                           {QStringLiteral("body"), QStringLiteral("  Catatan rilis\n")},
                           {QStringLiteral("assets"), assets}};
    }
    static QJsonObject manifest(const QString &version, const QByteArray &sha, qint64 bytes)
    {
        // The installer's artifact follows an entry for other.zip, so it is not the first artifact
        // in the list.
        return QJsonObject{{QStringLiteral("schema"), QStringLiteral("velquart-t388-release-manifest-v3")},
                           {QStringLiteral("product"), QStringLiteral("Velquart T388")},
                           {QStringLiteral("channel"), QStringLiteral("stable")},
                           {QStringLiteral("version"), version},
                           {QStringLiteral("stableReleaseEligible"), true},
                           {QStringLiteral("target"), QStringLiteral("windows-x64")},
                           {QStringLiteral("installerTechnology"), QStringLiteral("Inno Setup 6")},
                           {QStringLiteral("artifacts"),
                            QJsonArray{QJsonObject{{QStringLiteral("file"), QStringLiteral("other.zip")},
                                                   {QStringLiteral("sha256"), QString(64, QLatin1Char('0'))},
                                                   {QStringLiteral("bytes"), 5}},
                                       QJsonObject{{QStringLiteral("file"), AppUpdateManager::setupAssetName(version)},
                                                   {QStringLiteral("sha256"), QString::fromLatin1(sha)},
                                                   {QStringLiteral("bytes"), double(bytes)}}}}};
    }
    static QByteArray sums(const QString &version, const QByteArray &sha)
    {
        // In sha256sum format: the other.zip line comes first, and " *" marks the installer line
        // as binary mode.
        return QByteArray(64, 'e') + "  other.zip\n" + sha + " *" + AppUpdateManager::setupAssetName(version).toUtf8()
               + "\n";
    }
    static QByteArray json(const QJsonObject &object) { return QJsonDocument(object).toJson(); }

    void serveRelease(const QJsonObject &record)
    {
        server->setRoute(kReleasePath, t388test::HttpResponse::json(json(record)));
    }

    // A complete, consistent release of the version with the given installer.
    void serveGoodRelease(const QString &version = QStringLiteral("1.0.3"),
                          const QByteArray &installer = makeInstaller())
    {
        // The asset size is the installer's real size, matching the manifest's bytes and the
        // served body.
        serveRelease(release(QStringLiteral("v") + version, goodAssets(version, installer.size())));
        const QByteArray sha = sha256Hex(installer);
        // Every host resolves to this one server, so routes are keyed by path alone; the URLs in
        // the record pick the host.
        server->setRoute(manifestPath(version).toUtf8(),
                         t388test::HttpResponse::json(json(manifest(version, sha, installer.size()))));
        server->setRoute(sumsPath(version).toUtf8(), t388test::HttpResponse::text(sums(version, sha)));
        server->setRoute(setupPath(version).toUtf8(), t388test::HttpResponse::ok(installer));
    }

    static bool settle(AppUpdateManager &m, int timeoutMs = t388test::HttpsTestServer::patientWaitMs())
    {
        // When m is already idle no loop runs; otherwise the loop ends on the first stateChanged
        // with m idle, or at timeoutMs, and false means m was still busy then.
        bool done = !m.busy();
        if (!done) {
            QEventLoop loop;
            QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
            QObject::connect(&m, &AppUpdateManager::stateChanged, &loop, [&loop, &m] {
                if (!m.busy())
                    loop.quit();
            });
            loop.exec();
            done = !m.busy();
        }
        // Let released replies and their save files go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return done;
    }

    // Runs a user-initiated check that must offer the release.
    static void offer(AppUpdateManager &m)
    {
        // The argument marks the check as user-initiated.
        m.checkForUpdates(true);
        ASSERT_TRUE(settle(m));
        // A failed ASSERT here returns only from offer; callers need HasFatalFailure() to stop the
        // test.
        ASSERT_EQ(m.state(), QStringLiteral("available")) << qPrintable(m.statusText() + " " + m.errorText());
    }

    static QString triple(const AppUpdateManager &m)
    {
        return m.state() + QLatin1Char('|') + m.statusText() + QLatin1Char('|') + m.errorText();
    }

    // The detail of a transfer given up by its time-out.
    static inline const QString kStoppedResponding = QStringLiteral("The update server stopped responding.");
    // Matches by substring, so the detail may sit inside a longer error text.
    static bool expectsTimeout(const QString &outcome) { return outcome.contains(kStoppedResponding); }

    // Only the transfer the updater starts under this status may end by its time-out,
    // counted from the moment the server has its request.
    static void shortenTimeoutDuring(AppUpdateManager &m, const QString &status)
    {
        t388test::shortenTimeoutDuring(*server, m, &AppUpdateManager::statusText, status);
    }

    // Shared by every test in the program; null before SetUpTestSuite and after TearDownTestSuite.
    static inline t388test::HttpsTestServer *server = nullptr;
};
