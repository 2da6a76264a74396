// The installer download into the update folder, its verification and the launch
// through the platform launcher (the Linux one and a fake one).
#include "app/UpdaterFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>

using t388test::HttpResponse;

namespace {

// The version every route, path and message here derives from: the installer lands under
// "updates/v1.0.3" and the download state reads "Downloading Velquart T388 1.0.3…".
const QString kVersion = QStringLiteral("1.0.3");
// The exact argument string the launcher must receive; it is compared verbatim with what the
// manager passes, so spelling and letter case must match.
const QString kArguments = QStringLiteral("/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /AUToupdate=1");
// The state|title|detail triple a chain ends in when the launcher reports Unsupported; on Linux
// the platform launcher gives it, so reaching it means every check before the launch passed.
const QString kUnsupported =
    QStringLiteral("error|Could not start the updater|Installing updates is not supported on this platform.");

// Records each launch request instead of starting a process and answers with the Result fixed at
// construction, so tests can inspect what the manager asked for and steer how it reacts.
class FakeLauncher : public InstallerLauncher
{
public:
    explicit FakeLauncher(AppUpdateManager &m, Result result)
        : m_result(result)
    {
        // Counts updateReadyToInstall emissions so each launch can snapshot the count, showing
        // whether the signal came before the launcher was called.
        QObject::connect(&m, &AppUpdateManager::updateReadyToInstall, [this] { ++readySignals; });
    }
    // Each call appends to the three lists below, keeping them index-aligned: entry i of paths,
    // arguments and readyBeforeLaunch all belong to the i-th launch.
    Result launch(const QString &installerPath, const QString &arguments) override
    {
        paths.append(installerPath);
        this->arguments.append(arguments);
        readyBeforeLaunch.append(readySignals);
        // Whether the installer is on disk at the moment of the call; only the latest call's value
        // is kept.
        fileAtLaunch = QFile::exists(installerPath);
        return m_result;
    }

    QStringList paths;
    QStringList arguments;
    QList<int> readyBeforeLaunch;
    int readySignals = 0;
    bool fileAtLaunch = false;

private:
    Result m_result;
};

// SetUp publishes a release whose manifest, checksums and installer all agree, so an unchanged
// chain succeeds; tests then replace single routes to inject one fault each.
class UpdaterDownloadTest : public UpdaterTest
{
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        installer = makeInstaller();
        serveGoodRelease(kVersion, installer);
    }

    // Needs an offer already made with offer(); a chain that fails to settle is recorded as a
    // failure but its states are still returned for the caller's checks.
    QStringList install(AppUpdateManager &m)
    {
        StateLog log(m);
        m.downloadAndInstall();
        EXPECT_TRUE(settle(m));
        return log.entries;
    }

    static QString installerPath() { return installerPathFor(kVersion); }
    // Includes hidden and system entries so leftover partial or temporary files in the version
    // folder would also show up.
    static QStringList folderEntries()
    {
        return QDir(QFileInfo(installerPath()).path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // Yields an empty array when the file cannot be opened, so a missing installer fails the
    // comparison with the expected bytes instead of aborting.
    static QByteArray readInstaller()
    {
        QFile file(installerPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray installer;
};

TEST_F(UpdaterDownloadTest, VerifiedInstallerIsKeptButNeverRunOnLinux)
{
    AppUpdateManager m;
    QSignalSpy ready(&m, &AppUpdateManager::updateReadyToInstall);
    offer(m);
    // Clears the offer's own traffic so the request counts below cover only the download chain.
    server->clearRequests();
    StateLog log(m);
    m.downloadAndInstall();
    ASSERT_TRUE(settle(m));

    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("preparing|Validating release metadata…|"),
                                        QStringLiteral("preparing|Cross-checking release checksum…|"),
                                        QStringLiteral("downloading|Downloading Velquart T388 1.0.3…|"),
                                        QStringLiteral("verifying|Verifying downloaded installer…|"), kUnsupported}));
    // One busy flag per state: the updater stays busy through every step and is released only on
    // the final outcome.
    EXPECT_EQ(log.busy, (QList<bool>{true, true, true, true, false}));
    // The ready signal fires once even though the platform launcher then refuses, so it precedes
    // the launch attempt rather than depending on its result.
    EXPECT_EQ(ready.count(), 1);

    // Progress marks: 0.08 manifest, 0.12 checksums, the download up to 0.90, 0.92, 1.
    ASSERT_GE(log.progress.size(), 5);
    EXPECT_DOUBLE_EQ(log.progress.at(0), 0.08);
    EXPECT_DOUBLE_EQ(log.progress.at(1), 0.12);
    EXPECT_DOUBLE_EQ(log.progress.at(log.progress.size() - 2), 0.92);
    EXPECT_DOUBLE_EQ(log.progress.last(), 1.0);
    // The download's own marks must lie above the checksum mark, never exceed 0.90 (with a small
    // float tolerance) and never go backwards.
    for (int i = 2; i < log.progress.size() - 2; ++i) {
        EXPECT_GT(log.progress.at(i), 0.12);
        EXPECT_LE(log.progress.at(i), 0.90 + 1e-12);
        EXPECT_GE(log.progress.at(i), log.progress.at(i - 1));
    }

    // The installer sits in the version's update folder, whole and not executable.
    EXPECT_EQ(QFileInfo(installerPath()).path(), QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                                     + QStringLiteral("/updates/v1.0.3"));
    EXPECT_EQ(m.updateDirectory(), QFileInfo(installerPath()).path());
    EXPECT_EQ(readInstaller(), installer);
    // Exactly one entry, named after the setup asset: no partial or temporary file survives a
    // successful download.
    EXPECT_EQ(folderEntries(), QStringList{AppUpdateManager::setupAssetName(kVersion)});
    const QFile::Permissions exec = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser;
    // Every execute bit must be clear, so the saved installer cannot be run directly from the
    // folder.
    EXPECT_EQ(QFileInfo(installerPath()).permissions() & exec, QFile::Permissions());

    EXPECT_EQ(server->requestCount(manifestPath(kVersion).toUtf8()), 1);
    EXPECT_EQ(server->requestCount(sumsPath(kVersion).toUtf8()), 1);
    ASSERT_EQ(server->requestCount(setupPath(kVersion).toUtf8()), 1);
    // The setup is the chain's last fetch, so the final recorded request is the installer's.
    const t388test::HttpRequest setupRequest = server->requests().last();
    EXPECT_EQ(setupRequest.host, QByteArray("127.0.0.2"));
    // The user agent names the running version, 1.0.2, not the offered 1.0.3.
    EXPECT_EQ(setupRequest.header("User-Agent"), QByteArray("Velquart-T388/1.0.2"));
    EXPECT_TRUE(m.updateAvailable());
}

TEST_F(UpdaterDownloadTest, FailedDownloadsLeaveNothingAtTheInstallerPath)
{
    // Breaks the leading executable marker while keeping the size, so only the format check can
    // reject it.
    QByteArray notMz = installer;
    notMz[0] = 'X';
    QByteArray tampered = installer;
    // Flips one middle byte with XOR 0x5a: size and marker stay intact and only the SHA-256
    // comparison can catch it.
    tampered[int(tampered.size() / 2)] = char(tampered.at(int(tampered.size() / 2)) ^ 0x5a);
    HttpResponse midwayStall = HttpResponse::ok(installer);
    // Sends the first 300000 body bytes of an otherwise correct response and then goes silent.
    midwayStall.stallAfterBodyBytes = 300000;
    HttpResponse oversizedThenSilent = HttpResponse::ok(installer + QByteArray(200000, 'z'));
    // Sends 1000 bytes past the real installer's size and then stalls, so the size check must act
    // before the whole announced body arrives.
    oversizedThenSilent.stallAfterBodyBytes = installer.size() + 1000;
    const QString verification = QStringLiteral("error|Downloaded update failed verification|");
    const QString sizeMismatch = verification + QStringLiteral("Installer size does not match the release metadata.");
    const QString offHosts =
        QStringLiteral("error|Download failed|Installer download redirected outside trusted GitHub asset hosts.");

    struct Row
    {
        const char *name;
        HttpResponse setup;
        QByteArray published;     // the bytes the manifest and checksums describe (empty: the installer)
        QString expected;         // ends in '|': any non-empty detail
        int handshakeDelayMs = 0; // of the installer's host
    };
    const std::vector<Row> rows = {
        {"redirect to a foreign host",
         HttpResponse::redirect(server->url(QStringLiteral("/moved"), QStringLiteral("127.0.0.9"))),
         {},
         offHosts},
        {"redirect to the API host", HttpResponse::redirect(server->url(QStringLiteral("/moved"))), {}, offHosts},
        {"redirect to http",
         HttpResponse::redirect(QUrl(QStringLiteral("http://127.0.0.2:%1/moved").arg(server->port()))),
         {},
         QStringLiteral("error|Download failed|Insecure redirect")},
        {"not found", HttpResponse::withStatus(404), {}, QStringLiteral("error|Download failed|")},
        {"more bytes than announced", HttpResponse::ok(installer + QByteArray(200000, 'z')), {}, sizeMismatch},
        {"more bytes than announced, unannounced length",
         [&] {
             HttpResponse r = HttpResponse::ok(installer + QByteArray(200000, 'z'));
             r.announceLength = false;
             return r;
         }(),
         {},
         sizeMismatch},
        // The server goes silent after the surplus: only stopping at the first byte too
        // many ends this before the transfer time-out.
        {"more bytes than announced, then silence", oversizedThenSilent, {}, sizeMismatch},
        {"fewer bytes than announced", HttpResponse::ok(installer.left(installer.size() - 1)), {}, sizeMismatch},
        {"stalled midway", midwayStall, {}, QStringLiteral("error|Download failed|") + kStoppedResponding},
        // The short time-out runs from the server's receipt of the request and from each
        // arrival of data, not through a handshake a loaded machine holds up.
        {"stalled midway after a slow handshake",
         midwayStall,
         {},
         QStringLiteral("error|Download failed|") + kStoppedResponding,
         t388test::HttpsTestServer::heldHandshakeMs()},
        {"not a Windows executable", HttpResponse::ok(notMz), notMz,
         verification + QStringLiteral("Downloaded package is not a Windows executable.")},
        {"digest differs",
         HttpResponse::ok(tampered),
         {},
         verification + QStringLiteral("SHA-256 mismatch. The update was not executed.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Republished per row; only the "not a Windows executable" row publishes its altered
        // bytes, so its manifest and checksums agree with the body and the marker check is the one
        // that trips.
        serveGoodRelease(kVersion, row.published.isEmpty() ? installer : row.published);
        server->setRoute(setupPath(kVersion).toUtf8(), row.setup);
        // The redirect target serves a good installer, so a row that wrongly followed a redirect
        // would be caught by the zero-request check below.
        server->setRoute("/moved", HttpResponse::ok(installer));
        // Reset each row so the slow handshake of one row does not carry into the next.
        server->setHandshakeDelay(QStringLiteral("127.0.0.2"), row.handshakeDelayMs);
        AppUpdateManager m;
        // The installer's transfer gets the short time-out only where the row expects it to
        // end that way; a server silent after a fault to reject keeps the patient one.
        if (expectsTimeout(row.expected))
            shortenTimeoutDuring(m, QStringLiteral("Downloading Velquart T388 1.0.3…"));
        offer(m);
        server->clearRequests();
        const QStringList states = install(m);
        // A trailing '|' in the expected text means the detail varies, so only the prefix is
        // compared and the detail must merely be non-empty.
        if (row.expected.endsWith(QLatin1Char('|'))) {
            EXPECT_TRUE(triple(m).startsWith(row.expected)) << qPrintable(triple(m));
            EXPECT_FALSE(m.errorText().isEmpty());
        } else {
            EXPECT_EQ(triple(m), row.expected);
        }
        EXPECT_TRUE(states.contains(QStringLiteral("downloading|Downloading Velquart T388 1.0.3…|")));
        // Whatever the failure, neither the installer nor any other file is left in the version
        // folder.
        EXPECT_FALSE(QFile::exists(installerPath()));
        EXPECT_EQ(folderEntries(), QStringList());
        EXPECT_EQ(server->requestCount(setupPath(kVersion).toUtf8()), 1)
            << "the installer's request reached the server";
        EXPECT_EQ(server->requestCount("/moved"), 0);
        // Progress never reaches completion after a failed download; the verification mark, 0.92,
        // is the ceiling.
        EXPECT_LE(m.progress(), 0.92 + 1e-12);
        // The offer survives the failure so the user can retry.
        EXPECT_TRUE(m.updateAvailable());
    }
}

TEST_F(UpdaterDownloadTest, RedirectToAnotherAssetHostIsFollowed)
{
    server->setRoute(setupPath(kVersion).toUtf8(),
                     HttpResponse::redirect(server->url(QStringLiteral("/moved"), QStringLiteral("127.0.0.5"))));
    server->setRoute("/moved", HttpResponse::ok(installer));
    AppUpdateManager m;
    offer(m);
    install(m);
    EXPECT_EQ(triple(m), kUnsupported);
    EXPECT_EQ(server->requestCount("/moved"), 1);
    EXPECT_EQ(readInstaller(), installer);
}

TEST_F(UpdaterDownloadTest, StaleInstallerIsClearedBeforeEachDownload)
{
    AppUpdateManager m;
    offer(m);
    // The version folder must exist before a file can be planted in it.
    QDir().mkpath(QFileInfo(installerPath()).path());
    {
        QFile stale(installerPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("MZ stale copy");
    }
    // The download fails, yet the stale copy is gone, so removal happens before the transfer
    // starts and not only on success.
    server->setRoute(setupPath(kVersion).toUtf8(), HttpResponse::withStatus(404));
    install(m);
    EXPECT_TRUE(triple(m).startsWith(QStringLiteral("error|Download failed|")));
    EXPECT_FALSE(QFile::exists(installerPath()));
}

TEST_F(UpdaterDownloadTest, FolderInTheInstallersPlaceIsNotTouched)
{
    AppUpdateManager m;
    offer(m);
    // A directory occupies the installer's path; the save must fail without deleting it or its
    // contents.
    ASSERT_TRUE(QDir().mkpath(installerPath()));
    QFile inside(installerPath() + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    install(m);
    EXPECT_EQ(triple(m), QStringLiteral("error|Could not save the update|") + installerPath());
    EXPECT_TRUE(QFileInfo(installerPath()).isDir());
    EXPECT_TRUE(QFile::exists(installerPath() + QStringLiteral("/keep.txt")));
    // The directory itself is the only entry, carrying the setup asset name; nothing else is
    // created beside it.
    EXPECT_EQ(folderEntries(), QStringList{AppUpdateManager::setupAssetName(kVersion)});
}

TEST_F(UpdaterDownloadTest, DownloadAndInstallNeedsAnOfferAndAnIdleUpdater)
{
    // With no offer, downloadAndInstall does nothing at all: no state or progress change and no
    // request.
    AppUpdateManager fresh;
    QSignalSpy states(&fresh, &AppUpdateManager::stateChanged);
    QSignalSpy progress(&fresh, &AppUpdateManager::progressChanged);
    fresh.downloadAndInstall();
    EXPECT_EQ(states.count() + progress.count(), 0);
    EXPECT_EQ(server->requestCount(), 0);

    // A slowly served body keeps the download running long enough to call the other entry points
    // while busy.
    server->setRoute(setupPath(kVersion).toUtf8(), HttpResponse::slow(installer, 256 * 1024, 60));
    AppUpdateManager m;
    offer(m);
    m.downloadAndInstall();
    ASSERT_TRUE(QTest::qWaitFor([&m] { return m.state() == QStringLiteral("downloading"); },
                                t388test::HttpsTestServer::patientWaitMs()));
    QSignalSpy busyStates(&m, &AppUpdateManager::stateChanged);
    QSignalSpy busyUpdates(&m, &AppUpdateManager::updateChanged);
    // While busy, each of these calls is ignored: neither state nor update signals fire.
    m.downloadAndInstall();
    m.checkForUpdates(true);
    m.remindLater();
    m.skipThisVersion();
    EXPECT_EQ(busyStates.count() + busyUpdates.count(), 0);
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(triple(m), kUnsupported);
    EXPECT_EQ(server->requestCount(setupPath(kVersion).toUtf8()), 1);
    // The release lookup stays at the offer's single request, so checkForUpdates(true) sent
    // nothing while busy.
    EXPECT_EQ(server->requestCount(kReleasePath), 1);
}

TEST_F(UpdaterDownloadTest, FailedLaunchKeepsTheVerifiedInstallerAndARetryStartsOver)
{
    struct Row
    {
        const char *name;
        InstallerLauncher::Result result;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"elevation refused",
         {InstallerLauncher::Outcome::Cancelled, 1223},
         QStringLiteral("error|Could not start the updater|Administrator permission was cancelled.")},
        {"launch failed",
         {InstallerLauncher::Outcome::Failed, 2},
         QStringLiteral("error|Could not start the updater|Windows could not launch the installer (error 2).")},
        {"not supported", {InstallerLauncher::Outcome::Unsupported, 0}, kUnsupported},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        AppUpdateManager m;
        auto launcher = std::make_unique<FakeLauncher>(m, row.result);
        // Raw pointer kept to read the recorded calls after ownership moves into the manager.
        FakeLauncher *fake = launcher.get();
        m.setInstallerLauncher(std::move(launcher));
        offer(m);
        server->clearRequests();
        install(m);
        EXPECT_EQ(triple(m), row.expected);
        ASSERT_EQ(fake->paths.size(), 1);
        // The path reaches the launcher with native separators.
        EXPECT_EQ(fake->paths.first(), QDir::toNativeSeparators(installerPath()));
        EXPECT_EQ(fake->arguments.first(), kArguments);
        // updateReadyToInstall had fired exactly once when the launcher was called.
        EXPECT_EQ(fake->readyBeforeLaunch.first(), 1);
        EXPECT_TRUE(fake->fileAtLaunch);
        // Progress stays at completion even though the launch failed, since download and
        // verification did finish.
        EXPECT_EQ(m.progress(), 1.0);
        EXPECT_EQ(readInstaller(), installer);

        // A retry goes through the whole chain again.
        StateLog retry(m);
        install(m);
        EXPECT_EQ(triple(m), row.expected);
        ASSERT_FALSE(retry.progress.isEmpty());
        // A retry restarts progress from zero rather than resuming from the failed launch.
        EXPECT_EQ(retry.progress.first(), 0.0);
        // Requests were cleared only before the first run, so two per file means the retry fetched
        // manifest, checksums and installer again.
        EXPECT_EQ(server->requestCount(manifestPath(kVersion).toUtf8()), 2);
        EXPECT_EQ(server->requestCount(sumsPath(kVersion).toUtf8()), 2);
        EXPECT_EQ(server->requestCount(setupPath(kVersion).toUtf8()), 2);
        EXPECT_EQ(fake->paths.size(), 2);
        EXPECT_EQ(readInstaller(), installer);
    }
}

TEST_F(UpdaterDownloadTest, UpdaterDestroyedMidDownloadLeavesNothingBehind)
{
    server->setRoute(setupPath(kVersion).toUtf8(), HttpResponse::slow(installer, 128 * 1024, 40));
    {
        AppUpdateManager m;
        offer(m);
        m.downloadAndInstall();
        // Waiting past 0.2 ensures part of the body is already written when the manager is
        // destroyed at the end of the block.
        ASSERT_TRUE(QTest::qWaitFor([&m] { return m.progress() > 0.2; }, t388test::HttpsTestServer::patientWaitMs()));
    }
    QTest::qWait(150); // the rest of the body would have arrived by now
    // Runs objects queued with deleteLater, so any cleanup they do has happened before the folder
    // is inspected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFile::exists(installerPath()));
    EXPECT_EQ(folderEntries(), QStringList());
}

// Runs inside a child process whose file-size limit is smaller than the installer.
TEST_F(UpdaterDownloadTest, ShortWriteChild)
{
    // Only meaningful under the file-size limit its parent sets, so a normal run skips it.
    if (qEnvironmentVariable("T388_UPDATER_SHORT_WRITE_CHILD") != QLatin1String("1"))
        GTEST_SKIP() << "runs only as the child of ShortWriteFailsTheDownload";
    AppUpdateManager m;
    offer(m);
    install(m);
    // The write limit cuts the file short; the manager must report the incomplete write and remove
    // what was written.
    EXPECT_EQ(triple(m), QStringLiteral("error|Download failed|Windows could not write the complete update package."));
    EXPECT_FALSE(QFile::exists(installerPath()));
    EXPECT_EQ(folderEntries(), QStringList());
}

TEST_F(UpdaterDownloadTest, ShortWriteFailsTheDownload)
{
    // Skipped inside the child so the parent does not spawn itself again.
    if (qEnvironmentVariable("T388_UPDATER_SHORT_WRITE_CHILD") == QLatin1String("1"))
        GTEST_SKIP();
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    // The child reruns this same test binary, restricted to the child test.
    child.setArguments({QStringLiteral("--gtest_filter=UpdaterDownloadTest.ShortWriteChild")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("T388_UPDATER_SHORT_WRITE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Merged channels put the child's whole test report into one stream for the checks below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before it executes the binary, so the limit applies only there.
    child.setChildProcessModifier([] {
        // Writes beyond 512 KiB fail with EFBIG instead of raising SIGXFSZ.
        struct rlimit limit;
        limit.rlim_cur = 512 * 1024;
        limit.rlim_max = 512 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    child.start();
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    // The child must have actually run and passed its test, not skipped it.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << qPrintable(output);
    EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << qPrintable(output);
}

// Last in this program: the successful launch ends the application's event loop.
TEST_F(UpdaterDownloadTest, StartedInstallerQuitsTheApplication)
{
    AppUpdateManager m;
    auto launcher =
        std::make_unique<FakeLauncher>(m, InstallerLauncher::Result{InstallerLauncher::Outcome::Started, 0});
    FakeLauncher *fake = launcher.get();
    m.setInstallerLauncher(std::move(launcher));
    offer(m);
    QSignalSpy aboutToQuit(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
    // Started from the event loop, because a successful launch quits the application and exec must
    // already be running to return.
    QTimer::singleShot(0, &m, [&m] { m.downloadAndInstall(); });
    // Fallback exit with 99 if nothing quits in time, so a hang shows as a wrong exit code instead
    // of blocking the run.
    QTimer::singleShot(t388test::HttpsTestServer::patientWaitMs(), [] { QCoreApplication::exit(99); });
    const int code = QCoreApplication::exec();
    // Exit code 0 shows the manager, not the fallback timer, ended the loop.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(aboutToQuit.count(), 1);
    EXPECT_EQ(triple(m), QStringLiteral("installing|Installer started. Velquart T388 will restart automatically.|"));
    // After a started installer the updater stays busy and ignores further requests.
    EXPECT_TRUE(m.busy());
    EXPECT_EQ(fake->paths.size(), 1);
    EXPECT_EQ(readInstaller(), installer); // left for the running installer
    // Busy for good: nothing starts again.
    QSignalSpy states(&m, &AppUpdateManager::stateChanged);
    m.downloadAndInstall();
    m.checkForUpdates(true);
    EXPECT_EQ(states.count(), 0);
}

} // namespace
