// The top bar in the real window, driven with the mouse against the simulated processor:
// the connect stages, the player and mute frames as the processor receives them, the
// error paths, the transport switch and the support report.

#include "DesktopDialogDriver.h"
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

// Mode names sit in the active memory as 16-byte fields from byte 656; slot n's field starts at
// 656 + 16 * (n - 1), e.g. slot 3 at 688.
constexpr int kModeNameOffset = 656;
constexpr int kModeNameLength = 16;

QByteArray hexBytes(const char *hex)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the spaces in the expected
    // frames only make them easier to read.
    return QByteArray::fromHex(hex);
}

// A mode name written into the processor's active memory (slot 1-based).
void putModeName(t388sim::SimProcessor &processor, int slot, const QByteArray &name)
{
    // Works on a copy of the active memory and sets it back whole.
    QByteArray image = processor.activeMemory();
    // The field starts as 16 NULs: a shorter name keeps NUL padding after it, and a longer one is
    // cut to 16 bytes.
    QByteArray field(kModeNameLength, '\0');
    field.replace(0, qMin<int>(name.size(), kModeNameLength), name.left(kModeNameLength));
    image.replace(kModeNameOffset + kModeNameLength * (slot - 1), kModeNameLength, field);
    // Fails the calling test if the processor rejects the new image.
    ASSERT_TRUE(processor.setActiveMemory(image));
}

QString modeNameOf(const QByteArray &image, int slot)
{
    // Slot is 1-based, as in putModeName: slot 1 reads bytes 656 to 671.
    const QByteArray field = image.mid(kModeNameOffset + kModeNameLength * (slot - 1), kModeNameLength);
    // Takes the bytes up to the first NUL, or the whole field when there is none, reads them as
    // Latin-1 and trims spaces; e.g. "POP" followed by 13 NULs gives "POP".
    return QString::fromLatin1(field.left(field.indexOf('\0') < 0 ? field.size() : field.indexOf('\0'))).trimmed();
}

// Reads the top bar's items by object name through the harness. It keeps a reference to the
// harness, so the harness must be built before it and outlive it.
class TopBarDriver
{
public:
    explicit TopBarDriver(WindowHarness &h)
        : harness(h)
    {
    }

    // Each reader goes through harness.property, which looks the item up by name on every call, so
    // values are current at the time of the call.
    QString text(const QString &name) const { return harness.property(name, "text").toString(); }
    bool enabled(const QString &name) const { return harness.property(name, "enabled").toBool(); }
    bool checked(const QString &name) const { return harness.property(name, "checked").toBool(); }
    QString icon(const QString &name) const { return harness.property(name, "iconName").toString(); }
    QString statusWord() const { return text("statusWord"); }
    // The LIVE indicator counts as shown only when its visible property is true.
    bool liveShown() const { return harness.property("liveIndicator", "visible").toBool(); }

    // Rests the pointer on the item and returns the tooltip text once it shows ("" if
    // no tooltip appears).
    QString toolTipOf(const QString &hoverName, const QString &toolTipName)
    {
        // The pointer leaves first and any earlier tooltip is given up to 2 s to hide, so that the
        // text read below belongs to this hover and not to a tooltip still showing.
        harness.moveAway();
        harness.waitUntil([&] { return !harness.property(toolTipName, "visible").toBool(); }, 2000);
        harness.hover(hoverName);
        // Up to 3 s for the tooltip to appear; if it does not, the result is the empty string.
        const bool shown = harness.waitUntil([&] { return harness.property(toolTipName, "visible").toBool(); }, 3000);
        const QString tip = shown ? harness.property(toolTipName, "text").toString() : QString();
        harness.moveAway();
        return tip;
    }
    // The status tooltip shows "No device" offline, the port label online and the last error in
    // "error".
    QString statusToolTip() { return toolTipOf(QStringLiteral("statusHover"), QStringLiteral("statusToolTip")); }

    bool connectByClick()
    {
        // The connect key toggles: the same key disconnects while a link is up.
        harness.click(QStringLiteral("connectKey"));
        // True only when the status reaches "connected" and the LIVE indicator then shows; the
        // second wait runs only if the first succeeds.
        return harness.waitForStatus(QStringLiteral("connected")) && harness.waitUntil([&] { return liveShown(); });
    }

    WindowHarness &harness;
};

// --- Against the simulator on either link ------------------------------------------------

class TopBarLinkTest : public ::testing::TestWithParam<Link>
{
protected:
    // The window and the simulated processor use the same link, taken from the test parameter;
    // members are built in this order, so bar gets a harness that already exists.
    WindowHarness harness{WindowOptions{GetParam(), patientTimings(), {}}};
    SimulatedProcessor sim{GetParam()};
    TopBarDriver bar{harness};
};

TEST_P(TopBarLinkTest, ConnectShowsEveryStageThenLiveAndTheDeviceSlot)
{
    // setActiveSlot counts from zero, so index 2 is slot 3, the slot that modeNameOf reads and
    // that the bar shows as "DEVICE SLOT 03".
    sim.processor().setActiveSlot(2);
    const QString expectedMode = modeNameOf(sim.processor().activeMemory(), 3);
    // An empty name would let a blank name line pass the comparison below.
    ASSERT_FALSE(expectedMode.isEmpty());

    EXPECT_EQ(bar.statusWord(), "OFFLINE");
    EXPECT_EQ(bar.text("presetKindLine"), "NO PRESET");
    EXPECT_EQ(bar.text("presetNameLine"), "OFFLINE");
    // Offline the status tooltip reads "No device".
    EXPECT_EQ(bar.statusToolTip(), "No device");

    // What the keys allow at each status, taken as each status is announced.
    struct Snapshot
    {
        QString status, word, connectText;
        // modeEnabled needs both transport keys enabled; playerEnabled is true if any player key
        // or the mute key is enabled.
        bool connectEnabled, modeEnabled, playerEnabled;
    };
    QList<Snapshot> snapshots;
    // The connection lives only as long as context; context is destroyed before snapshots, so the
    // lambda never writes into a destroyed list.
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
    // Exactly three announcements during the connect, whose words read CONNECT, SYNC and ONLINE in
    // that order.
    EXPECT_EQ(words, QStringList({"CONNECT", "SYNC", "ONLINE"}));
    // The connect key reads "Disconnect" from the first stage on, but is enabled, like the
    // transport and player keys, only once the status is "connected".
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
    // Online the connect key shows the unplug icon and stays checked.
    EXPECT_EQ(bar.icon("connectKey"), "unplug");
    EXPECT_TRUE(bar.checked("connectKey"));
    EXPECT_EQ(bar.statusToolTip(), harness.deviceManager().portLabel());
    // The online tooltip is the device manager's port label, which ends in " · LIVE".
    EXPECT_TRUE(bar.statusToolTip().endsWith(QStringLiteral(" · LIVE")));

    // Screenshots are taken in the Bluetooth run only, so the two parameter runs do not write the
    // same image names twice.
    if (GetParam() == Link::Bluetooth) {
        harness.screenshot(QStringLiteral("window-online"));
        // The right part of the top bar, 884 by 76 pixels from x = 600.
        harness.screenshot(QStringLiteral("window-online-bar-right"), QRect(600, 0, 884, 76));
    }
}

TEST_P(TopBarLinkTest, DisconnectResetsPlayMuteLiveAndTheTooltip)
{
    ASSERT_TRUE(bar.connectByClick());
    // Play and mute are set first so that the disconnect has state to reset; the mute key is
    // checked only after the frame's round trip, hence the wait.
    harness.click(QStringLiteral("playPauseKey"));
    harness.click(QStringLiteral("muteKey"));
    ASSERT_TRUE(harness.waitUntil([&] { return bar.checked("muteKey"); }));
    EXPECT_EQ(bar.icon("playPauseKey"), "pause");

    harness.click(QStringLiteral("connectKey"));
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("disconnected")));
    EXPECT_EQ(bar.statusWord(), "OFFLINE");
    // After the disconnect play, mute, LIVE, the connect key and the preset line are all back to
    // their offline look, and every player key is disabled.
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

    // Hanging up the simulator's front end cuts the link under a live connection.
    sim.frontEnd().hangUp();
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("error")));
    EXPECT_EQ(bar.statusWord(), "ERROR");
    // In "error" the status word turns red.
    EXPECT_EQ(harness.property("statusWord", "color").value<QColor>(), QColor("#FF6B75"));
    EXPECT_FALSE(bar.liveShown());
    EXPECT_EQ(bar.icon("playPauseKey"), "play");
    for (const char *key : {"rewindKey", "playPauseKey", "forwardKey", "muteKey"})
        EXPECT_FALSE(bar.enabled(QString::fromLatin1(key))) << key;
    EXPECT_EQ(bar.text("connectKey"), "Connect");
    EXPECT_TRUE(bar.enabled("connectKey"));
    // The tooltip in "error" is the device manager's last error text, which must not be empty.
    const QString error = harness.deviceManager().lastError();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bar.statusToolTip(), error);

    // The listener is added only after the error, so seen holds only what the new connect
    // announces.
    QStringList seen;
    QObject context;
    QObject::connect(&harness.deviceManager(), &T388DeviceManager::statusChanged, &context,
                     [&] { seen << harness.deviceManager().status() + '|' + harness.deviceManager().lastError(); });
    harness.click(QStringLiteral("connectKey"));
    // The first status change happens during the click itself, before any event-loop wait.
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

    // A click on the transport already checked keeps the link up.
    harness.click(same);
    EXPECT_TRUE(harness.deviceManager().connected()) << harness.linkReport();
    EXPECT_EQ(bar.statusWord(), "ONLINE");

    // The other transport drops the link at once, checks the new key and stores the choice as "bt"
    // or "usb" under "t388/transportMode".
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
    // Index 0 is slot 1, shown as "DEVICE SLOT 01" once connected.
    sim.processor().setActiveSlot(0);
    ASSERT_TRUE(bar.connectByClick());
    EXPECT_EQ(bar.text("presetKindLine"), "DEVICE SLOT 01");
    auto *presets = harness.presetManager();
    ASSERT_NE(presets, nullptr);

    // Recalls slot 4 by the manager's method, not through the page.
    presets->recallMode(4);
    // While the recall runs, LIVE is hidden but the word stays ONLINE and the player keys stay
    // enabled.
    ASSERT_TRUE(presets->busy());
    EXPECT_FALSE(bar.liveShown());
    EXPECT_EQ(bar.statusWord(), "ONLINE");
    EXPECT_TRUE(bar.enabled("rewindKey"));

    // The recall ends live again, on the recalled slot with its name from the new readback.
    ASSERT_TRUE(harness.waitUntil([&] { return !presets->busy() && bar.liveShown(); }, kConnectWaitMs))
        << presets->progress().toStdString() << "; " << harness.linkReport();
    EXPECT_EQ(bar.text("presetKindLine"), "DEVICE SLOT 04");
    // The name line reads slot 4's name from the processor's memory after the recall.
    EXPECT_EQ(bar.text("presetNameLine"), modeNameOf(sim.processor().activeMemory(), 4));
}

// Runs every TopBarLinkTest once per link, naming each run by linkName.
INSTANTIATE_TEST_SUITE_P(BothLinks, TopBarLinkTest, ::testing::Values(Link::Bluetooth, Link::Usb),
                         [](const ::testing::TestParamInfo<Link> &info) { return linkName(info.param); });

// --- The exact frames over the Bluetooth line ---------------------------------------------

class TopBarFramesTest : public ::testing::Test
{
protected:
    // The default window starts on Bluetooth, as the test with no Bluetooth ports below relies on;
    // the simulator here answers on Bluetooth.
    WindowHarness harness;
    SimulatedProcessor sim{Link::Bluetooth};
    TopBarDriver bar{harness};

    // Clears the processor's frame log first so that only frames caused by this click are counted;
    // exactly one frame with the command is expected, and an empty array is returned when none
    // came.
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

    // Comparing the hex text with spaces makes a failing frame readable in the test output.
    EXPECT_EQ(clickAndTakeFrame("rewindKey", 0x06).toHex(' '), hexBytes("AA0306 0005F2").toHex(' '));

    // Play and pause send the same frame; only the key's icon and checked state tell the two
    // clicks apart.
    EXPECT_EQ(clickAndTakeFrame("playPauseKey", 0x06).toHex(' '), hexBytes("AA030602 05F0").toHex(' '));
    EXPECT_EQ(bar.icon("playPauseKey"), "pause");
    EXPECT_TRUE(bar.checked("playPauseKey"));
    EXPECT_TRUE(harness.property("playPauseKey", "neonAccent").toBool());

    // The second click sends the same bytes again and turns the key back to "play".
    EXPECT_EQ(clickAndTakeFrame("playPauseKey", 0x06).toHex(' '), hexBytes("AA030602 05F0").toHex(' '));
    EXPECT_EQ(bar.icon("playPauseKey"), "play");
    EXPECT_FALSE(bar.checked("playPauseKey"));

    EXPECT_EQ(clickAndTakeFrame("forwardKey", 0x06).toHex(' '), hexBytes("AA030601 05F1").toHex(' '));

    // Mute on: the key lights red once the frame went out; mute off: it goes dark again.
    EXPECT_EQ(clickAndTakeFrame("muteKey", 0x15).toHex(' '), hexBytes("AA031501 00E7").toHex(' '));
    // The key shows checked only after the frame went out, so the check waits for it.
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
    // All four keys are clicked offline; none may change state or send anything.
    for (const char *key : {"rewindKey", "playPauseKey", "forwardKey", "muteKey"})
        harness.click(QString::fromLatin1(key));
    EXPECT_EQ(bar.icon("playPauseKey"), "play");
    EXPECT_FALSE(bar.checked("muteKey"));
    // frames() with no argument returns every frame the processor received, whatever its command.
    EXPECT_TRUE(sim.processor().frames().isEmpty());
}

// --- Error paths ----------------------------------------------------------------------------

TEST(TopBarErrors, UsbWithoutAProcessorShowsTheNotFoundLabelAndTheError)
{
    // An empty tree with only a "class" folder gives the USB device search nothing to find.
    QTemporaryDir emptyTree;
    ASSERT_TRUE(emptyTree.isValid());
    ASSERT_TRUE(QDir(emptyTree.path()).mkpath(QStringLiteral("class")));
    // Points the HID device search at the empty tree; it is set back to the system roots at the
    // end.
    t388sys::setHidTestRootsForTesting(t388sys::HidTestRoots{emptyTree.filePath("class"), emptyTree.path(), {}});
    {
        WindowHarness harness{WindowOptions{Link::Usb, patientTimings(), {}}};
        TopBarDriver bar{harness};
        EXPECT_TRUE(bar.checked("usbKey"));
        harness.click(QStringLiteral("connectKey"));
        ASSERT_TRUE(harness.waitForStatus(QStringLiteral("error")));
        EXPECT_EQ(bar.statusWord(), "ERROR");
        // The port label names what was not found, and the tooltip shows the error text rather
        // than the label.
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
    // No simulator is started, so the Bluetooth connect finds no port.
    WindowHarness harness;
    TopBarDriver bar{harness};
    harness.click(QStringLiteral("connectKey"));
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("error")));
    EXPECT_EQ(bar.statusWord(), "ERROR");
    EXPECT_EQ(harness.deviceManager().portLabel(), "No BT COM port");
    // The tooltip shows the manager's own error text verbatim.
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
    // harness is declared first, so bar gets a built window; folder is a fresh temporary directory
    // per test.
    WindowHarness harness;
    TopBarDriver bar{harness};
    DesktopDialogDriver dialogs;
    QTemporaryDir folder;
    // The user's documents folder, where the dialog first opens.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    // The user's way: the Support key opens the dialog, which has the keyboard.
    QFileDialog *openDialog()
    {
        // Returns the file dialog that the Support key opened, or null if none showed; the QML
        // dialog's visible property confirms that the file dialog belongs to the support report.
        harness.click(QStringLiteral("supportKey"));
        QFileDialog *dialog = dialogs.fileDialog();
        if (dialog && !harness.property(QStringLiteral("supportReportDialog"), "visible").toBool())
            ADD_FAILURE() << "the dialog is not the support report's";
        return dialog;
    }
    // True when no desktop dialog is shown any more.
    static bool closed() { return DesktopDialogDriver::noneShown(); }

    // Opens the dialog, goes to the folder as a user browses there, types the name over the
    // proposed one and clicks Save.
    void saveThroughDialog(const QString &folderPath, const QString &fileName)
    {
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        // setDirectory changes only the folder shown; an absolute path typed into the name field
        // still decides where the file goes.
        dialog->setDirectory(folderPath);
        ASSERT_TRUE(DesktopDialogDriver::nameField(dialog));
        // Ctrl+A selects the whole name in the field, so the typed name replaces the proposed one
        // instead of joining it.
        DesktopDialogDriver::key(Qt::Key_A, Qt::ControlModifier);
        DesktopDialogDriver::type(fileName);
        // The name must be in the field exactly as typed before Save is clicked.
        ASSERT_EQ(DesktopDialogDriver::nameField(dialog)->text(), fileName);
        QAbstractButton *save = DesktopDialogDriver::acceptKey(dialog);
        ASSERT_NE(save, nullptr);
        DesktopDialogDriver::click(save);
    }
    QMessageBox *question()
    {
        // Returns the replace question, checked against the QML replace dialog's visible property
        // in the same way as openDialog.
        QMessageBox *box = dialogs.question();
        if (box && !harness.property(QStringLiteral("replaceReportDialog"), "visible").toBool())
            ADD_FAILURE() << "the question is not the report's";
        return box;
    }

    // Returns "<unreadable>" when the file cannot be opened, and an empty string when the content
    // is not a JSON object or has no "schema" field.
    static QString schemaOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<unreadable>");
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("schema")).toString();
    }
    // Hidden entries count too, so a hidden file written by mistake shows up; sorting by name
    // keeps comparisons stable.
    static QStringList entries(const QString &path)
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// A save dialog titled and filtered for the report whose accept key reads "Save", in the
// documents folder at first with the suggested name; Escape writes nothing.
TEST_F(SupportReportTest, DialogOpensInSaveModeAndCancelDoesNothing)
{
    // The start-up routine creates the documents folder.
    ASSERT_TRUE(QDir(documents).exists()) << "made by the start-up routine";
    // The folder's entries before opening; Escape must leave them unchanged.
    const QStringList before = entries(documents);
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Save T388 support report");
    EXPECT_EQ(dialog->nameFilters(), QStringList({"JSON support report (*.json)"}));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(DesktopDialogDriver::keyText(DesktopDialogDriver::acceptKey(dialog)), QString("Save"));
    EXPECT_EQ(dialog->directory().path(), documents);
    // The dialog belongs to the main window as its transient parent.
    EXPECT_EQ(dialog->windowHandle()->transientParent(), harness.window());
    DesktopDialogDriver::screenshot(QStringLiteral("support-dialog"), harness.window());
    DesktopDialogDriver::key(Qt::Key_Escape);
    EXPECT_TRUE(closed());
    // A cancelled dialog sets no error.
    EXPECT_TRUE(harness.deviceManager().lastError().isEmpty());
    EXPECT_EQ(entries(documents), before);
}

// The first opening starts in the documents folder with the suggested name, each later one
// in the folder of the last report, and a typed absolute path is written where it points.
TEST_F(SupportReportTest, TheDialogStartsInDocumentsThenTheLastFolderAndTakesATypedAbsolutePath)
{
    const QStringList before = entries(documents);
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().path(), documents);
    ASSERT_TRUE(DesktopDialogDriver::nameField(dialog));
    // The proposed file name comes with the first opening.
    EXPECT_EQ(DesktopDialogDriver::nameField(dialog)->text(), "Velquart-T388-support-report.json");
    DesktopDialogDriver::key(Qt::Key_Escape);
    ASSERT_TRUE(closed());

    // A typed absolute path, while the dialog shows the documents folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // The typed path keeps its spaces, '#' and '%' characters in the written file name, as the
    // check on typed + ".json" shows.
    const QString typed = elsewhere.filePath(QStringLiteral("typed report #1 %zz"));
    // The dialog is shown in documents, but the file goes where the typed absolute path points.
    ASSERT_NO_FATAL_FAILURE(saveThroughDialog(documents, typed));
    ASSERT_TRUE(closed());
    EXPECT_TRUE(harness.deviceManager().lastError().isEmpty()) << harness.deviceManager().lastError().toStdString();
    EXPECT_EQ(schemaOf(typed + ".json"), "velquart-t388-support-report-v1");
    // Nothing was written into the documents folder.
    EXPECT_EQ(entries(documents), before);

    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The next opening starts in the folder of the report just written.
    EXPECT_EQ(dialog->directory().path(), elsewhere.path()) << "the folder last used";
    EXPECT_EQ(DesktopDialogDriver::nameField(dialog)->text(), "Velquart-T388-support-report.json")
        << "the suggested name again, not the last one";
    DesktopDialogDriver::key(Qt::Key_Escape);
    ASSERT_TRUE(closed());
}

TEST_F(SupportReportTest, SavedFileGetsJsonAppendedWhenMissing)
{
    struct Case
    {
        const char *chosen;
        const char *written;
    };
    // ".json" is appended unless the name already ends in it, in any case of letters: "UPPER.JSON"
    // stays as it is, while "notes.json.txt" becomes "notes.json.txt.json".
    const Case cases[] = {
        {"report", "report.json"},    {"already.json", "already.json"},          {"UPPER.JSON", "UPPER.JSON"},
        {"mixed.Json", "mixed.Json"}, {"notes.json.txt", "notes.json.txt.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        // All cases write into the same folder under different names, so no replace question comes
        // up.
        ASSERT_NO_FATAL_FAILURE(saveThroughDialog(folder.path(), QString::fromLatin1(c.chosen)));
        ASSERT_TRUE(closed());
        const QString written = folder.filePath(QString::fromLatin1(c.written));
        EXPECT_TRUE(QFile::exists(written));
        EXPECT_EQ(schemaOf(written), "velquart-t388-support-report-v1");
    }
    EXPECT_TRUE(harness.deviceManager().lastError().isEmpty());
    // Writing reports does not touch the link status.
    EXPECT_EQ(bar.statusWord(), "OFFLINE");
}

// Saving a report onto an existing file asks once, naming the file written, with No the
// default key that has the keyboard at every opening: a click on Yes replaces the file, and a
// Space or a Return at the next questions keep it byte for byte; the keys keep their place.
TEST_F(SupportReportTest, ReplacingAReportAsksFirstAndNoStrayKeyReplaces)
{
    const QString kept = folder.filePath(QStringLiteral("keep.json"));
    // The first save creates the file without a question.
    ASSERT_NO_FATAL_FAILURE(saveThroughDialog(folder.path(), QStringLiteral("keep.json")));
    ASSERT_TRUE(closed());
    ASSERT_EQ(schemaOf(kept), "velquart-t388-support-report-v1");
    // What a replace would write differs from the file: the protocol log has a line more.
    const auto mark = [&] { harness.deviceManager().disconnectDevice(); };

    using Answer = DesktopDialogDriver::Answer;
    // Position of the Yes key at the first question; every later question must put it in the same
    // place.
    QRect firstYes;
    // Yes and No are clicked; Space and Return go to the key with the keyboard.
    // DesktopDialogDriver::replaces says which answers should replace the file.
    for (const Answer answer : {Answer::ClickYes, Answer::Space, Answer::Return, Answer::ClickNo}) {
        SCOPED_TRACE(int(answer));
        // Each round adds a log line before saving, so a replace writes bytes that differ from the
        // file and can be told apart from a kept one.
        mark();
        const QByteArray before = t388test::readFile(kept);
        // "keep" gets ".json" appended and so names the existing file, which brings the question.
        ASSERT_NO_FATAL_FAILURE(saveThroughDialog(folder.path(), QStringLiteral("keep")));
        QMessageBox *box = question();
        ASSERT_NE(box, nullptr);
        // The question names the full path of the file that would be written.
        EXPECT_EQ(box->text(), "Replace " + kept + "?");
        EXPECT_EQ(box->windowTitle(), "Save T388 support report");
        EXPECT_EQ(t388test::readFile(kept), before) << "nothing replaced before the answer";
        // No holds the keyboard, so Space and Return both decline.
        EXPECT_EQ(QApplication::focusWidget(), box->button(QMessageBox::No)) << "No has the keyboard";
        const QRect yes = DesktopDialogDriver::keyPlace(box, QMessageBox::Yes);
        if (firstYes.isNull())
            firstYes = yes;
        EXPECT_EQ(yes, firstYes) << "the keys keep their place";
        if (answer == Answer::Space)
            DesktopDialogDriver::screenshot(QStringLiteral("support-report-replace-question"), harness.window());
        ASSERT_NO_FATAL_FAILURE(DesktopDialogDriver::answer(box, answer));
        ASSERT_TRUE(closed());
        if (DesktopDialogDriver::replaces(answer))
            EXPECT_NE(t388test::readFile(kept), before) << "Yes wrote the newer report";
        else
            EXPECT_EQ(t388test::readFile(kept), before) << "kept byte for byte";
    }
    EXPECT_EQ(schemaOf(kept), "velquart-t388-support-report-v1");
    // No answer leaves a second or temporary file in the folder.
    EXPECT_EQ(entries(folder.path()), QStringList{"keep.json"});
    EXPECT_TRUE(harness.deviceManager().lastError().isEmpty());
}

// The suggested name leaves "Save" enabled, an emptied field disables it, and Return saves.
TEST_F(SupportReportTest, TypingANameEnablesSaveAndReturnSaves)
{
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Only the folder changes; the proposed name stays in the field, selected.
    dialog->setDirectory(folder.path());
    QAbstractButton *accept = DesktopDialogDriver::acceptKey(dialog);
    ASSERT_NE(accept, nullptr);
    EXPECT_TRUE(accept->isEnabled()) << "the suggested name";
    // The proposed name is selected, so one Backspace clears the field.
    DesktopDialogDriver::key(Qt::Key_Backspace);
    EXPECT_EQ(DesktopDialogDriver::nameField(dialog)->text(), QString()) << "the suggested name was selected";
    // With an empty name the Save key is disabled.
    EXPECT_FALSE(accept->isEnabled());
    DesktopDialogDriver::type(QStringLiteral("by return #1"));
    EXPECT_TRUE(accept->isEnabled());
    // Return accepts the dialog like a click on Save; ".json" is appended to the typed name.
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(schemaOf(folder.filePath(QStringLiteral("by return #1.json"))), "velquart-t388-support-report-v1");
}

// The name field has the keyboard at every opening with the proposed name selected: what is
// typed at once replaces it.
TEST_F(SupportReportTest, TheNameFieldHasTheKeyboardWithTheProposedNameSelected)
{
    // The second name has a non-ASCII letter, which must reach the written file name unchanged.
    for (const QString &name : {QStringLiteral("typed at once"), QStringLiteral("and again é")}) {
        SCOPED_TRACE(name.toStdString());
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        QLineEdit *field = DesktopDialogDriver::nameField(dialog);
        ASSERT_NE(field, nullptr);
        // Each opening proposes the same name with all of it selected, so typing at once replaces
        // it.
        EXPECT_EQ(field->text(), "Velquart-T388-support-report.json");
        EXPECT_EQ(field->selectedText(), "Velquart-T388-support-report.json");
        DesktopDialogDriver::type(name);
        EXPECT_EQ(field->text(), name);
        DesktopDialogDriver::key(Qt::Key_Return);
        ASSERT_TRUE(closed());
        // The dialog starts in documents each time here, so both reports land there.
        EXPECT_EQ(schemaOf(documents + "/" + name + ".json"), "velquart-t388-support-report-v1");
    }
}

// Only a report that was written moves where the next one starts: a refused name, a failed
// save and a declined replace leave it in the documents folder. Each refused name is refused
// with the report's text and writes nothing, hidden or not; a folder named as the report
// would be is refused at once, with no question the save could not carry out.
TEST_F(SupportReportTest, ARefusedOrDeclinedReportMovesNotWhereTheNextStarts)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // taken.json is an existing file and folder.json an existing folder, the two names that the
    // last rows collide with.
    ASSERT_TRUE(t388test::writeFile(elsewhere.filePath("taken.json"), QByteArray("{}")));
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir("folder.json"));
    // The text the manager shows for a name it refuses; compared as is.
    const QString invalid = QStringLiteral("Lokasi support report tidak valid.");
    // Each row: what is typed, whether a replace question comes, and the refusal text expected
    // when no question comes.
    const struct
    {
        QString typed;
        bool asked;
        QString refusal; // empty: asked, and declined
    } cases[] = {
        {elsewhere.path() + "/missing/", false, invalid},
        {".json", false, invalid},
        {".JSON", false, invalid},
        {".hidden report", false, invalid},
        {elsewhere.filePath("folder"), false, "Tidak dapat membuat support report: " + elsewhere.filePath("folder.json")},
        {elsewhere.filePath("taken"), true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The error text of the row before goes, so that this row shows its own.
        harness.deviceManager().disconnectDevice();
        ASSERT_EQ(harness.deviceManager().lastError(), QString());
        const QStringList before = entries(documents);
        QFileDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        // Every row starts in documents, as no earlier row wrote a report.
        EXPECT_EQ(dialog->directory().path(), documents);
        DesktopDialogDriver::type(c.typed);
        DesktopDialogDriver::key(Qt::Key_Return);
        if (c.asked) {
            QMessageBox *box = question();
            ASSERT_NE(box, nullptr);
            // Declining keeps the file's two bytes and sets no error.
            DesktopDialogDriver::click(box->button(QMessageBox::No));
            ASSERT_TRUE(closed());
            EXPECT_EQ(t388test::readFile(elsewhere.filePath("taken.json")), QByteArray("{}"));
            EXPECT_EQ(harness.deviceManager().lastError(), QString());
        } else {
            ASSERT_TRUE(closed()) << "no question";
            EXPECT_EQ(harness.deviceManager().lastError(), c.refusal);
        }
        // No row writes anything, in documents, next to the collisions or into the folder named
        // folder.json.
        EXPECT_EQ(entries(documents), before) << "nothing written";
        EXPECT_EQ(entries(elsewhere.path()), (QStringList{"folder.json", "taken.json"})) << "nothing written";
        EXPECT_EQ(entries(elsewhere.filePath("folder.json")), QStringList());
    }
    // After all the rows the next opening still starts in documents.
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().path(), documents);
    DesktopDialogDriver::key(Qt::Key_Escape);
    ASSERT_TRUE(closed());
}

// A typed name of an existing folder enters that folder with an empty name and writes
// nothing; a name typed there is written there.
TEST_F(SupportReportTest, ATypedFolderNameEntersThatFolder)
{
    // mkpath also succeeds if the folder already exists.
    ASSERT_TRUE(QDir(documents).mkpath("reports"));
    QFileDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Return on the name of an existing folder enters it instead of saving.
    DesktopDialogDriver::type(QStringLiteral("reports"));
    DesktopDialogDriver::key(Qt::Key_Return);
    // Waits until the dialog shows the reports folder.
    ASSERT_TRUE(DesktopDialogDriver::shows(dialog, documents + "/reports"));
    EXPECT_TRUE(dialog->isVisible());
    // Waits until the dialog again has a name field after entering the folder.
    ASSERT_TRUE(harness.waitUntil([&] { return DesktopDialogDriver::nameField(dialog) != nullptr; }));
    EXPECT_EQ(DesktopDialogDriver::nameField(dialog)->text(), QString());
    // No report was written under the folder's name with ".json" appended.
    EXPECT_FALSE(QFileInfo::exists(documents + "/reports.json"));
    DesktopDialogDriver::type(QStringLiteral("in reports"));
    DesktopDialogDriver::key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(schemaOf(documents + "/reports/in reports.json"), "velquart-t388-support-report-v1");
}

// A report saved onto a symbolic link: the question names the link, and Yes makes the link a
// regular file holding the report; the file it pointed at keeps its bytes, and a dangling
// link's target is not created. A link to a folder is a folder: no question, and the save is
// refused with its text, the link and the folder left as they were.
TEST_F(SupportReportTest, AReportOntoASymbolicLinkReplacesOnlyTheFileTheQuestionNames)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(folder.isValid() && elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("target.json"));
    ASSERT_TRUE(t388test::writeFile(target, QByteArray("{}")));
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir(QStringLiteral("kept")));
    // Three links: one to an existing file, one to a file that does not exist and one to a folder.
    const struct
    {
        const char *name;
        QString target;
        bool asked;
    } cases[] = {
        {"e_link", target, true},
        {"f_dangling", elsewhere.filePath(QStringLiteral("new.json")), true},
        {"g_to_folder", elsewhere.filePath(QStringLiteral("kept")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The error text of the row before goes, so that this row shows its own.
        harness.deviceManager().disconnectDevice();
        ASSERT_EQ(harness.deviceManager().lastError(), QString());
        const QString link = folder.filePath(QString::fromLatin1(c.name) + ".json");
        // Creates the link named like the report the save will write, pointing at the case's
        // target.
        ASSERT_TRUE(QFile::link(c.target, link));
        // The typed name gets ".json" appended and so names the link.
        ASSERT_NO_FATAL_FAILURE(saveThroughDialog(folder.path(), QString::fromLatin1(c.name)));
        if (c.asked) {
            QMessageBox *box = question();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Replace " + link + "?");
            // The link stays a link until the answer.
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << "nothing replaced before the answer";
            DesktopDialogDriver::click(box->button(QMessageBox::Yes));
            ASSERT_TRUE(closed());
            EXPECT_EQ(harness.deviceManager().lastError(), QString());
            // After Yes the link is a regular file holding the report, and its target is left
            // alone.
            EXPECT_FALSE(QFileInfo(link).isSymLink());
            EXPECT_EQ(schemaOf(link), "velquart-t388-support-report-v1");
        } else {
            ASSERT_TRUE(closed()) << "no question";
            EXPECT_FALSE(harness.property(QStringLiteral("replaceReportDialog"), "visible").toBool());
            EXPECT_EQ(harness.deviceManager().lastError(), "Tidak dapat membuat support report: " + link);
            // The refused save leaves the link pointing at the folder.
            EXPECT_EQ(QFileInfo(link).symLinkTarget(), c.target);
        }
    }
    // The file the first link pointed at keeps its bytes; the dangling link's target was not
    // created, so elsewhere holds only what the test made.
    EXPECT_EQ(t388test::readFile(target), QByteArray("{}"));
    EXPECT_EQ(entries(elsewhere.path()), (QStringList{"kept", "target.json"}));
    EXPECT_EQ(entries(elsewhere.filePath(QStringLiteral("kept"))), QStringList());
    // The folder holds the three names, now regular files or the untouched link.
    EXPECT_EQ(entries(folder.path()), (QStringList{"e_link.json", "f_dangling.json", "g_to_folder.json"}));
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
    // The chosen path runs through a regular file, so its folder cannot be made; the markup in it
    // must reach the tooltip as text.
    const QString chosen = blocker + QStringLiteral("/<b>x</b>/report");
    ASSERT_NO_FATAL_FAILURE(saveThroughDialog(documents, chosen));
    ASSERT_TRUE(closed());
    // The error names the chosen path with ".json" appended.
    const QString expected = QStringLiteral("Tidak dapat membuat support report: ") + chosen + QStringLiteral(".json");
    EXPECT_EQ(harness.deviceManager().lastError(), expected);
    // A failed save does not change the link status.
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
    // The markup name goes into slot 3's field before the connect, and setActiveSlot(2) makes slot
    // 3 active, so the connect reads this name.
    putModeName(sim.processor(), 3, QByteArrayLiteral("<b>x</b>"));
    sim.processor().setActiveSlot(2);
    TopBarDriver bar{harness};
    ASSERT_TRUE(bar.connectByClick());

    EXPECT_EQ(bar.text("presetNameLine"), "<b>x</b>");
    EXPECT_EQ(harness.property("presetNameLine", "textFormat").toInt(), 0 /* Text.PlainText */);
    // The preset tooltip joins the kind line and the name with " — ", the markup kept as text.
    EXPECT_EQ(bar.toolTipOf(QStringLiteral("presetContextHover"), QStringLiteral("presetContextToolTip")),
              QStringLiteral("DEVICE SLOT 03 — <b>x</b>"));
    // toolTipOf moved the pointer away, so the test hovers again and waits for the tooltip before
    // the screenshot.
    harness.hover(QStringLiteral("presetContextHover"));
    harness.waitUntil([&] { return harness.property("presetContextToolTip", "visible").toBool(); }, 3000);
    harness.screenshot(QStringLiteral("topbar-markup-mode-name"), QRect(600, 0, 884, 110));
}

TEST(TopBarMarkup, StagedPresetNameWithMarkupIsShownLiterally)
{
    WindowHarness harness;
    TopBarDriver bar{harness};
    QTemporaryDir folder;
    // A zero-filled preset of file size with only the name set; the checksum is fixed after the
    // name is written, as the last change to the bytes.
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
    // The file is loaded by the bridge directly, not through the dialog.
    ASSERT_TRUE(bridge->loadFile(QUrl::fromLocalFile(path))) << bridge->lastError().toStdString();

    // A loaded file with no device shows as "PC STAGED", with its name as plain text.
    EXPECT_EQ(bar.text("presetKindLine"), "PC STAGED");
    EXPECT_EQ(bar.text("presetNameLine"), "<img src=x.png>");
    EXPECT_EQ(harness.property("presetNameLine", "textFormat").toInt(), 0 /* Text.PlainText */);
    harness.hover(QStringLiteral("presetContextHover"));
    harness.waitUntil([&] { return harness.property("presetContextToolTip", "visible").toBool(); }, 3000);
    harness.screenshot(QStringLiteral("topbar-markup-preset-name"), QRect(600, 0, 884, 110));
}

} // namespace
