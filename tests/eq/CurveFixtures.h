#pragma once

// Helpers for the curve item's tests and benchmarks: a band model that can announce any row
// range (as a foreign model might), an item whose scene-graph node can be built without a
// window, and the curves the caches should hold, computed from the model afresh.

#include "eq/EqCurveItem.h"
#include "eq/EqResponse.h"
#include "state/EqBandModel.h"

#include <QList>
#include <QSGGeometryNode>

#include <vector>

namespace curvefixtures {

class RangeBandModel : public EqBandModel
{
public:
    using EqBandModel::EqBandModel;
    // dataChanged over rows top..bottom, whether or not the model has them.
    void announceRows(int top, int bottom) { emit dataChanged(createIndex(top, 0), createIndex(bottom, 0)); }
    // A reset that changes nothing, as a view sees it.
    void announceReset()
    {
        beginResetModel();
        endResetModel();
    }
    // Changes a row without telling anyone (a stale cache then shows what was recomputed).
    void setBandSilently(int row, double frequency, double gain, double q)
    {
        const QSignalBlocker blocker(this);
        applyDeviceBand(row, frequency, gain, q, bands().at(row).typeName);
    }
};

class PaintableCurveItem : public EqCurveItem
{
public:
    using EqCurveItem::EqCurveItem;
    QSGNode *paint(QSGNode *oldNode) { return updatePaintNode(oldNode, nullptr); }
};

inline void setBandModel(EqCurveItem &item, EqBandModel *model)
{
    item.setProperty("bandModel", QVariant::fromValue(model));
}

inline std::vector<float> freshBandCurve(const EqBandModel &model, int row)
{
    const EqBand &band = model.bands().at(row);
    const eqcurve::Curve curve =
        eqcurve::bandResponseDb(eqcurve::bandCoefficients(band.frequency, band.gain, band.q, band.typeName));
    return std::vector<float>(curve.begin(), curve.end());
}

inline std::vector<float> freshCrossoverCurve(const EqBandModel &model)
{
    const eqcurve::CrossoverEdge highPass = eqcurve::crossoverEdge(false, model.hpType(), model.hpfHz());
    const eqcurve::CrossoverEdge lowPass = eqcurve::crossoverEdge(true, model.lpType(), model.lpfHz());
    std::vector<float> curve(eqcurve::kCurvePoints);
    for (int i = 0; i < eqcurve::kCurvePoints; ++i)
        curve[i] = eqcurve::crossoverDb(highPass, lowPass, eqcurve::curveGrid().frequencies[i]);
    return curve;
}

// Ten bands spread over the range, each with some gain, and both edges at Bessel 24: the
// heaviest section a crossover edit can meet.
inline void configureTenBusyBands(EqBandModel &model)
{
    model.configureBands(10, {31, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000}, 80, 12000,
                         QStringLiteral("HP Bessel 24"), QStringLiteral("LP Bessel 24"));
    for (int i = 0; i < 10; ++i)
        model.setBand(i, model.bands().at(i).frequency, (i % 2 ? -1.0 : 1.0) * (3 + i), 0.7 + 0.3 * i);
    model.setBandType(0, QStringLiteral("LOW SHELF"));
    model.setBandType(9, QStringLiteral("HIGH SHELF"));
}

} // namespace curvefixtures
