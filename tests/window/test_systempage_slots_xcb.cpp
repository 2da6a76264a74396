// The System page's device preset slots card against the simulated processor, driven by
// mouse clicks: Recall over Bluetooth, an unanswered Recall, Save and Upload over USB HID,
// the Bluetooth gates and the use-init-volume box offline and online.

#include "SystemPageRig.h"

#include "presets/PresetCodec.h"

// Imports the statically linked QML plugin, so that the page's QML types resolve when the rig
// builds the window in this test executable.
Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using namespace systempage_test;
using t388sim::SimFaults;

namespace {

// Border colour the active slot row is expected to carry once the connect handshake has reported
// it; the Recall test compares it on row 0.
const QColor kActiveBorder(QStringLiteral("#8B6A08"));
// Ten names that nameTheModes writes into the processor's mode-name fields. The fourth is empty on
// purpose: selecting row 3 must show an empty name without bringing back the hint.
const QStringList kModeNames{"ROCK HALL", "POP",  "BALLAD", "",       "JAZZ CLUB",
                             "DANGDUT",   "LIVE", "SPEECH", "CHURCH", "PARTY NIGHT"};

// Labels the card shows when no mode names are known: "SLOT " plus the 1-based number padded to
// two digits with zeros, e.g. i = 3 gives "SLOT 03" and i = 10 gives "SLOT 10".
QStringList neutralSlots()
{
    QStringList out;
    for (int i = 1; i <= 10; ++i)
        out << QStringLiteral("SLOT %1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

// Adds readers for the slots card on top of the page rig: rows by name, the single ACTIVE row,
// colours and the frames the simulated processor received.
class SlotsCardTest : public SystemPageTest
{
protected:
    // The processor's memory with its ten mode names.
    void nameTheModes()
    {
        // Works on a copy of the active memory and writes it back whole, so bytes outside the name
        // fields stay as they are.
        QByteArray image = processor().activeMemory();
        for (int i = 0; i < 10; ++i) {
            // leftJustified pads each name with NULs to 16 bytes; the longest name here has 11
            // characters, so nothing is cut. The empty fourth name becomes 16 NULs.
            QByteArray field = kModeNames.at(i).toLatin1().leftJustified(16, '\0');
            // Name i lives at 656 + 16 * i, e.g. "JAZZ CLUB" (i = 4) at 720 and "PARTY NIGHT" (i =
            // 9) at 800.
            image.replace(656 + 16 * i, 16, field);
        }
        // The processor must accept the new image, else the connect readback would not carry the
        // names and later comparisons would mislead.
        ASSERT_TRUE(processor().setActiveMemory(image));
    }

    // Rows are named from zero, slotRow0 to slotRow9, while the card numbers them 1 to 10.
    QQuickItem *slotRow(int index) { return item(QStringLiteral("slotRow%1").arg(index)); }
    QStringList slotNames()
    {
        QStringList out;
        for (int i = 0; i < 10; ++i)
            out << textBelow(slotRow(i), "slotName");
        return out;
    }
    // Returns the index of the row whose badge reads ACTIVE, or -1 when none does. A second ACTIVE
    // row records a failure, and the last one found is returned.
    int activeRow()
    {
        int found = -1;
        for (int i = 0; i < 10; ++i) {
            if (textBelow(slotRow(i), "slotBadge") == "ACTIVE") {
                EXPECT_EQ(found, -1) << "one active row";
                found = i;
            }
        }
        return found;
    }
    // Reads the color of the item's border group; the item must have a border property, as the
    // card's rows do.
    QColor borderOf(QQuickItem *it)
    {
        return it->property("border").value<QObject *>()->property("color").value<QColor>();
    }
    // The checkbox fill stands for its state in these tests: the accent colour when ticked,
    // #4A5055 when not.
    QColor boxFill() { return item("initVolumeCheck")->property("color").value<QColor>(); }
    // The operation ended with a signal of its own (a link lost under it ends it without one).
    void waitForEnd()
    {
        // ops must be cleared before the click that starts the operation; otherwise an end counted
        // earlier satisfies this wait at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ops->ended() > 0; }, kStepWaitMs)) << harness->linkReport();
    }
    // Only the frames with this command byte, in the order the simulated processor received them.
    QList<t388sim::SimFrame> frames(quint8 command) { return processor().frames(command); }
};

TEST_F(SlotsCardTest, RecallOverBluetoothMovesActiveAndHydratesTheEngine)
{
    ASSERT_TRUE(open(Link::Bluetooth));
    // Offline the card shows neutral labels and no row is marked active.
    EXPECT_EQ(slotNames(), neutralSlots());
    EXPECT_EQ(activeRow(), -1);
    EXPECT_EQ(textBelow(slotRow(0), "slotNumber"), QString("1"));
    EXPECT_EQ(textBelow(slotRow(9), "slotNumber"), QString("10"));
    EXPECT_TRUE(item("modeNameHint")->isVisible());
    // Both keys stay disabled while offline.
    EXPECT_FALSE(item("recallKey")->isEnabled());
    EXPECT_FALSE(item("saveKey")->isEnabled());
    EXPECT_FALSE(find("progressLabel")->isVisible()) << "no progress text yet";
    // Row 6 is the seventh slot; selection is kept on the page even without a link.
    click(slotRow(6));
    EXPECT_EQ(pageValue("selectedDeviceSlot").toInt(), 6) << "rows select offline too";

    // Names and slot 3's image are set before the connect, so that the connect readback carries
    // the names and the Recall below brings slot 3's content.
    nameTheModes();
    processor().setSlot(2, patternedSlot(3));
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slotNames() == kModeNames; }, kStepWaitMs))
        << slotNames().join('|').toStdString();
    // The connect handshake reports slot 1.
    EXPECT_EQ(activeRow(), 0);
    // The connect moves the selection to the active row as well.
    EXPECT_EQ(pageValue("selectedDeviceSlot").toInt(), 0);
    EXPECT_EQ(borderOf(slotRow(0)), kActiveBorder);
    EXPECT_EQ(slotRow(0)->property("color").value<QColor>(), QColor("#151B20"));
    EXPECT_FALSE(find("modeNameHint")->isVisible());
    EXPECT_EQ(text("modeNameInput"), QString("ROCK HALL"));
    EXPECT_EQ(colour("modeNameInput"), kAmber);
    EXPECT_FALSE(find("offlinePrefMark")->isVisible());

    // The Bluetooth gates: Recall yes, Save no.
    EXPECT_TRUE(item("recallKey")->isEnabled());
    EXPECT_FALSE(item("saveKey")->isEnabled());
    // A click on the disabled Save key must start no operation.
    click(item("saveKey"));
    EXPECT_FALSE(presets()->busy());
    // Row 3 holds the empty name from kModeNames.
    click(slotRow(3));
    EXPECT_EQ(text("modeNameInput"), QString()) << "an empty name shows nothing, without the hint";
    EXPECT_FALSE(find("modeNameHint")->isVisible());
    click(slotRow(2));
    EXPECT_EQ(text("modeNameInput"), QString("BALLAD"));

    // Recall slot 3, answers late enough to watch the card while it runs.
    SimFaults slow;
    // A 40 ms answer latency keeps the Recall running long enough for the checks made while it is
    // busy.
    slow.latencyMs = 40;
    processor().setFaults(slow);
    ops->clear();
    click(item("recallKey"));
    // The Recall is already busy right after the click, so the checks below see the card while it
    // runs.
    ASSERT_TRUE(presets()->recallBusy());
    EXPECT_EQ(text("recallKey"), QString("Recalling…"));
    EXPECT_EQ(text("saveKey"), QString("Save"));
    EXPECT_FALSE(item("recallKey")->isEnabled());
    // The init-volume box is disabled while the Recall runs; the click on it below must send no
    // 0x12 frame.
    EXPECT_FALSE(item("initVolumeCheck")->isEnabled());
    EXPECT_EQ(colour("progressLabel"), kAmber);
    // Row 8 is clicked while busy; the selection stays on row 2, the slot being recalled.
    click(slotRow(8));
    EXPECT_EQ(pageValue("selectedDeviceSlot").toInt(), 2) << "rows are inert while busy";
    click(item("initVolumeCheck"));
    EXPECT_TRUE(frames(0x12).isEmpty());
    waitForEnd();
    // Google Test evaluates the streamed message only on failure, so first() is read only when the
    // list is not empty.
    ASSERT_TRUE(ops->failed.isEmpty()) << ops->failed.first().second.toStdString();

    ASSERT_FALSE(frames(0x01).isEmpty());
    // The first 0x01 frame must equal the codec's Recall frame for slot 3, byte for byte.
    EXPECT_EQ(frames(0x01).first().raw, buildRecallFrame(3, 3));
    // The exact progress sequence: the mode switch, the refresh handshake, the readback steps that
    // readbackProgress supplies, then the 939-byte resync.
    QStringList progress{"Recall slot 3 · switching device mode", "Recall · slot 3 refresh handshake"};
    progress << readbackProgress("Recall") << "Recall slot 3 · 939-byte resync complete";
    EXPECT_EQ(ops->progress, progress);
    EXPECT_EQ(text("progressLabel"), QString("Recall slot 3 · 939-byte resync complete"));
    EXPECT_EQ(colour("progressLabel"), kTextDim);
    EXPECT_EQ(text("recallKey"), QString("Recall"));
    // Row index 2 is slot 3, the recalled slot, now marked active.
    EXPECT_EQ(activeRow(), 2);
    EXPECT_EQ(pageValue("selectedDeviceSlot").toInt(), 2);
    // The engine now holds the values of the image put into slot 3 before the connect, and the
    // mode names survive the Recall's readback.
    EXPECT_EQ(engine().masterMusic(), 13.0) << "the engine holds the recalled slot";
    EXPECT_EQ(engine().deviceState().value("system").toMap().value("deviceModeNames").toStringList(), kModeNames);
    EXPECT_TRUE(item("recallKey")->isEnabled());
    // Once the Recall has ended, rows respond to clicks again.
    click(slotRow(8));
    EXPECT_EQ(pageValue("selectedDeviceSlot").toInt(), 8);

    // "Reset all" never reacts; a staged file cannot be uploaded over Bluetooth.
    EXPECT_FALSE(item("resetAllKey")->isEnabled());
    // Selecting a library preset turns the key into Upload, which stays disabled over Bluetooth
    // while the mass key stays usable.
    click(item("presetRow0"));
    EXPECT_EQ(text("previewUploadKey"), QString("Upload"));
    EXPECT_FALSE(item("previewUploadKey")->isEnabled());
    EXPECT_EQ(text("statusLine"), QString("PC library is separate from the 10 hardware slots"));
    EXPECT_TRUE(item("massKey")->isEnabled());
}

TEST_F(SlotsCardTest, AnUnansweredRecallFailsDropsTheLinkAndShowsNeutralLabels)
{
    // The Recall's answer time-out is the subject: a short one, which no answered step of the
    // test waits on.
    timings.presetHandshakeAnswerMs = scaledTimings().presetHandshakeAnswerMs;
    ASSERT_TRUE(open(Link::Bluetooth));
    nameTheModes();
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slotNames() == kModeNames; }, kStepWaitMs));
    // With silent set, the processor answers nothing from here on.
    SimFaults silent;
    silent.silent = true;
    processor().setFaults(silent);
    // Row 4 is selected before the Recall so that the test can check the selection survives the
    // failure.
    click(slotRow(4));
    ASSERT_EQ(pageValue("selectedDeviceSlot").toInt(), 4) << "the click selects the row under the pointer";
    ops->clear();
    click(item("recallKey"));
    waitForEnd();
    // Exactly one failure, named "Recall", carrying the manager's own time-out text.
    EXPECT_EQ(ops->failed, (QList<QPair<QString, QString>>{{"Recall", "Timeout menunggu RSP 0xC0 setelah Recall."}}));
    EXPECT_EQ(text("progressLabel"), QString("Recall failed"));
    EXPECT_EQ(colour("progressLabel"), kTextDim);
    // The unanswered Recall drops the link into "error", so the card falls back to its offline
    // look: neutral labels, no active row, the hint back and Recall disabled.
    EXPECT_EQ(manager().status(), QString("error"));
    EXPECT_EQ(slotNames(), neutralSlots());
    EXPECT_EQ(activeRow(), -1);
    EXPECT_EQ(pageValue("selectedDeviceSlot").toInt(), 4) << "the selection stays";
    EXPECT_EQ(text("modeNameInput"), QString());
    EXPECT_TRUE(item("modeNameHint")->isVisible());
    EXPECT_FALSE(item("recallKey")->isEnabled());
    EXPECT_TRUE(item("offlinePrefMark")->isVisible());
}

TEST_F(SlotsCardTest, SaveAndUploadOverUsbWriteTheSlotsWithTheirProgressTexts)
{
    ASSERT_TRUE(open(Link::Usb));
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    // Over USB HID Save is enabled once connected, unlike over Bluetooth.
    ASSERT_TRUE(item("saveKey")->isEnabled());
    // Row 3 is slot 4, the slot named in the progress texts below.
    click(slotRow(3));
    SimFaults slow;
    slow.latencyMs = 20;
    processor().setFaults(slow);
    ops->clear();
    click(item("saveKey"));
    // While the Save stores, the key reads "Saving…" and the mass key also shows "Uploading…" and
    // is disabled.
    ASSERT_TRUE(presets()->storeBusy());
    EXPECT_EQ(text("saveKey"), QString("Saving…"));
    EXPECT_EQ(text("massKey"), QString("Uploading…"));
    EXPECT_FALSE(item("massKey")->isEnabled());
    waitForEnd();
    ASSERT_TRUE(ops->failed.isEmpty()) << ops->failed.first().second.toStdString();
    // Save first takes a fresh readback of the device, then stores that image into slot 4.
    QStringList progress{"Preparing slot 4 · fresh device readback"};
    progress << readbackProgress("Save") << storeProgress("Save", 4);
    EXPECT_EQ(ops->progress, progress);
    // A slot holds the first 656 bytes of the active memory, the part ahead of the mode-name
    // fields.
    EXPECT_EQ(processor().slot(3), processor().activeMemory().left(656));
    EXPECT_EQ(text("progressLabel"), QString("Slot 4 saved · commit acknowledged"));
    EXPECT_EQ(text("saveKey"), QString("Save"));

    // Upload the first built-in to slot 7.
    click(item("presetRow0"));
    // Row 6 is the Upload target, slot 7, as the status line shows.
    click(slotRow(6));
    EXPECT_EQ(text("statusLine"), QString("Staged only · editor remains T388 truth · Upload to hardware slot 7"));
    ops->clear();
    click(item("previewUploadKey"));
    ASSERT_TRUE(presets()->storeBusy());
    // During an Upload both the Upload and Save keys show their busy texts.
    EXPECT_EQ(text("previewUploadKey"), QString("Uploading…"));
    EXPECT_FALSE(item("previewUploadKey")->isEnabled());
    EXPECT_EQ(text("saveKey"), QString("Saving…"));
    waitForEnd();
    ASSERT_TRUE(ops->failed.isEmpty()) << ops->failed.first().second.toStdString();
    // An Upload stores the verified image, then recalls the same slot and reads the device back
    // before live resumes.
    progress = QStringList{"Upload PC preset → slot 7 · verified 0x0290 image"};
    progress << storeProgress("Upload", 7) << "Upload slot 7 committed · recalling same slot before LIVE resumes"
             << "Upload · slot 7 refresh handshake" << readbackProgress("Upload")
             << "Upload slot 7 · device activated and 939-byte resync complete";
    EXPECT_EQ(ops->progress, progress);
    // Slot 7 holds the slot image derived from the first built-in preset.
    EXPECT_EQ(processor().slot(6), presetToSlotImage(builtIn(0)));
    // The Upload's recall makes slot 7 the active row.
    EXPECT_EQ(activeRow(), 6);
    EXPECT_EQ(text("previewUploadKey"), QString("Upload"));
    EXPECT_EQ(text("progressLabel"), QString("Upload slot 7 · device activated and 939-byte resync complete"));
}

TEST_F(SlotsCardTest, UseInitVolumeOfflineIsAPreferenceNeverSentOnConnect)
{
    ASSERT_TRUE(open(Link::Bluetooth));
    // Offline the card marks the box as a local preference.
    EXPECT_TRUE(item("offlinePrefMark")->isVisible());
    EXPECT_EQ(boxFill(), QColor("#4A5055"));
    click(item("initVolumeCheck"));
    EXPECT_TRUE(presets()->useInitVolume());
    EXPECT_EQ(boxFill(), kAccent);
    EXPECT_EQ(text("progressLabel"), QString("Use init volume ON · offline preference"));
    // The ticked state is kept in QSettings under "system/useInitVolume".
    EXPECT_TRUE(QSettings().value("system/useInitVolume").toBool());
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    // Waiting one heartbeat interval gives any frame the connect might send time to reach the
    // processor.
    QTest::qWait(linkTimings().heartbeatIntervalMs);
    EXPECT_TRUE(frames(0x12).isEmpty()) << "no frame on the next connect";
    EXPECT_TRUE(presets()->useInitVolume());
}

TEST_F(SlotsCardTest, UseInitVolumeOnlineSendsTheFrameAndAnUnansweredOneRevertsAndDropsTheLink)
{
    ASSERT_TRUE(open(Link::Bluetooth));
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    ops->clear();
    click(item("initVolumeCheck"));
    // The box shows the new state at once, before any answer.
    EXPECT_EQ(boxFill(), kAccent) << "ticked at once";
    EXPECT_EQ(text("progressLabel"), QString("Use init volume ON"));
    waitForEnd();
    ASSERT_EQ(frames(0x12).size(), 1);
    // Exactly one 0x12 frame, equal to the codec's frame for "on".
    EXPECT_EQ(frames(0x12).first().raw, buildUseInitVolumeFrame(true, 3));
    EXPECT_EQ(text("progressLabel"), QString("Use init volume ON · acknowledged"));
    EXPECT_TRUE(processor().useInitVolume());

    // The time-out stays patient: it also guarded the answered frame above.
    SimFaults drop;
    // This fault leaves the next toggle unanswered, as the failure checked below shows.
    drop.dropAnswer = 1;
    processor().setFaults(drop);
    ops->clear();
    click(item("initVolumeCheck"));
    // Unticked at once, then put back when the answer does not come.
    EXPECT_EQ(boxFill(), QColor("#4A5055")) << "unticked at once";
    waitForEnd();
    EXPECT_EQ(boxFill(), kAccent) << "back to the old value";
    EXPECT_TRUE(presets()->useInitVolume());
    EXPECT_EQ(text("progressLabel"), QString("Use Init Volume failed"));
    // The unanswered toggle also drops the link into "error", and the page reads as disconnected.
    EXPECT_EQ(manager().status(), QString("error"));
    EXPECT_FALSE(pageValue("deviceConnected").toBool());
}

} // namespace
