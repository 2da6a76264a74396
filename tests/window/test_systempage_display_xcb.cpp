// The System page's read-only cards and local faders on the X server: the Bluetooth names
// as decoded from the processor's memory, the offline texts, no input anywhere in the
// identity and lock cards; the start-up limits and recording row with its fallbacks,
// readbacks and edits that go nowhere; and pictures of the page at two window sizes.

#include "SystemPageRig.h"

#include "app/EngineSelfTest.h"

#include <QSignalSpy>
#include <QTemporaryDir>

Q_IMPORT_QML_PLUGIN(VelquartStudioPlugin)

using namespace systempage_test;

namespace {

class DisplayTest : public SystemPageTest
{
protected:
    // Writes bytes into the processor's active memory before the readback of a connect.
    void poke(int address, const QByteArray &bytes)
    {
        QByteArray image = processor().activeMemory();
        image.replace(address, bytes.size(), bytes);
        ASSERT_TRUE(processor().setActiveMemory(image));
    }
    // One byte at a device address (not a memory offset).
    void pokeByte(int address, int value)
    {
        QByteArray image = processor().activeMemory();
        writeDeviceByte(image, address, value);
        ASSERT_TRUE(processor().setActiveMemory(image));
    }

    QString boxText(const QString &box) { return textBelow(item(box), "valueText"); }
    QColor boxColour(const QString &box) { return below(item(box), "valueText")->property("color").value<QColor>(); }

    QStringList readouts(const QString &panel, const QString &channelPrefix, int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << textBelow(below(item(panel), channelPrefix + QString::number(i)), "readoutValue");
        return out;
    }
    QStringList startupReadouts() { return readouts("startupLimitsPanel", "channel", 5); }
    QStringList recordingReadouts() { return readouts("recordingGroup", "localChannel", 2); }
    QStringList triggerReadouts() { return readouts("triggerGroup", "localChannel", 2); }

    // Focuses a fader with a click and steps it with the arrow keys.
    void step(QQuickItem *fader, Qt::Key key, int times, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(fader, nullptr);
        click(fader);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fader->hasActiveFocus(); }, kStepWaitMs))
            << "the fader takes the focus";
        for (int i = 0; i < times; ++i)
            harness->key(key, modifiers);
    }
    QQuickItem *startupFader(int i)
    {
        return below(below(item("startupLimitsPanel"), QStringLiteral("channel%1").arg(i)), "rackFader");
    }
    QQuickItem *localFader(const char *group, int i)
    {
        return below(below(item(group), QStringLiteral("localChannel%1").arg(i)), "localFader");
    }

    // Frames other than the heartbeat and the readback of a connect.
    int editFrames()
    {
        int n = 0;
        for (const auto &frame : processor().frames())
            n += frame.command == 0x1C || frame.command == 0x40 || frame.command == 0x3F ? 0 : 1;
        return n;
    }
};

TEST_F(DisplayTest, NamesAreDecodedFromTheImageAndTheOfflineTextsReturnOnADisconnect)
{
    ASSERT_TRUE(open(Link::Usb));
    for (const char *box : {"btNameBox", "bleNameBox"}) {
        EXPECT_EQ(boxText(box), QString("CONNECT T388 TO READ"));
        EXPECT_EQ(boxColour(box), kTextDim);
    }
    EXPECT_EQ(boxText("lockKeyBox"), QString("OFFLINE"));
    EXPECT_EQ(boxText("adminBox"), QString("OFFLINE"));

    // BT: blanks around, a control byte and a high byte inside, the end at the first NUL.
    // The 19-byte field is built explicitly: these 17 bytes, then NUL padding.
    QByteArray btName("  MY\x01 T3\x80"
                      "88 \0TAIL",
                      17);
    btName.append(QByteArray(19 - btName.size(), '\0'));
    poke(901, btName);
    // BLE: only blanks and bytes outside printable ASCII.
    poke(920, QByteArray("  \x7F\x05\xFF   ", 9) + QByteArray(10, '\0'));
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    EXPECT_EQ(boxText("btNameBox"), QString("MY T388"));
    EXPECT_EQ(boxText("bleNameBox"), QString("NOT READ"));
    EXPECT_EQ(boxColour("btNameBox"), kAmber);
    EXPECT_EQ(boxColour("bleNameBox"), kAmber);
    EXPECT_EQ(boxText("lockKeyBox"), QString("NOT EXPOSED"));
    EXPECT_EQ(boxText("adminBox"), QString("NOT EXPOSED"));
    EXPECT_EQ(boxColour("adminBox"), kTextDim);

    manager().disconnectDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pageValue("deviceConnected").toBool(); }, kStepWaitMs));
    EXPECT_EQ(engine().deviceState().value("system").toMap().value("btName").toString(), QString("MY T388"))
        << "the map keeps the last readback";
    EXPECT_EQ(boxText("btNameBox"), QString("CONNECT T388 TO READ"));
    EXPECT_EQ(boxColour("btNameBox"), kTextDim);
    EXPECT_EQ(boxText("lockKeyBox"), QString("OFFLINE"));

    // A name that fills its field, the BLE one up to the last byte of the memory.
    poke(901, QByteArray(QByteArray("NAME-NINETEEN-CHARS", 19)));
    poke(920, QByteArray(QByteArray("BLE-FULL-NINETEEN!!", 19)));
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    EXPECT_EQ(boxText("btNameBox"), QString("NAME-NINETEEN-CHARS"));
    EXPECT_EQ(boxText("bleNameBox"), QString("BLE-FULL-NINETEEN!!"));
}

TEST_F(DisplayTest, TheIdentityAndLockCardsHoldNoControlHandlerOrFocusableItem)
{
    ASSERT_TRUE(open(Link::Usb));
    QQuickItem *column = item("identityColumn");
    QList<QQuickItem *> pending{column};
    int walked = 0;
    while (!pending.isEmpty()) {
        QQuickItem *it = pending.takeFirst();
        ++walked;
        const QString type = QString::fromLatin1(it->metaObject()->className());
        SCOPED_TRACE(type.toStdString() + " " + it->objectName().toStdString());
        // A Text takes the left button only to pass on link clicks; these have no links.
        if (!it->inherits("QQuickText"))
            EXPECT_EQ(it->acceptedMouseButtons(), Qt::NoButton);
        else
            EXPECT_FALSE(it->property("text").toString().contains('<')) << "no markup, so no link";
        EXPECT_FALSE(it->acceptHoverEvents());
        EXPECT_FALSE(it->acceptTouchEvents());
        EXPECT_FALSE(it->activeFocusOnTab());
        EXPECT_FALSE(it->flags().testFlag(QQuickItem::ItemAcceptsInputMethod));
        EXPECT_FALSE(it->isFocusScope());
        EXPECT_FALSE(it->inherits("QQuickTextInput") || it->inherits("QQuickTextEdit")
                     || it->inherits("QQuickFlickable"));
        for (QObject *child : it->children())
            EXPECT_FALSE(child->inherits("QQuickPointerHandler")) << child->metaObject()->className();
        pending << it->childItems();
    }
    EXPECT_GT(walked, 30) << "both cards were walked";

    // Clicks, wheel and keys over the cards change nothing.
    click(item("btNameBox"));
    harness->key(Qt::Key_A);
    EXPECT_EQ(boxText("btNameBox"), QString("CONNECT T388 TO READ"));
    EXPECT_FALSE(column->hasActiveFocus());
}

TEST_F(DisplayTest, LocalFadersStartFromTheReadbackChangeNothingAndShowCleanFineSteps)
{
    ASSERT_TRUE(open(Link::Usb));
    EXPECT_EQ(startupReadouts(), (QStringList{"25", "84", "25", "84", "25"}));
    EXPECT_EQ(recordingReadouts(), (QStringList{"4", "4"}));
    EXPECT_EQ(triggerReadouts(), (QStringList{"-50", "6"}));
    EXPECT_EQ(textBelow(item("triggerGroup"), "readoutUnit"), QString("dB"));

    QSignalSpy edits(&engine(), &StudioEngine::stateEdited);
    // Fine steps: a fifth of the step, shown without floating-point noise.
    step(localFader("recordingGroup", 0), Qt::Key_Up, 3, Qt::ShiftModifier);
    EXPECT_EQ(recordingReadouts().at(0), QString("4.6"));
    step(localFader("triggerGroup", 1), Qt::Key_Down, 7, Qt::ShiftModifier);
    EXPECT_EQ(triggerReadouts().at(1), QString("4.6"));
    step(localFader("triggerGroup", 0), Qt::Key_Up, 2);
    EXPECT_EQ(triggerReadouts().at(0), QString("-48"));
    step(startupFader(0), Qt::Key_Up, 1, Qt::ShiftModifier);
    EXPECT_EQ(startupReadouts().at(0), QString("25")) << "whole numbers on the start-up limits";
    step(startupFader(1), Qt::Key_Down, 2);
    EXPECT_EQ(startupReadouts().at(1), QString("82"));
    harness->key(Qt::Key_Home);
    EXPECT_EQ(startupReadouts().at(1), QString("84"));
    EXPECT_EQ(edits.count(), 0);

    // The readback: zero is a value, record bytes count from one, out-of-range bytes show.
    pokeByte(11, 0);
    pokeByte(12, 200);
    pokeByte(18, 30);
    pokeByte(19, 84);
    pokeByte(29, 10);
    pokeByte(149, 0);
    pokeByte(150, 9);
    ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return startupReadouts() == QStringList{"0", "200", "30", "84", "10"};
        },
        kStepWaitMs))
        << startupReadouts().join(' ').toStdString();
    EXPECT_EQ(recordingReadouts(), (QStringList{"1", "10"})) << "local values dropped";
    EXPECT_EQ(triggerReadouts(), (QStringList{"-50", "6"})) << "the trigger faders return to their values too";

    // Connected: still no edit and no frame from any of the nine faders.
    edits.clear();
    processor().clearFrames();
    step(startupFader(1), Qt::Key_Down, 1);
    EXPECT_EQ(startupReadouts().at(1), QString("84"));
    step(startupFader(4), Qt::Key_Up, 1);
    step(localFader("recordingGroup", 1), Qt::Key_Down, 1);
    EXPECT_EQ(recordingReadouts().at(1), QString("6"));
    step(localFader("recordingGroup", 0), Qt::Key_Up, 1);
    EXPECT_EQ(recordingReadouts().at(0), QString("2"));
    QTest::qWait(2 * linkTimings().heartbeatIntervalMs);
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(editFrames(), 0);
    EXPECT_EQ(engine().deviceState().value("system").toMap().value("musicMaxVol").toInt(), 200);

    // The master strip is live: its music fader writes the engine, which sends it.
    const double music = engine().masterMusic();
    step(below(below(item("masterStrip"), "channel0"), "fader"), Qt::Key_Up, 1);
    EXPECT_EQ(engine().masterMusic(), music + 1);
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.first().first().toString(), QString("system.topMusicVol"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return editFrames() > 0; }, kStepWaitMs)) << "sent live";
}

TEST_F(DisplayTest, ListsEndOnWholeRowsAndMarkThatMoreFollows)
{
    QTemporaryDir presets;
    ASSERT_TRUE(presets.isValid());
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(writeFile(QDir(presets.path()).filePath(QStringLiteral("p%1.t388").arg(i, 2, 10, QChar('0'))),
                              makePreset("FOLDER", quint8(i))));
    const struct
    {
        QSize size;
        bool slotsBeyondTheWell;
    } cases[] = {{{1484, 920}, false}, {{1260, 800}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size.width());
        ASSERT_TRUE(open(Link::Usb, c.size));
        ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
        ASSERT_TRUE(harness->waitUntil([&] { return window()->size() == c.size; }));
        harness->settle();
        // The bank's ten rows of 40 px, the folder's twelve of 34 px: more than either size holds.
        expectWholeRowsAndAMarkForMore(item("pcPresetList"), find("libraryScrollMark"), 40, 3, true);
        ASSERT_TRUE(bridge()->setPresetFolder(QUrl::fromLocalFile(presets.path())));
        click(item("libraryTab1"));
        harness->settle();
        expectWholeRowsAndAMarkForMore(item("pcPresetList"), find("libraryScrollMark"), 34, 3, true);
        // The ten slots fill a well of 311 px or more; a shorter well shows whole rows of 27 px.
        QQuickItem *slotFlick = item("slotFlick");
        expectWholeRowsAndAMarkForMore(slotFlick, find("slotScrollMark"), 27, 3, c.slotsBeyondTheWell);
        if (!c.slotsBeyondTheWell) {
            EXPECT_NEAR(slotFlick->height(), 10 * find("slotRow0")->height() + 27, 1e-6) << "ten rows fill the well";
        }
        close();
    }
}

struct ShotCase
{
    const char *file;
    QSize size;
};

TEST_F(DisplayTest, PicturesOfThePageKeepRecallAndSaveInsideTheSlotsCard)
{
    const ShotCase cases[] = {{"systempage-1484x920", {1484, 920}}, {"systempage-1260x800", {1260, 800}}};
    for (const ShotCase &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(open(Link::Usb, c.size));
        ASSERT_TRUE(connectNow()) << manager().lastError().toStdString();
        click(item("presetRow2"));
        ASSERT_TRUE(harness->waitUntil([&] { return window()->size() == c.size; }));
        QQuickItem *card = item("slotsCard");
        const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        for (const char *key : {"recallKey", "saveKey"}) {
            QQuickItem *k = item(key);
            const QRectF keyRect = k->mapRectToScene(QRectF(0, 0, k->width(), k->height()));
            EXPECT_TRUE(cardRect.contains(keyRect)) << key;
            EXPECT_TRUE(k->isEnabled()) << key;
        }
        // The last slot row scrolls into reach when the well is short.
        QQuickItem *flick = item("slotFlick");
        flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
        click(item("slotRow9"));
        EXPECT_EQ(pageValue("selectedDeviceSlot").toInt(), 9);
        flick->setProperty("contentY", 0);
        // Key and colour animations are at most a few hundred milliseconds.
        QTest::qWait(400);
        EXPECT_FALSE(harness->screenshotImage(c.file).isNull());
        close();
    }
}

} // namespace
