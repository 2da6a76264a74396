/*
 * Runs preset operations on a T388 over the device manager's link: recall, the use-init-volume
 * switch, save, upload and mass upload. Each one starts in beginOperation, which needs a Live link
 * and no other operation, and pauses heartbeat and LIVE. It then moves through m_step as parsed
 * answers from onPresetBytesReceived and single-shot pauses arrive. It ends in completeOperation,
 * which resumes LIVE and heartbeat, or in failOperation, which drops the link. Storing sends a
 * begin frame, fixed-size chunks and a commit. Recall and uploads finish by reading back active
 * memory through m_readback, with one timer guarding each awaited answer.
 */
#include "presets/T388PresetManager.h"

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/LinkTimings.h"
#include "link/ResponseParser.h"
#include "link/T388DeviceManager.h"

#include <QSettings>
#include <QVariantMap>

#include <algorithm>

namespace {

// Read once in the constructor; written by storeUseInitVolume and by the offline branch of
// setUseInitVolume.
const QString kUseInitVolumeKey = QStringLiteral("system/useInitVolume");

// The one mask value sent in every recall, refresh-handshake and use-init-volume frame, matching
// the "mask 0x03" text in their labels.
constexpr int kMask = 3;
// Ceiling division, so a short last chunk still counts: for an image of 100 bytes and chunks of at
// most 32, (100 + 31) / 32 = 4. It is the total shown in sendStoreChunk's progress text.
constexpr int kChunksPerStore = (kSlotImageBytes + kStoreChunkMaxBytes - 1) / kStoreChunkMaxBytes;

// Message beginOperation returns when the link is missing, down or not at the Live stage.
const QString kNotReady = QStringLiteral("T388 belum berada pada state Ready/LIVE.");
// Message beginOperation returns while another operation is still running.
const QString kBusy = QStringLiteral("T388 sedang menjalankan operasi preset lain.");

// Spells the init-volume state in progress text and frame labels.
QString onOff(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// Out-of-range slots are moved to the nearest end, not refused: 0 becomes 1 and SlotCount + 5
// becomes SlotCount.
int clampSlot(int slot)
{
    return std::clamp(slot, 1, T388PresetManager::SlotCount);
}

} // namespace

// The readback helper gets four hooks: a test that the operation is still in the readback step, a
// request for one block, a report for a short block and the completion hook. It paces its blocks
// with the preset read-block pause on a precise timer.
T388PresetManager::T388PresetManager(T388DeviceManager *manager, QObject *parent)
    : QObject(parent)
    , m_deviceManager(manager)
    , m_readback(this, &LinkTimings::presetReadBlockPauseMs, Qt::PreciseTimer,
                 {[this] { return m_step == Step::Readback; },
                  [this](int offset, int length) { requestReadBlock(offset, length); },
                  [this](int offset, int received, int expected) {
                      // Also an answer arriving in the pause between blocks, when nothing is in flight.
                      failOperation(runningName(), QStringLiteral("P2 readback block 0x%1 terlalu pendek: %2/%3 byte.")
                                                       .arg(hex4(offset))
                                                       .arg(received)
                                                       .arg(expected));
                  },
                  [this] { finishReadback(); }})
{
    // Each arming fires at most once; armOperationTimeout re-arms it for every awaited answer.
    m_operationTimer.setSingleShot(true);
    // The stored preference, false when never written.
    m_useInitVolume = QSettings().value(kUseInitVolumeKey, false).toBool();
    // Without a device manager nothing is connected, and every operation is refused because
    // connected() reads false.
    if (m_deviceManager) {
        // The device manager connected to the transport first, so it logs and handles
        // every delivery before this object sees it.
        connect(&m_deviceManager->transport(), &T388WinIo::bytesReceived, this,
                &T388PresetManager::onPresetBytesReceived);
        // onDeviceStatusChanged clears the active slot and quietly ends a running operation once
        // the link is gone.
        connect(m_deviceManager, &T388DeviceManager::statusChanged, this, &T388PresetManager::onDeviceStatusChanged);
        // A transport change can change usbStoreAvailable(), so it is passed on as
        // connectedChanged.
        connect(m_deviceManager, &T388DeviceManager::transportModeChanged, this, &T388PresetManager::connectedChanged);
    }
}

T388PresetManager::~T388PresetManager() = default;

bool T388PresetManager::connected() const
{
    return m_deviceManager && m_deviceManager->connected();
}

// Save, Upload and Mass Upload are refused unless this holds.
bool T388PresetManager::usbStoreAvailable() const
{
    return connected() && m_deviceManager->usbSelected();
}

// These texts name the operation in signals, progress and the completion call; anything else,
// NoOperation included, gets the generic name.
QString T388PresetManager::operationName(OperationKind kind)
{
    switch (kind) {
    case Recall:
        return QStringLiteral("Recall");
    case UseInitVolume:
        return QStringLiteral("Use Init Volume");
    case Save:
        return QStringLiteral("Save");
    case Upload:
        return QStringLiteral("Upload");
    case MassUpload:
        return QStringLiteral("Mass Upload");
    default:
        return QStringLiteral("Preset operation");
    }
}

// ---- framework ------------------------------------------------------------------------

bool T388PresetManager::beginOperation(OperationKind kind, QString *message)
{
    // Operations start only on a connected link at the Live stage; the stage is checked as well as
    // the connection.
    if (!m_deviceManager || !m_deviceManager->connected()
        || m_deviceManager->linkStage() != T388DeviceManager::LinkStage::Live) {
        *message = kNotReady;
        return false;
    }
    // Only one operation at a time; a second request is refused and the running one continues
    // untouched.
    if (m_operationKind != NoOperation) {
        *message = kBusy;
        return false;
    }
    // Drops any partial frame left in the parse buffer, so old bytes cannot join the first answer
    // of this operation.
    m_rxBuffer.clear();
    m_operationKind = kind;
    m_step = Step::None;
    m_readPurpose = ReadPurpose::None;
    // Heartbeat and LIVE stay off until completeOperation turns them back on; a failure drops the
    // link instead.
    m_deviceManager->pauseHeartbeat();
    m_deviceManager->setLiveEnabled(false);
    m_deviceManager->setLastError(QString());
    emit busyChanged();
    return true;
}

// A request turned away before it started: the link, the progress and busy stay as they are.
void T388PresetManager::refuse(const QString &name, const QString &message)
{
    // Nothing else changes: no progress text and no busyChanged, since busy was never set.
    if (m_deviceManager)
        m_deviceManager->setLastError(message);
    emit operationFailed(name, message);
}

void T388PresetManager::armOperationTimeout(int milliseconds, const QString &name, const QString &message)
{
    // Stopping first removes the previous lambda, so at most one timeout handler is connected and
    // it carries the current step's message.
    stopOperationTimer();
    m_timeoutConnection =
        connect(&m_operationTimer, &QTimer::timeout, this, [this, name, message] { failOperation(name, message); });
    m_operationTimer.start(milliseconds);
}

void T388PresetManager::stopOperationTimer()
{
    m_operationTimer.stop();
    if (m_timeoutConnection)
        disconnect(m_timeoutConnection);
    m_timeoutConnection = {};
}

bool T388PresetManager::sendPresetFrame(const QByteArray &frame, const QString &label)
{
    // An empty frame from a builder counts as a failed send.
    if (m_deviceManager && !frame.isEmpty() && m_deviceManager->sendFrame(frame, label))
        return true;
    // A refused write has already dropped the link, and that drop ended the operation
    // silently; only an operation that still runs fails here.
    if (m_operationKind != NoOperation)
        failOperation(runningName(), QStringLiteral("Gagal mengirim %1.").arg(label));
    return false;
}

void T388PresetManager::failOperation(const QString &name, const QString &message)
{
    stopOperationTimer();
    // Kept before the reset because the use-init-volume revert below needs the kind that failed.
    const OperationKind failedKind = m_operationKind;
    m_operationKind = NoOperation;
    m_step = Step::None;
    m_readPurpose = ReadPurpose::None;
    m_readback.reset();
    m_chunkLength = 0;

    // setUseInitVolume stored the new value before sending; a failed operation restores the
    // earlier one.
    if (failedKind == UseInitVolume && m_previousUseInitVolume != m_useInitVolume)
        storeUseInitVolume(m_previousUseInitVolume);

    setProgress(QStringLiteral("%1 failed").arg(name));
    emit busyChanged();
    emit operationFailed(name, message);

    // Operation state is already cleared here, so when the drop reaches onDeviceStatusChanged it
    // finds no operation to end and emits no second busyChanged.
    if (m_deviceManager) {
        m_deviceManager->setLastError(message);
        m_deviceManager->disconnectInternal(true);
        m_deviceManager->setStatus(T388DeviceManager::LinkStatus::Error);
    }
}

void T388PresetManager::completeOperation(const QString &name, int slot)
{
    stopOperationTimer();
    m_operationKind = NoOperation;
    m_step = Step::None;
    m_readPurpose = ReadPurpose::None;
    m_readback.reset();
    m_chunkLength = 0;
    emit busyChanged();
    // LIVE and heartbeat resume only if the link is still Live; otherwise they stay off and the
    // slot is still reported.
    if (m_deviceManager && m_deviceManager->connected()
        && m_deviceManager->linkStage() == T388DeviceManager::LinkStage::Live) {
        m_deviceManager->setLastError(QString());
        m_deviceManager->setLiveEnabled(true);
        m_deviceManager->resumeHeartbeat();
    }
    emit operationCompleted(name, slot);
}

void T388PresetManager::onPresetBytesReceived(const QByteArray &bytes)
{
    // The parser keeps an incomplete frame in m_rxBuffer, so an answer split across two deliveries
    // is handled once it is whole.
    const QList<DeviceResponse> responses = parseResponseStream(m_rxBuffer, bytes);
    for (const DeviceResponse &response : responses)
        handlePresetResponse(response);
}

void T388PresetManager::handlePresetResponse(const DeviceResponse &response)
{
    // The active slot follows every handshake answer, also the connect handshake's.
    if (m_deviceManager && m_deviceManager->linkStage() != T388DeviceManager::LinkStage::Idle && response.checksumOk
        && response.code == T388Response::Handshake && !response.payload.isEmpty()) {
        // Payload byte 0 is a zero-based slot, capped at SlotCount: byte 0 gives slot 1, byte 200
        // gives SlotCount. This runs even with no operation, only not while the link is Idle.
        setActiveSlot(std::min(quint8(response.payload.at(0)) + 1, SlotCount));
    }

    // A bad checksum is dropped without stopping the timer, so a step whose answer is corrupted
    // ends by timeout.
    if (m_operationKind == NoOperation || !response.checksumOk)
        return;

    // An answer whose code does not fit the current step is ignored and the step's timeout keeps
    // running.
    switch (m_step) {
    case Step::RefreshHandshake:
        if (response.code == T388Response::Handshake) {
            stopOperationTimer();
            const int slot =
                response.payload.isEmpty() ? m_targetSlot : std::min(quint8(response.payload.at(0)) + 1, SlotCount);
            setActiveSlot(slot);
            startReadback(ReadPurpose::Resync);
        }
        break;
    case Step::Readback:
        if (response.code == T388Response::ReadBlock) {
            stopOperationTimer();
            // The helper checks the block length and then requests the next block, reports a short
            // one or calls finishReadback.
            m_readback.accept(response.payload);
        }
        break;
    case Step::StoreBeginAck:
        if (response.code == T388Response::StoreBegin) {
            stopOperationTimer();
            // Only mass upload waits in this step; beginStore(true) sets it.
            sendStoreChunk();
        }
        break;
    case Step::StoreChunk:
        if (response.code == T388Response::StoreChunk) {
            stopOperationTimer();
            // The acknowledged chunk moves the offset: offset 0 with a 32-byte chunk goes to 32
            // before the next send.
            m_storeOffset += m_chunkLength;
            m_chunkLength = 0;
            sendStoreChunk();
        }
        break;
    case Step::StoreCommit:
        if (response.code == T388Response::StoreCommit) {
            stopOperationTimer();
            onStoreCommitted();
        }
        break;
    case Step::UseInitVolume:
        if (response.code == T388Response::UseInitVolume) {
            stopOperationTimer();
            setProgress(QStringLiteral("Use init volume %1 · acknowledged").arg(onOff(m_useInitVolume)));
            // Completes with slot 0 because this operation concerns no slot.
            completeOperation(operationName(UseInitVolume), 0);
        }
        break;
    default:
        break;
    }
}

void T388PresetManager::onDeviceStatusChanged()
{
    emit connectedChanged();
    // Reconnects and status changes on a live link need nothing more.
    if (connected())
        return;
    // 0 means no slot is known while disconnected.
    setActiveSlot(0);
    // The link went away under the operation: it ends without a signal of its own; the
    // link's failure text is already in the device manager's last error.
    if (m_operationKind != NoOperation) {
        // No operationFailed and no disconnect here: the link is already down, and its failure
        // text is in the device manager.
        stopOperationTimer();
        m_operationKind = NoOperation;
        m_step = Step::None;
        m_readPurpose = ReadPurpose::None;
        emit busyChanged();
    }
}

void T388PresetManager::setProgress(const QString &text)
{
    // Setting the same text again emits nothing.
    if (m_progress == text)
        return;
    m_progress = text;
    emit progressChanged();
}

void T388PresetManager::setActiveSlot(int slot)
{
    // Setting the same slot again emits nothing.
    if (m_activeSlot == slot)
        return;
    m_activeSlot = slot;
    emit activeSlotChanged();
}

void T388PresetManager::storeUseInitVolume(bool enabled)
{
    // Used both to apply a new value and to restore the previous one after a failure.
    m_useInitVolume = enabled;
    QSettings().setValue(kUseInitVolumeKey, enabled);
    emit useInitVolumeChanged();
}

// ---- preset readback ------------------------------------------------------------------

void T388PresetManager::startReadback(ReadPurpose purpose)
{
    // The purpose decides what finishReadback does with the image: store it as a slot or only
    // resync.
    m_readPurpose = purpose;
    m_step = Step::Readback;
    m_readback.start();
}

void T388PresetManager::requestReadBlock(int offset, int length)
{
    setProgress(QStringLiteral("%1 · reading T388 %2/%3").arg(runningName()).arg(offset).arg(kActiveMemorySize));
    // The read frame names the transport: the USB byte for HID mode, the Bluetooth byte for any
    // other mode.
    const int transportByte = m_deviceManager && m_deviceManager->transport().mode() == T388WinIo::Hid
                                  ? kReadTransportUsb
                                  : kReadTransportBluetooth;
    const QString label = QStringLiteral("P2 read 0x%1 len %2").arg(hex4(offset)).arg(length);
    // The timeout is armed only after a successful send; a failed send has already ended the
    // operation.
    if (sendPresetFrame(buildReadBlockFrame(offset, length, transportByte), label))
        armOperationTimeout(linkTimings().presetReadBlockAnswerMs, runningName(),
                            QStringLiteral("Timeout P2 readback di 0x%1; LIVE tetap OFF.").arg(hex4(offset)));
}

void T388PresetManager::finishReadback()
{
    // Every block must have arrived; a partial image fails the operation and drops the link.
    if (!m_readback.complete()) {
        failOperation(runningName(), QStringLiteral("P2 full readback tidak lengkap."));
        return;
    }
    const OperationKind kind = m_operationKind;
    const QByteArray memory = m_readback.image();
    emit activeMemoryReady(memory);
    // A receiver of the image may have dropped the link, which ended the operation.
    if (m_operationKind != kind)
        return;

    // Save stores the first kSlotImageBytes of the fresh readback, starting from a zero chain,
    // without waiting for the begin answer.
    if (m_readPurpose == ReadPurpose::CaptureForSave) {
        m_slotImage = memory.left(kSlotImageBytes);
        m_chainBytes = QByteArray(3, '\0');
        beginStore(false);
        return;
    }

    // Prefers the slot the refresh handshake reported, falling back to the target slot while none
    // is known.
    const int slot = m_activeSlot >= 1 ? m_activeSlot : m_targetSlot;
    if (kind == Upload) {
        setProgress(QStringLiteral("Upload slot %1 · device activated and 939-byte resync complete").arg(slot));
    } else if (kind == MassUpload) {
        setProgress(QStringLiteral("Mass upload complete · slot 1 active · 939-byte resync complete"));
    } else {
        setProgress(QStringLiteral("Recall slot %1 · 939-byte resync complete").arg(slot));
    }
    // Save never reaches this point, since its readback returns above; everything else except the
    // two upload kinds completes as Recall.
    completeOperation(operationName(kind == Upload || kind == MassUpload ? kind : Recall), slot);
}

void T388PresetManager::sendRefreshHandshake()
{
    // The step is set before sending, so the handshake answer is accepted whenever it arrives.
    m_step = Step::RefreshHandshake;
    setProgress(QStringLiteral("%1 · slot %2 refresh handshake").arg(runningName()).arg(m_targetSlot));
    if (sendPresetFrame(buildRefreshHandshakeFrame(kMask), QStringLiteral("Recall refresh handshake · mask 0x03")))
        armOperationTimeout(linkTimings().presetHandshakeAnswerMs, runningName(),
                            QStringLiteral("Timeout menunggu RSP 0xC0 setelah Recall."));
}

// The recall frame, then after a pause the refresh handshake, as long as the same
// operation is still waiting in the same step.
void T388PresetManager::sendRecallThenRefresh(int slot, const QString &label)
{
    // The step is set before sending so that the delayed lambda can tell whether this recall is
    // still the one waiting.
    m_step = Step::RecallSent;
    if (!sendPresetFrame(buildRecallFrame(slot, kMask), label))
        return;
    const OperationKind kind = m_operationKind;
    QTimer::singleShot(linkTimings().presetRecallPauseMs, Qt::PreciseTimer, this, [this, kind] {
        // If the operation failed, finished or moved on during the pause, the refresh handshake is
        // not sent.
        if (m_operationKind == kind && m_step == Step::RecallSent)
            sendRefreshHandshake();
    });
}

// ---- recall and use init volume -------------------------------------------------------

void T388PresetManager::recallMode(int slotOneBased)
{
    QString message;
    if (!beginOperation(Recall, &message)) {
        refuse(operationName(Recall), message);
        return;
    }
    // The progress text and the frame both use the clamped slot.
    m_targetSlot = clampSlot(slotOneBased);
    setProgress(QStringLiteral("Recall slot %1 · switching device mode").arg(m_targetSlot));
    sendRecallThenRefresh(m_targetSlot, QStringLiteral("Recall slot %1 · mask 0x03").arg(m_targetSlot));
}

void T388PresetManager::setUseInitVolume(bool enabled)
{
    // Offline the value is only a stored preference; no frame is sent and no operation starts.
    if (!connected()) {
        if (enabled == m_useInitVolume)
            return;
        m_useInitVolume = enabled;
        QSettings().setValue(kUseInitVolumeKey, enabled);
        setProgress(QStringLiteral("Use init volume %1 · offline preference").arg(onOff(enabled)));
        emit useInitVolumeChanged();
        return;
    }
    // On a live link the same value is skipped only when idle; during another operation
    // beginOperation refuses it as busy.
    if (enabled == m_useInitVolume && m_operationKind == NoOperation)
        return;

    QString message;
    if (!beginOperation(UseInitVolume, &message)) {
        refuse(operationName(UseInitVolume), message);
        return;
    }
    // Remembered so failOperation can put the preference back if the device never answers.
    m_previousUseInitVolume = m_useInitVolume;
    // The new value is stored and announced before the device answers.
    storeUseInitVolume(enabled);
    m_step = Step::UseInitVolume;
    setProgress(QStringLiteral("Use init volume %1").arg(onOff(enabled)));
    if (sendPresetFrame(buildUseInitVolumeFrame(enabled, kMask),
                        QStringLiteral("Use init vol %1 · mask 0x03").arg(onOff(enabled))))
        armOperationTimeout(linkTimings().presetInitVolumeAnswerMs, operationName(UseInitVolume),
                            QStringLiteral("Timeout menunggu RSP 0xED untuk Use Init Volume."));
}

// ---- store sequence -------------------------------------------------------------------

void T388PresetManager::beginStore(bool waitForAck)
{
    // Every store path needs an image of exactly kSlotImageBytes; anything else fails and drops
    // the link.
    if (m_slotImage.size() != kSlotImageBytes) {
        failOperation(runningName(), QStringLiteral("Store image bukan 0x0290 byte."));
        return;
    }
    m_storeOffset = 0;
    m_chunkLength = 0;
    m_commitFrame.clear();
    const QString what = m_operationKind == MassUpload ? QStringLiteral("Mass upload")
                         : m_operationKind == Upload   ? QStringLiteral("Upload")
                                                       : QStringLiteral("Save");
    setProgress(QStringLiteral("%1 slot %2 · begin 0x41").arg(what).arg(m_targetSlot));
    // The begin frame carries the whole image and the chain bytes from the previous commit, three
    // zeros for the first store.
    if (!sendPresetFrame(buildStoreBeginFrame(m_slotImage, m_chainBytes),
                         QStringLiteral("Store begin slot %1 · %2 bytes").arg(m_targetSlot).arg(kSlotImageBytes)))
        return;
    // Mass upload waits for the begin answer; Save and Upload take the pause below.
    if (waitForAck) {
        m_step = Step::StoreBeginAck;
        armOperationTimeout(linkTimings().presetStoreAnswerMs, runningName(),
                            QStringLiteral("Timeout menunggu Store begin RSP 0xBE slot %1.").arg(m_targetSlot));
        return;
    }
    // Save and Upload do not wait for the begin answer: the first chunk follows a pause.
    m_step = Step::StoreBeginPause;
    const OperationKind kind = m_operationKind;
    QTimer::singleShot(linkTimings().presetStoreBeginPauseMs, Qt::PreciseTimer, this, [this, kind] {
        // Sends the first chunk only if the same Save or Upload is still in this pause step.
        if (m_operationKind == kind && (kind == Save || kind == Upload) && m_step == Step::StoreBeginPause)
            sendStoreChunk();
    });
}

void T388PresetManager::sendStoreChunk()
{
    // Once the offset passes the image end, the commit follows the last chunk.
    if (m_storeOffset >= kSlotImageBytes) {
        sendStoreCommit();
        return;
    }
    // The last chunk takes what remains: with a 100-byte image and 32-byte chunks, offset 96 sends
    // 4 bytes, shown as block 96 / 32 + 1 = 4 of 4.
    m_chunkLength = std::min(kStoreChunkMaxBytes, kSlotImageBytes - m_storeOffset);
    const QByteArray chunk = m_slotImage.mid(m_storeOffset, m_chunkLength);
    setProgress(QStringLiteral("Slot %1 · block %2/%3")
                    .arg(m_targetSlot)
                    .arg(m_storeOffset / kStoreChunkMaxBytes + 1)
                    .arg(kChunksPerStore));
    if (!sendPresetFrame(buildStoreChunkFrame(m_storeOffset, chunk), QStringLiteral("Store slot %1 · 0x%2 · %3 bytes")
                                                                         .arg(m_targetSlot)
                                                                         .arg(hex4(m_storeOffset))
                                                                         .arg(m_chunkLength)))
        return;
    // The step changes only after a successful send; a failed send has already ended the
    // operation.
    m_step = Step::StoreChunk;
    armOperationTimeout(linkTimings().presetStoreAnswerMs, runningName(),
                        QStringLiteral("Timeout menunggu Store chunk RSP 0xBD slot %1 offset 0x%2.")
                            .arg(m_targetSlot)
                            .arg(hex4(m_storeOffset)));
}

void T388PresetManager::sendStoreCommit()
{
    // Kept so that onStoreCommitted can derive the next chain bytes from it.
    m_commitFrame = buildStoreCommitFrame(m_targetSlot, m_slotImage);
    setProgress(QStringLiteral("Slot %1 · commit 0x43").arg(m_targetSlot));
    if (!sendPresetFrame(m_commitFrame, QStringLiteral("Store commit slot %1").arg(m_targetSlot)))
        return;
    m_step = Step::StoreCommit;
    armOperationTimeout(linkTimings().presetStoreAnswerMs, runningName(),
                        QStringLiteral("Timeout menunggu Store commit RSP 0xBC slot %1.").arg(m_targetSlot));
}

void T388PresetManager::onStoreCommitted()
{
    // The chain bytes come from this image and its commit frame and go into the next begin frame,
    // so each mass upload entry follows on from the one before.
    m_chainBytes = storeChainBytes(m_slotImage, m_commitFrame);
    setProgress(QStringLiteral("Slot %1 saved · commit acknowledged").arg(m_targetSlot));

    if (m_operationKind == MassUpload) {
        // More entries remain: the next store starts at once, without a recall.
        if (m_massIndex + 1 < m_massEntries.size()) {
            uploadNextMassEntry();
            return;
        }
        const int count = m_massEntries.size();
        m_massEntries.clear();
        m_massIndex = -1;
        // Sorting put slot 1 last, so after the final commit slot 1 is recalled and read back
        // before LIVE resumes.
        m_targetSlot = 1;
        setProgress(QStringLiteral("%1 slot uploaded · recalling slot 1 before LIVE resumes").arg(count));
        sendRecallThenRefresh(1, QStringLiteral("Mass Upload final recall slot 1 · mask 0x03"));
        return;
    }
    // Save completes straight after the commit, without a recall or readback.
    if (m_operationKind == Save) {
        completeOperation(operationName(Save), m_targetSlot);
        return;
    }
    // Upload: the stored slot becomes the active one and is read back.
    setProgress(QStringLiteral("Upload slot %1 committed · recalling same slot before LIVE resumes").arg(m_targetSlot));
    sendRecallThenRefresh(m_targetSlot, QStringLiteral("Upload final recall slot %1 · mask 0x03").arg(m_targetSlot));
}

void T388PresetManager::uploadNextMassEntry()
{
    // The index starts at -1, so the first call takes entry 0.
    ++m_massIndex;
    if (m_massIndex < 0 || m_massIndex >= m_massEntries.size()) {
        failOperation(operationName(MassUpload), QStringLiteral("Mass Upload index internal invalid."));
        return;
    }
    const MassEntry &entry = m_massEntries.at(m_massIndex);
    m_targetSlot = entry.slot;
    m_slotImage = entry.image;
    setProgress(
        QStringLiteral("Mass upload %1/%2 · slot %3").arg(m_massIndex + 1).arg(m_massEntries.size()).arg(m_targetSlot));
    // Mass upload stores wait for each begin answer.
    beginStore(true);
}

void T388PresetManager::saveCurrentToSlot(int slotOneBased)
{
    const QString name = operationName(Save);
    // Checked before beginOperation, so a non-USB link is refused and left as it is.
    if (!usbStoreAvailable()) {
        refuse(name, QStringLiteral("Permanent Save hanya diaktifkan melalui USB HID; capture native Store tersedia "
                                    "untuk USB."));
        return;
    }
    QString message;
    if (!beginOperation(Save, &message)) {
        refuse(name, message);
        return;
    }
    m_targetSlot = clampSlot(slotOneBased);
    // finishReadback sets the zero chain again before storing.
    m_chainBytes = QByteArray(3, '\0');
    setProgress(QStringLiteral("Preparing slot %1 · fresh device readback").arg(m_targetSlot));
    // The slot image comes from a fresh readback of active memory; storing starts only once it is
    // complete.
    startReadback(ReadPurpose::CaptureForSave);
}

void T388PresetManager::uploadSlotImage(int slotOneBased, const QByteArray &image)
{
    const QString name = operationName(Upload);
    // The link and size checks run before beginOperation, so a refusal leaves the link running as
    // it was.
    if (!usbStoreAvailable()) {
        refuse(name, QStringLiteral("Upload preset PC hanya diaktifkan melalui USB HID."));
        return;
    }
    if (image.size() != kSlotImageBytes) {
        refuse(name, QStringLiteral("Upload membutuhkan native slot image 0x0290 (%1) byte, bukan %2 byte.")
                         .arg(kSlotImageBytes)
                         .arg(image.size()));
        return;
    }
    QString message;
    if (!beginOperation(Upload, &message)) {
        refuse(name, message);
        return;
    }
    m_targetSlot = clampSlot(slotOneBased);
    m_slotImage = image;
    m_chainBytes = QByteArray(3, '\0');
    setProgress(QStringLiteral("Upload PC preset → slot %1 · verified 0x0290 image").arg(m_targetSlot));
    beginStore(false);
}

void T388PresetManager::massUploadSlotImages(const QVariantList &entries)
{
    const QString name = operationName(MassUpload);
    if (!usbStoreAvailable()) {
        refuse(name, QStringLiteral("Mass Upload hanya diaktifkan melalui USB HID."));
        return;
    }
    QList<MassEntry> pairs;
    for (const QVariant &value : entries) {
        const QVariantMap entry = value.toMap();
        // An entry without "slot" goes to slot 1, and clamping can merge slots, so 0 and 1 both
        // land on slot 1.
        const int slot =
            clampSlot(entry.contains(QStringLiteral("slot")) ? entry.value(QStringLiteral("slot")).toInt() : 1);
        // The first entry for a slot wins, whatever its image.
        if (std::any_of(pairs.cbegin(), pairs.cend(), [slot](const MassEntry &e) { return e.slot == slot; }))
            continue;
        const QByteArray image = entry.value(QStringLiteral("image")).toByteArray();
        // One wrong-sized image refuses the whole batch before anything is sent.
        if (image.size() != kSlotImageBytes) {
            refuse(name, QStringLiteral("Mass Upload slot %1 harus membawa image 0x0290 (%2) byte, bukan %3 byte.")
                             .arg(slot)
                             .arg(kSlotImageBytes)
                             .arg(image.size()));
            return;
        }
        pairs.append({slot, image});
    }
    if (pairs.isEmpty()) {
        refuse(name, QStringLiteral("Tidak ada slot image valid untuk Mass Upload."));
        return;
    }
    // Highest slot first; slot 1 is stored last and then recalled.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const MassEntry &a, const MassEntry &b) { return a.slot > b.slot; });

    QString message;
    // The link is claimed only after all entries are checked.
    if (!beginOperation(MassUpload, &message)) {
        refuse(name, message);
        return;
    }
    m_massEntries = pairs;
    m_massIndex = -1;
    // The first entry starts from a zero chain; later ones use the previous commit's chain.
    m_chainBytes = QByteArray(3, '\0');
    setProgress(QStringLiteral("Mass upload · %1 slot").arg(m_massEntries.size()));
    uploadNextMassEntry();
}
