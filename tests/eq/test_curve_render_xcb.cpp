// The curve item in a real window on the X server: the total line is drawn where the maths
// puts it, and only size changes (not moves) repaint it.

#include "CurveFixtures.h"

#include "../support/FrameWaits.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using namespace curvefixtures;

namespace {

constexpr int kWaitMs = 10000;

class CountingCurveItem : public EqCurveItem
{
public:
    using EqCurveItem::EqCurveItem;
    std::atomic<int> paints{0};

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override
    {
        ++paints;
        return EqCurveItem::updatePaintNode(oldNode, data);
    }
};

class CurveWindow : public ::testing::Test
{
protected:
    CurveWindow()
    {
        window.setColor(Qt::black);
        window.resize(1040, 354);
        curve = new CountingCurveItem(window.contentItem());
        curve->setSize(QSizeF(1040, 354));
        setBandModel(*curve, &model);
    }

    bool showAndWaitForFirstPaint()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window, kWaitMs)
               && QTest::qWaitFor([this] { return curve->paints > 0; }, kWaitMs);
    }

    // One more frame, drawn after everything scheduled so far.
    bool nextFrame()
    {
        return t388test::waitForSwappedFrames(&window, 1, kWaitMs);
    }

    EqBandModel model;
    QQuickWindow window;
    CountingCurveItem *curve = nullptr;
};

bool isBrightLine(QRgb pixel)
{
    return qGreen(pixel) > 170 && qBlue(pixel) > 170 && qRed(pixel) < qGreen(pixel);
}
bool isDark(QRgb pixel)
{
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

TEST_F(CurveWindow, TheTotalLineIsDrawnWhereTheMathsPutsIt)
{
    model.setBand(3, 630, 12, 1);
    model.setBand(6, 8000, -6, 2);
    ASSERT_TRUE(showAndWaitForFirstPaint());
    ASSERT_TRUE(nextFrame());
    const QImage image = window.grabWindow();
    ASSERT_FALSE(image.isNull());
    image.save(QDir::home().filePath(QStringLiteral("eq_curve.png")));
    const qreal ratio = image.devicePixelRatio();

    const eqcurve::CurveMapping mapping = eqcurve::curveMapping(1040, 56, 22, 24, 316);
    for (int i : {40, 200, 359, 540, 640, 700}) {
        const double db = curve->totalCurve()[i];
        const int x = int(std::lround(mapping.x(i) * ratio));
        const int y = int(std::lround(mapping.y(db) * ratio));
        const QRgb onLine = image.pixel(x, y);
        EXPECT_TRUE(isBrightLine(onLine))
            << "point " << i << " at " << db << " dB: pixel (" << x << ", " << y << ") is " << std::hex << onLine;
        // Well above the line nothing is drawn (the fill lies between the line and 0 dB).
        const int above = std::max(y - int(14 * ratio), 0);
        if (db >= -1) {
            EXPECT_TRUE(isDark(image.pixel(x, above))) << "point " << i << " above the line";
        }
    }
    // Under the +12 dB peak the zero line carries only the faint fill, not the line.
    const int peakX = int(std::lround(mapping.x(359) * ratio));
    EXPECT_FALSE(isBrightLine(image.pixel(peakX, int(std::lround(mapping.zeroLineY() * ratio)))));
}

// Where the band's own curve lies well away from the total: the strongest pixel of the
// (about 1.25 px wide) band line at each such point, sampled every sixth point of its peak.
std::vector<QRgb> bandLinePixels(const QImage &image, const EqCurveItem &curve, const std::vector<float> &bandCurve)
{
    const qreal ratio = image.devicePixelRatio();
    const eqcurve::CurveMapping mapping = eqcurve::curveMapping(1040, 56, 22, 24, 316);
    std::vector<QRgb> pixels;
    for (int i = 300; i < 420; i += 6) {
        const double bandY = mapping.y(bandCurve[i]);
        if (std::abs(bandY - mapping.y(curve.totalCurve()[i])) < 10)
            continue;
        const int x = int(std::lround(mapping.x(i) * ratio));
        const int y = int(std::lround(bandY * ratio));
        QRgb pixel = image.pixel(x, y);
        for (int dy : {-1, 1}) {
            if (qRed(image.pixel(x, y + dy)) > qRed(pixel))
                pixel = image.pixel(x, y + dy);
        }
        pixels.push_back(pixel);
    }
    return pixels;
}

bool isAmber(QRgb pixel)
{
    return qRed(pixel) > 60 && qRed(pixel) > qBlue(pixel);
}

TEST_F(CurveWindow, TheSelectedBandIsDrawnInAmberOnItsOwnCurve)
{
    // Two bands pulling against each other: each band's own curve lies away from the total.
    model.setBand(3, 630, 12, 1.2);
    model.setBand(4, 1300, -12, 1.2);
    model.setHpType(QStringLiteral("HP Bessel 24"));
    model.setHpfHz(80);
    model.setLpType(QStringLiteral("LP LR 24"));
    model.setLpfHz(12000);
    curve->setProperty("selectedIndex", 3);
    ASSERT_TRUE(showAndWaitForFirstPaint());
    ASSERT_TRUE(nextFrame());
    const QImage image = window.grabWindow();
    image.save(QDir::home().filePath(QStringLiteral("eq_curve_selected.png")));
    const std::vector<QRgb> pixels = bandLinePixels(image, *curve, curve->bandCurves()[3]);
    EXPECT_GT(pixels.size(), 5u);
    for (QRgb pixel : pixels)
        EXPECT_TRUE(isAmber(pixel)) << std::hex << pixel;
}

// A flat band is left out of drawing; the window must take it up again once it has gain,
// and drop it when it is flat once more.
TEST_F(CurveWindow, ABandDrawsOnceItHasGainAndNoLongerOnceFlatAgain)
{
    curve->setProperty("selectedIndex", 3);
    ASSERT_TRUE(showAndWaitForFirstPaint());
    ASSERT_TRUE(nextFrame());

    model.setBand(3, 630, 12, 1.2);
    model.setBand(4, 1300, -12, 1.2);
    ASSERT_TRUE(nextFrame());
    const std::vector<float> raised = curve->bandCurves()[3];
    const std::vector<QRgb> shown = bandLinePixels(window.grabWindow(), *curve, raised);
    EXPECT_GT(shown.size(), 5u);
    for (QRgb pixel : shown)
        EXPECT_TRUE(isAmber(pixel)) << std::hex << pixel;

    // Flat again: where its peak was, above the 0 dB line and away from the total, is dark.
    model.setBand(3, 630, 0, 1.2);
    ASSERT_TRUE(nextFrame());
    const QImage flat = window.grabWindow();
    flat.save(QDir::home().filePath(QStringLiteral("eq_curve_band_flattened.png")));
    const std::vector<QRgb> gone = bandLinePixels(flat, *curve, raised);
    EXPECT_GT(gone.size(), 5u);
    for (QRgb pixel : gone)
        EXPECT_TRUE(isDark(pixel)) << std::hex << pixel;
}

TEST_F(CurveWindow, AMoveDoesNotRepaintButAResizeDoes)
{
    ASSERT_TRUE(showAndWaitForFirstPaint());
    ASSERT_TRUE(nextFrame());
    const int settled = curve->paints;
    curve->setPosition(QPointF(12, 7));
    ASSERT_TRUE(nextFrame());
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(curve->paints, settled);

    curve->setWidth(900);
    EXPECT_TRUE(QTest::qWaitFor([&] { return curve->paints > settled; }, kWaitMs));
    const int resized = curve->paints;
    curve->requestPaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return curve->paints > resized; }, kWaitMs));
}

} // namespace
