// The update prompt in the whole window with the real updater against the loopback HTTPS
// release feed: the automatic first check, the prompt opening once (also over the About
// card), and what "Nanti", "Lewati versi" and the main key make the updater do.

#include "../app/UpdaterFixture.h"
#include "WindowHarness.h"

#include <QDateTime>

using namespace window_test;

namespace {

// Ceilings for a check or a download on a machine loaded far beyond its cores.
constexpr int kUpdaterWaitMs = 60000;
// Never by a timer: a first check that must wait for the test.
constexpr int kFirstCheckAwayMs = 24 * 60 * 60 * 1000;
const QString kLastCheckKey = QStringLiteral("updates/lastSuccessfulCheckUtc");

class UpdatePromptTest : public UpdaterTest
{
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        // No test here is about the transfer time-out, and this server answers on the GUI
        // thread, which a window shown for the first time holds for half a minute on a
        // loaded machine: transfers wait two minutes for their next bytes.
        AppUpdateManager::setTransferTimeoutOverride(120000);
    }
    void TearDown() override
    {
        harness.reset();
        UpdaterTest::TearDown();
    }

    // Builds the window; with a first check after firstCheckMs unless the test wants the
    // real one (-1). Until then automatic checks are throttled: a window slow to come up on
    // a loaded machine may pass its 2.5 s before the test has set the first check.
    void startWindow(int firstCheckMs = 50)
    {
        WindowOptions options;
        if (firstCheckMs >= 0)
            options.beforeLoad = [](StudioCoreObjects &) {
                QSettings().setValue(kLastCheckKey, QDateTime::currentDateTimeUtc());
            };
        harness = std::make_unique<WindowHarness>(options);
        ASSERT_NE(harness->window(), nullptr);
        if (firstCheckMs >= 0) {
            QSettings().remove(kLastCheckKey);
            runFirstCheckAfter(firstCheckMs);
        }
        prompt = harness->object(QStringLiteral("updateDialog"));
        ASSERT_NE(prompt, nullptr);
        updater = qobject_cast<AppUpdateManager *>(prompt->property("updateManager").value<QObject *>());
        ASSERT_NE(updater, nullptr);
        shows = std::make_unique<QSignalSpy>(prompt, SIGNAL(aboutToShow()));
    }

    // (Re)starts the first automatic check, whether or not it has run out.
    void runFirstCheckAfter(int ms)
    {
        QObject *initial = harness->object(QStringLiteral("initialUpdateCheck"));
        ASSERT_NE(initial, nullptr);
        ASSERT_TRUE(initial->setProperty("interval", ms));
        ASSERT_TRUE(initial->setProperty("running", true));
    }

    bool promptOpened() const { return prompt->property("opened").toBool(); }
    bool promptVisible() const { return prompt->property("visible").toBool(); }
    QQuickItem *promptPart(const char *name) const
    {
        return qobject_cast<QQuickItem *>(harness->objectIn(QStringLiteral("updateDialog"), QLatin1String(name)));
    }
    QString promptText(const char *name) const
    {
        QQuickItem *part = promptPart(name);
        return part ? part->property("text").toString() : QString();
    }
    // The next automatic check of the periodic timer, soon.
    void runPeriodicCheckSoon()
    {
        ASSERT_TRUE(harness->object(QStringLiteral("periodicUpdateCheck"))->setProperty("interval", 100));
    }
    bool waitForReleaseRequests(int count, int timeoutMs = kUpdaterWaitMs)
    {
        return harness->waitUntil([&] { return server->requestCount(kReleasePath) >= count; }, timeoutMs);
    }
    void waitForOffer()
    {
        ASSERT_TRUE(waitForReleaseRequests(1));
        ASSERT_TRUE(harness->waitUntil([&] { return promptOpened(); }));
        ASSERT_EQ(updater->state(), QStringLiteral("available"));
    }

    std::unique_ptr<WindowHarness> harness;
    QObject *prompt = nullptr;
    AppUpdateManager *updater = nullptr;
    std::unique_ptr<QSignalSpy> shows;
};

} // namespace

TEST_F(UpdatePromptTest, FirstAutomaticCheckAfterTwoAndAHalfSecondsOpensThePromptOnce)
{
    serveGoodRelease(QStringLiteral("1.0.3"));
    QElapsedTimer clock;
    clock.start();
    startWindow(-1);
    ASSERT_TRUE(waitForReleaseRequests(1));
    const qint64 firstRequestMs = clock.elapsed();
    std::printf("first automatic check: request after %lld ms\n", firstRequestMs);
    EXPECT_GE(firstRequestMs, 2500);
    EXPECT_LT(firstRequestMs, kUpdaterWaitMs);
    ASSERT_TRUE(harness->waitUntil([&] { return promptOpened(); }));
    EXPECT_EQ(shows->count(), 1);
    EXPECT_EQ(promptText("title"), QStringLiteral("Velquart T388 1.0.3 tersedia"));
    EXPECT_EQ(promptText("notes"), QStringLiteral("Catatan rilis"));
    harness->moveAway();
    EXPECT_FALSE(harness->screenshot(QStringLiteral("main-update-prompt")).isEmpty());

    // A second announcement while the prompt is open neither reopens nor restarts it.
    updater->checkForUpdates(true);
    ASSERT_TRUE(settle(*updater, kUpdaterWaitMs));
    EXPECT_EQ(updater->state(), QStringLiteral("available"));
    EXPECT_EQ(server->requestCount(kReleasePath), 2);
    EXPECT_EQ(shows->count(), 1);
    EXPECT_TRUE(promptOpened());
    EXPECT_EQ(prompt->property("opacity").toReal(), 1.0);
}

TEST_F(UpdatePromptTest, AnOfferOpensThePromptOverTheAboutCard)
{
    serveGoodRelease(QStringLiteral("1.0.3"));
    startWindow(kFirstCheckAwayMs);
    QObject *about = harness->object(QStringLiteral("aboutDialog"));
    harness->click(QStringLiteral("aboutKey"));
    ASSERT_TRUE(harness->waitUntil([&] { return about->property("opened").toBool(); }));
    harness->moveAway();
    EXPECT_FALSE(harness->screenshot(QStringLiteral("main-about")).isEmpty());
    EXPECT_EQ(server->requestCount(kReleasePath), 0);

    // The first check comes while the card is open.
    runFirstCheckAfter(50);
    waitForOffer();
    EXPECT_EQ(shows->count(), 1);
    EXPECT_TRUE(about->property("visible").toBool());
    EXPECT_FALSE(harness->screenshot(QStringLiteral("main-update-prompt-over-about")).isEmpty());
}

TEST_F(UpdatePromptTest, LaterPostponesClosesAndTheNextAutomaticCheckAnnouncesAgain)
{
    serveGoodRelease(QStringLiteral("1.0.3"));
    startWindow();
    waitForOffer();
    EXPECT_TRUE(QSettings().contains(kLastCheckKey));

    harness->click(promptPart("laterButton"));
    ASSERT_TRUE(harness->waitUntil([&] { return !promptVisible(); }));
    EXPECT_EQ(triple(*updater), QStringLiteral("available|Update postponed until the next launch|"));
    EXPECT_TRUE(updater->updateAvailable());
    EXPECT_FALSE(QSettings().contains(kLastCheckKey));

    runPeriodicCheckSoon();
    ASSERT_TRUE(waitForReleaseRequests(2));
    ASSERT_TRUE(harness->waitUntil([&] { return promptOpened(); }));
    EXPECT_EQ(shows->count(), 2);
}

TEST_F(UpdatePromptTest, SkipWithdrawsTheOfferAndLaterChecksStaySilent)
{
    serveGoodRelease(QStringLiteral("1.0.3"));
    startWindow();
    waitForOffer();

    harness->click(promptPart("skipButton"));
    ASSERT_TRUE(harness->waitUntil([&] { return !promptVisible(); }));
    EXPECT_EQ(triple(*updater), QStringLiteral("idle||"));
    EXPECT_FALSE(updater->updateAvailable());
    EXPECT_EQ(QSettings().value(QStringLiteral("updates/skippedVersion")).toString(), QStringLiteral("1.0.3"));

    // Not throttled, so the periodic check asks the feed again and stays silent.
    QSettings().remove(kLastCheckKey);
    runPeriodicCheckSoon();
    ASSERT_TRUE(waitForReleaseRequests(2));
    ASSERT_TRUE(settle(*updater, kUpdaterWaitMs));
    harness->settle();
    EXPECT_EQ(updater->state(), QStringLiteral("idle"));
    EXPECT_FALSE(promptVisible());
    EXPECT_EQ(shows->count(), 1);
}

// The periodic check repeats for as long as the window is open. The feed answers with an
// error, which stores no check time, so no firing is throttled and each one asks the feed.
TEST_F(UpdatePromptTest, ThePeriodicCheckRepeats)
{
    startWindow(kFirstCheckAwayMs);
    QObject *periodic = harness->object(QStringLiteral("periodicUpdateCheck"));
    ASSERT_NE(periodic, nullptr);
    QSignalSpy firings(periodic, SIGNAL(triggered()));
    ASSERT_TRUE(periodic->setProperty("interval", 300));
    EXPECT_TRUE(waitForReleaseRequests(3)) << server->requestCount(kReleasePath) << " request(s)";
    EXPECT_GE(firings.count(), 3);
    ASSERT_TRUE(periodic->setProperty("running", false));
    ASSERT_TRUE(settle(*updater, kUpdaterWaitMs));
    EXPECT_EQ(triple(*updater), QStringLiteral("idle||")) << "automatic checks fail silently";
    EXPECT_FALSE(promptVisible());
}

TEST_F(UpdatePromptTest, TheMainKeyInstallsWhileTheKeysAndEscapeAreLocked)
{
    const QByteArray installer = makeInstaller();
    serveGoodRelease(QStringLiteral("1.0.3"), installer);
    // A download of a few seconds: the keys are looked at, pictured and pressed while it runs.
    server->setRoute(setupPath(QStringLiteral("1.0.3")).toUtf8(), t388test::HttpResponse::slow(installer, 32768, 100));
    startWindow();
    waitForOffer();
    EXPECT_EQ(promptText("installButton"), QStringLiteral("Update sekarang"));

    harness->click(promptPart("installButton"));
    ASSERT_TRUE(harness->waitUntil([&] { return updater->state() == QLatin1String("downloading"); }));
    EXPECT_EQ(promptText("installButton"), QStringLiteral("Memproses…"));
    for (const char *key : {"installButton", "laterButton", "skipButton", "closeButton"})
        EXPECT_FALSE(promptPart(key)->isEnabled()) << key;
    EXPECT_TRUE(promptPart("progress")->isVisible());
    harness->moveAway();
    EXPECT_FALSE(harness->screenshot(QStringLiteral("main-update-prompt-downloading")).isEmpty());
    harness->key(Qt::Key_Escape);
    harness->settle();
    EXPECT_TRUE(promptOpened());

    // On Linux nothing downloaded is ever started: the verified install ends in "error".
    ASSERT_TRUE(settle(*updater, kUpdaterWaitMs));
    EXPECT_EQ(updater->state(), QStringLiteral("error"));
    EXPECT_EQ(updater->statusText(), QStringLiteral("Could not start the updater"));
    EXPECT_EQ(promptText("installButton"), QStringLiteral("Coba lagi"));
    EXPECT_EQ(promptText("statusLine"), updater->errorText());
    EXPECT_TRUE(promptPart("installButton")->isEnabled());
    EXPECT_TRUE(promptOpened());
    EXPECT_FALSE(harness->screenshot(QStringLiteral("main-update-prompt-error")).isEmpty());
    harness->key(Qt::Key_Escape);
    EXPECT_TRUE(harness->waitUntil([&] { return !promptVisible(); }));
}
