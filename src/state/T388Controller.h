#pragma once

#include "link/DeviceMap.h"
#include "link/LiveRecords.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

class QRegularExpressionMatch;

#include <functional>
#include <vector>

// A frame waiting in one of the two pacing tables.
struct PendingFrame
{
    QByteArray frame;
    QString label;
};

// One pacing table: frames coalesced per key and released in batches at least
// `spacingMs` apart; a frame after a quiet spell may leave at once. Its timer is a
// precise child of the owner, named for diagnostics and tests.
class PacedFrameQueue
{
public:
    PacedFrameQueue(QObject *owner, const char *timerName, int spacingMs);

    // Stores the frame under its key. True when the batch may leave now; otherwise
    // the timer is (or already was) armed for the earliest allowed moment. The clock is
    // read only when the last flush is recent enough to matter.
    bool enqueue(const QString &key, const QByteArray &frame, const QString &label,
                 const std::function<qint64()> &nowNs);
    // Stops the timer, notes the flush time and hands out the batch.
    QHash<QString, PendingFrame> takeBatch(qint64 nowNs);
    void drop();

    const QHash<QString, PendingFrame> &pending() const { return m_pending; }
    QTimer &timer() { return m_timer; }

private:
    QHash<QString, PendingFrame> m_pending;
    QTimer m_timer;
    int m_spacingMs;
    bool m_lastFlushValid = false;
    qint64 m_lastFlushNs = 0;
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
    const QHash<QString, PendingFrame> &pendingEqFrames() const { return m_eqQueue.pending(); }
    const QHash<QString, PendingFrame> &pendingFrames() const { return m_queue.pending(); }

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
    // The edit routes and their handlers.
    struct ExactEditRoute
    {
        QLatin1String path;
        std::function<void(T388Controller &, const QString &path, const QVariant &value)> edit;
    };
    static const std::vector<ExactEditRoute> &exactEditRoutes();
    void editEqBand(const QRegularExpressionMatch &match, const QString &path, const QVariant &value);
    void editCrossover(const QRegularExpressionMatch &match, const QString &path, const QVariant &value);
    void editCrossoverAlias(const QString &section, const QString &path, const QVariant &value);
    void editMicEqLink(const QVariant &value);
    void editOutput(const QRegularExpressionMatch &match, const QString &path, const QVariant &value);
    void queueEqFrame(const QString &key, const QByteArray &frame, const QString &label);
    void queueFrame(const QString &key, const QByteArray &frame, const QString &label);
    void flush(PacedFrameQueue &queue);
    void dropPendingFrames();

    bool m_liveEnabled = false;
    QByteArray m_deviceScalars;
    TopMusicRecord m_topMusic;
    TopMicRecord m_topMic;
    TopEffectRecord m_topEffect;
    QHash<QString, OutputRecord> m_outputRecords;
    QHash<QString, QByteArray> m_outputBlocks;
    QHash<QString, CrossoverRecord> m_crossoverRecords;
    PacedFrameQueue m_eqQueue;
    PacedFrameQueue m_queue;
    std::function<qint64()> m_nowNs;
};
