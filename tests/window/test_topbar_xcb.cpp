// The top bar in the real window, driven with the mouse against the simulated processor:
// the connect stages, the player and mute frames as the processor receives them, the
// error paths, the transport switch and the support report.

#include "FileDialogDriver.h"
#include "WindowHarness.h"

#include "../support/TestFiles.h"

#include "link/sys/HidDevice.h"
#include "presets/PresetCodec.h"
#include "presets/T388PresetFileBridge.h"
#include "presets/T388PresetManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace window_test;

namespace {

constexpr int kModeNameOffset = 656;
constexpr int kModeNameLength = 16;

QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A mode name written into the processor's active memory (slot 1-based).
void putModeName(t388sim::SimProcessor &processor, int slot, const QByteArray &name)
{
    QByteArray image = processor.activeMemory();
    QByteArray field(kModeNameLength, '\0');
    field.replace(0, qMin<int>(name.size(), kModeNameLength), name.left(kModeNameLength));
    image.replace(kModeNameOffset + kModeNameLength * (slot - 1), kModeNameLength, field);
    ASSERT_TRUE(processor.setActiveMemory(image));
}

QString modeNameOf(const QByteArray &image, int slot)
{
    const QByteArray field = image.mid(kModeNameOffset + kModeNameLength * (slot - 1), kModeNameLength);
    return QString::fromLatin1(field.left(field.indexOf('\0') < 0 ? field.size() : field.indexOf('\0'))).trimmed();
}

class TopBarDriver
{
public:
    explicit TopBarDriver(WindowHarness &h)
        : harness(h)
    {
    }

    QString text(const QString &name) const { return harness.property(name, "text").toString(); }
    bool enabled(const QString &name) const { return harness.property(name, "enabled").toBool(); }
    bool checked(const QString &name) const { return harness.property(name, "checked").toBool(); }
    QString icon(const QString &name) const { return harness.property(name, "iconName").toString(); }
    QString statusWord() const { return text("statusWord"); }
    bool liveShown() const { return harness.property("liveIndicator", "visible").toBool(); }

    // Rests the pointer on the item and returns the tooltip text once it shows ("" if
    // no tooltip appears).
    QString toolTipOf(const QString &hoverName, const QString &toolTipName)
    {
        harness.moveAway();
        harness.waitUntil([&] { return !harness.property(toolTipName, "visible").toBool(); }, 2000);
        harness.hover(hoverName);
        const bool shown = harness.waitUntil([&] { return harness.property(toolTipName, "visible").toBool(); }, 3000);
        const QString tip = shown ? harness.property(toolTipName, "text").toString() : QString();
        harness.moveAway();
        return tip;
    }
    QString statusToolTip() { return toolTipOf(QStringLiteral("statusHover"), QStringLiteral("statusToolTip")); }

    bool connectByClick()
    {
        harness.click(QStringLiteral("connectKey"));
        return harness.waitForStatus(QStringLiteral("connected")) && harness.waitUntil([&] { return liveShown(); });
    }

    WindowHarness &harness;
};

// --- Against the simulator on either link ------------------------------------------------

class TopBarLinkTest : public ::testing::TestWithParam<Link>
{
protected:
    WindowHarness harness{WindowOptions{GetParam(), scaledTimings(), {}}};
    SimulatedProcessor sim{GetParam()};
    TopBarDriver bar{harness};
};

TEST_P(TopBarLinkTest, ConnectShowsEveryStageThenLiveAndTheDeviceSlot)
{
    sim.processor().setActiveSlot(2);
    const QString expectedMode = modeNameOf(sim.processor().activeMemory(), 3);
    ASSERT_FALSE(expectedMode.isEmpty());

    EXPECT_EQ(bar.statusWord(), "OFFLINE");
    EXPECT_EQ(bar.text("presetKindLine"), "NO PRESET");
    EXPECT_EQ(bar.text("presetNameLine"), "OFFLINE");
    EXPECT_EQ(bar.statusToolTip(), "No device");

    // What the keys allow at each status, taken as each status is announced.
    struct Snapshot
    {
        QString status, word, connectText;
        bool connectEnabled, modeEnabled, playerEnabled;
    };
    QList<Snapshot> snapshots;
    QObject context;
    QObject::connect(&harness.deviceManager(), &T388DeviceManager::statusChanged, &context, [&] {
        snapshots.append({harness.deviceManager().status(), bar.statusWord(), bar.text("connectKey"),
                          bar.enabled("connectKey"), bar.enabled("btKey") && bar.enabled("usbKey"),
                          bar.enabled("rewindKey") || bar.enabled("playPauseKey") || bar.enabled("forwardKey")
                              || bar.enabled("muteKey")});
    });

    ASSERT_TRUE(bar.connectByClick()) << harness.deviceManager().lastError().toStdString();

    QStringList words;
    for (const Snapshot &s : snapshots)
        words << s.word;
    EXPECT_EQ(words, QStringList({"CONNECT", "SYNC", "ONLINE"}));
    for (const Snapshot &s : snapshots) {
        const bool online = s.status == QLatin1String("connected");
        EXPECT_EQ(s.connectText, "Disconnect") << s.status.toStdString();
        EXPECT_EQ(s.connectEnabled, online) << s.status.toStdString();
        EXPECT_EQ(s.modeEnabled, online) << s.status.toStdString();
        EXPECT_EQ(s.playerEnabled, online) << s.status.toStdString();
    }

    EXPECT_TRUE(bar.liveShown());
    EXPECT_EQ(bar.text("presetKindLine"), "DEVICE SLOT 03");
    EXPECT_EQ(bar.text("presetNameLine"), expectedMode);
    EXPECT_EQ(bar.icon("connectKey"), "unplug");
    EXPECT_TRUE(bar.checked("connectKey"));
    EXPECT_EQ(bar.statusToolTip(), harness.deviceManager().portLabel());
    EXPECT_TRUE(bar.statusToolTip().endsWith(QStringLiteral(" · LIVE")));

    if (GetParam() == Link::Bluetooth) {
        harness.screenshot(QStringLiteral("window-online"));
        harness.screenshot(QStringLiteral("window-online-bar-right"), QRect(600, 0, 884, 76));
    }
}

TEST_P(TopBarLinkTest, DisconnectResetsPlayMuteLiveAndTheTooltip)
{
    ASSERT_TRUE(bar.connectByClick());
    harness.click(QStringLiteral("playPauseKey"));
    harness.click(QStringLiteral("muteKey"));
    ASSERT_TRUE(harness.waitUntil([&] { return bar.checked("muteKey"); }));
    EXPECT_EQ(bar.icon("playPauseKey"), "pause");

    harness.click(QStringLiteral("connectKey"));
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("disconnected")));
    EXPECT_EQ(bar.statusWord(), "OFFLINE");
    EXPECT_EQ(bar.icon("playPauseKey"), "play");
    EXPECT_FALSE(bar.checked("playPauseKey"));
    EXPECT_FALSE(bar.checked("muteKey"));
    EXPECT_FALSE(harness.property("muteKey", "danger").toBool());
    EXPECT_FALSE(bar.liveShown());
    EXPECT_EQ(bar.text("connectKey"), "Connect");
    EXPECT_EQ(bar.icon("connectKey"), "cable");
    EXPECT_EQ(bar.text("presetKindLine"), "NO PRESET");
    EXPECT_EQ(bar.statusToolTip(), "No device");
    for (const char *key : {"rewindKey", "playPauseKey", "forwardKey", "muteKey"})
        EXPECT_FALSE(bar.enabled(QString::fromLatin1(key))) << key;
}

TEST_P(TopBarLinkTest, LinkLostInLiveShowsErrorAndConnectStartsAfresh)
{
    ASSERT_TRUE(bar.connectByClick());
    harness.click(QStringLiteral("playPauseKey"));

    sim.frontEnd().hangUp();
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("error")));
    EXPECT_EQ(bar.statusWord(), "ERROR");
    EXPECT_EQ(harness.property("statusWord", "color").value<QColor>(), QColor("#FF6B75"));
    EXPECT_FALSE(bar.liveShown());
    EXPECT_EQ(bar.icon("playPauseKey"), "play");
    for (const char *key : {"rewindKey", "playPauseKey", "forwardKey", "muteKey"})
        EXPECT_FALSE(bar.enabled(QString::fromLatin1(key))) << key;
    EXPECT_EQ(bar.text("connectKey"), "Connect");
    EXPECT_TRUE(bar.enabled("connectKey"));
    const QString error = harness.deviceManager().lastError();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bar.statusToolTip(), error);

    QStringList seen;
    QObject context;
    QObject::connect(&harness.deviceManager(), &T388DeviceManager::statusChanged, &context,
                     [&] { seen << harness.deviceManager().status() + '|' + harness.deviceManager().lastError(); });
    harness.click(QStringLiteral("connectKey"));
    ASSERT_FALSE(seen.isEmpty());
    // A fresh connect: the old error is gone as it starts.
    EXPECT_EQ(seen.first(), "connecting|");
}

TEST_P(TopBarLinkTest, OtherModeWhileOnlineDropsTheLinkWithoutReconnecting)
{
    ASSERT_TRUE(bar.connectByClick());
    const bool usb = GetParam() == Link::Usb;
    const QString same = usb ? QStringLiteral("usbKey") : QStringLiteral("btKey");
    const QString other = usb ? QStringLiteral("btKey") : QStringLiteral("usbKey");

    harness.click(same);
    EXPECT_TRUE(harness.deviceManager().connected());
    EXPECT_EQ(bar.statusWord(), "ONLINE");

    harness.click(other);
    EXPECT_EQ(harness.deviceManager().status(), "disconnected");
    EXPECT_EQ(bar.statusWord(), "OFFLINE");
    EXPECT_TRUE(bar.checked(other));
    EXPECT_FALSE(bar.checked(same));
    EXPECT_EQ(QSettings().value(QStringLiteral("t388/transportMode")).toString(), usb ? "bt" : "usb");
    // No connect follows on its own: the status stays put well past a probe's delay.
    EXPECT_FALSE(harness.waitUntil([&] { return harness.deviceManager().status() != "disconnected"; }, 800));
}

TEST_P(TopBarLinkTest, PresetOperationHidesLiveButKeepsOnline)
{
    sim.processor().setActiveSlot(0);
    ASSERT_TRUE(bar.connectByClick());
    EXPECT_EQ(bar.text("presetKindLine"), "DEVICE SLOT 01");
    auto *presets = harness.presetManager();
    ASSERT_NE(presets, nullptr);

    presets->recallMode(4);
    ASSERT_TRUE(presets->busy());
    EXPECT_FALSE(bar.liveShown());
    EXPECT_EQ(bar.statusWord(), "ONLINE");
    EXPECT_TRUE(bar.enabled("rewindKey"));

    // The recall ends live again, on the recalled slot with its name from the new readback.
    ASSERT_TRUE(harness.waitUntil([&] { return !presets->busy() && bar.liveShown(); }, kConnectWaitMs));
    EXPECT_EQ(bar.text("presetKindLine"), "DEVICE SLOT 04");
    EXPECT_EQ(bar.text("presetNameLine"), modeNameOf(sim.processor().activeMemory(), 4));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, TopBarLinkTest, ::testing::Values(Link::Bluetooth, Link::Usb),
                         [](const ::testing::TestParamInfo<Link> &info) { return linkName(info.param); });

// --- The exact frames over the Bluetooth line ---------------------------------------------

class TopBarFramesTest : public ::testing::Test
{
protected:
    WindowHarness harness;
    SimulatedProcessor sim{Link::Bluetooth};
    TopBarDriver bar{harness};

    QByteArray clickAndTakeFrame(const QString &key, quint8 command)
    {
        sim.processor().clearFrames();
        harness.click(key);
        const QList<t388sim::SimFrame> frames = sim.waitForCommand(command);
        EXPECT_EQ(frames.size(), 1) << key.toStdString();
        return frames.isEmpty() ? QByteArray() : frames.first().raw;
    }
};

TEST_F(TopBarFramesTest, PlayerAndMuteKeysSendTheirFrames)
{
    ASSERT_TRUE(bar.connectByClick());

    EXPECT_EQ(clickAndTakeFrame("rewindKey", 0x06).toHex(' '), hexBytes("AA0306 0005F2").toHex(' '));

    EXPECT_EQ(clickAndTakeFrame("playPauseKey", 0x06).toHex(' '), hexBytes("AA030602 05F0").toHex(' '));
    EXPECT_EQ(bar.icon("playPauseKey"), "pause");
    EXPECT_TRUE(bar.checked("playPauseKey"));
    EXPECT_TRUE(harness.property("playPauseKey", "neonAccent").toBool());

    EXPECT_EQ(clickAndTakeFrame("playPauseKey", 0x06).toHex(' '), hexBytes("AA030602 05F0").toHex(' '));
    EXPECT_EQ(bar.icon("playPauseKey"), "play");
    EXPECT_FALSE(bar.checked("playPauseKey"));

    EXPECT_EQ(clickAndTakeFrame("forwardKey", 0x06).toHex(' '), hexBytes("AA030601 05F1").toHex(' '));

    // Mute on: the key lights red once the frame went out; mute off: it goes dark again.
    EXPECT_EQ(clickAndTakeFrame("muteKey", 0x15).toHex(' '), hexBytes("AA031501 00E7").toHex(' '));
    EXPECT_TRUE(harness.waitUntil([&] { return bar.checked("muteKey"); }));
    EXPECT_TRUE(harness.property("muteKey", "danger").toBool());
    harness.screenshot(QStringLiteral("topbar-muted"), QRect(600, 0, 884, 76));

    EXPECT_EQ(clickAndTakeFrame("muteKey", 0x15).toHex(' '), hexBytes("AA031500 00E8").toHex(' '));
    EXPECT_FALSE(bar.checked("muteKey"));
    EXPECT_FALSE(harness.property("muteKey", "danger").toBool());

    // The keys said nothing else to the processor.
    EXPECT_TRUE(sim.processor().frames(0x06).isEmpty());
}

TEST_F(TopBarFramesTest, PlayerKeysSendNothingWhileOffline)
{
    for (const char *key : {"rewindKey", "playPauseKey", "forwardKey", "muteKey"})
        harness.click(QString::fromLatin1(key));
    EXPECT_EQ(bar.icon("playPauseKey"), "play");
    EXPECT_FALSE(bar.checked("muteKey"));
    EXPECT_TRUE(sim.processor().frames().isEmpty());
}

// --- Error paths ----------------------------------------------------------------------------

TEST(TopBarErrors, UsbWithoutAProcessorShowsTheNotFoundLabelAndTheError)
{
    QTemporaryDir emptyTree;
    ASSERT_TRUE(emptyTree.isValid());
    ASSERT_TRUE(QDir(emptyTree.path()).mkpath(QStringLiteral("class")));
    t388sys::setHidTestRootsForTesting(t388sys::HidTestRoots{emptyTree.filePath("class"), emptyTree.path(), {}});
    {
        WindowHarness harness{WindowOptions{Link::Usb, scaledTimings(), {}}};
        TopBarDriver bar{harness};
        EXPECT_TRUE(bar.checked("usbKey"));
        harness.click(QStringLiteral("connectKey"));
        ASSERT_TRUE(harness.waitForStatus(QStringLiteral("error")));
        EXPECT_EQ(bar.statusWord(), "ERROR");
        EXPECT_EQ(harness.deviceManager().portLabel(), "USB HID DSP AUDIO not found");
        const QString error = harness.deviceManager().lastError();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(bar.statusToolTip(), error);
        EXPECT_EQ(bar.text("connectKey"), "Connect");
    }
    t388sys::setHidTestRootsForTesting(std::nullopt);
}

TEST(TopBarErrors, BluetoothWithNoPortsShowsTheText)
{
    WindowHarness harness;
    TopBarDriver bar{harness};
    harness.click(QStringLiteral("connectKey"));
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("error")));
    EXPECT_EQ(bar.statusWord(), "ERROR");
    EXPECT_EQ(harness.deviceManager().portLabel(), "No BT COM port");
    EXPECT_EQ(bar.statusToolTip(), "Tidak ada COM port Windows yang tersedia untuk Bluetooth SPP.");
    harness.screenshot(QStringLiteral("topbar-error"), QRect(600, 0, 884, 110));

    // The other mode in "error": disconnected, the error cleared, the tooltip back to the label.
    harness.click(QStringLiteral("usbKey"));
    EXPECT_EQ(harness.deviceManager().status(), "disconnected");
    EXPECT_EQ(bar.statusWord(), "OFFLINE");
    EXPECT_TRUE(harness.deviceManager().lastError().isEmpty());
    EXPECT_TRUE(bar.checked("usbKey"));
    EXPECT_EQ(bar.statusToolTip(), "No device");
}

// --- Support report through the bar's dialog -----------------------------------------------

class SupportReportTest : public ::testing::Test
{
protected:
    WindowHarness harness;
    TopBarDriver bar{harness};
    QTemporaryDir folder;

    // The user's way: the Support key opens the dialog, the name is typed into the
    // dialog's file name field and Save is clicked. Only the folder is injected (the
    // dialog's currentFolder), as a user would have browsed to it.
    QObject *openDialog()
    {
        harness.click(QStringLiteral("supportKey"));
        QObject *dialog = harness.object(QStringLiteral("supportReportDialog"));
        if (dialog && !harness.waitUntil([&] { return dialog->property("visible").toBool(); }))
            ADD_FAILURE() << "the support report dialog did not open";
        return dialog;
    }

    void saveThroughDialog(const QString &folderPath, const QString &fileName)
    {
        QObject *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->setProperty("currentFolder", QUrl::fromLocalFile(folderPath)));
        QQuickItem *field = harness.item(QStringLiteral("fileNameTextField"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(harness.waitUntil([&] { return field->isVisible(); }));
        harness.click(field);
        harness.key(Qt::Key_A, Qt::ControlModifier);
        harness.typeText(fileName);
        ASSERT_EQ(field->property("text").toString(), fileName);
        harness.click(saveButton());
        ASSERT_TRUE(harness.waitUntil([&] { return !dialog->property("visible").toBool(); }));
    }

    QQuickItem *saveButton()
    {
        QQuickItem *key = harness.fileDialogAcceptKey();
        if (!key)
            ADD_FAILURE() << "the dialog has no accept key";
        return key;
    }

    static QString schemaOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<unreadable>");
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("schema")).toString();
    }
};

TEST_F(SupportReportTest, DialogOpensInSaveModeAndCancelDoesNothing)
{
    QObject *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), "Save T388 support report");
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList({"JSON support report (*.json)"}));
    EXPECT_EQ(dialog->property("fileMode").toInt(), 2 /* FileDialog.SaveFile */);
    EXPECT_EQ(harness.property(QStringLiteral("fileNameTextField"), "text").toString(),
              "Velquart-T388-support-report.json");
    harness.screenshot(QStringLiteral("support-dialog"));
    harness.key(Qt::Key_Escape);
    EXPECT_TRUE(harness.waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_TRUE(harness.deviceManager().lastError().isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// Qt's own dialog stands in on Linux: its accept key reads "Save", the first opening starts
// in the documents folder with the suggested name, each later one in the folder of the last
// report, and a typed absolute path is written where it points.
TEST_F(SupportReportTest, TheDialogSaysSaveStartsInDocumentsThenTheLastFolderAndTakesATypedAbsolutePath)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir(documents).exists()) << "made by the start-up routine";
    QObject *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("acceptLabel").toString(), QString("Save"));
    QQuickItem *accept = saveButton();
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->property("text").toString(), QString("Save"));
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(documents));
    EXPECT_EQ(harness.property(QStringLiteral("fileNameTextField"), "text").toString(),
              "Velquart-T388-support-report.json");
    harness.key(Qt::Key_Escape);
    ASSERT_TRUE(harness.waitUntil([&] { return !dialog->property("visible").toBool(); }));

    // A typed absolute path, while the dialog shows the documents folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString typed = elsewhere.filePath(QStringLiteral("typed report"));
    ASSERT_NO_FATAL_FAILURE(saveThroughDialog(documents, typed));
    EXPECT_TRUE(harness.deviceManager().lastError().isEmpty()) << harness.deviceManager().lastError().toStdString();
    EXPECT_EQ(schemaOf(typed + ".json"), "velquart-t388-support-report-v1");
    EXPECT_FALSE(QFileInfo::exists(documents + "/" + typed + ".json"));

    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(elsewhere.path()))
        << "the folder last used";
    harness.key(Qt::Key_Escape);
}

TEST_F(SupportReportTest, SavedFileGetsJsonAppendedWhenMissing)
{
    struct Case
    {
        const char *chosen;
        const char *written;
    };
    const Case cases[] = {
        {"report", "report.json"},    {"already.json", "already.json"},          {"UPPER.JSON", "UPPER.JSON"},
        {"mixed.Json", "mixed.Json"}, {"notes.json.txt", "notes.json.txt.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        saveThroughDialog(folder.path(), QString::fromLatin1(c.chosen));
        const QString written = folder.filePath(QString::fromLatin1(c.written));
        EXPECT_TRUE(QFile::exists(written));
        EXPECT_EQ(schemaOf(written), "velquart-t388-support-report-v1");
    }
    EXPECT_TRUE(harness.deviceManager().lastError().isEmpty());
    EXPECT_EQ(bar.statusWord(), "OFFLINE");
}

// Saving a report onto an existing file asks first, naming the file written: No leaves the
// file as it was, Yes replaces it.
TEST_F(SupportReportTest, ReplacingAReportAsksFirstAndNoLeavesTheFile)
{
    FileDialogDriver dialogs{harness};
    const QString kept = folder.filePath(QStringLiteral("keep.json"));
    ASSERT_NO_FATAL_FAILURE(saveThroughDialog(folder.path(), QStringLiteral("keep.json")));
    const QByteArray first = t388test::readFile(kept);
    ASSERT_EQ(schemaOf(kept), "velquart-t388-support-report-v1");

    for (const char *answer : {"No", "Yes"}) {
        SCOPED_TRACE(answer);
        ASSERT_NO_FATAL_FAILURE(saveThroughDialog(folder.path(), QStringLiteral("keep")));
        QObject *question = harness.object(QStringLiteral("replaceReportDialog"));
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(harness.waitUntil([&] { return question->property("visible").toBool(); }));
        EXPECT_EQ(question->property("text").toString(), "Replace " + kept + "?");
        EXPECT_EQ(t388test::readFile(kept), first) << "nothing replaced before the answer";
        if (QLatin1String(answer) == QLatin1String("No"))
            harness.screenshot(QStringLiteral("support-report-replace-question"));
        QQuickItem *key = dialogs.key(QString::fromLatin1(answer));
        ASSERT_NE(key, nullptr);
        harness.click(key);
        ASSERT_TRUE(harness.waitUntil([&] { return !question->property("visible").toBool(); }));
    }
    const QByteArray replaced = t388test::readFile(kept);
    EXPECT_NE(replaced, first) << "Yes wrote the newer report";
    EXPECT_EQ(schemaOf(kept), "velquart-t388-support-report-v1");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.json"});
    EXPECT_TRUE(harness.deviceManager().lastError().isEmpty());
}

// The suggested name leaves "Save" enabled, an emptied field disables it, and Return saves.
TEST_F(SupportReportTest, TypingANameEnablesSaveAndReturnSaves)
{
    FileDialogDriver dialogs{harness};
    QObject *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder.path())));
    QQuickItem *accept = saveButton();
    ASSERT_NE(accept, nullptr);
    EXPECT_TRUE(accept->isEnabled()) << "the suggested name";
    ASSERT_NO_FATAL_FAILURE(dialogs.typeName(QString()));
    EXPECT_FALSE(accept->isEnabled());
    harness.typeText(QStringLiteral("by return #1"));
    EXPECT_TRUE(accept->isEnabled());
    harness.key(Qt::Key_Return);
    ASSERT_TRUE(harness.waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(schemaOf(folder.filePath(QStringLiteral("by return #1.json"))), "velquart-t388-support-report-v1");
}

// The name field has the keyboard at every opening with the proposed name selected: what is
// typed at once replaces it.
TEST_F(SupportReportTest, TheNameFieldHasTheKeyboardWithTheProposedNameSelected)
{
    FileDialogDriver dialogs{harness};
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    for (const QString &name : {QStringLiteral("typed at once"), QStringLiteral("and again")}) {
        SCOPED_TRACE(name.toStdString());
        QObject *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialogs.typedName(), "Velquart-T388-support-report.json");
        harness.typeText(name);
        EXPECT_EQ(dialogs.typedName(), name);
        harness.key(Qt::Key_Return);
        ASSERT_TRUE(harness.waitUntil([&] { return !dialog->property("visible").toBool(); }));
        EXPECT_EQ(schemaOf(documents + "/" + name + ".json"), "velquart-t388-support-report-v1");
    }
}

// Only a report that was written moves where the next one starts: a refused name and a
// declined replace leave it in the documents folder.
TEST_F(SupportReportTest, ARefusedOrDeclinedReportMovesNotWhereTheNextStarts)
{
    FileDialogDriver dialogs{harness};
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(t388test::writeFile(elsewhere.filePath("taken.json"), QByteArray("{}")));
    const struct
    {
        QString typed;
        bool asked;
    } cases[] = {
        {elsewhere.path() + "/", false},
        {".json", false},
        {".JSON", false},
        {elsewhere.filePath("taken"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QObject *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialogs.shownByQt("QQuickFileDialogImpl"), documents);
        ASSERT_NO_FATAL_FAILURE(dialogs.typeName(c.typed));
        harness.key(Qt::Key_Return);
        ASSERT_TRUE(harness.waitUntil([&] { return !dialog->property("visible").toBool(); }));
        if (c.asked) {
            QObject *question = harness.object(QStringLiteral("replaceReportDialog"));
            ASSERT_TRUE(harness.waitUntil([&] { return question->property("visible").toBool(); }));
            harness.click(dialogs.key(QStringLiteral("No")));
            ASSERT_TRUE(harness.waitUntil([&] { return !question->property("visible").toBool(); }));
            EXPECT_EQ(t388test::readFile(elsewhere.filePath("taken.json")), QByteArray("{}"));
        } else {
            EXPECT_EQ(harness.deviceManager().lastError(), "Lokasi support report tidak valid.");
        }
    }
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"taken.json"});
    EXPECT_FALSE(QFileInfo::exists(documents + "/.json"));
    QObject *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogs.shownByQt("QQuickFileDialogImpl"), documents);
    harness.key(Qt::Key_Escape);
}

// A typed name of an existing folder enters that folder with an empty name and writes
// nothing; a name typed there is written there.
TEST_F(SupportReportTest, ATypedFolderNameEntersThatFolder)
{
    FileDialogDriver dialogs{harness};
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir(documents).mkpath("reports"));
    QObject *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(dialogs.typeName(QStringLiteral("reports")));
    harness.key(Qt::Key_Return);
    ASSERT_TRUE(harness.waitUntil([&] { return dialogs.shownByQt("QQuickFileDialogImpl") == documents + "/reports"; }));
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialogs.typedName(), QString());
    EXPECT_FALSE(QFileInfo::exists(documents + "/reports.json"));
    harness.typeText(QStringLiteral("in reports"));
    harness.key(Qt::Key_Return);
    ASSERT_TRUE(harness.waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(schemaOf(documents + "/reports/in reports.json"), "velquart-t388-support-report-v1");
}

// The replace question's keys are in one place and of one size at every opening.
TEST_F(SupportReportTest, TheReplaceQuestionKeepsItsKeysInPlace)
{
    FileDialogDriver dialogs{harness};
    ASSERT_NO_FATAL_FAILURE(saveThroughDialog(folder.path(), QStringLiteral("keep.json")));
    QObject *question = harness.object(QStringLiteral("replaceReportDialog"));
    ASSERT_NE(question, nullptr);
    QRectF firstYes;
    QRectF firstNo;
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_NO_FATAL_FAILURE(saveThroughDialog(folder.path(), QStringLiteral("keep")));
        ASSERT_TRUE(harness.waitUntil([&] { return question->property("visible").toBool(); }));
        harness.settle();
        const QRectF yes = FileDialogDriver::sceneRect(dialogs.key(QStringLiteral("Yes")));
        const QRectF no = FileDialogDriver::sceneRect(dialogs.key(QStringLiteral("No")));
        ASSERT_FALSE(yes.isEmpty() || no.isEmpty());
        if (opening == 1) {
            firstYes = yes;
            firstNo = no;
        }
        EXPECT_EQ(yes, firstYes);
        EXPECT_EQ(no, firstNo);
        harness.click(dialogs.key(QStringLiteral("No")));
        ASSERT_TRUE(harness.waitUntil([&] { return !question->property("visible").toBool(); }));
    }
}

TEST_F(SupportReportTest, UnwritableFolderShowsTheTextInTheTooltip)
{
    // A folder that cannot exist: its parent is a regular file. The name carries markup,
    // which the tooltip shows as it is.
    const QString blocker = folder.filePath(QStringLiteral("plain-file"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString chosen = blocker + QStringLiteral("/<b>x</b>/report");
    saveThroughDialog(blocker + QStringLiteral("/<b>x</b>"), QStringLiteral("report"));
    const QString expected = QStringLiteral("Tidak dapat membuat support report: ") + chosen + QStringLiteral(".json");
    EXPECT_EQ(harness.deviceManager().lastError(), expected);
    EXPECT_EQ(bar.statusWord(), "OFFLINE");
    EXPECT_EQ(bar.statusToolTip(), expected);
    EXPECT_EQ(harness.objectIn(QStringLiteral("statusToolTip"), QStringLiteral("toolTipText"))
                  ->property("textFormat")
                  .toInt(),
              0 /* Text.PlainText */);
}

// --- Markup in device and file names ----------------------------------------------------------

TEST(TopBarMarkup, ModeNameWithMarkupIsShownLiterally)
{
    WindowHarness harness;
    SimulatedProcessor sim{Link::Bluetooth};
    putModeName(sim.processor(), 3, QByteArrayLiteral("<b>x</b>"));
    sim.processor().setActiveSlot(2);
    TopBarDriver bar{harness};
    ASSERT_TRUE(bar.connectByClick());

    EXPECT_EQ(bar.text("presetNameLine"), "<b>x</b>");
    EXPECT_EQ(harness.property("presetNameLine", "textFormat").toInt(), 0 /* Text.PlainText */);
    EXPECT_EQ(bar.toolTipOf(QStringLiteral("presetContextHover"), QStringLiteral("presetContextToolTip")),
              QStringLiteral("DEVICE SLOT 03 — <b>x</b>"));
    harness.hover(QStringLiteral("presetContextHover"));
    harness.waitUntil([&] { return harness.property("presetContextToolTip", "visible").toBool(); }, 3000);
    harness.screenshot(QStringLiteral("topbar-markup-mode-name"), QRect(600, 0, 884, 110));
}

TEST(TopBarMarkup, StagedPresetNameWithMarkupIsShownLiterally)
{
    WindowHarness harness;
    TopBarDriver bar{harness};
    QTemporaryDir folder;
    QByteArray preset(kPresetFileSize, '\0');
    const QByteArray name = QByteArrayLiteral("<img src=x.png>");
    preset.replace(kPresetNameOffset, name.size(), name);
    fixPresetChecksum(preset);
    const QString path = folder.filePath(QStringLiteral("MARKUP.t388"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(preset), preset.size());
    }
    auto *bridge = harness.presetFileBridge();
    ASSERT_NE(bridge, nullptr);
    ASSERT_TRUE(bridge->loadFile(QUrl::fromLocalFile(path))) << bridge->lastError().toStdString();

    EXPECT_EQ(bar.text("presetKindLine"), "PC STAGED");
    EXPECT_EQ(bar.text("presetNameLine"), "<img src=x.png>");
    EXPECT_EQ(harness.property("presetNameLine", "textFormat").toInt(), 0 /* Text.PlainText */);
    harness.hover(QStringLiteral("presetContextHover"));
    harness.waitUntil([&] { return harness.property("presetContextToolTip", "visible").toBool(); }, 3000);
    harness.screenshot(QStringLiteral("topbar-markup-preset-name"), QRect(600, 0, 884, 110));
}

} // namespace
