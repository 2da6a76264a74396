#pragma once

// The frequency response of one EQ section, drawn natively behind the interactive graph:
// every band's own curve, the crossover's high-pass and low-pass edges, and their total.
// The curves live in cached 720-point arrays that follow the band model's signals (one band,
// or only the crossover, is recomputed per edit); the scene-graph node turns the caches into
// geometry. The item takes no input: its owner binds the plot margins and the selection.

#include "eq/EqResponse.h"
#include "state/EqBandModel.h"

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

class EqCurveItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EqBandModel *bandModel READ bandModel WRITE setBandModel NOTIFY bandModelChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString selectedTarget READ selectedTarget WRITE setSelectedTarget NOTIFY selectedTargetChanged)
    Q_PROPERTY(double leftPad READ leftPad WRITE setLeftPad NOTIFY geometryParametersChanged)
    Q_PROPERTY(double rightPad READ rightPad WRITE setRightPad NOTIFY geometryParametersChanged)
    Q_PROPERTY(double topPad READ topPad WRITE setTopPad NOTIFY geometryParametersChanged)
    Q_PROPERTY(double plotBottom READ plotBottom WRITE setPlotBottom NOTIFY geometryParametersChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor amberColor READ amberColor WRITE setAmberColor NOTIFY colorsChanged)

public:
    explicit EqCurveItem(QQuickItem *parent = nullptr);
    ~EqCurveItem() override;

    EqBandModel *bandModel() const { return m_bandModel; }
    int selectedIndex() const { return m_selectedIndex; }
    QString selectedTarget() const { return m_selectedTarget; }
    double leftPad() const { return m_leftPad; }
    double rightPad() const { return m_rightPad; }
    double topPad() const { return m_topPad; }
    double plotBottom() const { return m_plotBottom; }
    QColor accentColor() const { return m_accentColor; }
    QColor amberColor() const { return m_amberColor; }

    void setSelectedIndex(int index);
    void setSelectedTarget(const QString &target);
    void setLeftPad(double value);
    void setRightPad(double value);
    void setTopPad(double value);
    void setPlotBottom(double value);
    void setAccentColor(const QColor &color);
    void setAmberColor(const QColor &color);

    // Read-only views of the caches, for the node and for checks from C++.
    const std::vector<std::vector<float>> &bandCurves() const { return m_bandCurves; }
    const std::vector<float> &crossoverCurve() const { return m_crossoverCurve; }
    const std::vector<float> &totalCurve() const { return m_totalCurve; }

    // Schedules a repaint; nothing is recomputed.
    Q_INVOKABLE void requestPaint();

signals:
    void bandModelChanged();
    void selectedIndexChanged();
    void selectedTargetChanged();
    void geometryParametersChanged();
    void colorsChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void setBandModel(EqBandModel *model);
    void attachBandModel();
    void rebuildCurves();
    void updateBandCurve(int row);
    void updateCrossoverCurve();
    eqcurve::Curve bandResponseDb(int row) const;
    void crossoverEdges(eqcurve::CrossoverEdge &highPass, eqcurve::CrossoverEdge &lowPass) const;
    // Stores a changed value, then notifies and schedules a repaint.
    template <typename T>
    void setParameter(T &stored, const T &value, void (EqCurveItem::*changed)());

    EqBandModel *m_bandModel = nullptr; // not owned: the engine's models outlive the interface
    QList<QMetaObject::Connection> m_connections;
    const eqcurve::CurveGrid &m_grid;
    std::vector<std::vector<float>> m_bandCurves;
    std::vector<float> m_crossoverCurve;
    std::vector<float> m_totalCurve;
    int m_selectedIndex = 0;
    QString m_selectedTarget = QStringLiteral("band");
    double m_leftPad = 56.0;
    double m_rightPad = 22.0;
    double m_topPad = 24.0;
    double m_plotBottom = 316.0;
    QColor m_accentColor = QColor(QStringLiteral("#24E9F2"));
    QColor m_amberColor = QColor(QStringLiteral("#F0B84B"));
};

// The band models reach QML as properties of the engine; the module only needs to know the type.
struct EqBandModelForeign
{
    Q_GADGET
    QML_FOREIGN(EqBandModel)
    QML_ANONYMOUS
};
