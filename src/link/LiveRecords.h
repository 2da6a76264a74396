#pragma once

// Plain value records shared by the live controller and the frame builders.
// Defaults are the values the processor reports for a fresh memory, so a record
// that was never seeded from a readback still builds a sensible frame.

#include <QString>

// One band of a parametric equaliser section.
struct EqBand
{
    double frequency = 1000.0;                 // Hz, 20 to 20000
    double gain = 0.0;                         // dB, -24 to 24
    double q = 1.0;                            // 0.1 to 30
    QString typeName = QStringLiteral("BELL"); // "BELL", "LOW SHELF" or "HIGH SHELF"
};

// Everything the top music frame (command 0x02) carries.
struct TopMusicRecord
{
    int topMusicVol = 35;
    int musicInitVol = 25;
    int sourceRaw = 2;
    double input1GainDb = -3.0;
    double input2GainDb = -3.0;
    double bluetoothGainDb = -3.0;
    double uDiskGainDb = -4.0;
    double digitalGainDb = -4.0;
    int key = 0;
};

// Everything the top mic frame (command 0x05) carries.
struct TopMicRecord
{
    int topMicVol = 35;
    int micInitVol = 25;
    int fbxLevel = 7;
    int micAVol = 96;
    int micBVol = 96;
    int compThresholdDb = -12;
    int compRatio = 3;
    int attackMs = 10;
    double releaseSec = 0.2;
};

// Everything the top effect frame (command 0x09) carries.
struct TopEffectRecord
{
    int topEffectVol = 35;
    int effectInitLevel = 25;
};

// The values one output bus (main, surround, center, sub) writes over its 35-byte block.
struct OutputRecord
{
    double lVolDb = 0.0;
    double rVolDb = 0.0;
    double outputVolDb = 0.0;
    int micDirect = 0;
    int musicLevel = 0;
    int reverbLevel = 0;
    int echoLevel = 0;
    int compThresholdDb = -20;
    int compRatio = 1;
    int attackMs = 10;
    double releaseSec = 0.1;
    int lDelayMs = 0;
    int rDelayMs = 0;
};

// Both edges of one crossover section; sent one edge at a time.
struct CrossoverRecord
{
    double hpfHz = 20.0;
    double lpfHz = 20000.0;
    QString hpType = QStringLiteral("HP Butter 12");
    QString lpType = QStringLiteral("LP Butter 12");
};
