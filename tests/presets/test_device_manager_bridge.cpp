#include "BridgeFixture.h"
#include "ConnectAttempts.h"
#include "PresetManagerRig.h"
#include "link/T388DeviceManager.h"
#include "link/DeviceMap.h"
#include "state/DeviceMemory.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <vector>

using namespace presettest;

TEST_F(BridgeTest, DeviceManagerCreatesTheBridgeOnce)
{
    QPointer<T388PresetFileBridge> bridge;
    {
        T388DeviceManager manager;
        EXPECT_TRUE(manager.findChildren<T388PresetFileBridge *>().isEmpty());
        QObject *first = manager.property("presetFileBridge").value<QObject *>();
        bridge = qobject_cast<T388PresetFileBridge *>(first);
        ASSERT_NE(bridge, nullptr);
        EXPECT_EQ(bridge->parent(), &manager);
        EXPECT_EQ(manager.presetFileBridge(), first);
        EXPECT_EQ(manager.property("presetFileBridge").value<QObject *>(), first);
        EXPECT_EQ(manager.findChildren<T388PresetFileBridge *>().size(), 1);
        EXPECT_EQ(bridge->builtInPresets().size(), 10);
    }
    EXPECT_TRUE(bridge.isNull()) << "the bridge ends with the device manager";
}

namespace {

using Status = T388DeviceManager::LinkStatus;

// The device manager, a previewed built-in preset in its bridge and an engine to edit it.
struct PreviewOverManager
{
    PreviewOverManager()
    {
        bridge->setEngine(&engine);
        loaded = bridge->loadBuiltInPreset(0) && bridge->previewLoadedPreset();
    }
    void editKey(int key) { engine.editDevicePath(QStringLiteral("music.key"), key); }
    // The working file's slot image as it is with the music key at key.
    QByteArray imageWithKey(int key) const { return presetToSlotImage(connect_attempts::withMusicKey(source, key)); }
    // A whole readback as a preset operation hands it on.
    void presetReadback()
    {
        emit qobject_cast<T388PresetManager *>(manager.presetManager())
            ->activeMemoryReady(t388sim::SimProcessor::builtInImage());
    }

    T388DeviceManager manager;
    StudioEngine engine;
    T388PresetFileBridge *bridge = qobject_cast<T388PresetFileBridge *>(manager.presetFileBridge());
    const QByteArray source = builtIn(0);
    bool loaded = false;
};

} // namespace

// While a link is being made edits wait: the preview wording goes (persistence reads off, the
// tracking the user switched on stays), nothing reaches the file. An attempt that ends without
// a readback writes the waiting edits in order and persistence goes on; "connected" or a
// readback ends it for good and drops them.
TEST_F(BridgeTest, EditsWaitWhileALinkIsMadeAndGoInWhenTheAttemptEndsWithoutAReadback)
{
    PreviewOverManager preview;
    T388PresetFileBridge *bridge = preview.bridge;
    ASSERT_TRUE(preview.loaded) << bridge->lastError().toStdString();
    recorder.attach(bridge);
    int key = 2;
    preview.editKey(key);
    ASSERT_EQ(bridge->deviceSlotImage(), preview.imageWithKey(key));

    for (Status ending : {Status::Error, Status::Disconnected}) {
        SCOPED_TRACE(T388DeviceManager::statusWord(ending).toStdString());
        recorder.reset();
        preview.manager.setStatus(Status::Connecting);
        EXPECT_TRUE(bridge->editTracking());
        EXPECT_FALSE(bridge->editPersistenceEnabled());
        EXPECT_EQ(recorder.names, QStringList{"sourceChanged"});
        preview.editKey(key + 1);
        preview.manager.setStatus(Status::Syncing);
        preview.editKey(key + 2);
        EXPECT_EQ(recorder.names, QStringList{"sourceChanged"}) << "nothing written while held";
        EXPECT_EQ(bridge->deviceSlotImage(), preview.imageWithKey(key));

        recorder.reset();
        preview.manager.setStatus(ending);
        EXPECT_TRUE(bridge->editPersistenceEnabled());
        EXPECT_EQ(recorder.names, (QStringList{"sourceChanged", "sourceChanged", "persistedEdit", "sourceChanged",
                                               "persistedEdit"}))
            << "persistence back on, then the two waiting edits in order";
        key += 2;
        EXPECT_EQ(bridge->deviceSlotImage(), preview.imageWithKey(key));
        preview.editKey(--key);
        EXPECT_EQ(bridge->deviceSlotImage(), preview.imageWithKey(key)) << "later edits go in as before";
    }

    // A readback ends persistence for good, also in the middle of an attempt: the waiting edit
    // is dropped and the attempt's end does not bring persistence back.
    preview.manager.setStatus(Status::Syncing);
    preview.editKey(key + 1);
    recorder.reset();
    preview.presetReadback();
    EXPECT_FALSE(bridge->editTracking());
    EXPECT_EQ(recorder.names, (QStringList{"editTrackingChanged", "sourceChanged"}));
    preview.manager.setStatus(Status::Error);
    preview.editKey(key + 2);
    EXPECT_FALSE(bridge->editPersistenceEnabled());
    EXPECT_EQ(bridge->deviceSlotImage(), preview.imageWithKey(key));

    // "connected" ends it too, with what waited.
    preview.manager.setStatus(Status::Disconnected);
    ASSERT_TRUE(bridge->previewLoadedPreset());
    preview.manager.setStatus(Status::Connecting);
    preview.editKey(key + 1);
    recorder.reset();
    preview.manager.setStatus(Status::Connected);
    EXPECT_FALSE(bridge->editTracking());
    EXPECT_EQ(recorder.names, (QStringList{"editTrackingChanged", "sourceChanged"}));
    preview.manager.setStatus(Status::Disconnected);
    EXPECT_EQ(bridge->deviceSlotImage(), preview.imageWithKey(key));

    // Offline, and with a live link, a write of the property counts at once.
    for (Status status : {Status::Disconnected, Status::Connected}) {
        preview.manager.setStatus(status);
        bridge->setEditTracking(true);
        EXPECT_TRUE(bridge->editPersistenceEnabled()) << T388DeviceManager::statusWord(status).toStdString();
        bridge->setEditTracking(false);
    }
}

// What waits is what the engine showed while the link was being made. Whatever restates the
// engine or the file in the meantime drops it: at the attempt's end the file holds none of
// it, and edits after that go in as before.
TEST_F(BridgeTest, WhatRestatesThePreviewWhileALinkIsMadeDropsTheWaitingEdits)
{
    struct Case
    {
        const char *name;
        std::function<void(PreviewOverManager &)> restate;
    };
    const std::vector<Case> cases{
        {"a new preview", [](PreviewOverManager &p) { p.bridge->previewLoadedPreset(); }},
        {"tracking off and on",
         [](PreviewOverManager &p) {
             p.bridge->setEditTracking(false);
             p.bridge->setEditTracking(true);
         }},
        {"the file loaded again",
         [](PreviewOverManager &p) {
             p.bridge->loadBuiltInPreset(0);
             p.bridge->setEditTracking(true);
         }},
        {"another engine and back",
         [](PreviewOverManager &p) {
             StudioEngine other;
             p.bridge->setEngine(&other);
             p.bridge->setEngine(&p.engine);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewOverManager preview;
        ASSERT_TRUE(preview.loaded) << preview.bridge->lastError().toStdString();
        preview.manager.setStatus(Status::Connecting);
        preview.editKey(3);
        c.restate(preview);
        preview.manager.setStatus(Status::Error);
        EXPECT_TRUE(preview.bridge->editPersistenceEnabled());
        EXPECT_FALSE(preview.bridge->dirty());
        preview.editKey(4);
        EXPECT_EQ(preview.bridge->deviceSlotImage(), preview.imageWithKey(4));
    }
}

TEST_F(BridgeTest, CatalogueSyncIsScheduledAfterCreation)
{
    T388DeviceManager manager;
    auto *bridge = qobject_cast<T388PresetFileBridge *>(manager.presetFileBridge());
    ASSERT_NE(bridge, nullptr);
    const QList<QTimer *> timers = bridge->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    QTimer *syncStart = timers.first();
    EXPECT_TRUE(syncStart->isActive());
    EXPECT_TRUE(syncStart->isSingleShot());
    EXPECT_EQ(syncStart->interval(), 1200);

    // A second read schedules nothing more.
    manager.presetFileBridge();
    EXPECT_EQ(bridge->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    QSignalSpy fired(syncStart, &QTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_GE(clock.elapsed(), 1000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bridge->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    // The sync has started; the test hosts are unreachable loopback ones, so it ends offline.
    EXPECT_TRUE(bridge->officialSyncBusy());
    EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Checking Velquart preset updates…"));
    QSignalSpy ended(bridge, &T388PresetFileBridge::officialSyncChanged);
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(bridge->officialSyncBusy());
    EXPECT_EQ(bridge->officialSyncStatus(), QStringLiteral("Offline · using bundled/cached Velquart presets"));
}

namespace {

using namespace presetops_test;

class BridgeConnectTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        resetEnvironment(patientTimings());
    }
    void TearDown() override
    {
        restoreEnvironment();
        BridgeTest::TearDown();
    }
};

bool micEqLink(const QVariantMap &state)
{
    return state.value(QStringLiteral("mic")).toMap().value(QStringLiteral("eqLink")).toBool();
}

// The window answers a readback that changes the mic EQ link with the edit "mic.eqLink", and
// anything else may answer a readback with an edit too. None of what a connect sets off may
// reach a previewed file: after connecting and disconnecting it still holds the source's
// bytes.
TEST_F(BridgeConnectTest, NothingAConnectOrItsReadbackSetsOffReachesThePreviewedFile)
{
    Rig rig(Link::Bluetooth);
    QObject::connect(&rig.engine, &StudioEngine::stateEdited, &rig.controller, &T388Controller::handleStateEdit);
    SimulatedProcessor sim(Link::Bluetooth);
    const bool simLinked = readDeviceByte(sim.processor().activeMemory(), DeviceAddress::MicEqLink, 0) == 1;

    // The source file's mic EQ link is the opposite of the processor's.
    QByteArray source = builtIn(0);
    source[DeviceAddress::MicEqLink] = char(simLinked ? 0 : 1);
    fixPresetChecksum(source);
    ASSERT_TRUE(writeFile(inFolder("linked.t388"), source));

    auto *bridge = qobject_cast<T388PresetFileBridge *>(rig.manager.presetFileBridge());
    ASSERT_NE(bridge, nullptr);
    bridge->setEngine(&rig.engine);
    ASSERT_TRUE(bridge->loadFile(QUrl::fromLocalFile(inFolder("linked.t388"))));
    ASSERT_TRUE(bridge->previewLoadedPreset());
    ASSERT_TRUE(bridge->editPersistenceEnabled());
    ASSERT_EQ(micEqLink(rig.engine.deviceState()), !simLinked);

    bool shownLink = micEqLink(rig.engine.deviceState());
    QStringList answered;
    QObject context;
    QObject::connect(&rig.engine, &StudioEngine::deviceStateChanged, &context, [&] {
        const bool linked = micEqLink(rig.engine.deviceState());
        if (linked != shownLink) {
            shownLink = linked;
            answered << rig.manager.status();
            rig.engine.editDevicePath(QStringLiteral("mic.eqLink"), linked);
        }
        rig.engine.editDevicePath(QStringLiteral("music.key"), 4);
    });
    recorder.attach(bridge);
    recorder.reset();

    ASSERT_TRUE(rig.connectNow()) << rig.manager.lastError().toStdString();
    EXPECT_EQ(answered, QStringList{"syncing"}) << "the readback hydrated the engine before \"connected\"";
    rig.manager.disconnectDevice();
    ASSERT_EQ(rig.manager.status(), QStringLiteral("disconnected"));

    EXPECT_FALSE(bridge->editTracking());
    EXPECT_FALSE(bridge->dirty());
    EXPECT_EQ(bridge->changedByteCount(), 0);
    EXPECT_FALSE(recorder.names.contains("persistedEdit")) << recorder.names.join(' ').toStdString();
    EXPECT_FALSE(recorder.names.contains("persistenceRejected"));
    ASSERT_TRUE(bridge->saveFile(QUrl::fromLocalFile(inOther("copy.t388"))));
    EXPECT_EQ(readFile(inOther("copy.t388")), source);
}

// A preview pressed while the connect's readback is still to come (the page offers it until
// the processor is connected) hydrates the engine but leaves edit persistence off: the
// readback and what it sets off stay out of the file.
TEST_F(BridgeConnectTest, APreviewStartedDuringAConnectPersistsNothing)
{
    Rig rig(Link::Usb);
    QObject::connect(&rig.engine, &StudioEngine::stateEdited, &rig.controller, &T388Controller::handleStateEdit);
    SimulatedProcessor sim(Link::Usb);
    QByteArray source = builtIn(2);
    source[DeviceAddress::MicEqLink] =
        char(readDeviceByte(sim.processor().activeMemory(), DeviceAddress::MicEqLink, 0) == 1 ? 0 : 1);
    fixPresetChecksum(source);
    ASSERT_TRUE(writeFile(inFolder("during.t388"), source));
    auto *bridge = qobject_cast<T388PresetFileBridge *>(rig.manager.presetFileBridge());
    bridge->setEngine(&rig.engine);
    ASSERT_TRUE(bridge->loadFile(QUrl::fromLocalFile(inFolder("during.t388"))));

    QObject context;
    bool previewed = false;
    QObject::connect(&rig.manager, &T388DeviceManager::statusChanged, &context, [&] {
        if (rig.manager.status() == QLatin1String("syncing") && !previewed)
            previewed = bridge->previewLoadedPreset();
    });
    QObject::connect(&rig.engine, &StudioEngine::deviceStateChanged, &context, [&] {
        rig.engine.editDevicePath(QStringLiteral("mic.eqLink"),
                                  rig.engine.deviceState().value("mic").toMap().value("eqLink").toBool());
    });
    ASSERT_TRUE(rig.connectNow()) << rig.manager.lastError().toStdString();
    ASSERT_TRUE(previewed);
    EXPECT_FALSE(bridge->editTracking());
    EXPECT_FALSE(bridge->dirty());
    EXPECT_EQ(bridge->deviceSlotImage(), presetToSlotImage(source));
}

using connect_attempts::Attempt;

// A ceiling only: the wait ends with the attempt.
constexpr int kAttemptWaitMs = 30000;

class ConnectAttemptTest : public BridgeConnectTest, public ::testing::WithParamInterface<Attempt>
{
};

// A previewed file with one edit in it, and a connect: the user goes on editing while the link
// is being made, and the readback, when there is one, sets off edits of its own. An attempt
// that ends without hydrating the engine leaves the preview: the edits made during it and
// those after it are in the file. A readback ends edit persistence for good: the file keeps
// what it held when the link was started.
TEST_P(ConnectAttemptTest, ThePreviewKeepsItsEditsUnlessAReadbackHydratedTheEngine)
{
    const Attempt &attempt = GetParam();
    Rig rig(attempt.link);
    QObject::connect(&rig.engine, &StudioEngine::stateEdited, &rig.controller, &T388Controller::handleStateEdit);
    std::unique_ptr<SimulatedProcessor> sim;
    if (attempt.hasProcessor())
        sim = std::make_unique<SimulatedProcessor>(attempt.link);

    const QByteArray source = builtIn(0);
    const auto withKey = [&source](int key) { return connect_attempts::withMusicKey(source, key); };
    for (int key : {2, 3, 4, 5, 6})
        ASSERT_NE(withKey(key), source) << key;
    ASSERT_TRUE(writeFile(inFolder("preview.t388"), source));
    auto *bridge = qobject_cast<T388PresetFileBridge *>(rig.manager.presetFileBridge());
    bridge->setEngine(&rig.engine);
    ASSERT_TRUE(bridge->loadFile(QUrl::fromLocalFile(inFolder("preview.t388"))));
    ASSERT_TRUE(bridge->previewLoadedPreset());
    rig.engine.editDevicePath(QStringLiteral("music.key"), 2);
    ASSERT_EQ(bridge->changedByteCount(), 2) << "the key and the checksum";

    QObject context;
    int heldKey = 2;
    QList<bool> persistingWhileHeld;
    QObject::connect(&rig.manager, &T388DeviceManager::statusChanged, &context, [&] {
        const QString status = rig.manager.status();
        if (status != QLatin1String("connecting") && status != QLatin1String("syncing"))
            return;
        heldKey = status == QLatin1String("connecting") ? 3 : 4;
        rig.engine.editDevicePath(QStringLiteral("music.key"), heldKey);
        persistingWhileHeld << bridge->editPersistenceEnabled();
    });
    int readbackAnswers = 0;
    QObject::connect(&rig.engine, &StudioEngine::deviceStateChanged, &context, [&] {
        ++readbackAnswers;
        rig.engine.editDevicePath(QStringLiteral("music.key"), 6);
    });
    recorder.attach(bridge);
    recorder.reset();

    ASSERT_TRUE(connect_attempts::runAttempt(attempt, rig.manager, sim.get(), kAttemptWaitMs));
    EXPECT_EQ(persistingWhileHeld, QList<bool>(attempt.syncs() ? 2 : 1, false));
    EXPECT_EQ(readbackAnswers, attempt.hydrates() ? 1 : 0);
    EXPECT_EQ(heldKey, attempt.syncs() ? 4 : 3);

    const bool kept = !attempt.hydrates();
    EXPECT_EQ(bridge->editTracking(), kept);
    EXPECT_EQ(bridge->editPersistenceEnabled(), kept);
    EXPECT_EQ(bridge->deviceSlotImage(), presetToSlotImage(withKey(kept ? heldKey : 2)));
    rig.engine.editDevicePath(QStringLiteral("music.key"), 5);
    EXPECT_EQ(bridge->changedByteCount(), 2);
    if (attempt.hydrates()) {
        EXPECT_FALSE(recorder.names.contains("persistedEdit")) << recorder.names.join(' ').toStdString();
        rig.manager.disconnectDevice();
    }
    EXPECT_FALSE(recorder.names.contains("persistenceRejected"));
    ASSERT_TRUE(bridge->saveFile(QUrl::fromLocalFile(inOther("copy.t388"))));
    EXPECT_EQ(readFile(inOther("copy.t388")), withKey(kept ? 5 : 2));
}

INSTANTIATE_TEST_SUITE_P(Endings, ConnectAttemptTest, ::testing::ValuesIn(connect_attempts::attempts()),
                         connect_attempts::attemptName);

} // namespace
