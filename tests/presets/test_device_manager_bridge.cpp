#include "BridgeFixture.h"
#include "PresetManagerRig.h"
#include "link/T388DeviceManager.h"
#include "link/DeviceMap.h"
#include "state/DeviceMemory.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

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

// A link being made already owns the state: tracking ends when the status leaves
// "disconnected", before a readback can hydrate the engine, and returning to it leaves
// tracking as it is.
TEST_F(BridgeTest, EditTrackingEndsAsSoonAsTheStatusLeavesDisconnected)
{
    T388DeviceManager manager;
    auto *bridge = qobject_cast<T388PresetFileBridge *>(manager.presetFileBridge());
    ASSERT_NE(bridge, nullptr);
    ASSERT_TRUE(bridge->loadBuiltInPreset(0));
    recorder.attach(bridge);

    using Status = T388DeviceManager::LinkStatus;
    for (Status status : {Status::Connecting, Status::Syncing, Status::Connected, Status::Error}) {
        SCOPED_TRACE(T388DeviceManager::statusWord(status).toStdString());
        manager.setStatus(Status::Disconnected);
        bridge->setEditTracking(true);
        recorder.reset();
        manager.setStatus(status);
        EXPECT_FALSE(bridge->editTracking());
        EXPECT_EQ(recorder.names, (QStringList{"editTrackingChanged", "sourceChanged"}));
        EXPECT_TRUE(bridge->loaded()) << "the staged file stays";
    }

    // Tracking switched on again while disconnected stays on through a disconnect.
    manager.setStatus(Status::Error);
    manager.setStatus(Status::Disconnected);
    bridge->setEditTracking(true);
    manager.setStatus(Status::Disconnected);
    EXPECT_TRUE(bridge->editTracking());

    // While a link is being made the readback is still to come: tracking does not go on.
    for (Status status : {Status::Connecting, Status::Syncing}) {
        SCOPED_TRACE(T388DeviceManager::statusWord(status).toStdString());
        manager.setStatus(status);
        bridge->setEditTracking(true);
        EXPECT_FALSE(bridge->editTracking());
    }
    // Offline after a failed attempt, and with a live link, a write of the property counts.
    for (Status status : {Status::Error, Status::Connected, Status::Disconnected}) {
        SCOPED_TRACE(T388DeviceManager::statusWord(status).toStdString());
        manager.setStatus(status);
        bridge->setEditTracking(true);
        EXPECT_TRUE(bridge->editTracking());
        bridge->setEditTracking(false);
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
        resetEnvironment(scaledTimings());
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

} // namespace
