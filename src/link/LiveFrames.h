#pragma once

// Builders of the live-control frames: one edited sound parameter plus what is known
// of the processor's state becomes the finished command frame that changes it.
// Every builder clamps its values into the byte ranges the processor accepts.
// The builders that take a section name return an empty array for an unknown section.

#include "link/DeviceMap.h"
#include "link/LiveRecords.h"

#include <QByteArray>
#include <QString>

// Table lookups; -1 where the table has no entry. Names are compared exactly.
int eqSectionCode(const QString &section);
int crossoverSelector(const QString &section, const QString &side); // side "hpf" (any case) or low-pass
int crossoverFilterCode(const QString &label);                      // always 0..7
int peqTypeCode(const QString &typeName);                           // type bits 0x10, 0x20 or 0x00
int outputSectionCode(const QString &section);

// Level in dB to the device level byte: 0 dB is 75, each dB two steps.
int levelByte(double db);

// A top volume (music, mic, effect) as the processor takes it: 0 to 84.
int topVolumeByte(int volume);

QByteArray buildEqBandFrame(const QString &section, int bandIndex, const EqBand &band);
QByteArray buildCrossoverFrame(const QString &section, const QString &side, double frequencyHz, const QString &label,
                               int musicByte);
QByteArray buildOutputBlockFrame(const QString &section, const OutputRecord &record, const QByteArray &block);
QByteArray buildTopMusicFrame(const TopMusicRecord &record, const QByteArray &deviceScalars);
QByteArray buildTopMicFrame(const TopMicRecord &record, const QByteArray &deviceScalars);
QByteArray buildTopEffectFrame(const TopEffectRecord &record, const QByteArray &deviceScalars);
QByteArray buildMicEqLinkFrame(bool on);
QByteArray buildMuteFrame(bool muted);
QByteArray buildPlayerFrame(const QString &command); // "rewind", "forward", anything else play/pause
