#pragma once

// Builders of the frames that manage the link and the processor's preset slots.
// An empty result means the input was unusable and there is nothing to send.

#include "link/DeviceMap.h"

#include <QByteArray>

constexpr int kStoreChunkMaxBytes = 60;
constexpr int kReadTransportUsb = 0;
constexpr int kReadTransportBluetooth = 99;

QByteArray buildHeartbeatFrame();
QByteArray buildHandshakeFrame();
QByteArray buildReadBlockFrame(int offset, int length, int transportByte);

// Slots are numbered 1 to 10 as the interface shows them; the frame carries 0 to 9.
// Numbers outside the range count as the nearest slot. The mask keeps its low two bits.
QByteArray buildRecallFrame(int slotNumber, int mask);
QByteArray buildRefreshHandshakeFrame(int mask);
QByteArray buildUseInitVolumeFrame(bool on, int mask);

// Slot store sequence: begin (needs a 656-byte image and the three chain bytes of the
// previous commit), chunks of 1 to 60 data bytes, then the commit.
QByteArray buildStoreBeginFrame(const QByteArray &slotImage, const QByteArray &chainBytes);
QByteArray buildStoreChunkFrame(int offset, const QByteArray &data);
QByteArray buildStoreCommitFrame(int slotNumber, const QByteArray &slotImage);

// The chain bytes for the next store begin: image bytes 600 and 601 and the commit
// frame's checksum; 00 00 00 when the image is not a slot image or the frame is empty.
QByteArray storeChainBytes(const QByteArray &slotImage, const QByteArray &commitFrame);
