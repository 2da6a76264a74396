// The System page inside the studio's own window against the simulated processor: a
// preview that a connect must leave alone (the window answers a readback that changes the
// mic EQ link with an edit of its own), and the readback rule for the controls that are
// never sent, on the System page and in the section rack.

#include "WindowHarness.h"

#include "../presets/PresetTestFiles.h"
#include "../support/TestFiles.h"
#include "link/DeviceMap.h"
#include "state/DeviceMemory.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace window_test;
using presettest::builtIn;
using t388test::readFile;
using t388test::writeFile;

namespace {

class SystemOnlineTest : public ::testing::Test
{
protected:
    void open(Link link)
    {
        WindowOptions options;
        options.transport = link;
        harness = std::make_unique<WindowHarness>(options);
        sim = std::make_unique<SimulatedProcessor>(link);
        harness->click(QStringLiteral("drawerEntry8"));
        ASSERT_TRUE(WindowHarness::waitUntil([&] { return page() && page()->isVisible() && page()->width() > 0; }));
        harness->settle();
    }

    // The page its host loaded; null until it is built.
    QQuickItem *page() const { return harness->itemInScene(QStringLiteral("systemWorkspaceImpl")); }

    QQuickItem *item(const QString &name) { return harness->reachableItem(name); }
    QQuickItem *below(QQuickItem *parent, const QString &name)
    {
        if (!parent)
            return nullptr;
        return qobject_cast<QQuickItem *>(findNamedObject(parent, name, [parent](QObject *o) {
            auto *i = qobject_cast<QQuickItem *>(o);
            return i && i->window() == parent->window() && i->isVisible();
        }));
    }
    QString text(const QString &name) { return item(name)->property("text").toString(); }
    QString textBelow(QQuickItem *parent, const QString &name)
    {
        QQuickItem *found = below(parent, name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    QStringList readouts(const QString &panel, const QString &channelPrefix, int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << textBelow(below(item(panel), channelPrefix + QString::number(i)), "readoutValue");
        return out;
    }

    // Focuses a control with a click and steps it with the arrow keys.
    void step(QQuickItem *control, Qt::Key key, int times)
    {
        ASSERT_NE(control, nullptr);
        harness->click(control);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasActiveFocus(); }, kStepWaitMs))
            << "the control takes the focus";
        for (int i = 0; i < times; ++i)
            harness->key(key);
    }

    bool connect()
    {
        harness->click(QStringLiteral("connectKey"));
        return harness->waitForStatus(QStringLiteral("connected"))
               && WindowHarness::waitUntil([&] { return page()->property("deviceConnected").toBool(); });
    }

    void resizeTo(QSize size)
    {
        harness->window()->resize(size);
        ASSERT_TRUE(WindowHarness::waitUntil([&] { return harness->window()->size() == size; }));
        harness->settle();
    }

    std::unique_ptr<WindowHarness> harness;
    std::unique_ptr<SimulatedProcessor> sim;
};

// A file whose mic EQ link differs from the processor's, previewed and then connected: the
// readback hydrates the engine, the window sends the processor's link back as the edit
// "mic.eqLink", and none of it may reach the staged file. After a disconnect the file is
// still the user's: its bytes as loaded, nothing "EDITED".
TEST_F(SystemOnlineTest, ConnectingDuringAPreviewLeavesTheStagedFileAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(open(Link::Bluetooth));
    T388PresetFileBridge *bridge = harness->presetFileBridge();
    const bool simLinked = readDeviceByte(sim->processor().activeMemory(), DeviceAddress::MicEqLink, 0) == 1;
    QByteArray source = builtIn(0);
    source[DeviceAddress::MicEqLink] = char(simLinked ? 0 : 1);
    fixPresetChecksum(source);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath("linked.t388");
    ASSERT_TRUE(writeFile(path, source));

    // Staged from the folder tab and previewed, by clicks.
    ASSERT_TRUE(bridge->setPresetFolder(QUrl::fromLocalFile(folder.path())));
    harness->click(QStringLiteral("libraryTab1"));
    harness->click(item("presetRow0"));
    ASSERT_EQ(bridge->sourcePath(), path);
    harness->click(item("previewUploadKey"));
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return page()->property("offlineEditMode").toBool(); }));
    EXPECT_EQ(text("previewUploadKey"), QString("Preview again"));
    EXPECT_EQ(harness->property("sectionWorkspace", "micEqLinked").toBool(), !simLinked);

    QSignalSpy edits(&harness->engine(), &StudioEngine::stateEdited);
    ASSERT_TRUE(connect()) << harness->deviceManager().lastError().toStdString();
    QStringList paths;
    for (const QList<QVariant> &edit : edits)
        paths << edit.at(0).toString();
    EXPECT_TRUE(paths.contains(QStringLiteral("mic.eqLink"))) << "the window answered the readback with an edit";
    EXPECT_EQ(harness->property("sectionWorkspace", "micEqLinked").toBool(), simLinked);
    EXPECT_EQ(text("stagedBadge"), QString("STAGED"));

    // What the page shows after a preview and a connect, at both window sizes, with the
    // bank's ten rows in the library list.
    harness->click(item("libraryTab0"));
    for (const QSize size : {QSize(1484, 920), QSize(1260, 800)}) {
        ASSERT_NO_FATAL_FAILURE(resizeTo(size));
        harness->moveAway();
        const QString name = QStringLiteral("systempage-online-%1x%2").arg(size.width()).arg(size.height());
        EXPECT_FALSE(harness->screenshot(name).isEmpty());
        // The two list cards alone, small enough to look at at 100 %.
        QQuickItem *library = item("libraryCard");
        QQuickItem *slotCard = item("slotsCard");
        const QRectF lists = library->mapRectToScene(QRectF(0, 0, library->width(), library->height()))
                                 .united(slotCard->mapRectToScene(QRectF(0, 0, slotCard->width(), slotCard->height())));
        EXPECT_FALSE(harness->screenshot(name + "-lists", lists.toAlignedRect()).isEmpty());
    }

    harness->click(QStringLiteral("connectKey"));
    ASSERT_TRUE(harness->waitForStatus(QStringLiteral("disconnected")));
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return !page()->property("deviceConnected").toBool(); }));
    EXPECT_FALSE(bridge->dirty());
    EXPECT_EQ(bridge->changedByteCount(), 0);
    EXPECT_EQ(bridge->deviceSlotImage(), presetToSlotImage(source));
    EXPECT_EQ(text("stagedBadge"), QString("STAGED"));
    EXPECT_EQ(text("statusLine"), QString("Offline · press Preview to inspect and edit this preset"));
    EXPECT_EQ(text("previewUploadKey"), QString("Preview"));
    QMetaObject::invokeMethod(page(), "savePresetCopy", Q_ARG(QVariant, QUrl::fromLocalFile(path + ".copy.t388")));
    EXPECT_EQ(readFile(path + ".copy.t388"), source);
    EXPECT_EQ(readFile(path), source);
}

// Every readback hands the controls that are never sent their read values again, also when
// none changed: a Recall of a slot that holds what the processor already holds drops the
// local values of the System page's faders and of the rack's Reverb knobs and mute flags.
TEST_F(SystemOnlineTest, AReadbackWithUnchangedValuesReturnsEveryLocalControlToItsReadValue)
{
    ASSERT_NO_FATAL_FAILURE(open(Link::Bluetooth));
    const QByteArray memory = sim->processor().activeMemory();
    ASSERT_TRUE(sim->processor().setSlot(0, memory.left(t388sim::SimProcessor::kSlotBytes)));
    const auto byteText = [&](int address, int offset = 0) {
        return QString::number(readDeviceByte(memory, address, -1) + offset);
    };
    const QStringList startup{byteText(11), byteText(12), byteText(18), byteText(19), byteText(29)};
    const QStringList recording{byteText(149, 1), byteText(150, 1)};
    const QStringList trigger{"-50", "6"};
    const auto showsReadValues = [&] {
        return readouts("startupLimitsPanel", "channel", 5) == startup
               && readouts("recordingGroup", "localChannel", 2) == recording
               && readouts("triggerGroup", "localChannel", 2) == trigger;
    };
    ASSERT_TRUE(connect()) << harness->deviceManager().lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(showsReadValues, kStepWaitMs))
        << readouts("startupLimitsPanel", "channel", 5).join(' ').toStdString();

    // Local edits on the System page.
    step(below(below(item("startupLimitsPanel"), "channel0"), "rackFader"), Qt::Key_Down, 3);
    step(below(below(item("recordingGroup"), "localChannel1"), "localFader"), Qt::Key_Down, 1);
    step(below(below(item("triggerGroup"), "localChannel0"), "localFader"), Qt::Key_Up, 2);
    ASSERT_NE(readouts("startupLimitsPanel", "channel", 5), startup);
    ASSERT_NE(readouts("recordingGroup", "localChannel", 2), recording);
    ASSERT_EQ(readouts("triggerGroup", "localChannel", 2), (QStringList{"-48", "6"}));

    // And in the rack: a Reverb knob and a mute of the Main bus.
    harness->click(QStringLiteral("drawerEntry2"));
    QQuickItem *reverb = nullptr;
    ASSERT_TRUE(WindowHarness::waitUntil([&] {
        reverb = harness->itemInScene(QStringLiteral("reverbRack"));
        return reverb && reverb->isVisible() && below(reverb, "knobCell0");
    }));
    const auto reverbCell = [&] { return below(below(reverb, "faderPanel"), "knobCell0"); };
    const double reverbRead = reverbCell()->property("localValue").toDouble();
    step(below(reverbCell(), "knob"), Qt::Key_Up, 4);
    ASSERT_NE(reverbCell()->property("localValue").toDouble(), reverbRead);
    harness->click(QStringLiteral("drawerEntry4"));
    QQuickItem *mainRack = nullptr;
    ASSERT_TRUE(WindowHarness::waitUntil([&] {
        mainRack = harness->itemInScene(QStringLiteral("mainRack"));
        return mainRack && mainRack->isVisible() && below(mainRack, "muteIconButton");
    }));
    const auto mainStrip = [&] { return below(below(below(mainRack, "faderPanel"), "mixerRow"), "channel0"); };
    harness->click(below(mainStrip(), "muteIconButton"));
    ASSERT_TRUE(mainStrip()->property("muted").toBool());

    // A Recall whose readback brings the same values.
    harness->click(QStringLiteral("drawerEntry8"));
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return page()->isVisible(); }));
    T388PresetManager *presets = harness->presetManager();
    QSignalSpy completed(presets, &T388PresetManager::operationCompleted);
    harness->click(item("recallKey"));
    ASSERT_TRUE(completed.wait(kStepWaitMs)) << presets->progress().toStdString() << "; " << harness->linkReport();
    ASSERT_EQ(sim->processor().activeMemory(), memory) << "the readback holds the same values";

    EXPECT_TRUE(QTest::qWaitFor(showsReadValues, kStepWaitMs));
    EXPECT_EQ(readouts("startupLimitsPanel", "channel", 5), startup);
    EXPECT_EQ(readouts("recordingGroup", "localChannel", 2), recording);
    EXPECT_EQ(readouts("triggerGroup", "localChannel", 2), trigger);
    harness->click(QStringLiteral("drawerEntry2"));
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return reverbCell() != nullptr; }));
    EXPECT_EQ(reverbCell()->property("localValue").toDouble(), reverbRead);
    harness->click(QStringLiteral("drawerEntry4"));
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return mainStrip() != nullptr; }));
    EXPECT_FALSE(mainStrip()->property("muted").toBool());
}

} // namespace
