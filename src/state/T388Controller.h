#pragma once

#include "link/DeviceMap.h"
#include "link/LiveRecords.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>

// A frame waiting in one of the two pacing tables.
struct PendingFrame
{
    QByteArray frame;
    QString label;
};

// Turns state edits into live command frames. Commands that carry a whole group of
// parameters are built from write records seeded by the last readback, so one edit resends
// the group's other members unchanged. Frames are coalesced per key and released in paced
// batches: EQ bands at most every 45 ms, everything else at most every 55 ms; a frame after
// a quiet spell leaves at once.
class T388Controller : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool liveEnabled READ liveEnabled WRITE setLiveEnabled NOTIFY liveEnabledChanged)
    Q_PROPERTY(bool deviceReadbackReady READ deviceReadbackReady NOTIFY deviceReadbackReadyChanged)

public:
    static constexpr int kEqFlushSpacingMs = 45;
    static constexpr int kFlushSpacingMs = 55;

    explicit T388Controller(QObject *parent = nullptr);

    bool liveEnabled() const { return m_liveEnabled; }
    bool deviceReadbackReady() const { return m_deviceScalars.size() >= kDeviceScalarsSize; }

    // Read access to the write records (diagnostics and tests).
    const QByteArray &deviceScalars() const { return m_deviceScalars; }
    const TopMusicRecord &topMusic() const { return m_topMusic; }
    const TopMicRecord &topMic() const { return m_topMic; }
    const TopEffectRecord &topEffect() const { return m_topEffect; }
    const QHash<QString, OutputRecord> &outputRecords() const { return m_outputRecords; }
    const QHash<QString, QByteArray> &outputBlocks() const { return m_outputBlocks; }
    const QHash<QString, CrossoverRecord> &crossoverRecords() const { return m_crossoverRecords; }

    // The pending frames of each table by frame key (diagnostics and tests).
    const QHash<QString, PendingFrame> &pendingEqFrames() const { return m_pendingEqFrames; }
    const QHash<QString, PendingFrame> &pendingFrames() const { return m_pendingFrames; }

    // Test seam: replaces the monotonic clock (nanoseconds) that paces the flushes.
    void setClockForTesting(std::function<qint64()> nowNs);

signals:
    void liveEnabledChanged();
    void deviceReadbackReadyChanged();
    void frameReady(const QByteArray &frame, const QString &label);
    void writeDeferred(const QString &path, const QString &reason);
    void unsupportedPath(const QString &path);

public slots:
    void setLiveEnabled(bool enabled);
    void setDeviceScalars(const QByteArray &scalars);
    void hydrateFromDeviceMemory(const QByteArray &memory);
    void clearDeviceState();
    void handleStateEdit(const QString &path, const QVariant &value);

private slots:
    void flushEqFrames();
    void flushPendingFrames();

private:
    // The readback's groups, one decoder each.
    void hydrateTopRecords(const QByteArray &image);
    void hydrateOutputs(const QByteArray &image);
    void hydrateCrossovers(const QByteArray &image);
    static QString crossoverSectionFor(const QString &eqSection);
    CrossoverRecord &crossoverRecordFor(const QString &section);
    bool setOutputParam(const QString &section, const QString &parameter, const QVariant &value);
    void writeCrossover(const QString &section, const QString &path, const QString &side);
    void writeOutputBlock(const QString &section, const QString &path);
    void writeTopMusic(const QString &path);
    void writeTopMic(const QString &path);
    void writeTopEffect(const QString &path);
    bool storeTopMusic(const QString &path, const QVariant &value);
    bool storeTopMic(const QString &path, const QVariant &value);
    bool storeTopEffect(const QString &path, const QVariant &value);
    void queueEqFrame(const QString &key, const QByteArray &frame, const QString &label);
    void queueFrame(const QString &key, const QByteArray &frame, const QString &label);
    void queueInto(QHash<QString, PendingFrame> &table, QTimer &timer, bool lastFlushValid, qint64 lastFlushNs,
                   int spacingMs, const QString &key, const QByteArray &frame, const QString &label, bool eq);
    void dropPendingFrames();

    bool m_liveEnabled = false;
    QByteArray m_deviceScalars;
    TopMusicRecord m_topMusic;
    TopMicRecord m_topMic;
    TopEffectRecord m_topEffect;
    QHash<QString, OutputRecord> m_outputRecords;
    QHash<QString, QByteArray> m_outputBlocks;
    QHash<QString, CrossoverRecord> m_crossoverRecords;
    QHash<QString, PendingFrame> m_pendingEqFrames;
    QHash<QString, PendingFrame> m_pendingFrames;
    QTimer m_eqFlushTimer;
    QTimer m_flushTimer;
    bool m_lastEqFlushValid = false;
    qint64 m_lastEqFlushNs = 0;
    bool m_lastFlushValid = false;
    qint64 m_lastFlushNs = 0;
    std::function<qint64()> m_nowNs;
};
