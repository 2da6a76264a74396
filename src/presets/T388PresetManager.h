#pragma once

#include "link/ActiveMemoryReadback.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

class T388DeviceManager;
struct DeviceResponse;

// The transactions on the processor's ten preset slots and its use-init-volume option:
// Recall, Use Init Volume, Save, Upload and Mass Upload. One runs at a time, only while the
// device manager is connected and Live; live writing and the heartbeat pause for the whole
// transaction. Requests go out through the device manager, answers are parsed from an own
// copy of the received bytes, and every step waits for its answer with a time-out. A
// transaction ends either by resuming live writing or by dropping the link with a text.
class T388PresetManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool recallBusy READ recallBusy NOTIFY busyChanged)
    Q_PROPERTY(bool storeBusy READ storeBusy NOTIFY busyChanged)
    Q_PROPERTY(bool useInitVolume READ useInitVolume NOTIFY useInitVolumeChanged)
    Q_PROPERTY(bool usbStoreAvailable READ usbStoreAvailable NOTIFY connectedChanged)
    Q_PROPERTY(int activeSlot READ activeSlot NOTIFY activeSlotChanged)
    Q_PROPERTY(QString progress READ progress NOTIFY progressChanged)

public:
    enum OperationKind { NoOperation = 0, Recall = 1, UseInitVolume = 2, Save = 3, Upload = 4, MassUpload = 5 };

    static constexpr int SlotCount = 10;

    explicit T388PresetManager(T388DeviceManager *deviceManager, QObject *parent = nullptr);
    ~T388PresetManager() override;

    bool connected() const;
    bool busy() const { return m_operationKind != NoOperation; }
    bool recallBusy() const { return m_operationKind == Recall; }
    bool storeBusy() const
    {
        return m_operationKind == Save || m_operationKind == Upload || m_operationKind == MassUpload;
    }
    bool useInitVolume() const { return m_useInitVolume; }
    bool usbStoreAvailable() const;
    int activeSlot() const { return m_activeSlot; }
    QString progress() const { return m_progress; }

    Q_INVOKABLE void recallMode(int slotOneBased);
    Q_INVOKABLE void setUseInitVolume(bool enabled);
    Q_INVOKABLE void saveCurrentToSlot(int slotOneBased);
    Q_INVOKABLE void uploadSlotImage(int slotOneBased, const QByteArray &image);
    Q_INVOKABLE void massUploadSlotImages(const QVariantList &entries);

    static QString operationName(OperationKind kind);

signals:
    void connectedChanged();
    void busyChanged();
    void useInitVolumeChanged();
    void activeSlotChanged();
    void progressChanged();
    void activeMemoryReady(QByteArray memory);
    void operationCompleted(QString kind, int slotOneBased);
    void operationFailed(QString kind, QString message);

private:
    // What the running operation waits for.
    enum class Step {
        None,
        RecallSent,       // pause, then the refresh handshake
        RefreshHandshake, // 0xC0
        Readback,         // 0xBF per request
        StoreBeginPause,  // Save and Upload: pause, then the first chunk
        StoreBeginAck,    // Mass Upload: 0xBE
        StoreChunk,       // 0xBD
        StoreCommit,      // 0xBC
        UseInitVolume,    // 0xED
    };
    // Why the active memory is read: a resync after a recall, or the image a save stores.
    enum class ReadPurpose { None, Resync, CaptureForSave };

    struct MassEntry
    {
        int slot = 1;
        QByteArray image;
    };

    // Framework.
    bool beginOperation(OperationKind kind, QString *message);
    void refuse(const QString &name, const QString &message);
    void armOperationTimeout(int milliseconds, const QString &name, const QString &message);
    void stopOperationTimer();
    bool sendPresetFrame(const QByteArray &frame, const QString &label);
    void failOperation(const QString &name, const QString &message);
    void completeOperation(const QString &name, int slot);
    void onPresetBytesReceived(const QByteArray &bytes);
    void handlePresetResponse(const DeviceResponse &response);
    void onDeviceStatusChanged();
    void setProgress(const QString &text);
    void setActiveSlot(int slot);
    void storeUseInitVolume(bool enabled);
    QString runningName() const { return operationName(m_operationKind); }

    // Preset readback and the recall that precedes it.
    void startReadback(ReadPurpose purpose);
    void requestReadBlock(int offset, int length);
    void finishReadback();
    void sendRefreshHandshake();
    void sendRecallThenRefresh(int slot, const QString &label);

    // Store sequence.
    void beginStore(bool waitForAck);
    void sendStoreChunk();
    void sendStoreCommit();
    void onStoreCommitted();
    void uploadNextMassEntry();

    T388DeviceManager *m_deviceManager = nullptr;
    QByteArray m_rxBuffer;
    QTimer m_operationTimer;
    QMetaObject::Connection m_timeoutConnection;
    OperationKind m_operationKind = NoOperation;
    Step m_step = Step::None;
    ReadPurpose m_readPurpose = ReadPurpose::None;
    bool m_useInitVolume = false;
    bool m_previousUseInitVolume = false;
    int m_targetSlot = 1;
    int m_activeSlot = 0;
    QString m_progress;
    ActiveMemoryReadback m_readback;
    QByteArray m_slotImage;
    int m_storeOffset = 0;
    int m_chunkLength = 0;
    QByteArray m_commitFrame;
    QByteArray m_chainBytes = QByteArray(3, '\0');
    QList<MassEntry> m_massEntries;
    int m_massIndex = -1;
};
