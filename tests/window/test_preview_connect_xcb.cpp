// The System page on the X server with a built-in preset previewed and edited offline, and a
// connect that ends each way a connect can end: the edits made before, during and after an
// attempt that never hydrates the engine are all in the file, and a readback ends edit
// persistence for good. The library card offers the preview as going on ("Preview again", the
// preview wording) exactly while edits reach the file, and "Save as" is unavailable while the
// link is made, so no copy lacks an edit the editor shows.

#include "DesktopDialogDriver.h"
#include "SystemPageRig.h"

#include "../presets/ConnectAttempts.h"

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using namespace systempage_test;
using connect_attempts::Attempt;

namespace {

const QString kTwoBytesEdited = QStringLiteral("Verified edit · 2 changed byte(s) incl. checksum");

class PreviewConnectTest : public SystemPageTest, public ::testing::WithParamInterface<Attempt>
{
protected:
    QString keyText() { return text(QStringLiteral("previewUploadKey")); }
    QString statusLine() { return text(QStringLiteral("statusLine")); }

    QTemporaryDir folder;
};

// Preview a built-in preset, set the music key to 2 (it persists), connect, set the key to 3
// while the link is made (and try "Save as") and to 5 after the attempt, save a copy with
// "Save as".
TEST_P(PreviewConnectTest, ThePreviewKeepsItsEditsUnlessAReadbackHydratedTheEngineAndTheCardSaysWhich)
{
    const Attempt &attempt = GetParam();
    ASSERT_TRUE(open(attempt.link));
    if (!attempt.hasProcessor())
        sim.reset();
    T388PresetFileBridge *bridge = this->bridge();
    const QByteArray source = builtIn(0);
    const auto imageWithKey = [&source](int key) {
        return presetToSlotImage(connect_attempts::withMusicKey(source, key));
    };

    click(item("presetRow0"));
    ASSERT_TRUE(bridge->loaded()) << bridge->lastError().toStdString();
    ASSERT_EQ(bridge->deviceSlotImage(), presetToSlotImage(source));
    click(item("previewUploadKey"));
    ASSERT_TRUE(pageValue("offlineEditMode").toBool()) << bridge->lastError().toStdString();
    engine().setMusicKey(2);
    ASSERT_EQ(bridge->deviceSlotImage(), imageWithKey(2));
    EXPECT_EQ(text("stagedBadge"), QString("EDITED"));
    EXPECT_EQ(statusLine(), kTwoBytesEdited);
    EXPECT_EQ(keyText(), QString("Preview again"));

    // "Save as" at every status of the attempt: never while the link is being made.
    QStringList saveAsWhileLinking;
    QObject watch;
    QObject::connect(&manager(), &T388DeviceManager::statusChanged, &watch, [&] {
        const QString status = manager().status();
        if ((status == "connecting" || status == "syncing") && find("saveAsKey")->isEnabled())
            saveAsWhileLinking << status;
    });
    QObject *saveDialog = page()->findChild<QObject *>(QStringLiteral("savePresetDialog"));
    ASSERT_TRUE(saveDialog);

    int heldKey = 2;
    ASSERT_TRUE(connect_attempts::runAttempt(attempt, manager(), sim.get(), kConnectWaitMs, [&] {
        // While the link is made the card leaves the preview wording; an edit waits.
        EXPECT_FALSE(pageValue("offlineEditMode").toBool());
        EXPECT_EQ(keyText(), QString("Preview"));
        EXPECT_EQ(statusLine(), kTwoBytesEdited) << "what the file holds";
        heldKey = 3;
        engine().setMusicKey(heldKey);
        EXPECT_EQ(bridge->deviceSlotImage(), imageWithKey(2));
        EXPECT_EQ(statusLine(), kTwoBytesEdited);
        EXPECT_FALSE(find("saveAsKey")->isEnabled());
        harness->click(find("saveAsKey"));
        EXPECT_FALSE(saveDialog->property("visible").toBool()) << "a copy would lack the key of 3";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    })) << harness->linkReport();
    EXPECT_EQ(saveAsWhileLinking, QStringList());
    EXPECT_EQ(heldKey, attempt.ending == connect_attempts::Ending::NoPort ? 2 : 3)
        << "an edit made while the link was being made";
    harness->settle();

    if (!attempt.hydrates()) {
        // The preview goes on with the edit made during the attempt in the file.
        EXPECT_TRUE(pageValue("offlineEditMode").toBool());
        EXPECT_EQ(keyText(), QString("Preview again"));
        EXPECT_EQ(text("stagedBadge"), QString("EDITED"));
        EXPECT_EQ(statusLine(), kTwoBytesEdited);
        EXPECT_EQ(bridge->deviceSlotImage(), imageWithKey(heldKey));
        engine().setMusicKey(5);
        EXPECT_EQ(bridge->deviceSlotImage(), imageWithKey(5));
    } else {
        // The processor's state replaced the preview: the file keeps what it held when the
        // link was started, and the card no longer offers the preview as going on.
        EXPECT_FALSE(bridge->editTracking());
        EXPECT_FALSE(pageValue("offlineEditMode").toBool());
        EXPECT_NE(keyText(), QString("Preview again"));
        engine().setMusicKey(5);
        EXPECT_EQ(bridge->deviceSlotImage(), imageWithKey(2));
        manager().disconnectDevice();
        EXPECT_EQ(keyText(), QString("Preview"));
        engine().setMusicKey(4);
        EXPECT_EQ(bridge->deviceSlotImage(), imageWithKey(2));
    }
    const QString copy = QDir(folder.path()).filePath("copy.t388");
    click(item("saveAsKey"));
    ASSERT_TRUE(DesktopDialogDriver().fileDialog());
    EXPECT_TRUE(saveDialog->property("visible").toBool());
    DesktopDialogDriver::type(copy);
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(DesktopDialogDriver::noneShown());
    EXPECT_EQ(readFile(copy), connect_attempts::withMusicKey(source, attempt.hydrates() ? 2 : 5))
        << bridge->lastError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, PreviewConnectTest, ::testing::ValuesIn(connect_attempts::attempts()),
                         connect_attempts::attemptName);

} // namespace
