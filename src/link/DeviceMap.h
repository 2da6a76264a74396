#pragma once

// The processor's memory as the protocol reaches it: the sizes of the active memory, the
// read blocks and a slot image, how a device address maps to a byte of the image, and
// the named addresses and section tables every reader and writer of that memory shares.
// The hydration of the controller and the engine, the preset serializer, the self-tests
// and the readback all read this one table.

#include <array>

// Size of the whole active memory (the readback and the offline preview both produce it).
constexpr int kActiveMemorySize = 939;
// The first 64 image bytes (device addresses 8 to 71) are the device scalars.
constexpr int kDeviceScalarsSize = 64;
// One read request asks for at most this many bytes: 17 requests read the whole memory.
constexpr int kReadBlockMaxBytes = 58;
// One preset as a slot stores it: the first bytes of the active memory.
constexpr int kSlotImageBytes = 656;

// Image byte of a device address, or -1 when the address has no byte (151, below 8, above 239).
constexpr int deviceAddressToImageIndex(int address)
{
    if (address >= 8 && address <= 150)
        return address - 8;
    if (address >= 152 && address <= 239)
        return address - 9;
    return -1;
}

// Device addresses of the scalars the studio reads and writes.
namespace DeviceAddress {
constexpr int TopMusicVol = 8;
constexpr int TopMicVol = 9;
constexpr int TopEffectVol = 10;
constexpr int MusicInitVol = 11;
constexpr int MusicMaxVol = 12;
constexpr int MusicSource = 14;
constexpr int MusicKey = 17; // the key plus 7
constexpr int MicInitVol = 18;
constexpr int MicMaxVol = 19;
constexpr int MicAVol = 20;
constexpr int MicBVol = 21;
constexpr int NoiseGate = 22;     // dB plus 81
constexpr int MicCompressor = 23; // threshold, ratio, attack, release (see CompressorOffset)
constexpr int FbxLevelA = 27;
constexpr int FbxLevelB = 28;
constexpr int EffectInitLevel = 29;
constexpr int Input1Gain = 30; // dB plus 12, like the four gains after it
constexpr int Input2Gain = 31;
constexpr int BluetoothGain = 32;
constexpr int UDiskGain = 33;
constexpr int DigitalGain = 34;
constexpr int ReverbLevel = 116;
constexpr int EchoLevel = 123;
constexpr int EchoRepeat = 124;
constexpr int MicEqLink = 146;
constexpr int UDiskRecordVol = 149; // the volume minus 1
constexpr int UsbRecordVol = 150;   // the volume minus 1
constexpr int ReverbDecayMs = 200;
constexpr int ReverbPredelayMs = 202;
constexpr int EchoLeftDelayMs = 204;
constexpr int SurroundLeftDelayMs = 216;
constexpr int SurroundRightDelayMs = 218;
} // namespace DeviceAddress

// A compressor's four bytes from its first address.
namespace CompressorOffset {
constexpr int Threshold = 0; // dB plus 50
constexpr int Ratio = 1;
constexpr int Attack = 2;
constexpr int Release = 3; // tenths of a second
} // namespace CompressorOffset

// Output buses: the first device address of each 35-byte block.
constexpr int kOutputBlockBytes = 35;
struct OutputBlockAddress
{
    const char *name;
    int base;
};
inline constexpr std::array<OutputBlockAddress, 4> kOutputBlocks{{
    {"main", 36},
    {"surround", 56},
    {"center", 76},
    {"sub", 96},
}};
// Offsets inside an output block (the left/right levels of the stereo buses at 0 and 2,
// the single level of the mono buses at 0).
namespace OutputOffset {
constexpr int Level = 0;
constexpr int RightLevel = 2;
constexpr int MicDirect = 4;
constexpr int MusicLevel = 6;
constexpr int ReverbLevel = 8;
constexpr int EchoLevel = 10;
constexpr int Compressor = 12;
} // namespace OutputOffset

// The two edge words (high-pass and low-pass frequency) of one crossover.
struct CrossoverAddresses
{
    int hpf;
    int lpf;
};
namespace CrossoverAddress {
constexpr CrossoverAddresses Mic{152, 154}; // one crossover serves both microphones
constexpr CrossoverAddresses Music{156, 158};
constexpr CrossoverAddresses Main{160, 164};
constexpr CrossoverAddresses MainAlt{162, 166};
constexpr CrossoverAddresses Surround{168, 172};
constexpr CrossoverAddresses SurroundAlt{170, 174};
constexpr CrossoverAddresses Center{176, 180};
constexpr CrossoverAddresses CenterAlt{178, 182};
constexpr CrossoverAddresses Sub{184, 188};
constexpr CrossoverAddresses SubAlt{186, 190};
constexpr CrossoverAddresses Reverb{192, 194};
constexpr CrossoverAddresses Echo{196, 198};
} // namespace CrossoverAddress

// One row of the EQ memory section table: thirteen sections of 5-byte band records.
struct EqMemorySection
{
    const char *name;
    int firstImageByte;
    int bands;
    int hpfAddress;
    int lpfAddress;
    bool hasBandModel;
};
constexpr int kEqBandRecordBytes = 5;

// The thirteen EQ memory sections in memory (and hydration) order.
inline constexpr std::array<EqMemorySection, 13> kEqMemorySections{{
    {"micA", 231, 10, CrossoverAddress::Mic.hpf, CrossoverAddress::Mic.lpf, true},
    {"micB", 281, 10, CrossoverAddress::Mic.hpf, CrossoverAddress::Mic.lpf, true},
    {"music", 331, 7, CrossoverAddress::Music.hpf, CrossoverAddress::Music.lpf, true},
    {"main", 366, 7, CrossoverAddress::Main.hpf, CrossoverAddress::Main.lpf, true},
    {"mainAlt", 401, 7, CrossoverAddress::MainAlt.hpf, CrossoverAddress::MainAlt.lpf, false},
    {"surround", 436, 5, CrossoverAddress::Surround.hpf, CrossoverAddress::Surround.lpf, true},
    {"surroundAlt", 461, 5, CrossoverAddress::SurroundAlt.hpf, CrossoverAddress::SurroundAlt.lpf, false},
    {"center", 486, 5, CrossoverAddress::Center.hpf, CrossoverAddress::Center.lpf, true},
    {"centerAlt", 511, 5, CrossoverAddress::CenterAlt.hpf, CrossoverAddress::CenterAlt.lpf, false},
    {"sub", 536, 5, CrossoverAddress::Sub.hpf, CrossoverAddress::Sub.lpf, true},
    {"subAlt", 561, 5, CrossoverAddress::SubAlt.hpf, CrossoverAddress::SubAlt.lpf, false},
    {"reverb", 586, 5, CrossoverAddress::Reverb.hpf, CrossoverAddress::Reverb.lpf, true},
    {"echo", 611, 5, CrossoverAddress::Echo.hpf, CrossoverAddress::Echo.lpf, true},
}};

// Text fields of the image (image offsets, not device addresses).
constexpr int kModeNameCount = 10;
constexpr int kModeNamesImageByte = 656; // ten 16-byte names, mode 1 first
constexpr int kModeNameBytes = 16;
constexpr int kActiveModeNameImageByte = 704; // the active name: the fourth name's field
constexpr int kBluetoothNameImageByte = 901;
constexpr int kBleNameImageByte = 920;
constexpr int kDeviceNameBytes = 19;
