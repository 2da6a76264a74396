// The mass-upload window on the X server against the real core objects and the simulated
// processor over the fake USB HID device, driven by mouse clicks: the ten built-ins
// uploaded, a file spoiled after it was added, the link lost mid-upload, and pictures of
// the window empty, filled and busy. Patient link timers (the harness's own).

#include "WindowHarness.h"

#include "../presets/PresetManagerRig.h"
#include "../presets/PresetTestFiles.h"
#include "../support/TestFiles.h"
#include "presets/PresetCodec.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using namespace presettest;
using namespace window_test;
using presetops_test::OpRecorder;
using presetops_test::readbackProgress;
using presetops_test::storeProgress;
using t388sim::SimFaults;
using t388test::readFile;
using t388test::writeFile;

namespace {

// A whole mass upload, or its first stores, on a machine loaded far beyond its cores.
constexpr int kUploadWaitMs = 120000;

const QString kWindowUrl = QStringLiteral("qrc:/VelquartStudio/components/MassUploadTransferWindow.qml");
const QColor kBackground(QStringLiteral("#060A0E"));
const QColor kAmber(QStringLiteral("#FFB200"));
const QColor kTextDim(QStringLiteral("#8A939D"));

QString builtInPath(int row)
{
    return QStringLiteral(":/presets/") + builtInFileNames().at(row);
}

int storeFrameCount(t388sim::SimProcessor &processor)
{
    return int(processor.frames(0x41).size() + processor.frames(0x42).size() + processor.frames(0x43).size());
}

// The progress texts of a whole mass upload of rows slots 1..count, highest slot first.
QStringList massUploadProgress(int count)
{
    QStringList out{QStringLiteral("Mass upload · %1 slot").arg(count)};
    for (int n = 1; n <= count; ++n) {
        const int slot = count + 1 - n;
        out << QStringLiteral("Mass upload %1/%2 · slot %3").arg(n).arg(count).arg(slot)
            << storeProgress(QStringLiteral("Mass upload"), slot);
    }
    out << QStringLiteral("%1 slot uploaded · recalling slot 1 before LIVE resumes").arg(count)
        << QStringLiteral("Mass Upload · slot 1 refresh handshake") << readbackProgress(QStringLiteral("Mass Upload"))
        << QStringLiteral("Mass upload complete · slot 1 active · 939-byte resync complete");
    return out;
}

// The window as the System page's "Mass" key makes it, over the core objects in USB mode.
WindowOptions massUploadWindow()
{
    WindowOptions options;
    options.transport = Link::Usb;
    options.rootUrl = kWindowUrl;
    options.rootProperties = [](StudioCoreObjects &core) {
        return QVariantMap{
            {QStringLiteral("fileBridge"), QVariant::fromValue<QObject *>(core.deviceManager.presetFileBridge())},
            {QStringLiteral("presetManager"), QVariant::fromValue<QObject *>(core.deviceManager.presetManager())}};
    };
    options.showRoot = false; // it shows itself when opened
    return options;
}

class MassUploadWindowTest : public ::testing::Test
{
protected:
    // Opens the window as the System page's "Mass" key does and waits for its reveal.
    QQuickWindow *openWindow()
    {
        QQuickWindow *window = harness.window();
        if (!window)
            return nullptr;
        QMetaObject::invokeMethod(window, "openTransfer");
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, kStepWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->opacity() == 1.0; }, kStepWaitMs));
        return window;
    }

    bool connectUsb()
    {
        const bool ok = harness.connectDevice();
        sim.processor().clearFrames();
        return ok;
    }

    QQuickItem *item(const QString &name) { return harness.reachableItem(name); }
    QAbstractItemModel *targetModel() { return window->property("targetModel").value<QAbstractItemModel *>(); }

    QStringList targetPaths()
    {
        QStringList paths;
        QAbstractItemModel *model = targetModel();
        for (int row = 0; row < model->rowCount(); ++row)
            paths << modelValue(model, row, "path").toString();
        return paths;
    }

    // Scrolls the source list to a row and returns it, laid out and inside the window.
    QQuickItem *sourceRow(int row)
    {
        QMetaObject::invokeMethod(harness.itemInScene(QStringLiteral("sourceList")), "positionViewAtIndex",
                                  Q_ARG(int, row), Q_ARG(int, 2 /* ListView.End */));
        return item(QStringLiteral("sourceRow%1").arg(row));
    }

    QString footer() { return item(QStringLiteral("footerText"))->property("text").toString(); }
    QColor footerColour() { return item(QStringLiteral("footerText"))->property("color").value<QColor>(); }

    void click(QQuickItem *target)
    {
        ASSERT_NE(target, nullptr);
        harness.click(target);
    }
    void doubleClick(QQuickItem *target)
    {
        ASSERT_NE(target, nullptr);
        harness.doubleClick(target);
    }
    T388PresetManager *presets() { return harness.presetManager(); }

    WindowHarness harness{massUploadWindow()};
    SimulatedProcessor sim{Link::Usb};
    OpRecorder ops{presets()};
    QQuickWindow *window = harness.window();
};

} // namespace

TEST_F(MassUploadWindowTest, TheTenBuiltInsGoToSlotsOneToTenInRowOrder)
{
    ASSERT_TRUE(connectUsb()) << harness.deviceManager().lastError().toStdString();
    ASSERT_TRUE(openWindow());
    EXPECT_EQ(window->title(), QString("Mass Upload Presets"));
    EXPECT_EQ(window->size(), QSize(960, 590));
    EXPECT_EQ(window->modality(), Qt::ApplicationModal);
    EXPECT_EQ(footer(), QString("Ready · upload validates every preset before any hardware write."));
    const QImage empty = harness.screenshotImage(QStringLiteral("massupload-empty"));
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(empty.pixelColor(4, 4), kBackground);

    ASSERT_EQ(window->property("sourcePresets").toList().size(), 10);
    click(item(QStringLiteral("addAllKey")));
    ASSERT_EQ(targetModel()->rowCount(), 10);
    EXPECT_FALSE(item(QStringLiteral("addAllKey"))->isEnabled());
    EXPECT_EQ(item(QStringLiteral("targetCounter"))->property("text").toString(), QString("10 / 10"));
    harness.screenshotImage(QStringLiteral("massupload-filled"));
    // Ten rows of 38 px do not fit either list of the window: both end on a whole row, the
    // last one shown with its border, and mark that more follow.
    expectWholeRowsAndAMarkForMore(harness.itemInScene(QStringLiteral("targetList")),
                                   harness.itemInScene(QStringLiteral("targetScrollMark")), 38, 3, true);
    expectWholeRowsAndAMarkForMore(harness.itemInScene(QStringLiteral("sourceList")),
                                   harness.itemInScene(QStringLiteral("sourceScrollMark")), 38, 3, true);
    // The row just added, the selected one, is in view whole.
    QQuickItem *list = harness.itemInScene(QStringLiteral("targetList"));
    QQuickItem *last = harness.itemInScene(QStringLiteral("targetRow9"));
    ASSERT_TRUE(list && last);
    EXPECT_EQ(window->property("targetIndex").toInt(), 9);
    EXPECT_TRUE(list->mapRectToScene(QRectF(0, 0, list->width(), list->height()))
                    .contains(last->mapRectToScene(QRectF(0, 0, last->width(), last->height()))));

    const QStringList paths = targetPaths();
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(QFileInfo(paths.at(row)).fileName(), builtInFileNames().at(row));

    ops.clear();
    ASSERT_TRUE(harness.deviceManager().liveEnabled()) << "the link went before the upload; " << harness.linkReport();
    click(item(QStringLiteral("uploadKey")));
    // Handed over: the manager runs the upload, the window is gone.
    EXPECT_TRUE(presets()->storeBusy());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->opacity(), 0.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ops.ended() > 0; }, kUploadWaitMs)) << harness.linkReport();
    ASSERT_TRUE(ops.failed.isEmpty()) << ops.failed.first().second.toStdString() << "; " << harness.linkReport();
    EXPECT_EQ(ops.completed, (QList<QPair<QString, int>>{{"Mass Upload", 1}}));
    EXPECT_EQ(ops.progress, massUploadProgress(10));

    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(sim.processor().slot(row), presetToSlotImage(readFile(paths.at(row)))) << paths.at(row).toStdString();
    EXPECT_EQ(presets()->activeSlot(), 1);
    EXPECT_EQ(sim.processor().activeSlot(), 0);
    EXPECT_EQ(harness.engine().deviceState().value("mic").toMap().isEmpty(), false);
    EXPECT_TRUE(harness.deviceManager().liveEnabled());

    // The next opening starts empty again.
    ASSERT_TRUE(openWindow());
    EXPECT_EQ(targetModel()->rowCount(), 0);
    EXPECT_EQ(item(QStringLiteral("targetCounter"))->property("text").toString(), QString("0 / 10"));
}

TEST_F(MassUploadWindowTest, AFileSpoiledAfterItWasAddedKeepsTheWindowOpenAndSendsNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString local = QDir(folder.path()).filePath(QStringLiteral("local.t388"));
    const QByteArray good = makePreset("LOCAL STAGE", 7);
    ASSERT_TRUE(writeFile(local, good));
    ASSERT_TRUE(harness.presetFileBridge()->setPresetFolder(QUrl::fromLocalFile(folder.path())));
    ASSERT_TRUE(connectUsb()) << harness.deviceManager().lastError().toStdString();
    ASSERT_TRUE(openWindow());
    ASSERT_EQ(window->property("sourcePresets").toList().size(), 11);

    // The folder preset by a double click, then the first built-in by click and "Add".
    doubleClick(sourceRow(10));
    click(sourceRow(0));
    click(item(QStringLiteral("addKey")));
    ASSERT_EQ(targetPaths(), (QStringList{local, builtInPath(0)}));

    QByteArray spoiled = good;
    spoiled[500] = char(spoiled.at(500) + 1);
    ASSERT_TRUE(writeFile(local, spoiled));
    ops.clear();
    click(item(QStringLiteral("uploadKey")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->opacity(), 1.0);
    EXPECT_EQ(footer(), QString("Checksum tidak valid pada local.t388; seluruh batch dibatalkan."));
    EXPECT_EQ(footerColour(), kAmber);
    EXPECT_EQ(targetModel()->rowCount(), 2);
    EXPECT_FALSE(presets()->busy());
    QTest::qWait(linkTimings().presetStoreAnswerMs);
    EXPECT_EQ(storeFrameCount(sim.processor()), 0);
    EXPECT_TRUE(ops.failed.isEmpty());
    EXPECT_TRUE(ops.progress.isEmpty());

    // Mended on disk, the same list uploads.
    ASSERT_TRUE(writeFile(local, good));
    click(item(QStringLiteral("uploadKey")));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ops.ended() > 0; }, kUploadWaitMs));
    ASSERT_TRUE(ops.failed.isEmpty()) << ops.failed.first().second.toStdString();
    EXPECT_EQ(sim.processor().slot(0), presetToSlotImage(good));
    EXPECT_EQ(sim.processor().slot(1), presetToSlotImage(builtIn(0)));
    EXPECT_EQ(harness.presetFileBridge()->lastError(), QString());
}

TEST_F(MassUploadWindowTest, ALinkLostMidUploadEndsQuietly)
{
    ASSERT_TRUE(connectUsb()) << harness.deviceManager().lastError().toStdString();
    ASSERT_TRUE(openWindow());
    click(item(QStringLiteral("addAllKey")));
    ASSERT_EQ(targetModel()->rowCount(), 10);
    bool hungUp = false;
    QString progressAtDrop;
    QObject context; // made after what its connections write, so they end first
    // The line goes down as the third store starts, however late the test's own loop would
    // have come round to it.
    QObject::connect(presets(), &T388PresetManager::progressChanged, &context, [&] {
        if (!hungUp && presets()->progress() == QStringLiteral("Mass upload 3/10 · slot 8")) {
            hungUp = true;
            sim.frontEnd().hangUp();
        }
    });
    // The progress as it stood when the link went away (an answer in flight may still
    // have moved it on after the hang-up).
    QObject::connect(&harness.deviceManager(), &T388DeviceManager::statusChanged, &context, [&] {
        if (progressAtDrop.isEmpty())
            progressAtDrop = presets()->progress();
    });
    ops.clear();
    click(item(QStringLiteral("uploadKey")));
    ASSERT_TRUE(presets()->busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presets()->busy(); }, kUploadWaitMs)) << harness.linkReport();
    ASSERT_TRUE(hungUp) << "the upload ended before its third store, where the line was to go down: "
                        << ops.progress.join(" | ").toStdString() << "; " << harness.linkReport();
    // Past the time-out a store answer would have had: no late report.
    QTest::qWait(linkTimings().presetStoreAnswerMs + 100);
    EXPECT_TRUE(ops.failed.isEmpty());
    EXPECT_TRUE(ops.completed.isEmpty());
    // The text stays as it was; with busy false the slots card shows it dim.
    EXPECT_EQ(presets()->progress(), progressAtDrop);
    // It was a step of slot 8, the third stored.
    const QStringList steps = massUploadProgress(10);
    EXPECT_GE(steps.indexOf(progressAtDrop), steps.indexOf("Mass upload 3/10 · slot 8"))
        << progressAtDrop.toStdString();
    EXPECT_LT(steps.indexOf(progressAtDrop), steps.indexOf("Mass upload 4/10 · slot 7"))
        << progressAtDrop.toStdString();
    EXPECT_FALSE(presets()->storeBusy());
    EXPECT_EQ(presets()->activeSlot(), 0);
    EXPECT_EQ(harness.deviceManager().status(), QString("error"));
    EXPECT_FALSE(window->isVisible());

    // Opened again without the link: the list can be composed, not uploaded.
    ASSERT_TRUE(openWindow());
    click(item(QStringLiteral("addAllKey")));
    EXPECT_EQ(targetModel()->rowCount(), 10);
    EXPECT_FALSE(item(QStringLiteral("uploadKey"))->isEnabled());
    EXPECT_EQ(footer(), QString("Prepare the list offline; connect T388 via USB to enable final Mass Upload."));
    EXPECT_EQ(footerColour(), kTextDim);
}

TEST_F(MassUploadWindowTest, WhileAStoreRunsTheUploadKeyReadsUploading)
{
    ASSERT_TRUE(connectUsb()) << harness.deviceManager().lastError().toStdString();
    ASSERT_TRUE(openWindow());
    click(item(QStringLiteral("addAllKey")));
    click(item(QStringLiteral("targetRow3")));
    click(sourceRow(4));
    // Answers come late so the store is still running when the picture is taken.
    SimFaults slow;
    slow.latencyMs = 150;
    sim.processor().setFaults(slow);
    ops.clear();
    presets()->saveCurrentToSlot(4);
    ASSERT_TRUE(presets()->storeBusy());
    QQuickItem *key = item(QStringLiteral("uploadKey"));
    EXPECT_EQ(key->property("text").toString(), QString("Uploading…"));
    EXPECT_FALSE(key->isEnabled());
    harness.screenshotImage(QStringLiteral("massupload-busy"));
    EXPECT_TRUE(presets()->storeBusy()) << "the picture shows a running store";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ops.ended() > 0; }, kUploadWaitMs));
    EXPECT_EQ(key->property("text").toString(), QString("Upload to T388"));
    EXPECT_TRUE(key->isEnabled());
}
