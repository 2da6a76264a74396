#include "eq/EqCurveItem.h"

#include <QSGGeometryNode>
#include <QSGNode>
#include <QSGVertexColorMaterial>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

using namespace eqcurve;

namespace {

// A band whose every value stays within this is drawn transparent.
constexpr float kActiveBandDb = 0.001f;

struct RibbonStyle
{
    float lineWidth;
    float feather;
};

constexpr RibbonStyle kSelectedBandStyle{1.25f, 0.78f};
constexpr RibbonStyle kBandStyle{0.7f, 0.62f};
constexpr RibbonStyle kCrossoverStyle{0.86f, 0.66f};
constexpr RibbonStyle kShadowStyle{3.5f, 0.95f};
constexpr RibbonStyle kGlowStyle{6.0f, 1.35f};
constexpr RibbonStyle kLineStyle{2.1f, 0.78f};
constexpr RibbonStyle kCoreStyle{0.72f, 0.48f};

// Six triangles per segment: outer fringe, solid core, other fringe.
constexpr int kRibbonIndicesPerSegment = 18;
constexpr int kRibbonVerticesPerPoint = 4;

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

QColor mixColor(const QColor &from, const QColor &to, double t)
{
    t = qBound(0.0, t, 1.0);
    auto mix = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

// A colour as the vertex stores it: premultiplied by alpha, rounded.
struct VertexColor
{
    uchar r, g, b, a;
};

VertexColor premultiplied(const QColor &color)
{
    const int alpha = color.alpha();
    auto channel = [alpha](int value) { return uchar((value * alpha + 127) / 255); };
    return {channel(color.red()), channel(color.green()), channel(color.blue()), uchar(alpha)};
}

inline void setColoredVertex(QSGGeometry::ColoredPoint2D &vertex, float x, float y, VertexColor color)
{
    vertex.set(x, y, color.r, color.g, color.b, color.a);
}

// A curve layer whose colour is fully transparent draws nothing, yet the rasteriser would
// still set up and blend every one of its triangles; such a layer blocks itself, so the
// renderer leaves it out, and its vertices stay written for when it shows again.
class CurveGeometryNode : public QSGGeometryNode
{
public:
    bool isSubtreeBlocked() const override { return m_invisible; }
    void setInvisible(bool invisible)
    {
        if (invisible == m_invisible)
            return;
        m_invisible = invisible;
        markDirty(QSGNode::DirtySubtreeBlocked);
    }

private:
    bool m_invisible = false;
};

// The stock vertex-colour material (same type, same shader), except that no two nodes of the
// curve compare equal, so Qt Quick's renderer never merges them into one batch. It recycles
// its batches whenever the scene changes its structure (a page or a popup shown or hidden) and
// keeps a recycled batch's vertex and index buffers at the largest size they have held: one
// batch of every ribbon (up to a megabyte with ten bands) would land on another recycled
// batch each time and, over a long session, grow every batch of the window to its size.
// Apart, no batch of the curve holds more than one ribbon (about 72 KB).
class CurveMaterial : public QSGVertexColorMaterial
{
public:
    int compare(const QSGMaterial *other) const override
    {
        return this == other ? 0 : (std::less<const QSGMaterial *>()(this, other) ? -1 : 1);
    }
};

QSGGeometryNode *makeCurveGeometryNode(QSGGeometry *geometry)
{
    auto *node = new CurveGeometryNode;
    auto *material = new CurveMaterial;
    material->setFlag(QSGMaterial::Blending);
    node->setGeometry(geometry);
    node->setMaterial(material);
    node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    return node;
}

QSGGeometryNode *makeFillNode(int pointCount)
{
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 2 * pointCount);
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    geometry->setVertexDataPattern(QSGGeometry::DynamicPattern);
    return makeCurveGeometryNode(geometry);
}

// The index list never changes, so it is written here once.
QSGGeometryNode *makeRibbonNode(int pointCount)
{
    const int segments = std::max(pointCount - 1, 0);
    auto *geometry =
        new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), kRibbonVerticesPerPoint * pointCount,
                        segments * kRibbonIndicesPerSegment, QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    geometry->setVertexDataPattern(QSGGeometry::DynamicPattern);
    geometry->setIndexDataPattern(QSGGeometry::StaticPattern);
    quint16 *indices = geometry->indexDataAsUShort();
    for (int j = 0; j < segments; ++j) {
        const int a = kRibbonVerticesPerPoint * j;
        const int triangles[kRibbonIndicesPerSegment] = {
            a,     a + 4, a + 1, a + 1, a + 4, a + 5, // fringe on the normal's side
            a + 1, a + 5, a + 2, a + 2, a + 5, a + 6, // solid core
            a + 2, a + 6, a + 3, a + 3, a + 6, a + 7, // fringe on the other side
        };
        for (int k = 0; k < kRibbonIndicesPerSegment; ++k)
            indices[j * kRibbonIndicesPerSegment + k] = quint16(triangles[k]);
    }
    return makeCurveGeometryNode(geometry);
}

// The subtree of one curve item, back to front: fill, one ribbon per band, the crossover,
// then the total curve's shadow, glow, line and core. Built once per band count.
class CurveSceneNode : public QSGNode
{
public:
    CurveSceneNode(int bandCount, int pointCount)
        : builtBandCount(bandCount)
    {
        fillNode = makeFillNode(pointCount);
        appendChildNode(fillNode);
        bandNodes.reserve(bandCount);
        for (int i = 0; i < bandCount; ++i) {
            bandNodes.append(makeRibbonNode(pointCount));
            appendChildNode(bandNodes.last());
        }
        for (QSGGeometryNode **node : {&crossoverNode, &shadowNode, &glowNode, &lineNode, &coreNode}) {
            *node = makeRibbonNode(pointCount);
            appendChildNode(*node);
        }
    }
    // The children go with the base node, which owns them.
    ~CurveSceneNode() override = default;

    int builtBandCount = 0;
    QSGGeometryNode *fillNode = nullptr;
    QList<QSGGeometryNode *> bandNodes;
    QSGGeometryNode *crossoverNode = nullptr;
    QSGGeometryNode *shadowNode = nullptr;
    QSGGeometryNode *glowNode = nullptr;
    QSGGeometryNode *lineNode = nullptr;
    QSGGeometryNode *coreNode = nullptr;
};

// A curve shorter than the grid reads as 0 dB where it has no value.
float curveValue(const std::vector<float> &curve, int index)
{
    return index < int(curve.size()) ? curve[index] : 0.0f;
}

void writeFill(QSGGeometryNode *node, const std::vector<float> &total, const CurveMapping &mapping,
               const QColor &accent)
{
    const VertexColor atCurve = premultiplied(withAlpha(accent, 60));
    const VertexColor atZero = premultiplied(withAlpha(accent, 3));
    const float zeroY = float(mapping.zeroLineY());
    QSGGeometry::ColoredPoint2D *vertices = node->geometry()->vertexDataAsColoredPoint2D();
    for (int i = 0; i < kCurvePoints; ++i) {
        const float x = float(mapping.x(i));
        setColoredVertex(vertices[2 * i], x, float(mapping.y(curveValue(total, i))), atCurve);
        setColoredVertex(vertices[2 * i + 1], x, zeroY, atZero);
    }
    node->markDirty(QSGNode::DirtyGeometry);
}

// A solid core of the line width with a fringe on each side fading to transparent; the ends
// use one-sided neighbours, so the ribbon ends square.
void writeRibbon(QSGGeometryNode *node, const std::vector<float> &curve, const CurveMapping &mapping, RibbonStyle style,
                 const QColor &color)
{
    const double half = std::max(style.lineWidth * 0.5, 0.05);
    const double outer = std::max(double(style.feather), 0.4) + half;
    const VertexColor solid = premultiplied(color);
    const VertexColor fringe = premultiplied(withAlpha(color, 0));
    // Each point's y is needed three times (as a neighbour on either side and as itself).
    std::array<double, kCurvePoints> ys;
    for (int i = 0; i < kCurvePoints; ++i)
        ys[i] = mapping.y(curveValue(curve, i));
    QSGGeometry::ColoredPoint2D *vertices = node->geometry()->vertexDataAsColoredPoint2D();
    for (int i = 0; i < kCurvePoints; ++i) {
        const int p = std::max(i - 1, 0);
        const int q = std::min(i + 1, kCurvePoints - 1);
        const double dx = mapping.x(q) - mapping.x(p);
        const double dy = ys[q] - ys[p];
        const double length = std::max(std::sqrt(dx * dx + dy * dy), 1e-4);
        const double nx = -dy / length;
        const double ny = dx / length;
        const double x = mapping.x(i);
        const double y = ys[i];
        QSGGeometry::ColoredPoint2D *point = vertices + kRibbonVerticesPerPoint * i;
        setColoredVertex(point[0], float(x + nx * outer), float(y + ny * outer), fringe);
        setColoredVertex(point[1], float(x + nx * half), float(y + ny * half), solid);
        setColoredVertex(point[2], float(x - nx * half), float(y - ny * half), solid);
        setColoredVertex(point[3], float(x - nx * outer), float(y - ny * outer), fringe);
    }
    node->markDirty(QSGNode::DirtyGeometry);
    static_cast<CurveGeometryNode *>(node)->setInvisible(color.alpha() == 0);
}

bool isActiveBand(const std::vector<float> &curve)
{
    return std::any_of(curve.begin(), curve.end(), [](float value) { return std::abs(value) > kActiveBandDb; });
}

template <typename T>
bool sameParameter(const T &stored, const T &value)
{
    return stored == value;
}
// Margins are compared as Qt compares doubles (relative 1e-12).
bool sameParameter(double stored, double value)
{
    return qFuzzyCompare(stored, value);
}

// Sizes compare as Qt compares them: relative 1e-12, absolute when either side is zero.
bool sameLength(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return qFuzzyIsNull(a - b);
    return qFuzzyCompare(a, b);
}

} // namespace

EqCurveItem::EqCurveItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_grid(curveGrid())
    , m_crossoverCurve(kCurvePoints, 0.0f)
    , m_totalCurve(kCurvePoints, 0.0f)
{
    setFlag(QQuickItem::ItemHasContents);
}

EqCurveItem::~EqCurveItem() = default;

void EqCurveItem::setBandModel(EqBandModel *model)
{
    if (model == m_bandModel)
        return;
    // The old model's connections go before any new one is made.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_bandModel = model;
    attachBandModel();
    rebuildCurves();
    emit bandModelChanged();
    update();
}

void EqCurveItem::attachBandModel()
{
    if (!m_bandModel)
        return;
    m_connections << connect(m_bandModel, &QAbstractItemModel::dataChanged, this,
                             [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                                 const int rows = m_bandModel->rowCount();
                                 if (int(m_bandCurves.size()) != rows) {
                                     rebuildCurves();
                                 } else {
                                     const int last = std::min(bottomRight.row(), rows - 1);
                                     for (int row = std::max(topLeft.row(), 0); row <= last; ++row)
                                         updateBandCurve(row);
                                 }
                                 update();
                             });
    auto rebuildAndRepaint = [this] {
        rebuildCurves();
        update();
    };
    m_connections << connect(m_bandModel, &QAbstractItemModel::modelReset, this, rebuildAndRepaint);
    m_connections << connect(m_bandModel, &QAbstractItemModel::rowsInserted, this, rebuildAndRepaint);
    m_connections << connect(m_bandModel, &QAbstractItemModel::rowsRemoved, this, rebuildAndRepaint);
    m_connections << connect(m_bandModel, &EqBandModel::crossoverChanged, this, [this] {
        updateCrossoverCurve();
        update();
    });
}

void EqCurveItem::rebuildCurves()
{
    const int rows = m_bandModel ? m_bandModel->rowCount() : 0;
    m_bandCurves.assign(size_t(rows), {});
    m_crossoverCurve.assign(kCurvePoints, 0.0f);
    m_totalCurve.assign(kCurvePoints, 0.0f);
    if (!m_bandModel)
        return;
    CrossoverEdge highPass;
    CrossoverEdge lowPass;
    crossoverEdges(highPass, lowPass);
    for (int i = 0; i < kCurvePoints; ++i) {
        m_crossoverCurve[i] = crossoverDb(highPass, lowPass, m_grid.frequencies[i]);
        m_totalCurve[i] = m_crossoverCurve[i];
    }
    for (int row = 0; row < rows; ++row) {
        const Curve band = bandResponseDb(row);
        m_bandCurves[row].assign(band.begin(), band.end());
        for (int i = 0; i < kCurvePoints; ++i)
            m_totalCurve[i] += band[i];
    }
}

void EqCurveItem::updateBandCurve(int row)
{
    const int rows = m_bandModel ? m_bandModel->rowCount() : 0;
    if (!m_bandModel || row < 0 || row >= rows || int(m_bandCurves.size()) != rows
        || m_totalCurve.size() != size_t(kCurvePoints)) {
        rebuildCurves();
        return;
    }
    std::vector<float> &cached = m_bandCurves[row];
    if (cached.size() != size_t(kCurvePoints)) {
        rebuildCurves();
        return;
    }
    // Correct the total by the difference instead of re-summing every band.
    const Curve fresh = bandResponseDb(row);
    for (int i = 0; i < kCurvePoints; ++i) {
        m_totalCurve[i] += fresh[i] - cached[i];
        cached[i] = fresh[i];
    }
}

void EqCurveItem::updateCrossoverCurve()
{
    if (!m_bandModel || m_totalCurve.size() != size_t(kCurvePoints)) {
        rebuildCurves();
        return;
    }
    CrossoverEdge highPass;
    CrossoverEdge lowPass;
    crossoverEdges(highPass, lowPass);
    for (int i = 0; i < kCurvePoints; ++i) {
        float sum = 0.0f;
        for (const std::vector<float> &band : m_bandCurves) {
            if (band.size() == size_t(kCurvePoints))
                sum += band[i];
        }
        m_crossoverCurve[i] = crossoverDb(highPass, lowPass, m_grid.frequencies[i]);
        m_totalCurve[i] = sum + m_crossoverCurve[i];
    }
}

Curve EqCurveItem::bandResponseDb(int row) const
{
    if (!m_bandModel || row < 0 || row >= m_bandModel->rowCount())
        return eqcurve::bandResponseDb(BandBiquad(), m_grid);
    const QModelIndex index = m_bandModel->index(row, 0);
    const BandBiquad biquad = bandCoefficients(m_bandModel->data(index, EqBandModel::FreqRole).toDouble(),
                                               m_bandModel->data(index, EqBandModel::GainRole).toDouble(),
                                               m_bandModel->data(index, EqBandModel::QRole).toDouble(),
                                               m_bandModel->data(index, EqBandModel::TypeNameRole).toString());
    return eqcurve::bandResponseDb(biquad, m_grid);
}

void EqCurveItem::crossoverEdges(CrossoverEdge &highPass, CrossoverEdge &lowPass) const
{
    highPass = CrossoverEdge();
    lowPass = CrossoverEdge();
    if (!m_bandModel)
        return;
    highPass = crossoverEdge(false, m_bandModel->hpType(), m_bandModel->hpfHz());
    lowPass = crossoverEdge(true, m_bandModel->lpType(), m_bandModel->lpfHz());
}

template <typename T>
void EqCurveItem::setParameter(T &stored, const T &value, void (EqCurveItem::*changed)())
{
    if (sameParameter(stored, value))
        return;
    stored = value;
    emit(this->*changed)();
    update();
}

void EqCurveItem::setSelectedIndex(int index)
{
    setParameter(m_selectedIndex, index, &EqCurveItem::selectedIndexChanged);
}
void EqCurveItem::setSelectedTarget(const QString &target)
{
    setParameter(m_selectedTarget, target, &EqCurveItem::selectedTargetChanged);
}
void EqCurveItem::setLeftPad(double value)
{
    setParameter(m_leftPad, value, &EqCurveItem::geometryParametersChanged);
}
void EqCurveItem::setRightPad(double value)
{
    setParameter(m_rightPad, value, &EqCurveItem::geometryParametersChanged);
}
void EqCurveItem::setTopPad(double value)
{
    setParameter(m_topPad, value, &EqCurveItem::geometryParametersChanged);
}
void EqCurveItem::setPlotBottom(double value)
{
    setParameter(m_plotBottom, value, &EqCurveItem::geometryParametersChanged);
}
void EqCurveItem::setAccentColor(const QColor &color)
{
    setParameter(m_accentColor, color, &EqCurveItem::colorsChanged);
}
void EqCurveItem::setAmberColor(const QColor &color)
{
    setParameter(m_amberColor, color, &EqCurveItem::colorsChanged);
}

void EqCurveItem::requestPaint()
{
    update();
}

void EqCurveItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone changes nothing drawn: the node's coordinates are the item's own.
    if (!sameLength(newGeometry.width(), oldGeometry.width())
        || !sameLength(newGeometry.height(), oldGeometry.height()))
        update();
}

QSGNode *EqCurveItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const int bandCount = int(m_bandCurves.size());
    auto *node = static_cast<CurveSceneNode *>(oldNode);
    if (width() <= 1.0 || height() <= 1.0 || m_totalCurve.size() != size_t(kCurvePoints)) {
        delete node;
        return nullptr;
    }
    if (node && node->builtBandCount != bandCount) {
        delete node;
        node = nullptr;
    }
    if (!node)
        node = new CurveSceneNode(bandCount, kCurvePoints);

    const CurveMapping mapping = curveMapping(width(), m_leftPad, m_rightPad, m_topPad, m_plotBottom);
    writeFill(node->fillNode, m_totalCurve, mapping, m_accentColor);

    const bool bandSelection = m_selectedTarget == QLatin1String("band");
    for (int i = 0; i < bandCount; ++i) {
        const std::vector<float> &curve = m_bandCurves[size_t(i)];
        const bool active = isActiveBand(curve);
        if (!active)
            writeRibbon(node->bandNodes[i], curve, mapping, kBandStyle, QColor(0, 0, 0, 0));
        else if (bandSelection && i == m_selectedIndex)
            writeRibbon(node->bandNodes[i], curve, mapping, kSelectedBandStyle, withAlpha(m_amberColor, 132));
        else
            writeRibbon(node->bandNodes[i], curve, mapping, kBandStyle, withAlpha(m_amberColor, 18));
    }

    writeRibbon(node->crossoverNode, m_crossoverCurve, mapping, kCrossoverStyle, withAlpha(m_amberColor, 58));
    writeRibbon(node->shadowNode, m_totalCurve, mapping, kShadowStyle, QColor(1, 3, 4, 112));
    writeRibbon(node->glowNode, m_totalCurve, mapping, kGlowStyle, withAlpha(m_accentColor, 30));
    writeRibbon(node->lineNode, m_totalCurve, mapping, kLineStyle,
                mixColor(m_accentColor, QColor(222, 253, 255, 255), 0.16));
    writeRibbon(node->coreNode, m_totalCurve, mapping, kCoreStyle,
                withAlpha(mixColor(m_accentColor, QColor(244, 255, 255, 255), 0.62), 176));
    return node;
}
