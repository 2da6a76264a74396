/*
 * A list model holding the bands and crossover edges of one EQ section. Every band setter clamps
 * its input and compares it with the stored value before doing anything, so re-sending the current
 * value emits nothing. configureBands, setCrossover and applyDeviceBand update the stored values
 * and views but never emit bandChanged or crossoverEditRequested, so values set from configuration
 * or readback are not echoed back as device writes. resetAll rebuilds every row from
 * m_defaultFrequencies, so configureBands has to store the new defaults before it calls resetAll.
 */
#include "state/EqBandModel.h"

#include "state/Clamp.h"

#include <QtMath>

namespace {

// A relative fuzzy compare is enough here because clamped frequencies (at least 20) and Qs (at
// least 0.1) are never 0. setBand and applyDeviceBand also use it for Q.
bool sameFrequency(double a, double b)
{
    return qFuzzyCompare(a, b);
}
// Gains may be 0, so they are compared shifted into a range that never contains 0.
bool sameGain(double a, double b)
{
    // Clamped gains lie in -24..24, so the shifted values stay between 1 and 49.
    return qFuzzyCompare(a + 25.0, b + 25.0);
}

} // namespace

QString normalizeBandType(const QString &typeName)
{
    const QString key = typeName.trimmed().toUpper();
    if (key == QLatin1String("LS") || key == QLatin1String("LOW SHELF") || key == QLatin1String("LOWSHELF"))
        return QStringLiteral("LOW SHELF");
    if (key == QLatin1String("HS") || key == QLatin1String("HIGH SHELF") || key == QLatin1String("HIGHSHELF"))
        return QStringLiteral("HIGH SHELF");
    return QStringLiteral("BELL");
}

EqBandModel::EqBandModel(QObject *parent)
    : QAbstractListModel(parent)
{
    resetAll();
}

int EqBandModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat, so a valid parent has no children.
    if (parent.isValid())
        return 0;
    return int(m_bands.size());
}

QVariant EqBandModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_bands.size())
        return QVariant();
    const EqBand &band = m_bands.at(index.row());
    switch (role) {
    case FreqRole:
        return band.frequency;
    case GainRole:
        return band.gain;
    case QRole:
        return band.q;
    case TypeNameRole:
        return band.typeName;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> EqBandModel::roleNames() const
{
    // These names are the roles QML delegates bind to, in the same order as the Roles enum.
    return {{FreqRole, "freq"}, {GainRole, "gain"}, {QRole, "q"}, {TypeNameRole, "typeName"}};
}

QVariantMap EqBandModel::get(int index) const
{
    // An out-of-range index gives an empty map rather than an error.
    if (index < 0 || index >= m_bands.size())
        return QVariantMap();
    const EqBand &band = m_bands.at(index);
    return {{QStringLiteral("freq"), band.frequency},
            {QStringLiteral("frequency"), band.frequency},
            {QStringLiteral("gain"), band.gain},
            {QStringLiteral("q"), band.q},
            {QStringLiteral("typeName"), band.typeName}};
}

void EqBandModel::setBand(int index, double frequency, double gain, double q)
{
    if (index < 0 || index >= m_bands.size())
        return;
    // Clamping happens before the comparison. Setting 25000 Hz on a band already at 20000 clamps
    // to 20000 and returns without emitting anything.
    frequency = clampValue(frequency, kMinFrequencyHz, kMaxFrequencyHz);
    gain = clampValue(gain, kMinGainDb, kMaxGainDb);
    q = clampValue(q, kMinQ, kMaxQ);
    EqBand &band = m_bands[index];
    if (sameFrequency(band.frequency, frequency) && sameGain(band.gain, gain) && sameFrequency(band.q, q))
        return;
    band.frequency = frequency;
    band.gain = gain;
    band.q = q;
    const QModelIndex modelIndex = createIndex(index, 0);
    emit dataChanged(modelIndex, modelIndex, {FreqRole, GainRole, QRole});
    // The signal carries the stored band after clamping, together with the unchanged type, so
    // listeners receive the full band.
    const EqBand stored = m_bands.at(index);
    emit bandChanged(index, stored.frequency, stored.gain, stored.q, stored.typeName);
}

void EqBandModel::setBandType(int index, const QString &typeName)
{
    if (index < 0 || index >= m_bands.size())
        return;
    const QString normalized = normalizeBandType(typeName);
    // The comparison is between normalized names, so setting "ls" on a LOW SHELF band is a no-op.
    if (m_bands.at(index).typeName == normalized)
        return;
    m_bands[index].typeName = normalized;
    const QModelIndex modelIndex = createIndex(index, 0);
    emit dataChanged(modelIndex, modelIndex, {TypeNameRole});
    const EqBand stored = m_bands.at(index);
    emit bandChanged(index, stored.frequency, stored.gain, stored.q, stored.typeName);
}

void EqBandModel::resetBand(int index)
{
    if (index < 0 || index >= m_bands.size())
        return;
    // A row past the end of the default list falls back to 1000 Hz. The reset goes through setBand
    // and setBandType, so it can emit up to two bandChanged write requests.
    const double frequency = index < m_defaultFrequencies.size() ? m_defaultFrequencies.at(index) : 1000.0;
    setBand(index, frequency, 0.0, 1.0);
    setBandType(index, QStringLiteral("BELL"));
}

void EqBandModel::resetAll()
{
    // The reset brackets tell views to drop every row. New rows take EqBand's defaults for
    // everything except frequency.
    beginResetModel();
    m_bands.clear();
    m_bands.reserve(m_defaultFrequencies.size());
    for (double frequency : qAsConst(m_defaultFrequencies)) {
        EqBand band;
        band.frequency = frequency;
        m_bands.append(band);
    }
    endResetModel();
    // The crossover values are not changed here. The signal lets bindings re-read the edges and
    // types that configureBands assigned without notifying.
    emit crossoverChanged();
}

void EqBandModel::setHpfHz(double value)
{
    // Each edge is clamped on its own; the high-pass edge is not checked against the low-pass
    // edge. The field name in crossoverEditRequested becomes the last part of the state path.
    value = clampValue(value, kMinFrequencyHz, kMaxFrequencyHz);
    if (sameFrequency(m_hpfHz, value))
        return;
    m_hpfHz = value;
    emit crossoverChanged();
    emit crossoverEditRequested(QStringLiteral("hpfHz"), QVariant(m_hpfHz));
}

void EqBandModel::setLpfHz(double value)
{
    value = clampValue(value, kMinFrequencyHz, kMaxFrequencyHz);
    if (sameFrequency(m_lpfHz, value))
        return;
    m_lpfHz = value;
    emit crossoverChanged();
    emit crossoverEditRequested(QStringLiteral("lpfHz"), QVariant(m_lpfHz));
}

void EqBandModel::setHpType(const QString &value)
{
    // Type strings are stored as given, with no normalization or check.
    if (m_hpType == value)
        return;
    m_hpType = value;
    emit crossoverChanged();
    emit crossoverEditRequested(QStringLiteral("hpType"), QVariant(m_hpType));
}

void EqBandModel::setLpType(const QString &value)
{
    if (m_lpType == value)
        return;
    m_lpType = value;
    emit crossoverChanged();
    emit crossoverEditRequested(QStringLiteral("lpType"), QVariant(m_lpType));
}

void EqBandModel::configureBands(int count, const QList<double> &frequencies, double hpfHz, double lpfHz,
                                 const QString &hpType, const QString &lpType)
{
    // If the frequency list does not match the count, every band gets 1000 Hz. For example, count
    // 5 with seven frequencies gives five bands at 1000 Hz, and a negative count gives no bands.
    if (frequencies.size() == count)
        m_defaultFrequencies = frequencies;
    else
        m_defaultFrequencies = QList<double>(qMax(count, 0), 1000.0);
    // The edges are stored unclamped and without signals; resetAll's crossoverChanged announces
    // them.
    m_hpfHz = hpfHz;
    m_lpfHz = lpfHz;
    m_hpType = hpType;
    m_lpType = lpType;
    resetAll();
}

void EqBandModel::setCrossover(double hpfHz, double lpfHz, const QString &hpType, const QString &lpType)
{
    // Types are compared exactly and only the edges are clamped. Views are notified, but no
    // crossoverEditRequested is emitted.
    hpfHz = clampValue(hpfHz, kMinFrequencyHz, kMaxFrequencyHz);
    lpfHz = clampValue(lpfHz, kMinFrequencyHz, kMaxFrequencyHz);
    if (sameFrequency(m_hpfHz, hpfHz) && sameFrequency(m_lpfHz, lpfHz) && m_hpType == hpType && m_lpType == lpType)
        return;
    m_hpfHz = hpfHz;
    m_lpfHz = lpfHz;
    m_hpType = hpType;
    m_lpType = lpType;
    emit crossoverChanged();
}

void EqBandModel::applyDeviceBand(int row, double frequency, double gain, double q, const QString &typeName)
{
    if (row < 0 || row >= m_bands.size())
        return;
    frequency = clampValue(frequency, kMinFrequencyHz, kMaxFrequencyHz);
    gain = clampValue(gain, kMinGainDb, kMaxGainDb);
    q = clampValue(q, kMinQ, kMaxQ);
    // All four fields change together with a single dataChanged and no bandChanged, so readback
    // values never turn into write requests.
    const QString normalized = normalizeBandType(typeName);
    EqBand &band = m_bands[row];
    if (sameFrequency(band.frequency, frequency) && sameGain(band.gain, gain) && sameFrequency(band.q, q)
        && band.typeName == normalized)
        return;
    band.frequency = frequency;
    band.gain = gain;
    band.q = q;
    band.typeName = normalized;
    const QModelIndex modelIndex = createIndex(row, 0);
    emit dataChanged(modelIndex, modelIndex, {FreqRole, GainRole, QRole, TypeNameRole});
}
