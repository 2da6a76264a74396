#pragma once

#include "link/ActiveMemoryReadback.h"
#include "link/DeviceMap.h"
#include "link/DevicePerformanceMonitor.h"
#include "link/ProtocolLog.h"
#include "link/T388WinIo.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class T388Controller;
class T388PresetFileBridge;
class T388PresetManager;

// The one object through which the studio talks to a processor: finds it over USB HID
// or a Bluetooth SPP COM port, probes it with heartbeats, handshakes, reads back its
// 939-byte active memory, keeps the link alive and sends the live frames.
class T388DeviceManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString transportMode READ transportMode WRITE setTransportMode NOTIFY transportModeChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString portLabel READ portLabel NOTIFY portLabelChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QString lastRx READ lastRx NOTIFY lastRxChanged)
    Q_PROPERTY(QString lastTx READ lastTx NOTIFY lastTxChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY statusChanged)
    Q_PROPERTY(bool liveEnabled READ liveEnabled NOTIFY liveEnabledChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(QObject *presetManager READ presetManager CONSTANT)
    Q_PROPERTY(QObject *presetFileBridge READ presetFileBridge CONSTANT)

public:
    enum class LinkStage : int {
        Idle = 0,
        BluetoothProbe = 1,
        UsbProbe = 2,
        Handshake = 3,
        ReadingActiveMemory = 4,
        Live = 5,
    };
    Q_ENUM(LinkStage)

    // The link's state as the status property words it.
    enum class LinkStatus { Disconnected, Connecting, Syncing, Connected, Error };
    Q_ENUM(LinkStatus)
    // The transport a connect tries, as the transportMode property words it ("bt", "usb").
    enum class TransportMode { Bluetooth, Usb };
    Q_ENUM(TransportMode)
    static QString statusWord(LinkStatus status);
    static QString transportModeWord(TransportMode mode);

    static constexpr quint16 UsbVendorId = 0x10C4;
    static constexpr quint16 UsbProductId = 0x0321;

    explicit T388DeviceManager(T388Controller *controller = nullptr, QObject *parent = nullptr);
    ~T388DeviceManager() override;

    QString transportMode() const { return transportModeWord(m_transportMode); }
    QString status() const { return statusWord(m_status); }
    LinkStatus linkStatus() const { return m_status; }
    bool usbSelected() const { return m_transportMode == TransportMode::Usb; }
    QString portLabel() const { return m_portLabel; }
    QString lastError() const { return m_lastError; }
    QString lastRx() const { return m_lastRx; }
    QString lastTx() const { return m_lastTx; }
    bool connected() const { return m_status == LinkStatus::Connected; }
    bool liveEnabled() const { return m_liveEnabled; }
    bool muted() const { return m_muted; }
    // Created on the first read, as children of the device manager.
    QObject *presetManager();
    QObject *presetFileBridge();

    Q_INVOKABLE void setTransportMode(const QString &mode);
    Q_INVOKABLE void toggleConnection();
    Q_INVOKABLE void connectDevice();
    Q_INVOKABLE void disconnectDevice();
    Q_INVOKABLE void sendPlayerCommand(const QString &command);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE QByteArray supportReportJson() const;
    Q_INVOKABLE bool saveSupportReport(const QUrl &url);

    // The protocol log ring, oldest first, and the redacted hex of the last RX and TX
    // lines; only the support report uses the redacted copies.
    const QStringList &protocolLog() const { return m_protocolLog.lines(); }
    const QString &redactedLastRx() const { return m_protocolLog.redactedLastRx(); }
    const QString &redactedLastTx() const { return m_protocolLog.redactedLastTx(); }

    // Operations for the rest of the link and for the preset manager.
    void setLastError(const QString &text);
    void setStatus(LinkStatus status);
    void setLiveEnabled(bool on);
    void setPortLabel(const QString &text);
    void disconnectInternal(bool keepError);
    bool sendFrame(const QByteArray &frame, const QString &label);
    LinkStage linkStage() const { return m_stage; }
    void pauseHeartbeat();
    void resumeHeartbeat();
    T388WinIo &transport() { return m_transport; }
    DevicePerformanceMonitor &performanceMonitor() { return m_performanceMonitor; }

public slots:
    void sendLiveFrame(const QByteArray &frame, const QString &label);
    void shutdown();
    void appendProtocolLog(const QString &direction, const QString &label, const QString &hex);

signals:
    void transportModeChanged();
    void statusChanged();
    void portLabelChanged();
    void lastErrorChanged();
    void lastRxChanged();
    void lastTxChanged();
    void liveEnabledChanged();
    void mutedChanged();
    void deviceScalarsReady(QByteArray scalars);
    void activeMemoryReady(QByteArray memory);
    void logLine(QString direction, QString label, QString hex);

private:
    void onBytesReceived(const QByteArray &bytes);
    void onTransportError(const QString &message);
    void onStageTimeout();
    void sendProbe();
    void onHeartbeatTick();

    void connectUsb();
    void connectBluetooth();
    void tryNextPort();
    void startHandshake();
    void startReadback();
    void requestReadBlock(int offset, int length);
    void finishReadback();
    void fail(const QString &text);

    // The live controller's side of a link change; skipped while there is no controller.
    void controllerSetLiveEnabled(bool on);
    void controllerClearDeviceState();
    void controllerDisconnectFrames();

    // The preset objects the support report reads, only once they exist; null until then.
    const QObject *presetManagerIfCreated() const;
    const QObject *presetFileBridgeIfCreated() const;

    // Hands a whole readback to the controller and the engine: a preset operation's exactly
    // like a connect's.
    void announceActiveMemory(const QByteArray &memory);
    // Edit persistence into a previewed preset file, following the link (the bridge exists).
    void steerPreviewEditing();
    // A readback owns the engine's state: tracking off, held edits dropped.
    void endPreviewEditing();

    T388Controller *m_controller = nullptr;
    DevicePerformanceMonitor m_performanceMonitor; // built first: its handlers run ahead of ours
    T388PresetManager *m_presetManager = nullptr;
    T388PresetFileBridge *m_presetFileBridge = nullptr;
    T388WinIo m_transport;
    QByteArray m_rxBuffer;
    TransportMode m_transportMode = TransportMode::Bluetooth;
    LinkStatus m_status = LinkStatus::Disconnected;
    QString m_portLabel = QStringLiteral("No device");
    QString m_lastError;
    QString m_lastRx;
    QString m_lastTx;
    ProtocolLog m_protocolLog;
    bool m_liveEnabled = false;
    bool m_muted = false;
    bool m_shutDown = false;
    LinkStage m_stage = LinkStage::Idle;
    QStringList m_ports;
    int m_portIndex = -1;
    QString m_currentPort;
    QString m_lastBtPort;
    int m_probeCount = 0;
    ActiveMemoryReadback m_readback;
    QTimer m_stageTimer;
    QTimer m_probeTimer;
    QTimer m_heartbeatTimer;
    QElapsedTimer m_rxClock;
    // Bumped by every drop of the link and every port change, so that a deferred step
    // (the zero-delay port retry, the pause between read blocks) scheduled for an
    // earlier link never acts on a later one.
    quint64 m_linkEpoch = 0;
};
