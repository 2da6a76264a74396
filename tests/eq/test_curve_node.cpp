// The scene-graph subtree of the curve item, built without a window and read back vertex by
// vertex: which nodes exist and in what order, how they are reused, the colours they carry
// (premultiplied) and where the ribbons lie.

#include "CurveFixtures.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace curvefixtures;
using eqcurve::kCurvePoints;

namespace {

// The node's children, back to front.
constexpr int kFillChild = 0;
// The children are the fill at index 0, one ribbon per band at 1..bandCount, then these five fixed
// ribbons. Seven bands therefore give 13 children.
constexpr int kFixedRibbons = 5; // crossover, shadow, glow, line, core
// Offsets that layer() adds after the band ribbons.
enum TotalLayer { Crossover = 0, Shadow, Glow, Line, Core };

// Lets NodePtr own a root returned by paint. release() hands the root back to paint as the old
// node, and the result is taken over again.
struct NodeDeleter
{
    void operator()(QSGNode *node) const { delete node; }
};
using NodePtr = std::unique_ptr<QSGNode, NodeDeleter>;

// The channels are held as ints so expected values compare and print as numbers; ColoredPoint2D
// stores them as unsigned char.
struct Rgba
{
    int r, g, b, a;
    bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Used by gtest to print colours in failure messages.
std::ostream &operator<<(std::ostream &out, const Rgba &c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

QSGGeometryNode *child(QSGNode *node, int index)
{
    QSGNode *found = node->childAtIndex(index);
    // Gives nullptr for a missing child or a non-geometry node, so a wrong tree shows up as an
    // assertion failure rather than a bad cast.
    return found && found->type() == QSGNode::GeometryNodeType ? static_cast<QSGGeometryNode *>(found) : nullptr;
}

QSGGeometryNode *layer(QSGNode *node, int bandCount, TotalLayer which)
{
    // With 7 bands, Line is child 1 + 7 + 3 = 11.
    return child(node, 1 + bandCount + which);
}

const QSGGeometry::ColoredPoint2D &vertex(QSGGeometryNode *node, int index)
{
    // There is no bounds check: the index must be below the geometry's vertexCount.
    return node->geometry()->vertexDataAsColoredPoint2D()[index];
}

Rgba colour(const QSGGeometry::ColoredPoint2D &v)
{
    return {v.r, v.g, v.b, v.a};
}

// Compares red, green and blue within the tolerance, but alpha exactly.
void expectNear(const Rgba &actual, const Rgba &expected, int tolerance)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_EQ(actual.a, expected.a);
}

class CurveNode : public ::testing::Test
{
protected:
    CurveNode()
    {
        // 1040 × 354 is the size used by every fixture test; the default model with seven rows is
        // bound before any paint.
        item.setSize(QSizeF(1040, 354));
        setBandModel(item, &model);
    }

    // The previous root passes to the item, which may reuse or delete it; the returned root is
    // owned again.
    NodePtr paint(NodePtr previous = NodePtr()) { return NodePtr(item.paint(previous.release())); }

    EqBandModel model;
    PaintableCurveItem item;
};

TEST_F(CurveNode, ChildrenAreFillBandsCrossoverAndTheFourTotalLayersInDrawingOrder)
{
    model.setBand(2, 1000, 6, 1);
    NodePtr node = paint();
    ASSERT_TRUE(node);
    // 1 fill + 7 bands + 5 fixed ribbons = 13.
    ASSERT_EQ(node->childCount(), 1 + 7 + kFixedRibbons);
    for (int i = 0; i < node->childCount(); ++i) {
        QSGGeometryNode *geometryNode = child(node.get(), i);
        ASSERT_NE(geometryNode, nullptr) << i;
        const QSGGeometry *geometry = geometryNode->geometry();
        EXPECT_EQ(geometry->sizeOfVertex(), int(sizeof(QSGGeometry::ColoredPoint2D)));
        EXPECT_EQ(geometry->attributeCount(), 2);
        EXPECT_EQ(geometry->vertexDataPattern(), QSGGeometry::DynamicPattern);
        EXPECT_TRUE(geometryNode->flags() & QSGNode::OwnsGeometry);
        EXPECT_TRUE(geometryNode->flags() & QSGNode::OwnsMaterial);
        auto *material = dynamic_cast<QSGVertexColorMaterial *>(geometryNode->material());
        ASSERT_NE(material, nullptr) << i;
        EXPECT_TRUE(material->flags() & QSGMaterial::Blending);
        if (i == kFillChild) {
            // The fill has two vertices per curve point, drawn as a strip without indices.
            EXPECT_EQ(geometry->vertexCount(), 2 * kCurvePoints);
            EXPECT_EQ(geometry->indexCount(), 0);
            EXPECT_EQ(geometry->drawingMode(), QSGGeometry::DrawTriangleStrip);
        } else {
            // Each ribbon has four vertices per point, and 18 indices per segment join a point to
            // the next one. With 720 points that is 719 × 18 indices, all of which fit in unsigned
            // short.
            EXPECT_EQ(geometry->vertexCount(), 4 * kCurvePoints);
            EXPECT_EQ(geometry->indexCount(), (kCurvePoints - 1) * 18);
            EXPECT_EQ(geometry->indexType(), QSGGeometry::UnsignedShortType);
            EXPECT_EQ(geometry->indexDataPattern(), QSGGeometry::StaticPattern);
            EXPECT_EQ(geometry->drawingMode(), QSGGeometry::DrawTriangles);
        }
    }

    // The order shows in the colours each layer carries (premultiplied by alpha).
    EXPECT_EQ(colour(vertex(child(node.get(), kFillChild), 0)), (Rgba{8, 55, 57, 60}));    // accent, alpha 60
    EXPECT_EQ(colour(vertex(child(node.get(), kFillChild), 1)), (Rgba{0, 3, 3, 3}));       // accent, alpha 3
    EXPECT_EQ(colour(vertex(child(node.get(), 1 + 0), 1)), (Rgba{0, 0, 0, 0}));            // flat band
    // Amber (240, 184, 75) at alpha 18 becomes ≈ 17, 13, 5.
    EXPECT_EQ(colour(vertex(child(node.get(), 1 + 2), 1)), (Rgba{17, 13, 5, 18}));         // active band
    EXPECT_EQ(colour(vertex(layer(node.get(), 7, Crossover), 1)), (Rgba{55, 42, 17, 58})); // amber, alpha 58
    EXPECT_EQ(colour(vertex(layer(node.get(), 7, Shadow), 1)), (Rgba{0, 1, 2, 112}));
    // Accent at alpha 30 becomes 36·30/255 ≈ 4, then 27 and 28.
    EXPECT_EQ(colour(vertex(layer(node.get(), 7, Glow), 1)), (Rgba{4, 27, 28, 30}));
    // Mixed colours go through QColor's float channels: allow one step of rounding.
    expectNear(colour(vertex(layer(node.get(), 7, Line), 1)), Rgba{66, 236, 244, 255}, 1);
    expectNear(colour(vertex(layer(node.get(), 7, Core), 1)), Rgba{114, 170, 173, 176}, 1);
    // Fringes fade to nothing.
    for (int i = 1; i < node->childCount(); ++i) {
        // Vertices 0 and 3 of each point are the outer fringes. The loop starts at 1 because the
        // fill has only two vertices per point.
        EXPECT_EQ(colour(vertex(child(node.get(), i), 0)), (Rgba{0, 0, 0, 0})) << i;
        EXPECT_EQ(colour(vertex(child(node.get(), i), 3)), (Rgba{0, 0, 0, 0})) << i;
    }
}

TEST_F(CurveNode, ColoursArePremultipliedWithRounding)
{
    item.setProperty("accentColor", QColor(255, 0, 0));
    NodePtr node = paint();
    // Pure red at alpha 60 premultiplies to 255·60/255 = 60 in the red channel.
    EXPECT_EQ(colour(vertex(child(node.get(), kFillChild), 0)), (Rgba{60, 0, 0, 60}));
    EXPECT_EQ(colour(vertex(child(node.get(), kFillChild), 1)), (Rgba{3, 0, 0, 3}));
    // Glow: red at alpha 30. The colour's own alpha is replaced, not combined.
    item.setProperty("accentColor", QColor(255, 0, 0, 10));
    node = paint(std::move(node));
    // Vertex 2 is an inner edge of point 0, so it carries the full layer colour rather than the
    // fringe's transparency.
    EXPECT_EQ(colour(vertex(layer(node.get(), 7, Glow), 2)), (Rgba{30, 0, 0, 30}));
}

TEST_F(CurveNode, IndexListJoinsEachPointToTheNextWithSixTriangles)
{
    NodePtr node = paint();
    const quint16 *indices = layer(node.get(), 7, Line)->geometry()->indexDataAsUShort();
    // Point 0 owns vertices 0 to 3 and point 1 owns 4 to 7. Each of the three bands between
    // adjacent vertices becomes two triangles, for example (0, 4, 1) and (1, 4, 5).
    const quint16 firstSegment[18] = {0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6, 2, 6, 3, 3, 6, 7};
    for (int k = 0; k < 18; ++k) {
        EXPECT_EQ(indices[k], firstSegment[k]) << k;
        // Segment 718 is the last one, joining points 718 and 719, so its indices are offset by 4
        // × 718 = 2872.
        EXPECT_EQ(indices[18 * 718 + k], firstSegment[k] + 4 * 718) << k;
    }
}

// Qt Quick's renderer merges nodes whose materials compare equal into one batch, and keeps a
// recycled batch's buffers at the largest size they held: every layer of the curve in one
// batch (about a megabyte with every band active) would grow the window's batches one by one
// as the scene changes. Each layer compares unequal to every other, yet keeps the stock
// material's type, so all of them share its shader.
TEST_F(CurveNode, NoTwoLayersCanBeMergedYetAllShareTheStockShader)
{
    // Giving every band +3 dB keeps all seven ribbons active, so every layer takes part in the
    // comparison.
    for (int band = 0; band < 7; ++band)
        model.setBand(band, 100 * (band + 1), 3, 1);
    NodePtr node = paint();
    ASSERT_TRUE(node);
    ASSERT_EQ(node->childCount(), 1 + 7 + kFixedRibbons);
    // A default-constructed stock material supplies the reference type.
    const QSGVertexColorMaterial stockMaterial;
    const QSGMaterial &stock = stockMaterial;
    for (int i = 0; i < node->childCount(); ++i) {
        const QSGMaterial *a = child(node.get(), i)->material();
        EXPECT_EQ(a->type(), stock.type()) << i;
        EXPECT_EQ(a->compare(a), 0) << i;
        for (int j = 0; j < node->childCount(); ++j) {
            if (j == i)
                continue;
            const QSGMaterial *b = child(node.get(), j)->material();
            EXPECT_NE(a->compare(b), 0) << i << " and " << j;
            // The ordering must be antisymmetric, so that sorting by compare gives a consistent
            // order.
            EXPECT_EQ(a->compare(b), -b->compare(a)) << i << " and " << j;
        }
    }
}

TEST_F(CurveNode, ASameBandCountReusesTheNodeAndItsBuffers)
{
    NodePtr node = paint();
    QSGNode *first = node.get();
    std::vector<const QSGGeometry *> geometries;
    std::vector<const void *> vertexData;
    for (int i = 0; i < node->childCount(); ++i) {
        geometries.push_back(child(node.get(), i)->geometry());
        vertexData.push_back(child(node.get(), i)->geometry()->vertexData());
    }
    // Vertex 4 × 359 + 1 is an inner edge of point 359 on the Line layer.
    const float lineYBefore = vertex(layer(node.get(), 7, Line), 4 * 359 + 1).y;

    // +12 dB near 630 Hz lifts the line; y grows downwards, so the vertex's y must fall.
    model.setBand(3, 630, 12, 1);
    item.setProperty("selectedIndex", 3);
    node = paint(std::move(node));
    ASSERT_EQ(node.get(), first);
    ASSERT_EQ(node->childCount(), 13);
    for (int i = 0; i < node->childCount(); ++i) {
        EXPECT_EQ(child(node.get(), i)->geometry(), geometries[i]) << i;
        EXPECT_EQ(child(node.get(), i)->geometry()->vertexData(), vertexData[i]) << i;
        // 1440 = 2 × 720 fill vertices, and 2880 = 4 × 720 ribbon vertices.
        EXPECT_EQ(child(node.get(), i)->geometry()->vertexCount(), i == 0 ? 1440 : 2880) << i;
    }
    EXPECT_LT(vertex(layer(node.get(), 7, Line), 4 * 359 + 1).y, lineYBefore - 10) << "vertices rewritten in place";
    // The selected active band is amber at alpha 132, which becomes ≈ 124, 95, 39.
    EXPECT_EQ(colour(vertex(child(node.get(), 1 + 3), 1)), (Rgba{124, 95, 39, 132}));

    // Another band count builds a fresh subtree with that many band ribbons.
    model.configureBands(5, {125, 250, 1000, 2500, 8000}, 40, 95, QStringLiteral("HP Butter 24"),
                         QStringLiteral("LP Butter 24"));
    // The old root has seven band ribbons, so the five-band model gets a subtree of 11 children.
    node = paint(std::move(node));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->childCount(), 1 + 5 + kFixedRibbons);
    // A later frame with the same count reuses it.
    QSGNode *rebuilt = node.get();
    node = paint(std::move(node));
    EXPECT_EQ(node.get(), rebuilt);
}

TEST_F(CurveNode, RequestPaintWithUnchangedDataRewritesTheSameGeometry)
{
    model.setBand(1, 200, -7, 0.8);
    NodePtr node = paint();
    std::vector<QByteArray> before;
    for (int i = 0; i < node->childCount(); ++i) {
        const QSGGeometry *geometry = child(node.get(), i)->geometry();
        before.emplace_back(static_cast<const char *>(geometry->vertexData()),
                            geometry->vertexCount() * geometry->sizeOfVertex());
    }
    // requestPaint with nothing changed must produce byte-for-byte identical vertices.
    item.requestPaint();
    node = paint(std::move(node));
    for (int i = 0; i < node->childCount(); ++i) {
        const QSGGeometry *geometry = child(node.get(), i)->geometry();
        EXPECT_EQ(QByteArray(static_cast<const char *>(geometry->vertexData()),
                             geometry->vertexCount() * geometry->sizeOfVertex()),
                  before[i])
            << i;
    }
}

struct SizeCase
{
    const char *name;
    double width;
    double height;
};

class CurveNodeSize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(CurveNodeSize, NoNodeAtOnePixelOrLessAndAFreshOneWhenItGrows)
{
    EqBandModel model;
    PaintableCurveItem item;
    setBandModel(item, &model);
    item.setSize(QSizeF(600, 300));
    // A first node is created at a normal size, so the shrink below has something to drop.
    QSGNode *node = item.paint(nullptr);
    ASSERT_NE(node, nullptr);
    item.setSize(QSizeF(GetParam().width, GetParam().height));
    // The previous node is deleted (the sanitizer build checks that nothing leaks).
    EXPECT_EQ(item.paint(node), nullptr);
    // With no old node at all, a size of one pixel or less still yields no node.
    EXPECT_EQ(item.paint(nullptr), nullptr);
    item.setSize(QSizeF(600, 300));
    // After growing back, paint builds a fresh 13-child subtree from nothing.
    NodePtr grown(item.paint(nullptr));
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->childCount(), 13);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CurveNodeSize,
                         ::testing::Values(SizeCase{"OnePixelWide", 1, 300}, SizeCase{"OnePixelHigh", 600, 1},
                                           SizeCase{"Empty", 0, 0}, SizeCase{"HalfPixel", 0.5, 0.5}),
                         [](const ::testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

struct SelectionCase
{
    const char *target;
    int selectedIndex;
    // The expected colour of band 2's inner vertex, and its inner half-width.
    Rgba band2;
    float band2HalfWidth;
};

class CurveNodeSelection : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(CurveNodeSelection, OnlyTheSelectedActiveBandIsDrawnStrong)
{
    const SelectionCase &c = GetParam();
    EqBandModel model;
    PaintableCurveItem item;
    item.setSize(QSizeF(1040, 354));
    setBandModel(item, &model);
    // 315 Hz at +1 dB makes band 2 active.
    model.setBand(2, 315, 1, 1);
    item.setProperty("selectedTarget", QString::fromLatin1(c.target));
    item.setProperty("selectedIndex", c.selectedIndex);
    NodePtr node(item.paint(nullptr));
    QSGGeometryNode *band2 = child(node.get(), 1 + 2);
    // Point 0 lies far below the band: the ribbon is horizontal there.
    EXPECT_EQ(colour(vertex(band2, 1)), c.band2);
    // Inner vertices 1 and 2 differ by −2 × half-width in y. A strong band is 1.25 px across and a
    // weak one 0.7 px.
    EXPECT_NEAR(vertex(band2, 2).y - vertex(band2, 1).y, -2 * c.band2HalfWidth, 1e-4);
    // A flat band keeps its node but is transparent, selected or not.
    item.setProperty("selectedIndex", 4);
    node.reset(item.paint(node.release()));
    EXPECT_EQ(colour(vertex(child(node.get(), 1 + 4), 1)), (Rgba{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Targets, CurveNodeSelection,
                         ::testing::Values(SelectionCase{"band", 2, {124, 95, 39, 132}, 0.625f},
                                           SelectionCase{"band", 1, {17, 13, 5, 18}, 0.35f},
                                           SelectionCase{"hpf", 2, {17, 13, 5, 18}, 0.35f},
                                           SelectionCase{"lpf", 2, {17, 13, 5, 18}, 0.35f}),
                         [](const ::testing::TestParamInfo<SelectionCase> &info) {
                             return std::string(info.param.target) + std::to_string(info.param.selectedIndex);
                         });

// A transparent ribbon would still cost the rasteriser all its triangles: the renderer is told
// to leave it out, and it takes part again as soon as it has something to show.
TEST_F(CurveNode, OnlyFlatBandsAreLeftOutOfDrawingAndABandWithGainComesBack)
{
    // Collects the band rows whose ribbons are blocked from rendering.
    auto blockedBands = [](QSGNode *node, int bandCount) {
        std::vector<int> rows;
        for (int i = 0; i < bandCount; ++i) {
            if (child(node, 1 + i)->isSubtreeBlocked())
                rows.push_back(i);
        }
        return rows;
    };
    auto expectOtherLayersDrawn = [](QSGNode *node, int bandCount) {
        EXPECT_FALSE(child(node, kFillChild)->isSubtreeBlocked());
        for (TotalLayer which : {Crossover, Shadow, Glow, Line, Core})
            EXPECT_FALSE(layer(node, bandCount, which)->isSubtreeBlocked()) << which;
    };

    NodePtr node = paint();
    EXPECT_EQ(blockedBands(node.get(), 7), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    expectOtherLayersDrawn(node.get(), 7);

    model.setBand(3, 630, 1, 1);
    // −0.5 dB counts as active just as +1 dB does; band 5 is not selected, so it is drawn weak.
    model.setBand(5, 4000, -0.5, 2);
    item.setProperty("selectedIndex", 3);
    node = paint(std::move(node));
    EXPECT_EQ(blockedBands(node.get(), 7), (std::vector<int>{0, 1, 2, 4, 6}));
    EXPECT_EQ(colour(vertex(child(node.get(), 1 + 3), 1)), (Rgba{124, 95, 39, 132}));
    EXPECT_EQ(colour(vertex(child(node.get(), 1 + 5), 1)), (Rgba{17, 13, 5, 18}));
    expectOtherLayersDrawn(node.get(), 7);

    // Back to 0 dB: left out again, its vertices still written in the transparent colour.
    model.setBand(3, 630, 0, 1);
    node = paint(std::move(node));
    // Only row 3 is blocked again; row 5 keeps its gain and stays drawn.
    EXPECT_EQ(blockedBands(node.get(), 7), (std::vector<int>{0, 1, 2, 3, 4, 6}));
    EXPECT_EQ(colour(vertex(child(node.get(), 1 + 3), 1)), (Rgba{0, 0, 0, 0}));
}

TEST(CurveNodeGeometry, AFlatCurveGivesAFlatRibbonAroundTheZeroLine)
{
    PaintableCurveItem item; // no model: every curve flat at 0 dB
    item.setSize(QSizeF(1040, 354));
    NodePtr node(item.paint(nullptr));
    ASSERT_EQ(node->childCount(), 1 + kFixedRibbons);
    // With leftPad 56, rightPad 22, topPad 24 and plotBottom 316 on a width of 1040.
    const eqcurve::CurveMapping mapping = eqcurve::curveMapping(1040, 56, 22, 24, 316);
    // 0 dB lies midway between topPad and plotBottom: (24 + 316) / 2 = 170.
    const float zero = 170.0f;
    // Line: width 2.1, feather 0.78, so half 1.05 and outer 1.83; y grows downwards and
    // the normal of a rising x is (0, 1).
    QSGGeometryNode *line = layer(node.get(), 0, Line);
    for (int i : {0, 1, 359, 718, 719}) {
        const float x = float(mapping.x(i));
        // Vertex order runs from the lower fringe (larger y) through the two inner edges to the
        // upper fringe.
        const float expectedY[4] = {zero + 1.83f, zero + 1.05f, zero - 1.05f, zero - 1.83f};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(vertex(line, 4 * i + k).x, x, 1e-3) << i << "/" << k;
            EXPECT_NEAR(vertex(line, 4 * i + k).y, expectedY[k], 1e-4) << i << "/" << k;
        }
        EXPECT_NEAR(vertex(child(node.get(), kFillChild), 2 * i).y, zero, 1e-4);
        EXPECT_NEAR(vertex(child(node.get(), kFillChild), 2 * i + 1).y, zero, 1e-4);
    }
    // The first point sits on leftPad, and the last at 1040 − 22 = 1018.
    EXPECT_NEAR(vertex(line, 0).x, 56, 1e-4);
    EXPECT_NEAR(vertex(line, 4 * 719).x, 1018, 1e-4);
    // The core layer: 0.72 wide with a 0.48 feather.
    QSGGeometryNode *core = layer(node.get(), 0, Core);
    // The core's half-width of 0.36 plus its 0.48 feather puts the lower fringe 0.84 below zero.
    EXPECT_NEAR(vertex(core, 0).y - zero, 0.36 + 0.48, 1e-4);
    EXPECT_NEAR(vertex(core, 1).y - zero, 0.36, 1e-4);
}

TEST(CurveNodeGeometry, ATotalBeyondTheDrawnRangeLiesAlongTheTopMargin)
{
    EqBandModel model;
    model.configureBands(7, {20, 80, 300, 1200, 5000, 12000, 20000}, 20, 20000, QStringLiteral("Bypass"),
                         QStringLiteral("Bypass"));
    for (int row = 0; row < 7; ++row)
        model.setBand(row, model.bands().at(row).frequency, 24, 0.1);
    PaintableCurveItem item;
    item.setSize(QSizeF(1040, 354));
    setBandModel(item, &model);
    ASSERT_GT(*std::min_element(item.totalCurve().begin(), item.totalCurve().end()), 30.0f);
    NodePtr node(item.paint(nullptr));
    for (int i = 0; i < kCurvePoints; ++i) {
        // The fill's curve-side vertex is clamped to topPad.
        ASSERT_NEAR(vertex(child(node.get(), kFillChild), 2 * i).y, 24, 1e-4) << i;
        // The crossover layer is left out because it follows the crossover curve, not the total.
        for (TotalLayer which : {Shadow, Glow, Line, Core}) {
            QSGGeometryNode *ribbon = layer(node.get(), 7, which);
            // The curve's y is the midpoint of the two inner vertices, and it must sit on topPad
            // for every total layer.
            ASSERT_NEAR((vertex(ribbon, 4 * i + 1).y + vertex(ribbon, 4 * i + 2).y) / 2, 24, 1e-4) << i;
        }
    }
}

TEST(CurveNodeGeometry, NothingNonFiniteReachesTheVertices)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EqBandModel model;
    model.setBand(0, nan, 6, 1);
    model.setBand(1, 300, nan, 1);
    model.setBand(2, 900, 12, nan);
    model.setHpfHz(nan);
    // Infinity for the low-pass edge, alongside the NaN inputs above.
    model.setLpfHz(std::numeric_limits<double>::infinity());
    PaintableCurveItem item;
    item.setSize(QSizeF(1040, 354));
    setBandModel(item, &model);
    NodePtr node(item.paint(nullptr));
    for (int c = 0; c < node->childCount(); ++c) {
        const QSGGeometry *geometry = child(node.get(), c)->geometry();
        const QSGGeometry::ColoredPoint2D *vertices = geometry->vertexDataAsColoredPoint2D();
        for (int v = 0; v < geometry->vertexCount(); ++v) {
            ASSERT_TRUE(std::isfinite(vertices[v].x) && std::isfinite(vertices[v].y)) << c << "/" << v;
            // Every y must stay within 5 px of the plot range, which leaves room for the ribbon
            // widths around a curve clamped to 24..316.
            ASSERT_GE(vertices[v].y, 24 - 5.0f) << c << "/" << v;
            ASSERT_LE(vertices[v].y, 316 + 5.0f) << c << "/" << v;
        }
    }
}

} // namespace
