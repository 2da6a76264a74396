// Edits made in the window stay on the simulated processor as they would on a real one:
// a Music EQ band dragged with the mouse and the Main bus's L fader stepped with a key,
// then a disconnect and a connect through the top bar, and the window shows both edits
// again from the fresh readback.

#include "WindowHarness.h"

#include "state/EqBandModel.h"
#include "state/StudioEngine.h"

#include <algorithm>
#include <cmath>

using namespace window_test;

namespace {

class EditsAfterReconnectTest : public ::testing::Test
{
protected:
    // Patient link timers (the harness's own): a page switch that holds the GUI thread for
    // seconds on a loaded machine must not drop the link (an edit made then is never sent,
    // as with a real processor that went silent).
    WindowHarness harness{WindowOptions{Link::Bluetooth, patientTimings(), {}}};
    devmgr_test::Recorder sent{harness.deviceManager()};

    // Both edits went out: the manager handed a frame of each to the transport, nothing
    // is left in the controller's pacing tables (the band's last position went too), and
    // the link stayed up all along.
    bool editsSent()
    {
        const T388Controller &controller = harness.core().controller;
        const bool done = harness.waitUntil([&] {
            if (harness.deviceManager().status() != QLatin1String("connected"))
                return true;
            const QStringList tx = sent.logLabels(QStringLiteral("TX"));
            const auto has = [&](const QString &prefix) {
                return std::any_of(tx.cbegin(), tx.cend(), [&](const QString &l) { return l.startsWith(prefix); });
            };
            return has(QStringLiteral("music EQ B3 · ")) && has(QStringLiteral("Output main · outputs.main.lVolDb"))
                   && controller.pendingEqFrames().isEmpty() && controller.pendingFrames().isEmpty();
        });
        return done && harness.deviceManager().status() == QLatin1String("connected");
    }

    QQuickItem *musicNode(int band)
    {
        return qobject_cast<QQuickItem *>(
            harness.objectIn(QStringLiteral("musicGraph"), QStringLiteral("bandNode%1").arg(band)));
    }

    // The plot position of a frequency and gain on the Music EQ card, in scene pixels.
    QPointF plotPoint(double hz, double db)
    {
        QObject *card = harness.object(QStringLiteral("musicGraph"));
        auto *graph =
            qobject_cast<QQuickItem *>(harness.objectIn(QStringLiteral("musicGraph"), QStringLiteral("graph")));
        QVariant x, y;
        QMetaObject::invokeMethod(card, "xFor", Q_RETURN_ARG(QVariant, x), Q_ARG(QVariant, hz));
        QMetaObject::invokeMethod(card, "yFor", Q_RETURN_ARG(QVariant, y), Q_ARG(QVariant, db));
        return graph->mapToScene(QPointF(x.toDouble(), y.toDouble()));
    }

    // A named item of the Main bus's L channel strip ("rackFader", "readoutValue").
    QQuickItem *inMainLeftStrip(const QString &name)
    {
        auto *mixer =
            qobject_cast<QQuickItem *>(harness.objectIn(QStringLiteral("mainRack"), QStringLiteral("mixerRow")));
        QObject *strip = mixer ? findNamedObject(mixer, QStringLiteral("channel0")) : nullptr;
        return strip ? qobject_cast<QQuickItem *>(findNamedObject(strip, name)) : nullptr;
    }

    double mainLeftDb()
    {
        return harness.engine()
            .deviceState()
            .value(QStringLiteral("outputs"))
            .toMap()
            .value(QStringLiteral("main"))
            .toMap()
            .value(QStringLiteral("lVolDb"))
            .toDouble();
    }
};

} // namespace

TEST_F(EditsAfterReconnectTest, BandAndBusFaderEditsShowAgainAfterAReconnect)
{
    SimulatedProcessor sim{Link::Bluetooth};
    ASSERT_TRUE(harness.connectFromTopBar());
    EqBandModel *music = harness.engine().musicEqBands();
    const QVariantMap bandBefore = music->get(2);

    // Music band 3 dragged to about 2 kHz and -5 dB.
    QQuickItem *node = musicNode(2);
    ASSERT_NE(node, nullptr);
    harness.press(node);
    const QPointF target = plotPoint(2000, -5);
    harness.moveTo(plotPoint(1200, -2));
    harness.moveTo(target);
    harness.releaseAt(target);
    const QVariantMap bandEdited = music->get(2);
    ASSERT_GT(std::fabs(bandEdited.value("freq").toDouble() - bandBefore.value("freq").toDouble()), 100);
    ASSERT_GT(std::fabs(bandEdited.value("gain").toDouble() - bandBefore.value("gain").toDouble()), 2);

    // The Main bus's L fader one step up.
    harness.click(QStringLiteral("drawerEntry4"));
    QQuickItem *fader = inMainLeftStrip(QStringLiteral("rackFader"));
    ASSERT_NE(fader, nullptr);
    const double levelBefore = mainLeftDb();
    ASSERT_DOUBLE_EQ(fader->property("value").toDouble(), levelBefore);
    fader->forceActiveFocus();
    ASSERT_TRUE(harness.waitUntil([&] { return fader->hasActiveFocus(); }));
    harness.key(Qt::Key_Up);
    const double levelEdited = levelBefore + 0.5;
    ASSERT_DOUBLE_EQ(fader->property("value").toDouble(), levelEdited);
    ASSERT_TRUE(editsSent()) << harness.linkReport();
    ASSERT_FALSE(sim.waitForCommand(0x03).isEmpty()) << harness.linkReport();
    ASSERT_FALSE(sim.waitForCommand(0x0E).isEmpty()) << harness.linkReport();

    harness.click(QStringLiteral("connectKey"));
    ASSERT_TRUE(harness.waitForStatus(QStringLiteral("disconnected")));
    sim.processor().clearFrames();
    ASSERT_TRUE(harness.connectFromTopBar());
    ASSERT_EQ(sim.processor().frames(0x40).size(), 17) << "a whole fresh readback";

    // The fader and its readout show the edited level, read back from the processor (the
    // rack may have made its channel strips anew for the readback).
    EXPECT_DOUBLE_EQ(mainLeftDb(), levelEdited);
    fader = inMainLeftStrip(QStringLiteral("rackFader"));
    ASSERT_NE(fader, nullptr);
    EXPECT_DOUBLE_EQ(fader->property("value").toDouble(), levelEdited);
    QQuickItem *readout = inMainLeftStrip(QStringLiteral("readoutValue"));
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->property("text").toString(), QString::number(levelEdited, 'f', 1));

    // The band's node on the Music page sits where the drag left it: the stored
    // frequency (whole hertz) and gain (tenths of a decibel).
    harness.click(QStringLiteral("drawerEntry0"));
    node = musicNode(2);
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->property("freq").toDouble(), bandEdited.value("freq").toDouble(), 0.5);
    EXPECT_NEAR(node->property("gain").toDouble(), bandEdited.value("gain").toDouble(), 0.05);
    EXPECT_NEAR(music->get(2).value("freq").toDouble(), bandEdited.value("freq").toDouble(), 0.5);
    EXPECT_NEAR(music->get(2).value("gain").toDouble(), bandEdited.value("gain").toDouble(), 0.05);
}
