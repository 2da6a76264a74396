// The Music page's EQ in the real window against the simulated processor: a band dragged
// with the mouse reaches the processor as the EQ band frame of the band's stored values,
// the EQ bypass as one 0 dB frame per band that was not flat, and screenshots of the
// Music and Mic A pages offline and online.

#include "WindowHarness.h"

#include "state/EqBandModel.h"
#include "state/StudioEngine.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

using namespace window_test;

namespace {

constexpr quint8 kEqBandCommand = 0x03;
constexpr quint8 kMusicSectionCode = 0x02;

int roundAway(double v)
{
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// The EQ band frame as the protocol gives it, written out here on its own so the test does
// not lean on the builder it checks: AA, 09 03, section, band, frequency (low first), Q,
// flags, gain, music marker, checksum (the two's complement of the body's sum).
QByteArray expectedEqBandFrame(quint8 section, int band, double frequency, double gain, double q, const QString &type,
                               bool music)
{
    const int hz = std::clamp(roundAway(frequency), 20, 20000);
    int qByte = std::min(roundAway(q * 10), 250);
    if (qByte < 2)
        qByte = 1;
    const double g = std::clamp(gain, -24.0, 24.0);
    const int gainByte = std::clamp(roundAway(std::fabs(g) * 10), 0, 240);
    const QString t = type.trimmed().toUpper();
    int flags = (t == QLatin1String("LS") || t.contains(QLatin1String("LOW SHELF")))    ? 0x10
                : (t == QLatin1String("HS") || t.contains(QLatin1String("HIGH SHELF"))) ? 0x20
                                                                                        : 0x00;
    if (g < 0)
        flags |= 0x80;
    QByteArray body;
    for (int b : {0x09, int(kEqBandCommand), int(section), band, hz & 0xFF, hz >> 8, qByte, flags, gainByte,
                  music ? 0x60 : 0x00})
        body.append(char(b));
    int sum = 0;
    for (char c : body)
        sum += quint8(c);
    return QByteArray(1, char(0xAA)) + body + char((-sum) & 0xFF);
}

QByteArray expectedFrameOf(EqBandModel *model, int row)
{
    const QVariantMap b = model->get(row);
    return expectedEqBandFrame(kMusicSectionCode, row, b.value("freq").toDouble(), b.value("gain").toDouble(),
                               b.value("q").toDouble(), b.value("typeName").toString(), true);
}

QList<t388sim::SimFrame> eqFrames(t388sim::SimProcessor &processor)
{
    return processor.frames(kEqBandCommand);
}

class StudioWindowTest : public WindowTest
{
};

class MusicEqWindowTest : public StudioWindowTest
{
protected:
    QQuickItem *card() { return harness.item(QStringLiteral("musicGraph")); }
    QQuickItem *inCard(const QString &name)
    {
        return qobject_cast<QQuickItem *>(harness.objectIn(QStringLiteral("musicGraph"), name));
    }
    EqBandModel *music() { return harness.engine().musicEqBands(); }
    QRect cardRect()
    {
        QQuickItem *c = card();
        return c ? c->mapRectToScene(QRectF(0, 0, c->width(), c->height())).toAlignedRect() : QRect();
    }

    // The plot frame's position of a frequency and gain, in scene pixels.
    QPointF plotPoint(double hz, double db)
    {
        QQuickItem *graph = inCard(QStringLiteral("graph"));
        QVariant x, y;
        QMetaObject::invokeMethod(card(), "xFor", Q_RETURN_ARG(QVariant, x), Q_ARG(QVariant, hz));
        QMetaObject::invokeMethod(card(), "yFor", Q_RETURN_ARG(QVariant, y), Q_ARG(QVariant, db));
        return graph->mapToScene(QPointF(x.toDouble(), y.toDouble()));
    }
};

} // namespace

TEST(MusicEqFrameEncoding, MatchesTheProtocolsWorkedFrame)
{
    // 355 Hz, Q 1.0, a bell cut of 11.1 dB on band 3 of the Music section.
    EXPECT_EQ(expectedEqBandFrame(kMusicSectionCode, 2, 355, -11.1, 1.0, QStringLiteral("BELL"), true).toHex(' '),
              QByteArray("aa 09 03 02 02 63 01 0a 80 6f 60 33"));
}

TEST_F(MusicEqWindowTest, BandDragArrivesAsTheEqBandFrame)
{
    SimulatedProcessor sim{Link::Bluetooth};
    ASSERT_NE(card(), nullptr);
    ASSERT_TRUE(harness.connectFromTopBar());
    sim.processor().clearFrames();

    // Band 3 dragged to about 1 kHz and +6 dB.
    QQuickItem *node = inCard(QStringLiteral("bandNode2"));
    ASSERT_NE(node, nullptr);
    harness.press(node);
    const QPointF mid = plotPoint(600, 3);
    const QPointF target = plotPoint(1000, 6);
    harness.moveTo(mid);
    harness.moveTo(target);
    harness.releaseAt(target);

    const QVariantMap band = music()->get(2);
    EXPECT_NEAR(band.value("freq").toDouble(), 1000, 20);
    EXPECT_NEAR(band.value("gain").toDouble(), 6, 0.2);
    const QByteArray expected = expectedFrameOf(music(), 2);
    ASSERT_TRUE(harness.waitUntil([&] {
        const QList<t388sim::SimFrame> frames = eqFrames(sim.processor());
        return !frames.isEmpty() && frames.constLast().raw == expected;
    })) << "last EQ band frame "
        << (eqFrames(sim.processor()).isEmpty() ? QByteArray("none")
                                                : eqFrames(sim.processor()).constLast().raw.toHex(' '))
               .toStdString()
        << ", expected " << expected.toHex(' ').toStdString();
    for (const t388sim::SimFrame &frame : eqFrames(sim.processor())) {
        EXPECT_TRUE(frame.checksumOk);
        EXPECT_EQ(frame.arguments.left(2), QByteArray::fromHex("0202")) << "only Music band 3 was edited";
    }
    harness.screenshot(QStringLiteral("music-eq-after-drag"), cardRect());
}

// The bypass writes each band that is not flat to 0 dB; releasing it writes them back.
TEST_F(MusicEqWindowTest, BypassSendsOneFrameForEachBandThatWasNotFlat)
{
    SimulatedProcessor sim{Link::Bluetooth};
    ASSERT_TRUE(harness.connectFromTopBar());
    // Two bands lifted off 0 dB, as edits that reach the processor first.
    music()->setBand(1, 160, 4.5, 1);
    music()->setBand(4, 1250, -3, 2);
    ASSERT_TRUE(harness.waitUntil([&] { return eqFrames(sim.processor()).size() >= 2; }));
    QList<int> loud;
    for (int row = 0; row < music()->count(); ++row)
        if (std::fabs(music()->get(row).value("gain").toDouble()) > 0.0001)
            loud.append(row);
    const QList<QByteArray> before = [&] {
        QList<QByteArray> out;
        for (int row = 0; row < music()->count(); ++row)
            out.append(expectedFrameOf(music(), row));
        return out;
    }();
    sim.processor().clearFrames();

    harness.click(inCard(QStringLiteral("eqBypassToggle")));
    ASSERT_TRUE(harness.property(QStringLiteral("musicGraph"), "eqBypassActive").toBool());
    ASSERT_TRUE(harness.waitUntil([&] { return eqFrames(sim.processor()).size() >= loud.size(); }));
    QTest::qWait(150); // nothing more may follow
    QList<int> flattened;
    for (const t388sim::SimFrame &frame : eqFrames(sim.processor())) {
        flattened.append(quint8(frame.arguments.at(1)));
        EXPECT_EQ(quint8(frame.arguments.at(6)), 0) << "gain byte";
    }
    std::sort(flattened.begin(), flattened.end());
    EXPECT_EQ(flattened, loud);
    harness.screenshot(QStringLiteral("music-eq-bypassed-online"), cardRect());

    sim.processor().clearFrames();
    harness.click(inCard(QStringLiteral("eqBypassToggle")));
    ASSERT_TRUE(harness.waitUntil([&] { return eqFrames(sim.processor()).size() >= loud.size(); }));
    QTest::qWait(150);
    QList<QByteArray> restored;
    for (const t388sim::SimFrame &frame : eqFrames(sim.processor()))
        restored.append(frame.raw);
    for (int row : loud)
        EXPECT_TRUE(restored.contains(before.at(row))) << "band " << row + 1 << " restored";
    EXPECT_EQ(restored.size(), loud.size());
}

TEST_F(MusicEqWindowTest, ScreenshotsOfTheMusicAndMicAPagesOfflineAndOnline)
{
    SimulatedProcessor sim{Link::Bluetooth};
    harness.moveAway();
    EXPECT_FALSE(harness.screenshot(QStringLiteral("music-page-offline")).isEmpty());
    harness.window()->setProperty("selectedSection", 1);
    EXPECT_FALSE(harness.screenshot(QStringLiteral("mica-page-offline")).isEmpty());
    harness.window()->setProperty("selectedSection", 0);
    ASSERT_TRUE(harness.connectFromTopBar());
    harness.moveAway();
    EXPECT_FALSE(harness.screenshot(QStringLiteral("music-page-online")).isEmpty());
    harness.window()->setProperty("selectedSection", 1);
    EXPECT_FALSE(harness.screenshot(QStringLiteral("mica-page-online")).isEmpty());
}

// The section EQ host in a window of its own, made at start-up like the window's pages and
// fed by the same engine and link: the Mic A page offline, then online after the readback.
TEST_F(StudioWindowTest, MicAPageOfTheSectionHostOfflineAndOnline)
{
    SimulatedProcessor sim{Link::Bluetooth};
    QQuickWindow *window =
        harness.openWindow("import QtQuick\n"
                           "import VelquartStudio\n"
                           "Window {\n"
                           "    required property var studioEngine\n"
                           "    width: 1240; height: 560; visible: true; color: Theme.bg\n"
                           "    SectionEqGraphHost {\n"
                           "        objectName: \"sectionEqHost\"\n"
                           "        anchors.fill: parent; anchors.margins: 12\n"
                           "        engine: studioEngine; sectionIndex: 1; micChannel: 0\n"
                           "    }\n"
                           "}\n",
                           {{QStringLiteral("studioEngine"), QVariant::fromValue<QObject *>(&harness.engine())}});
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The configured types are back one turn after start-up, and nothing was sent.
    ASSERT_TRUE(
        harness.waitUntil([&] { return harness.engine().micAEqBands()->hpType() == QLatin1String("HP LR 24"); }));

    const auto shoot = [&](const QString &name) {
        QTest::qWait(300); // glides and the curve's first frame
        EXPECT_FALSE(harness.screenshotImage(name, window).isNull()) << name.toStdString();
    };
    shoot(QStringLiteral("mica-eq-page-offline"));
    ASSERT_TRUE(harness.connectFromTopBar());
    EXPECT_TRUE(eqFrames(sim.processor()).isEmpty());
    EXPECT_TRUE(sim.processor().frames(0x11).isEmpty()) << "no crossover frame after start-up";
    window->raise();
    shoot(QStringLiteral("mica-eq-page-online"));
}
