/*
 * Drives one link to the processor through a staged sequence. A connect opens USB HID or walks the
 * Bluetooth COM ports, then sends probe heartbeats until one is answered, then a handshake, then a
 * block-by-block readback of active memory, and finally enters the Live stage with periodic
 * heartbeats and forwarded controller frames. m_stage decides what each received response, stage
 * timeout and transport error means, while m_status is the outward word the UI and the preset-file
 * bridge follow. Every drop of the link and every port change bumps m_linkEpoch, so deferred steps
 * left over from an earlier attempt do nothing.
 */
#include "link/T388DeviceManager.h"

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/LinkTimings.h"
#include "link/LiveFrames.h"
#include "link/ResponseParser.h"
#include "presets/T388PresetFileBridge.h"
#include "presets/T388PresetManager.h"
#include "state/T388Controller.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

// QSettings keys for the chosen transport and for the last Bluetooth port on which a readback
// completed; that port is saved only from finishReadback.
const QString kTransportModeKey = QStringLiteral("t388/transportMode");
const QString kLastBtPortKey = QStringLiteral("t388/lastBtPort");

// Probe budgets per attempt: each probe left unanswered for probeAnswerMs leads to another until
// the count reaches these. For example, an ordinary port gets probes 1, 2 and 3, and after the
// third times out tryNextPort runs; the last good port gets a fourth.
constexpr int kBtProbesPerPort = 3;
constexpr int kBtProbesLastGoodPort = 4;
constexpr int kUsbProbes = 2;

} // namespace

// The readback gets four callbacks: a check that reading is still the stage, a sender for one
// block request, a handler for a short block, and the finish step; the pause between blocks comes
// from LinkTimings.
T388DeviceManager::T388DeviceManager(T388Controller *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_performanceMonitor(this)
    , m_transport(this)
    , m_readback(this, &LinkTimings::readBlockPauseMs, Qt::CoarseTimer,
                 {[this] { return m_stage == LinkStage::ReadingActiveMemory; },
                  [this](int offset, int length) { requestReadBlock(offset, length); },
                  [this](int offset, int received, int expected) {
                      // Also an answer arriving in the pause between blocks, when nothing is in flight.
                      fail(QStringLiteral("T388 readback block 0x%1 terlalu pendek: %2/%3 byte.")
                               .arg(hex4(offset))
                               .arg(received)
                               .arg(expected));
                  },
                  [this] { finishReadback(); }})
{
    // A direct connection, so shutdown runs synchronously inside the aboutToQuit emission, while
    // the transport and controller still exist.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &T388DeviceManager::shutdown, Qt::DirectConnection);

    // The stage and probe timers each arm one deadline per start; only the heartbeat timer
    // repeats.
    m_stageTimer.setSingleShot(true);
    m_probeTimer.setSingleShot(true);
    m_heartbeatTimer.setInterval(linkTimings().heartbeatIntervalMs);

    connect(&m_transport, &T388WinIo::bytesReceived, this, &T388DeviceManager::onBytesReceived);
    connect(&m_transport, &T388WinIo::errorOccurred, this, &T388DeviceManager::onTransportError);
    connect(&m_stageTimer, &QTimer::timeout, this, &T388DeviceManager::onStageTimeout);
    connect(&m_probeTimer, &QTimer::timeout, this, &T388DeviceManager::sendProbe);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &T388DeviceManager::onHeartbeatTick);
    // Every TX, RX, ERR and SYS line passes through this connection into the protocol-log ring
    // that the support report reads.
    connect(this, &T388DeviceManager::logLine, this, &T388DeviceManager::appendProtocolLog);

    // The monitor times the controller's frames: its handlers are connected ahead of ours.
    if (m_controller && m_performanceMonitor.isEnabled()) {
        DevicePerformanceMonitor *monitor = &m_performanceMonitor;
        monitor->keepConnection(
            connect(m_controller, &T388Controller::frameReady, this,
                    [monitor](const QByteArray &frame, const QString &label) { monitor->onFrameReady(frame, label); }));
        monitor->keepConnection(
            connect(m_controller, &T388Controller::writeDeferred, this, [monitor] { monitor->onWriteDeferred(); }));
        monitor->keepConnection(
            connect(m_controller, &T388Controller::unsupportedPath, this, [monitor] { monitor->onUnsupportedPath(); }));
    }
    if (m_controller) {
        // Controller frames reach the wire only through sendLiveFrame, which drops them unless the
        // link is Connected and live is on.
        connect(m_controller, &T388Controller::frameReady, this, &T388DeviceManager::sendLiveFrame);
        connect(this, &T388DeviceManager::deviceScalarsReady, m_controller, &T388Controller::setDeviceScalars);
        connect(this, &T388DeviceManager::activeMemoryReady, m_controller, &T388Controller::hydrateFromDeviceMemory);
    }

    QSettings settings;
    // Lower-cased but deliberately not trimmed: only an exact "usb" selects USB.
    if (settings.value(kTransportModeKey, QStringLiteral("bt")).toString().toLower() == QLatin1String("usb"))
        m_transportMode = TransportMode::Usb;
    // Later comparisons of this name with m_ports entries and m_currentPort are case-sensitive, so
    // it matches only a port listed in the same form.
    m_lastBtPort = settings.value(kLastBtPortKey, QString()).toString().toUpper();
}

T388DeviceManager::~T388DeviceManager()
{
    // Safe to follow an earlier aboutToQuit: shutdown returns at once once m_shutDown is set.
    shutdown();
}

// ---- properties and shared operations -------------------------------------------------

void T388DeviceManager::setLastError(const QString &text)
{
    // Equal text returns early, so a repeated error logs one ERR line; clearing the error still
    // emits the change, but it writes no log line.
    if (m_lastError == text)
        return;
    m_lastError = text;
    emit lastErrorChanged();
    if (!text.isEmpty())
        emit logLine(QStringLiteral("ERR"), QStringLiteral("device error"), text);
}

QObject *T388DeviceManager::presetManager()
{
    if (m_presetManager)
        return m_presetManager;
    // Built once, on the first read; its readbacks go through announceActiveMemory exactly as a
    // connect's does.
    m_presetManager = new T388PresetManager(this, this);
    connect(m_presetManager, &T388PresetManager::activeMemoryReady, this, &T388DeviceManager::announceActiveMemory);
    return m_presetManager;
}

void T388DeviceManager::announceActiveMemory(const QByteArray &memory)
{
    // Before any receiver hydrates the engine, so that nothing the hydration sets off, and no
    // receiver dropping the link, can let an edit into a previewed file.
    if (m_presetFileBridge)
        endPreviewEditing();
    // Scalars go out before the whole image and carry its leading kDeviceScalarsSize bytes; left()
    // returns the whole array when the image is shorter.
    emit deviceScalarsReady(memory.left(kDeviceScalarsSize));
    emit activeMemoryReady(memory);
}

QObject *T388DeviceManager::presetFileBridge()
{
    if (m_presetFileBridge)
        return m_presetFileBridge;
    auto *bridge = new T388PresetFileBridge(this);
    m_presetFileBridge = bridge;
    // Every later status change re-steers the bridge, and the direct call brings it into line with
    // the status it is created under.
    connect(this, &T388DeviceManager::statusChanged, bridge, [this] { steerPreviewEditing(); });
    steerPreviewEditing();
    // The first catalogue sync starts shortly after start-up, off the window's first paint.
    auto *syncStart = new QTimer(bridge);
    syncStart->setSingleShot(true);
    syncStart->setInterval(1200);
    connect(syncStart, &QTimer::timeout, bridge, &T388PresetFileBridge::syncOfficialPresets);
    connect(syncStart, &QTimer::timeout, syncStart, &QObject::deleteLater);
    syncStart->start();
    return bridge;
}

// While a link is being made, edits into a previewed file are held: the readback may be
// about to replace what the engine shows. The first readback that hydrates the engine ends
// them for good (announceActiveMemory), before anything it sets off (the mic EQ link the
// window sends back, for one) could be written; an attempt that ends without one (no port,
// no answer, cancelled, dropped mid-readback) leaves the preview, and the held edits and
// later ones go into the file as before.
void T388DeviceManager::steerPreviewEditing()
{
    // Each status maps to one action. On the normal path Connected repeats what
    // announceActiveMemory already did, because finishReadback announces the image before it sets
    // Connected.
    switch (m_status) {
    case LinkStatus::Connecting:
    case LinkStatus::Syncing:
        m_presetFileBridge->holdEditPersistence();
        break;
    case LinkStatus::Connected:
        endPreviewEditing();
        break;
    case LinkStatus::Disconnected:
    case LinkStatus::Error:
        m_presetFileBridge->releaseEditPersistence();
        break;
    }
}

void T388DeviceManager::endPreviewEditing()
{
    m_presetFileBridge->setEditTracking(false);
    m_presetFileBridge->releaseEditPersistence();
}

QString T388DeviceManager::statusWord(LinkStatus status)
{
    switch (status) {
    case LinkStatus::Disconnected:
        return QStringLiteral("disconnected");
    case LinkStatus::Connecting:
        return QStringLiteral("connecting");
    case LinkStatus::Syncing:
        return QStringLiteral("syncing");
    case LinkStatus::Connected:
        return QStringLiteral("connected");
    case LinkStatus::Error:
        return QStringLiteral("error");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QString T388DeviceManager::transportModeWord(TransportMode mode)
{
    return mode == TransportMode::Usb ? QStringLiteral("usb") : QStringLiteral("bt");
}

void T388DeviceManager::setStatus(LinkStatus status)
{
    // An unchanged status emits nothing, so observers such as steerPreviewEditing and the log see
    // each transition once.
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
    emit logLine(QStringLiteral("SYS"), QStringLiteral("status"), statusWord(status));
}

void T388DeviceManager::setLiveEnabled(bool on)
{
    if (m_liveEnabled == on)
        return;
    m_liveEnabled = on;
    // The controller learns the new state before the property notification goes out.
    controllerSetLiveEnabled(on);
    emit liveEnabledChanged();
}

void T388DeviceManager::setPortLabel(const QString &text)
{
    if (m_portLabel == text)
        return;
    m_portLabel = text;
    emit portLabelChanged();
}

void T388DeviceManager::pauseHeartbeat()
{
    m_heartbeatTimer.stop();
}

void T388DeviceManager::resumeHeartbeat()
{
    // The silence clock restarts, so time spent paused is not counted against the link on the next
    // tick.
    m_rxClock.restart();
    m_heartbeatTimer.start(linkTimings().heartbeatIntervalMs);
}

void T388DeviceManager::setTransportMode(const QString &mode)
{
    // After trimming and lower-casing, only "usb" selects USB: " USB " does, while "hid" or an
    // empty string falls back to Bluetooth.
    const TransportMode next =
        mode.trimmed().toLower() == QLatin1String("usb") ? TransportMode::Usb : TransportMode::Bluetooth;
    if (next == m_transportMode)
        return;
    // A switch while the link is in any other state, Error included, first drops it and leaves the
    // status at Disconnected.
    if (m_status != LinkStatus::Disconnected)
        disconnectDevice();
    m_transportMode = next;
    QSettings().setValue(kTransportModeKey, transportModeWord(m_transportMode));
    emit transportModeChanged();
}

// ---- connect and disconnect -----------------------------------------------------------

void T388DeviceManager::toggleConnection()
{
    // From Disconnected or Error this connects; from any in-progress or live state it cancels, so
    // a click during probing stops the scan.
    if (connected() || m_status == LinkStatus::Connecting || m_status == LinkStatus::Syncing)
        disconnectDevice();
    else
        connectDevice();
}

void T388DeviceManager::connectDevice()
{
    // Whatever link existed is torn down first, bumping the epoch so that pending retries of an
    // older attempt are void.
    disconnectInternal(false);
    setLastError(QString());
    setStatus(LinkStatus::Connecting);
    if (m_transportMode == TransportMode::Usb)
        connectUsb();
    else
        connectBluetooth();
}

void T388DeviceManager::disconnectDevice()
{
    disconnectInternal(false);
    setLastError(QString());
    setPortLabel(QStringLiteral("No device"));
    setStatus(LinkStatus::Disconnected);
}

void T388DeviceManager::disconnectInternal(bool keepError)
{
    // The epoch is bumped first and all three timers are stopped, so nothing scheduled for this
    // link can run after it. mutedChanged is emitted even if mute was already off.
    ++m_linkEpoch;
    m_stageTimer.stop();
    m_probeTimer.stop();
    m_heartbeatTimer.stop();
    m_stage = LinkStage::Idle;
    m_rxBuffer.clear();
    m_transport.close();
    setLiveEnabled(false);
    controllerClearDeviceState();
    m_readback.reset();
    m_muted = false;
    emit mutedChanged();
    if (!keepError)
        setLastError(QString());
}

void T388DeviceManager::fail(const QString &text)
{
    // The error text is set first so that disconnectInternal(true) keeps it, and Error is set
    // last, so status observers already see the reason.
    setLastError(text);
    disconnectInternal(true);
    setStatus(LinkStatus::Error);
}

void T388DeviceManager::connectUsb()
{
    QString label;
    QString error;
    // A failed open needs no teardown, since connectDevice has already run disconnectInternal and
    // the stage is Idle.
    if (!m_transport.openHid(UsbVendorId, UsbProductId, &label, &error)) {
        setLastError(error);
        setPortLabel(QStringLiteral("USB HID DSP AUDIO not found"));
        setStatus(LinkStatus::Error);
        return;
    }
    setPortLabel(QStringLiteral("%1 · 10C4:0321").arg(m_transport.label()));
    m_stage = LinkStage::UsbProbe;
    m_probeCount = 0;
    // Probes start from a count of zero; the first goes out after usbFirstProbeMs, and later ones
    // follow onStageTimeout.
    m_probeTimer.start(linkTimings().usbFirstProbeMs);
}

void T388DeviceManager::connectBluetooth()
{
    m_ports = T388WinIo::availablePorts();
    if (m_ports.isEmpty()) {
        setLastError(QStringLiteral("Tidak ada COM port Windows yang tersedia untuk Bluetooth SPP."));
        setPortLabel(QStringLiteral("No BT COM port"));
        setStatus(LinkStatus::Error);
        m_stage = LinkStage::Idle;
        return;
    }
    if (!m_lastBtPort.isEmpty()) {
        // The last good port is moved to the front so it is probed first. at > 0 skips both
        // "already first" and "not listed"; for example, ports COM3, COM5, COM7 with COM7 last
        // good become COM7, COM3, COM5.
        const int at = m_ports.indexOf(m_lastBtPort);
        if (at > 0)
            m_ports.move(at, 0);
    }
    // -1 because tryNextPort increments the index before using it.
    m_portIndex = -1;
    tryNextPort();
}

void T388DeviceManager::tryNextPort()
{
    // Closes the previous port and drops its partial bytes. The epoch bump voids any zero-delay
    // retry still queued for the previous port.
    ++m_linkEpoch;
    m_stageTimer.stop();
    m_probeTimer.stop();
    m_transport.close();
    m_rxBuffer.clear();
    ++m_portIndex;

    if (m_portIndex < m_ports.size()) {
        m_currentPort = m_ports.at(m_portIndex);
        setPortLabel(QStringLiteral("Scanning %1 · %2/%3").arg(m_currentPort).arg(m_portIndex + 1).arg(m_ports.size()));
        if (m_transport.openSerial(m_currentPort, nullptr)) {
            m_stage = LinkStage::BluetoothProbe;
            m_probeCount = 0;
            // The last good port waits btLastPortFirstProbeMs before its first probe, and other
            // ports wait btFirstProbeMs.
            m_probeTimer.start(m_currentPort == m_lastBtPort ? linkTimings().btLastPortFirstProbeMs
                                                             : linkTimings().btFirstProbeMs);
        } else {
            // A port that cannot be opened is skipped at once, without an error text. The
            // retry belongs to this attempt only: a disconnect, a new connect or another
            // port change in between makes it void.
            const quint64 epoch = m_linkEpoch;
            QTimer::singleShot(0, this, [this, epoch] {
                if (epoch == m_linkEpoch)
                    tryNextPort();
            });
        }
        return;
    }

    // Every listed port has been tried. The transport was closed at the top, so only the error,
    // label, status and stage remain to set.
    setLastError(QStringLiteral("T388 Bluetooth tidak ditemukan. Pastikan ZEM_BT sudah paired di Windows dan port "
                                "SPP tidak sedang dipakai aplikasi lain."));
    setPortLabel(QStringLiteral("T388 BT not found"));
    setStatus(LinkStatus::Error);
    m_stage = LinkStage::Idle;
}

void T388DeviceManager::sendProbe()
{
    // A probe timeout that fires after the stage has moved on does nothing.
    if (m_stage != LinkStage::BluetoothProbe && m_stage != LinkStage::UsbProbe)
        return;
    // Counted before sending, so log labels number probes from 1 and onStageTimeout compares the
    // number already sent.
    ++m_probeCount;
    if (sendFrame(buildHeartbeatFrame(), QStringLiteral("Probe heartbeat %1").arg(m_probeCount))) {
        m_stageTimer.start(linkTimings().probeAnswerMs);
        return;
    }
    // When the write fails, sendFrame has either closed the Bluetooth port or dropped the USB
    // link. An empty frame or a closed transport returns false without touching state, so this
    // branch is what ends the attempt.
    if (m_stage == LinkStage::BluetoothProbe) {
        tryNextPort();
    } else {
        setStatus(LinkStatus::Error);
        m_stage = LinkStage::Idle;
    }
}

void T388DeviceManager::onStageTimeout()
{
    switch (m_stage) {
    case LinkStage::BluetoothProbe: {
        const int allowed = m_currentPort == m_lastBtPort ? kBtProbesLastGoodPort : kBtProbesPerPort;
        // For example, on an ordinary port the third unanswered probe makes the count 3, which is
        // not below 3, so the scan moves on.
        if (m_probeCount < allowed)
            m_probeTimer.start(linkTimings().btNextProbeMs);
        else
            tryNextPort();
        break;
    }
    case LinkStage::UsbProbe:
        if (m_probeCount < kUsbProbes)
            m_probeTimer.start(linkTimings().usbNextProbeMs);
        else
            fail(QStringLiteral("USB HID DSP AUDIO terbuka tetapi tidak menjawab heartbeat T388 0x1C."));
        break;
    case LinkStage::Handshake:
        // An unanswered handshake does not stop the connect: the readback starts anyway.
        startReadback();
        break;
    case LinkStage::ReadingActiveMemory:
        // The message names the offset of the block still being awaited.
        fail(QStringLiteral("Timeout membaca active memory T388 di 0x%1. LIVE tetap OFF agar state device tidak "
                            "tertimpa.")
                 .arg(hex4(m_readback.offset())));
        break;
    case LinkStage::Idle:
    case LinkStage::Live:
        break;
    }
}

void T388DeviceManager::startHandshake()
{
    m_stageTimer.stop();
    m_stage = LinkStage::Handshake;
    // The stage changes before the status, so Syncing observers already see the handshake stage. A
    // failed send arms no timer because sendFrame has already dropped the link.
    setStatus(LinkStatus::Syncing);
    setPortLabel(QStringLiteral("%1 · handshake").arg(m_transport.label()));
    if (sendFrame(buildHandshakeFrame(), QStringLiteral("Handshake 0x3F")))
        m_stageTimer.start(linkTimings().handshakeAnswerMs);
}

void T388DeviceManager::onTransportError(const QString &message)
{
    switch (m_stage) {
    case LinkStage::Idle:
        break;
    case LinkStage::BluetoothProbe:
        // While probing, a transport error is just a bad port: its text is cleared and the scan
        // moves on instead of surfacing an error.
        setLastError(QString());
        tryNextPort();
        break;
    default:
        fail(message);
        break;
    }
}

bool T388DeviceManager::sendFrame(const QByteArray &frame, const QString &label)
{
    if (frame.isEmpty())
        return false;
    if (!m_transport.isOpen())
        return false;
    QString error;
    if (m_transport.write(frame, &error)) {
        // Over HID the log shows the widened frame, and lastTx holds the raw hex; only the
        // ProtocolLog copies are redacted.
        const QByteArray wire = m_transport.mode() == T388WinIo::Hid ? widenFrameLength(frame) : frame;
        m_lastTx = hexBytes(wire);
        emit lastTxChanged();
        emit logLine(QStringLiteral("TX"), label, m_lastTx);
        return true;
    }
    setLastError(error);
    // During a Bluetooth probe only the port is closed, so the caller can move on to the next
    // port; in any other stage the link goes to Error and keeps the write's error text.
    if (m_stage == LinkStage::BluetoothProbe) {
        m_transport.close();
    } else {
        disconnectInternal(true);
        setStatus(LinkStatus::Error);
    }
    return false;
}

// ---- receive path and readback --------------------------------------------------------

void T388DeviceManager::onBytesReceived(const QByteArray &bytes)
{
    // m_rxBuffer goes to the parser with each chunk and is cleared on every teardown and port
    // change, so a partial frame never carries across links.
    const QList<DeviceResponse> responses = parseResponseStream(m_rxBuffer, bytes);
    for (const DeviceResponse &response : responses) {
        m_lastRx = hexBytes(response.raw);
        emit lastRxChanged();
        QString label = QStringLiteral("RSP 0x%1%2")
                            .arg(int(response.code), 2, 16, QLatin1Char('0'))
                            .arg(response.checksumOk ? QString() : QStringLiteral(" BAD-CS"));
        emit logLine(QStringLiteral("RX"), label.toUpper(), m_lastRx);
        // A bad-checksum response is logged with BAD-CS but neither counts as proof of life nor
        // advances a stage. For example, code 10 logs as "RSP 0X0A BAD-CS" after upper-casing.
        if (!response.checksumOk)
            continue;
        // Any good response in any stage resets the silence clock that onHeartbeatTick checks.
        m_rxClock.restart();
        switch (m_stage) {
        case LinkStage::BluetoothProbe:
        case LinkStage::UsbProbe:
            if (response.code == T388Response::Heartbeat)
                startHandshake();
            break;
        case LinkStage::Handshake:
            if (response.code == T388Response::Handshake)
                startReadback();
            break;
        case LinkStage::ReadingActiveMemory:
            if (response.code == T388Response::ReadBlock) {
                // The timer is stopped before accept, so a request sent from accept can re-arm it
                // without being cancelled afterwards.
                m_stageTimer.stop();
                m_readback.accept(response.payload);
            }
            break;
        case LinkStage::Idle:
        case LinkStage::Live:
            break;
        }
    }
}

void T388DeviceManager::startReadback()
{
    m_stageTimer.stop();
    m_stage = LinkStage::ReadingActiveMemory;
    setPortLabel(QStringLiteral("%1 · reading ZEM 0/%2").arg(m_transport.label()).arg(kActiveMemorySize));
    m_readback.start();
}

void T388DeviceManager::requestReadBlock(int offset, int length)
{
    setPortLabel(QStringLiteral("%1 · reading ZEM %2/%3").arg(m_transport.label()).arg(offset).arg(kActiveMemorySize));
    const QString label = QStringLiteral("Read 0x%1 len %2").arg(hex4(offset)).arg(length);
    // The read request carries a different transport byte for HID and for Serial.
    const int transportByte = m_transport.mode() == T388WinIo::Hid ? kReadTransportUsb : kReadTransportBluetooth;
    if (sendFrame(buildReadBlockFrame(offset, length, transportByte), label))
        m_stageTimer.start(linkTimings().readBlockAnswerMs);
}

void T388DeviceManager::finishReadback()
{
    if (!m_readback.complete()) {
        // The message reports the offset reached as the number of bytes read.
        fail(QStringLiteral("T388 active-memory readback tidak lengkap (%1/%2 byte).")
                 .arg(m_readback.offset())
                 .arg(kActiveMemorySize));
        return;
    }
    m_stageTimer.stop();
    // Live is set before announcing, so the check below can tell whether a receiver restarted or
    // dropped the link.
    m_stage = LinkStage::Live;

    const quint64 epoch = m_linkEpoch;
    const QByteArray image = m_readback.image(); // a receiver may reset the readback
    announceActiveMemory(image);
    // A receiver may have dropped or restarted the link; then there is nothing to finish.
    if (m_shutDown || epoch != m_linkEpoch || m_stage != LinkStage::Live)
        return;

    setLiveEnabled(true);
    setLastError(QString());
    setStatus(LinkStatus::Connected);
    emit logLine(QStringLiteral("SYS"), QStringLiteral("device sync complete"),
                 QStringLiteral("%1 bytes loaded into native editor").arg(kActiveMemorySize));
    // Only a Serial link records its port as last good, and the port is saved so the next start
    // tries it first.
    if (m_transport.mode() == T388WinIo::Serial) {
        m_lastBtPort = m_currentPort;
        QSettings().setValue(kLastBtPortKey, m_lastBtPort);
        setPortLabel(QStringLiteral("%1 · Bluetooth SPP · LIVE").arg(m_currentPort));
    } else {
        setPortLabel(QStringLiteral("%1 · USB HID · LIVE").arg(m_transport.label()));
    }
    m_rxClock.restart();
    // The silence clock starts fresh when Live begins; heartbeats then repeat at
    // heartbeatIntervalMs.
    m_heartbeatTimer.start(linkTimings().heartbeatIntervalMs);
}

// ---- Live -----------------------------------------------------------------------------

void T388DeviceManager::onHeartbeatTick()
{
    if (m_stage != LinkStage::Live || !connected())
        return;
    // isValid is false only before the clock's first start. Once no good response has arrived for
    // heartbeatSilenceMs, the link is dropped instead of sending another heartbeat.
    if (m_rxClock.isValid() && m_rxClock.elapsed() > linkTimings().heartbeatSilenceMs) {
        fail(QStringLiteral("T388 heartbeat timeout; koneksi dilepas agar live write berhenti."));
        return;
    }
    sendFrame(buildHeartbeatFrame(), QStringLiteral("Heartbeat 0x1C"));
}

void T388DeviceManager::sendLiveFrame(const QByteArray &frame, const QString &label)
{
    // Frames are dropped silently unless the link is Connected, live is on and the frame has
    // content.
    if (!connected() || !m_liveEnabled || frame.isEmpty())
        return;
    sendFrame(frame, label);
}

void T388DeviceManager::sendPlayerCommand(const QString &command)
{
    if (!connected())
        return;
    sendFrame(buildPlayerFrame(command), QStringLiteral("Player %1").arg(command));
}

void T388DeviceManager::toggleMute()
{
    if (!connected())
        return;
    const bool next = !m_muted;
    // Mute flips only once the frame is written. A failed send keeps the old state, and
    // sendFrame's teardown has already cleared it.
    if (!sendFrame(buildMuteFrame(next), next ? QStringLiteral("Mute ON") : QStringLiteral("Mute OFF")))
        return;
    m_muted = next;
    emit mutedChanged();
}

// ---- shut-down ------------------------------------------------------------------------

void T388DeviceManager::shutdown()
{
    if (m_shutDown)
        return;
    // The flag also stops finishReadback from completing if shutdown happens during a receiver's
    // handling.
    m_shutDown = true;
    ++m_linkEpoch;
    // Controller frames are cut off first, so nothing reaches the transport during teardown.
    // Unlike disconnectInternal, this changes neither the status nor the error, and it emits no
    // mutedChanged.
    controllerDisconnectFrames();
    setLiveEnabled(false);
    m_stageTimer.stop();
    m_probeTimer.stop();
    m_heartbeatTimer.stop();
    m_stage = LinkStage::Idle;
    m_rxBuffer.clear();
    controllerClearDeviceState();
    m_readback.reset();
    m_muted = false;
    m_transport.shutdown();
}

// ---- controller -----------------------------------------------------------------------

void T388DeviceManager::controllerSetLiveEnabled(bool on)
{
    if (m_controller)
        m_controller->setLiveEnabled(on);
}

void T388DeviceManager::controllerClearDeviceState()
{
    if (m_controller)
        m_controller->clearDeviceState();
}

void T388DeviceManager::controllerDisconnectFrames()
{
    // Only the sendLiveFrame connection is removed; the monitor's and the other controller
    // connections stay in place.
    if (m_controller)
        disconnect(m_controller, &T388Controller::frameReady, this, &T388DeviceManager::sendLiveFrame);
}
