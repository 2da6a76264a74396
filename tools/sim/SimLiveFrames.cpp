#include "sim/SimLiveFrames.h"

#include <array>
#include <vector>

namespace t388sim {

namespace {

constexpr int kNoPlace = -1;

// One byte to keep: where in the image, and its value.
struct Write
{
    int imageByte;
    quint8 value;
};
using Writes = std::vector<Write>;

quint8 argument(const QByteArray &arguments, int i)
{
    return quint8(arguments.at(i));
}

void keepAtAddress(Writes &writes, int address, quint8 value)
{
    writes.push_back({imageByteOfAddress(address), value});
}

// The three top frames carry one group's bytes in a fixed order; each argument byte is
// kept at its own device address (the last top mic byte has none: it is always 00).
constexpr std::array<int, 12> kTopMusicAddresses{8, 11, 12, 14, 30, 31, 32, 33, 34, 17, 35, 15};
constexpr std::array<int, 13> kTopMicAddresses{9, 18, 19, 22, 27, 28, 20, 21, 23, 24, 25, 26, kNoPlace};
constexpr std::array<int, 2> kTopEffectAddresses{10, 29};

template <std::size_t N>
Writes topGroup(const std::array<int, N> &addresses, const QByteArray &arguments)
{
    Writes writes;
    for (std::size_t i = 0; i < N; ++i) {
        if (addresses[i] != kNoPlace)
            keepAtAddress(writes, addresses[i], argument(arguments, int(i)));
    }
    return writes;
}

// EQ band frame: section code, band, then the band's 5-byte record as the memory holds it
// (frequency low and high, Q x 10, flags, gain x 10), then a marker that is not kept.
struct EqSection
{
    int code;
    int firstImageByte;
    int bands;
};
constexpr std::array<EqSection, 9> kEqSections{{
    {0, 231, 10}, // Mic A
    {1, 281, 10}, // Mic B
    {2, 331, 7},  // Music
    {3, 366, 7},  // Main
    {5, 436, 5},  // Surround
    {7, 486, 5},  // Center
    {8, 536, 5},  // Sub
    {9, 586, 5},  // Reverb
    {10, 611, 5}, // Echo
}};
constexpr int kBandRecordBytes = 5;

Writes eqBand(const QByteArray &arguments)
{
    const int code = argument(arguments, 0);
    const int band = argument(arguments, 1);
    for (const EqSection &section : kEqSections) {
        if (section.code != code)
            continue;
        if (band >= section.bands)
            return {};
        Writes writes;
        const int first = section.firstImageByte + kBandRecordBytes * band;
        for (int i = 0; i < kBandRecordBytes; ++i)
            writes.push_back({first + i, argument(arguments, 2 + i)});
        return writes;
    }
    return {};
}

// Crossover frame: selector, filter code, cutoff (low, high), music byte. The cutoff is
// kept in the edge's word; the memory has no place for the filter type. The music
// crossover's last byte is the value kept at address 35, which the other sections send
// as 00 without meaning.
constexpr std::array<int, 16> kCrossoverWordBySelector{
    152, 154, // Mic A and B
    156, 158, // Music
    160, 164, // Main
    192, 194, // Reverb
    168, 172, // Surround
    196, 198, // Echo
    176, 180, // Center
    184, 188, // Sub
};
constexpr int kMusicHighPassSelector = 2;
constexpr int kMusicLowPassSelector = 3;
constexpr int kMusicCrossoverByteAddress = 35;

Writes crossover(const QByteArray &arguments)
{
    const int selector = argument(arguments, 0);
    if (selector >= int(kCrossoverWordBySelector.size()))
        return {};
    const int word = kCrossoverWordBySelector[std::size_t(selector)];
    Writes writes;
    keepAtAddress(writes, word, argument(arguments, 2));
    keepAtAddress(writes, word + 1, argument(arguments, 3));
    if (selector == kMusicHighPassSelector || selector == kMusicLowPassSelector)
        keepAtAddress(writes, kMusicCrossoverByteAddress, argument(arguments, 4));
    return writes;
}

// Output block frame: output section code and a 35-byte block laid over the bus's
// addresses from its base. Only the bytes the memory is known to hold for the bus are
// kept: the blocks of neighbouring buses overlap, and a bus's block carries the bytes
// past its own parameters unchanged from an earlier read, so keeping them would undo
// an edit of the next bus. The surround block carries the two surround delays, which
// the memory keeps in words of their own.
struct OutputBus
{
    int code;
    int baseAddress;
    bool stereo;   // left level at 0 and right level at 2; a mono bus has one level at 0
    bool surround; // delays in block bytes 16-17 (left) and 18-19 (right)
};
constexpr std::array<OutputBus, 4> kOutputBuses{{
    {0, 36, true, false},  // Main
    {2, 56, true, true},   // Surround
    {4, 76, false, false}, // Center
    {5, 96, false, false}, // Sub
}};
constexpr int kOutputBlockBytes = 35;
constexpr int kRightLevelOffset = 2;
// The level (the left one of a stereo bus), the mic direct, music, reverb and echo levels,
// then the compressor's threshold, ratio, attack and release.
constexpr std::array<int, 9> kOutputOffsets{0, 4, 6, 8, 10, 12, 13, 14, 15};
constexpr int kLeftDelayOffset = 16;
constexpr int kRightDelayOffset = 18;
constexpr int kSurroundLeftDelayAddress = 216;
constexpr int kSurroundRightDelayAddress = 218;

Writes outputBlock(const QByteArray &arguments)
{
    const int code = argument(arguments, 0);
    const QByteArray block = arguments.mid(1, kOutputBlockBytes);
    for (const OutputBus &bus : kOutputBuses) {
        if (bus.code != code)
            continue;
        Writes writes;
        const auto keepOffset = [&](int offset) {
            keepAtAddress(writes, bus.baseAddress + offset, quint8(block.at(offset)));
        };
        for (int offset : kOutputOffsets)
            keepOffset(offset);
        if (bus.stereo)
            keepOffset(kRightLevelOffset);
        if (bus.surround) {
            for (int i = 0; i < 2; ++i) {
                keepAtAddress(writes, kSurroundLeftDelayAddress + i, quint8(block.at(kLeftDelayOffset + i)));
                keepAtAddress(writes, kSurroundRightDelayAddress + i, quint8(block.at(kRightDelayOffset + i)));
            }
        }
        return writes;
    }
    return {};
}

// Mic EQ link frame: three fixed bytes per state; the memory keeps 1 (linked) or 0.
constexpr int kMicEqLinkAddress = 146;

Writes micEqLink(const QByteArray &arguments)
{
    Writes writes;
    if (arguments == QByteArray::fromHex("01019E"))
        keepAtAddress(writes, kMicEqLinkAddress, 1);
    else if (arguments == QByteArray::fromHex("0000C4"))
        keepAtAddress(writes, kMicEqLinkAddress, 0);
    return writes;
}

struct LiveCommand
{
    quint8 code;
    int argumentCount;
    Writes (*decode)(const QByteArray &arguments);
};

const std::array<LiveCommand, 7> kLiveCommands{{
    {0x02, 12, [](const QByteArray &a) { return topGroup(kTopMusicAddresses, a); }},
    {0x03, 8, eqBand},
    {0x05, 13, [](const QByteArray &a) { return topGroup(kTopMicAddresses, a); }},
    {0x09, 2, [](const QByteArray &a) { return topGroup(kTopEffectAddresses, a); }},
    {0x0E, 1 + kOutputBlockBytes, outputBlock},
    {0x11, 5, crossover},
    {0x3C, 3, micEqLink},
}};

} // namespace

int imageByteOfAddress(int address)
{
    if (address >= 8 && address <= 150)
        return address - 8;
    if (address >= 152 && address <= 239)
        return address - 9;
    return -1;
}

bool applyLiveFrame(QByteArray &memory, quint8 command, const QByteArray &arguments)
{
    for (const LiveCommand &live : kLiveCommands) {
        if (live.code != command)
            continue;
        if (arguments.size() != live.argumentCount)
            return false;
        const Writes writes = live.decode(arguments);
        if (writes.empty())
            return false;
        for (const Write &w : writes) {
            if (w.imageByte < 0 || w.imageByte >= memory.size())
                return false;
        }
        for (const Write &w : writes)
            memory[w.imageByte] = char(w.value);
        return true;
    }
    return false;
}

} // namespace t388sim
