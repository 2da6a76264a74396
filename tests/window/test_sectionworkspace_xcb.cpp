// The section workspace in the studio window against the real core objects and the
// simulated processor behind the fake USB HID device: knob, fader and delay edits on the
// rack pages leave as the processor's live frames once the first readback has made the
// records, with the bytes the edit and the readback give.

#include "WindowHarness.h"

#include "link/Frames.h"
#include "link/LiveFrames.h"
#include "state/DeviceMemory.h"
#include "state/StudioEngine.h"

#include <QSignalSpy>

using namespace window_test;

namespace {

// Device address of the byte that holds the Mic EQ LINK switch; the EQ LINK test turns it into an
// index in the processor's memory image with deviceAddressToImageIndex.
constexpr int kMicEqLinkAddress = 146;

// Each test gets a fresh window harness on a USB link with patient timings, plus a simulated USB
// processor. The harness is declared first, so it is built before the processor.
class SectionWorkspaceWindowTest : public ::testing::Test
{
protected:
    // Needed before any live edit: the connect's readback fills the engine's map, and edits only
    // leave as frames once live editing is on. Clearing the recorded frames afterwards drops the
    // connect's own traffic, so each test's waitForCommand sees only frames its edit caused.
    void connect()
    {
        ASSERT_TRUE(harness.connectDevice()) << harness.deviceManager().lastError().toStdString();
        ASSERT_TRUE(WindowHarness::waitUntil([&] { return harness.deviceManager().liveEnabled(); }));
        sim.processor().clearFrames();
    }

    // A click on the drawer entry, as the user chooses a section.
    void selectSection(int section)
    {
        // A failed ASSERT here ends only this helper, not the calling test; the test goes on with
        // whatever section the window kept.
        harness.click(QStringLiteral("drawerEntry%1").arg(section));
        ASSERT_EQ(harness.window()->property("selectedSection").toInt(), section);
    }

    QQuickItem *named(const QString &outer, const QString &name)
    {
        // Uses EXPECT rather than ASSERT so a missing item gives a message and nullptr, and the
        // caller's ASSERT_NE stops the test.
        auto *found = qobject_cast<QQuickItem *>(harness.objectIn(outer, name));
        EXPECT_NE(found, nullptr) << outer.toStdString() << "/" << name.toStdString();
        return found;
    }

    // A named part of a strip of the Main bus's mixer row ("channel0" is L).
    QQuickItem *mainBusStripPart(const QString &channel, const QString &name)
    {
        QQuickItem *mixer = named(QStringLiteral("mainRack"), QStringLiteral("mixerRow"));
        QObject *strip = mixer ? findNamedObject(mixer, channel) : nullptr;
        // With an empty name the strip itself is returned, as the mute test needs for the strip's
        // "muted" property.
        auto *found = qobject_cast<QQuickItem *>(strip && !name.isEmpty() ? findNamedObject(strip, name) : strip);
        EXPECT_NE(found, nullptr) << channel.toStdString() << "/" << name.toStdString();
        return found;
    }

    // A click gives the control the focus, as the user's would; the key then goes to it.
    void keyOn(QQuickItem *item, Qt::Key key)
    {
        item->forceActiveFocus();
        // Waiting for the focus to arrive matters: a key sent before it would reach whatever item
        // held the focus before.
        ASSERT_TRUE(WindowHarness::waitUntil([&] { return item->hasActiveFocus(); }));
        harness.key(key);
    }

    QVariant mapValue(const QString &group, const QString &key)
    {
        // A missing group or key yields an invalid QVariant, which converts to 0 or false.
        return harness.engine().deviceState().value(group).toMap().value(key);
    }

    QVariant outputValue(const QString &bus, const QString &key)
    {
        return harness.engine().deviceState().value(QStringLiteral("outputs")).toMap().value(bus).toMap().value(key);
    }

    WindowHarness harness{WindowOptions{Link::Usb, patientTimings(), {}}};
    SimulatedProcessor sim{Link::Usb};
};

} // namespace

TEST_F(SectionWorkspaceWindowTest, ThresholdEditOnTheMicPageLeavesAsATopMicFrame)
{
    connect();
    selectSection(1);
    QSignalSpy edits(&harness.engine(), &StudioEngine::stateEdited);
    QQuickItem *thres = named(QStringLiteral("micRack"), QStringLiteral("thresholdKnob"));
    ASSERT_NE(thres, nullptr);
    const int before = mapValue(QStringLiteral("mic"), QStringLiteral("compThresholdDb")).toInt();
    EXPECT_EQ(thres->property("value").toInt(), before);
    // The step goes down unless the threshold is already at -50 or below, so the edit stays above
    // -50. For example, -20 steps to -21.
    keyOn(thres, before > -50 ? Qt::Key_Down : Qt::Key_Up);
    const int edited = before > -50 ? before - 1 : before + 1;
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).toString(), QStringLiteral("mic.compThresholdDb"));
    EXPECT_EQ(edits.at(0).at(1).toInt(), edited);

    const QList<t388sim::SimFrame> frames = sim.waitForCommand(T388Command::TopMic);
    ASSERT_EQ(frames.size(), 1);
    const QByteArray args = frames.constFirst().arguments;
    ASSERT_GE(args.size(), 12);
    EXPECT_TRUE(frames.constFirst().checksumOk);
    EXPECT_EQ(quint8(args.at(6)), mapValue(QStringLiteral("mic"), QStringLiteral("micAVol")).toInt());
    EXPECT_EQ(quint8(args.at(7)), mapValue(QStringLiteral("mic"), QStringLiteral("micBVol")).toInt());
    // The frame carries the threshold offset by 50, so -21 dB goes out as byte 29.
    EXPECT_EQ(quint8(args.at(8)), edited + 50) << "the threshold, 50 up";
    EXPECT_EQ(quint8(args.at(9)), mapValue(QStringLiteral("mic"), QStringLiteral("compRatio")).toInt());
    EXPECT_EQ(quint8(args.at(10)), mapValue(QStringLiteral("mic"), QStringLiteral("attackMs")).toInt());
    EXPECT_EQ(thres->property("value").toInt(), edited) << "the edit shows at once";
}

TEST_F(SectionWorkspaceWindowTest, MicSendOnTheMainBusLeavesAsAnOutputBlockFrame)
{
    connect();
    selectSection(4);
    QQuickItem *fader = mainBusStripPart(QStringLiteral("channel2"), QStringLiteral("rackFader"));
    ASSERT_NE(fader, nullptr);
    const int before = outputValue(QStringLiteral("main"), QStringLiteral("micDirect")).toInt();
    EXPECT_EQ(fader->property("value").toInt(), before);
    QSignalSpy edits(&harness.engine(), &StudioEngine::stateEdited);
    // The step goes up unless the send is already at 100 or more, so a send at 100 steps down to
    // 99.
    keyOn(fader, before < 100 ? Qt::Key_Up : Qt::Key_Down);
    const int edited = before < 100 ? before + 1 : before - 1;
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).toString(), QStringLiteral("outputs.main.micDirect"));

    const QList<t388sim::SimFrame> frames = sim.waitForCommand(T388Command::OutputBlock);
    ASSERT_EQ(frames.size(), 1);
    const QByteArray args = frames.constFirst().arguments;
    // The first argument byte is the output section code; the output block follows it, and the
    // block offsets below count from that second byte.
    ASSERT_EQ(args.size(), 1 + kOutputBlockBytes);
    EXPECT_TRUE(frames.constFirst().checksumOk);
    EXPECT_EQ(int(quint8(args.at(0))), outputSectionCode(QStringLiteral("main")));
    const QByteArray block = args.mid(1);
    EXPECT_EQ(quint8(block.at(0)), levelByte(outputValue(QStringLiteral("main"), QStringLiteral("lVolDb")).toDouble()));
    EXPECT_EQ(quint8(block.at(2)), levelByte(outputValue(QStringLiteral("main"), QStringLiteral("rVolDb")).toDouble()));
    EXPECT_EQ(quint8(block.at(4)), edited) << "the MIC send";
    EXPECT_EQ(quint8(block.at(6)), outputValue(QStringLiteral("main"), QStringLiteral("musicLevel")).toInt());
    // The compressor threshold uses the same +50 offset as the mic frame.
    EXPECT_EQ(quint8(block.at(12)),
              outputValue(QStringLiteral("main"), QStringLiteral("compThresholdDb")).toInt() + 50);
}

// The mute key of the Main bus's L strip, clicked: the level goes to the strip's floor,
// -37.5 dB (level byte 0), and a second click brings back the level the strip shows.
TEST_F(SectionWorkspaceWindowTest, MainBusMuteSendsTheFloorAndUnmuteTheShownLevel)
{
    connect();
    selectSection(4);
    QQuickItem *left = mainBusStripPart(QStringLiteral("channel0"), QString());
    QQuickItem *muteKey = mainBusStripPart(QStringLiteral("channel0"), QStringLiteral("muteIconButton"));
    ASSERT_TRUE(left && muteKey);
    const double level = outputValue(QStringLiteral("main"), QStringLiteral("lVolDb")).toDouble();
    // Muting to the floor would change nothing if the level already sat there, and unmute could
    // not then be told apart from mute.
    ASSERT_GT(level, -37.5) << "the simulated processor's L level must lie above the floor";
    QSignalSpy edits(&harness.engine(), &StudioEngine::stateEdited);

    harness.click(muteKey);
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return left->property("muted").toBool(); }));
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).toString(), QStringLiteral("outputs.main.lVolDb"));
    EXPECT_EQ(edits.at(0).at(1).toDouble(), -37.5);
    QList<t388sim::SimFrame> frames = sim.waitForCommand(T388Command::OutputBlock);
    ASSERT_EQ(frames.size(), 1);
    QByteArray args = frames.constFirst().arguments;
    ASSERT_EQ(args.size(), 1 + kOutputBlockBytes);
    EXPECT_EQ(int(quint8(args.at(0))), outputSectionCode(QStringLiteral("main")));
    // args.at(1) is block byte 0, the L level; args.at(3) is block byte 2, the R level, which the
    // mute leaves as read.
    EXPECT_EQ(quint8(args.at(1)), levelByte(-37.5)) << "L at the floor";
    const double right = outputValue(QStringLiteral("main"), QStringLiteral("rVolDb")).toDouble();
    EXPECT_EQ(quint8(args.at(1 + 2)), levelByte(right)) << "R as read";

    // Clearing the frames keeps the mute frame out of the unmute's wait, so the size check of 1
    // holds.
    sim.processor().clearFrames();
    harness.click(muteKey);
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return !left->property("muted").toBool(); }));
    ASSERT_EQ(edits.count(), 2);
    EXPECT_EQ(edits.at(1).at(0).toString(), QStringLiteral("outputs.main.lVolDb"));
    // The unmute restores the level captured before muting. Reading lVolDb again here would give
    // -37.5, because the mute edited the map.
    EXPECT_EQ(edits.at(1).at(1).toDouble(), level);
    frames = sim.waitForCommand(T388Command::OutputBlock);
    ASSERT_EQ(frames.size(), 1);
    args = frames.constFirst().arguments;
    ASSERT_EQ(args.size(), 1 + kOutputBlockBytes);
    EXPECT_EQ(quint8(args.at(1)), levelByte(level)) << "L back at its level";
}

TEST_F(SectionWorkspaceWindowTest, SurroundDelayLeavesInTheSurroundBlockAfterTheRows)
{
    connect();
    // Section 5 is the surround page.
    selectSection(5);
    QQuickItem *left = named(QStringLiteral("surroundRack"), QStringLiteral("leftDelayRow"));
    ASSERT_NE(left, nullptr);
    const int before = outputValue(QStringLiteral("surround"), QStringLiteral("lDelayMs")).toInt();
    // The step goes up unless the delay is already at 50 or more.
    keyOn(left, before < 50 ? Qt::Key_Up : Qt::Key_Down);
    const int edited = before < 50 ? before + 1 : before - 1;
    EXPECT_EQ(left->property("value").toInt(), edited) << "the row follows the edit";
    const QList<t388sim::SimFrame> frames = sim.waitForCommand(T388Command::OutputBlock);
    ASSERT_EQ(frames.size(), 1);
    const QByteArray args = frames.constFirst().arguments;
    ASSERT_EQ(args.size(), 1 + kOutputBlockBytes);
    EXPECT_EQ(int(quint8(args.at(0))), outputSectionCode(QStringLiteral("surround")));
    // The delay is a little-endian 16-bit value at block bytes 16 and 17, so 21 ms arrives as 0x15
    // 0x00.
    EXPECT_EQ(quint8(args.at(1 + 16)) | (quint8(args.at(1 + 17)) << 8), edited);
}

TEST_F(SectionWorkspaceWindowTest, TheOutputCompressorShowsItsFallbackUntilTheFirstReadback)
{
    // Unlike the other tests, no connect() here: the connect is only started, so the knob can be
    // read before any readback exists.
    selectSection(4);
    harness.deviceManager().connectDevice();
    QQuickItem *ratio = named(QStringLiteral("mainRack"), QStringLiteral("ratioKnob"));
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(ratio->property("value").toInt(), 18) << "the fallback before any readback";
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("connected")));
    // Being connected is not enough; the knob is compared only once the first readback has filled
    // the engine's map.
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return !harness.engine().deviceState().isEmpty(); }));
    EXPECT_EQ(ratio->property("value").toInt(),
              outputValue(QStringLiteral("main"), QStringLiteral("compRatio")).toInt());
}

TEST_F(SectionWorkspaceWindowTest, TheSystemPageIsBuiltOnFirstShowAndKept)
{
    // Every other page, ending on page 0, is visited first to show that none of them creates the
    // System page implementation.
    for (int section : {1, 2, 3, 4, 5, 6, 7, 0}) {
        selectSection(section);
        harness.settle();
        EXPECT_EQ(findNamedObject(harness.window(), QStringLiteral("systemWorkspaceImpl")), nullptr) << section;
    }
    selectSection(8);
    QObject *page = nullptr;
    // The page is created after the selection rather than at it, so the test polls for it.
    ASSERT_TRUE(WindowHarness::waitUntil(
        [&] { return (page = findNamedObject(harness.window(), QStringLiteral("systemWorkspaceImpl"))) != nullptr; }));
    EXPECT_EQ(page->property("engine").value<QObject *>(), &harness.engine());
    selectSection(3);
    selectSection(8);
    harness.settle();
    // The same pointer after leaving and coming back shows the page object was kept rather than
    // built again.
    EXPECT_EQ(findNamedObject(harness.window(), QStringLiteral("systemWorkspaceImpl")), page);
}

// Pictures of the rack pages in the window after a readback, for looking at at 100 %.
TEST_F(SectionWorkspaceWindowTest, PicturesOfTheRackPages)
{
    connect();
    // The names are indexed by section minus one, for sections 1 to 7.
    const QStringList names{"mic", "reverb", "echo", "main", "surround", "center", "sub"};
    for (int section = 1; section <= 7; ++section) {
        selectSection(section);
        harness.moveAway();
        harness.settle();
        QQuickItem *rack = harness.item("rackView");
        ASSERT_NE(rack, nullptr);
        // The rack's bounds in scene pixels, rounded outward to whole pixels; the second
        // screenshot is cropped to this region, the first covers the whole window.
        const QRect region = rack->mapRectToScene(QRectF(0, 0, rack->width(), rack->height())).toAlignedRect();
        EXPECT_FALSE(
            harness.screenshot(QStringLiteral("workspace-%1-%2").arg(section).arg(names.at(section - 1))).isEmpty());
        EXPECT_FALSE(
            harness.screenshot(QStringLiteral("workspace-rack-%1-%2").arg(section).arg(names.at(section - 1)), region)
                .isEmpty());
    }
}

// The EQ LINK switch of the Mic A page: a click is sent as "mic.eqLink" and holds; the
// next readback sets the switch from the processor again and is sent too; a second click
// still works.
TEST_F(SectionWorkspaceWindowTest, EqLinkClickHoldsUntilTheNextReadback)
{
    connect();
    selectSection(1);
    QSignalSpy edits(&harness.engine(), &StudioEngine::stateEdited);
    QObject *workspace = harness.object(QStringLiteral("sectionWorkspace"));
    const bool start = workspace->property("micEqLinked").toBool();
    QQuickItem *toggle = named(QStringLiteral("micAPage"), QStringLiteral("eqLinkToggle"));
    ASSERT_NE(toggle, nullptr);
    harness.click(toggle);
    ASSERT_TRUE(WindowHarness::waitUntil([&] { return workspace->property("micEqLinked").toBool() == !start; }));
    const QList<t388sim::SimFrame> frames = sim.waitForCommand(T388Command::MicEqLink);
    ASSERT_EQ(frames.size(), 1);
    // The first argument is 1 when the click links the EQ and 0 when it unlinks it.
    EXPECT_EQ(frames.constFirst().arguments.left(1), QByteArray(1, char(start ? 0 : 1)));

    // A readback of an image with the link as it was sets the switch back, and is sent.
    QByteArray image = sim.processor().activeMemory();
    // The image is written back with the link as it was before the click, so hydrating from it
    // must return the switch to its starting state.
    image[deviceAddressToImageIndex(kMicEqLinkAddress)] = char(start ? 1 : 0);
    // The engine is hydrated directly from the image; the simulated processor's memory itself is
    // left unchanged.
    harness.engine().hydrateFromDeviceMemory(image);
    EXPECT_EQ(workspace->property("micEqLinked").toBool(), start);
    harness.click(toggle);
    EXPECT_TRUE(WindowHarness::waitUntil([&] { return workspace->property("micEqLinked").toBool() == !start; }))
        << "a click still works after a readback";
    QList<bool> sent;
    for (const QList<QVariant> &call : edits)
        if (call.at(0).toString() == QLatin1String("mic.eqLink"))
            sent.append(call.at(1).toBool());
    // Three mic.eqLink edits are expected: the first click (!start), the readback (start), and the
    // second click (!start).
    EXPECT_EQ(sent, QList<bool>({!start, start, !start}));
}
