#include "BridgeFixture.h"
#include "link/T388DeviceManager.h"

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

TEST_F(BridgeTest, ConnectedStatusSwitchesEditTrackingOff)
{
    T388DeviceManager manager;
    auto *bridge = qobject_cast<T388PresetFileBridge *>(manager.presetFileBridge());
    ASSERT_NE(bridge, nullptr);
    ASSERT_TRUE(bridge->loadBuiltInPreset(0));
    bridge->setEditTracking(true);
    recorder.attach(bridge);

    using Status = T388DeviceManager::LinkStatus;
    for (Status status : {Status::Connecting, Status::Syncing, Status::Error, Status::Disconnected}) {
        manager.setStatus(status);
        EXPECT_TRUE(bridge->editTracking()) << T388DeviceManager::statusWord(status).toStdString();
    }
    EXPECT_TRUE(recorder.names.isEmpty());
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    EXPECT_FALSE(bridge->editTracking());
    EXPECT_EQ(recorder.names, (QStringList{"editTrackingChanged", "sourceChanged"}));
    EXPECT_TRUE(bridge->loaded()) << "the staged file stays";

    // Tracking may be switched on again and is switched off by the next connect.
    manager.setStatus(T388DeviceManager::LinkStatus::Disconnected);
    bridge->setEditTracking(true);
    manager.setStatus(T388DeviceManager::LinkStatus::Connected);
    EXPECT_FALSE(bridge->editTracking());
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
