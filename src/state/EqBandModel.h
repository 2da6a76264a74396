#pragma once

#include "link/LiveRecords.h" // EqBand, one row of the model

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariant>

// "LS"/"LOW SHELF"/"LOWSHELF" and "HS"/"HIGH SHELF"/"HIGHSHELF" (trimmed, any case) give the
// shelf types; everything else reads as "BELL".
QString normalizeBandType(const QString &typeName);

// The bands and crossover of one EQ section. User edits announce themselves to views first
// (dataChanged / crossoverChanged) and then request a device write (bandChanged /
// crossoverEditRequested); readback updates announce to views only.
class EqBandModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(double hpfHz READ hpfHz NOTIFY crossoverChanged)
    Q_PROPERTY(double lpfHz READ lpfHz NOTIFY crossoverChanged)
    Q_PROPERTY(QString hpType READ hpType NOTIFY crossoverChanged)
    Q_PROPERTY(QString lpType READ lpType NOTIFY crossoverChanged)

public:
    enum Roles {
        FreqRole = Qt::UserRole + 1,
        GainRole,
        QRole,
        TypeNameRole,
    };

    // The ranges every stored band value is clamped to (the edges share the frequency range).
    static constexpr double kMinFrequencyHz = 20;
    static constexpr double kMaxFrequencyHz = 20000;
    static constexpr double kMinGainDb = -24;
    static constexpr double kMaxGainDb = 24;
    static constexpr double kMinQ = 0.1;
    static constexpr double kMaxQ = 30;

    explicit EqBandModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_bands.size()); }
    double hpfHz() const { return m_hpfHz; }
    double lpfHz() const { return m_lpfHz; }
    QString hpType() const { return m_hpType; }
    QString lpType() const { return m_lpType; }
    const QList<EqBand> &bands() const { return m_bands; }

    Q_INVOKABLE QVariantMap get(int index) const;
    Q_INVOKABLE void setBand(int index, double frequency, double gain, double q);
    Q_INVOKABLE void setBandType(int index, const QString &typeName);
    Q_INVOKABLE void resetBand(int index);
    Q_INVOKABLE void resetAll();
    Q_INVOKABLE void setHpfHz(double value);
    Q_INVOKABLE void setLpfHz(double value);
    Q_INVOKABLE void setHpType(const QString &value);
    Q_INVOKABLE void setLpType(const QString &value);

    // Used by StudioEngine only.
    void configureBands(int count, const QList<double> &frequencies, double hpfHz, double lpfHz, const QString &hpType,
                        const QString &lpType);
    void setCrossover(double hpfHz, double lpfHz, const QString &hpType, const QString &lpType);
    void applyDeviceBand(int row, double frequency, double gain, double q, const QString &typeName);

signals:
    void bandChanged(int index, double frequency, double gain, double q, const QString &typeName);
    void crossoverChanged();
    void crossoverEditRequested(const QString &field, const QVariant &value);

private:
    QList<EqBand> m_bands;
    QList<double> m_defaultFrequencies{80, 160, 315, 630, 1300, 2500, 8000};
    double m_hpfHz = 20;
    double m_lpfHz = 20000;
    QString m_hpType = QStringLiteral("HP Butter 12");
    QString m_lpType = QStringLiteral("LP Butter 12");
};
