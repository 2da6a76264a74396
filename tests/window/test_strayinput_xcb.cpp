// Stray input in the real window against the simulated processor: a key clicked earlier
// (EQ RESET) does not act on Space or Return once the user works on the EQ plot, and a click
// on a slider's readout changes nothing on the processor while a click in the gap before it
// still sends the top of the range.

#include "WindowHarness.h"

#include "link/Frames.h"
#include "state/EqBandModel.h"
#include "state/StudioEngine.h"

#include <QSignalSpy>

using namespace window_test;

namespace {

// Long enough for the paced controller to have sent whatever a stray key had queued.
constexpr int kQuietMs = 250;

class StrayInputTest : public WindowTest
{
protected:
    // Every frame but the heartbeat: what an edit leaves on the processor.
    static QList<t388sim::SimFrame> edits(t388sim::SimProcessor &processor)
    {
        QList<t388sim::SimFrame> out;
        for (const t388sim::SimFrame &frame : processor.frames())
            if (frame.command != T388Command::Heartbeat)
                out.append(frame);
        return out;
    }

    static std::string hexOf(const QList<t388sim::SimFrame> &frames)
    {
        QByteArray out;
        for (const t388sim::SimFrame &frame : frames)
            out += frame.raw.toHex(' ') + "; ";
        return out.toStdString();
    }

    QQuickItem *inGraph(const QString &name)
    {
        return qobject_cast<QQuickItem *>(harness.objectIn(QStringLiteral("musicGraph"), name));
    }

    QQuickItem *inSlider(const QString &slider, const QString &name)
    {
        return qobject_cast<QQuickItem *>(harness.objectIn(slider, name));
    }

    // The plot frame's position of a frequency and gain, in scene pixels.
    QPointF plotPoint(double hz, double db)
    {
        QQuickItem *card = harness.item(QStringLiteral("musicGraph"));
        QVariant x, y;
        QMetaObject::invokeMethod(card, "xFor", Q_RETURN_ARG(QVariant, x), Q_ARG(QVariant, hz));
        QMetaObject::invokeMethod(card, "yFor", Q_RETURN_ARG(QVariant, y), Q_ARG(QVariant, db));
        return inGraph(QStringLiteral("graph"))->mapToScene(QPointF(x.toDouble(), y.toDouble()));
    }
};

} // namespace

// EQ RESET, then band 3 dragged to +12.6 dB: Space, Return and Enter no longer reset it.
TEST_F(StrayInputTest, EqResetKeyLetsGoOfTheKeyboardOnceABandIsDragged)
{
    SimulatedProcessor sim{Link::Bluetooth};
    ASSERT_TRUE(harness.connectFromTopBar());
    EqBandModel *music = harness.engine().musicEqBands();
    QQuickItem *resetKey = inGraph(QStringLiteral("eqResetKey"));
    ASSERT_NE(resetKey, nullptr);
    harness.click(resetKey);
    ASSERT_TRUE(resetKey->hasActiveFocus());

    QQuickItem *node = inGraph(QStringLiteral("bandNode2"));
    ASSERT_NE(node, nullptr);
    harness.press(node);
    const QPointF target = plotPoint(music->get(2).value("freq").toDouble(), 12.6);
    harness.moveTo(target);
    harness.releaseAt(target);
    const QVariantMap dragged = music->get(2);
    ASSERT_NEAR(dragged.value("gain").toDouble(), 12.6, 0.15);
    EXPECT_FALSE(resetKey->hasActiveFocus());
    EXPECT_TRUE(harness.item(QStringLiteral("musicGraph"))->hasActiveFocus());
    ASSERT_TRUE(harness.waitUntil([&] { return !sim.processor().frames(T388Command::EqBand).isEmpty(); }));
    QTest::qWait(kQuietMs);
    sim.processor().clearFrames();

    QSignalSpy stateEdits(&harness.engine(), &StudioEngine::stateEdited);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        harness.key(key);
    EXPECT_EQ(music->get(2), dragged);
    EXPECT_EQ(stateEdits.count(), 0);
    QTest::qWait(kQuietMs);
    EXPECT_TRUE(edits(sim.processor()).isEmpty()) << hexOf(edits(sim.processor()));
}

// The high-pass readout and the treble readout: a click on either sends nothing; a click in
// the gap before the high-pass readout still sends the top of the range.
TEST_F(StrayInputTest, ReadoutClicksSendNothingAndTheGapSendsTheTop)
{
    SimulatedProcessor sim{Link::Bluetooth};
    ASSERT_TRUE(harness.connectFromTopBar());
    StudioEngine &engine = harness.engine();
    const double hpf = engine.hpfHz();
    const double treble = engine.treble();
    ASSERT_LT(hpf, 20000);
    ASSERT_LT(treble, 12);
    QTest::qWait(kQuietMs);
    sim.processor().clearFrames();

    QSignalSpy stateEdits(&engine, &StudioEngine::stateEdited);
    for (const char *slider : {"hpfSlider", "trebleSlider"}) {
        QQuickItem *readout = inSlider(QString::fromLatin1(slider), QStringLiteral("readout"));
        ASSERT_NE(readout, nullptr) << slider;
        harness.click(readout);
        harness.click(readout, QPointF(0.9, 0.2));
        EXPECT_TRUE(harness.item(QString::fromLatin1(slider))->hasActiveFocus()) << slider;
    }
    EXPECT_EQ(engine.hpfHz(), hpf);
    EXPECT_EQ(engine.treble(), treble);
    EXPECT_EQ(stateEdits.count(), 0);
    QTest::qWait(kQuietMs);
    EXPECT_TRUE(edits(sim.processor()).isEmpty()) << hexOf(edits(sim.processor()));

    // The gap: between the track's right end and the readout.
    QQuickItem *track = inSlider(QStringLiteral("hpfSlider"), QStringLiteral("track"));
    QQuickItem *readout = inSlider(QStringLiteral("hpfSlider"), QStringLiteral("readout"));
    ASSERT_TRUE(track && readout);
    QQuickItem *slider = harness.item(QStringLiteral("hpfSlider"));
    const double gapX = (track->x() + track->width() + readout->x()) / 2;
    harness.click(slider, QPointF(gapX / slider->width(), 0.5));
    EXPECT_EQ(engine.hpfHz(), 20000);
    // The Music high-pass at 20 kHz, as the processor receives it.
    ASSERT_TRUE(harness.waitUntil([&] { return !sim.processor().frames(T388Command::Crossover).isEmpty(); }));
    EXPECT_EQ(sim.processor().frames(T388Command::Crossover).constLast().raw.toHex(' '),
              QByteArray("aa 06 11 02 02 20 4e 00 77"));
}
