#pragma once

// Writers for synthetic active-memory images and a recorder of signal order, shared by the
// state tests and benchmarks.

#include "state/DeviceMemory.h"
#include "state/StudioEngine.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <ostream>
#include <utility>
#include <vector>

// Readable gtest messages for Qt texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace statefixtures {

inline void writeDeviceByte(QByteArray &image, int address, int value)
{
    const int index = deviceAddressToImageIndex(address);
    if (index >= 0 && index < image.size())
        image[index] = char(value & 0xFF);
}

inline void writeDeviceWord(QByteArray &image, int address, int value)
{
    const int index = deviceAddressToImageIndex(address);
    if (index >= 0 && index + 1 < image.size()) {
        image[index] = char(value & 0xFF);
        image[index + 1] = char((value >> 8) & 0xFF);
    }
}

inline void writeAsciiField(QByteArray &image, int offset, int length, const QByteArray &bytes)
{
    if (offset < 0 || offset + length > image.size())
        return;
    for (int i = 0; i < length; ++i)
        image[offset + i] = i < bytes.size() ? bytes.at(i) : char(0);
}

inline void writeEqRecord(QByteArray &image, int base, int band, int frequency, int qByte, int flags, int gainByte)
{
    const int start = base + 5 * band;
    if (start < 0 || start + 5 > image.size())
        return;
    image[start] = char(frequency & 0xFF);
    image[start + 1] = char((frequency >> 8) & 0xFF);
    image[start + 2] = char(qByte);
    image[start + 3] = char(flags);
    image[start + 4] = char(gainByte);
}

inline const QStringList &fixtureModeNames()
{
    static const QStringList names{"ARTIST GEN3 PRO", "PODCAST REBORN", "DANGDUT GEN3", "KARAOKE ARTIST",
                                   "AKUSTIK GEN3",    "IMAM QORI GEN3", "JAZZ GEN3",    "ROCK GEN3",
                                   "MC CERAMAH",      "ADZAN MEKAH"};
    return names;
}

// The synthetic 939-byte image of the engine self-test.
inline QByteArray hydrationFixtureImage()
{
    QByteArray image(kActiveMemorySize, '\0');
    const std::vector<std::pair<int, int>> bytes{
        {8, 61},   {9, 57},   {10, 49},  {11, 25},  {12, 84},  {14, 4},   {17, 10},  {18, 26},  {19, 82},
        {20, 96},  {21, 94},  {22, 70},  {23, 38},  {24, 3},   {25, 10},  {26, 2},   {27, 5},   {28, 7},
        {29, 27},  {30, 15},  {31, 11},  {32, 17},  {33, 9},   {34, 8},   {36, 99},  {38, 95},  {40, 91},
        {42, 87},  {44, 83},  {46, 79},  {48, 36},  {49, 4},   {50, 12},  {51, 3},   {56, 93},  {58, 91},
        {60, 78},  {62, 76},  {64, 74},  {66, 72},  {68, 35},  {69, 5},   {70, 13},  {71, 4},   {76, 89},
        {80, 71},  {82, 69},  {84, 67},  {86, 65},  {88, 34},  {89, 6},   {90, 14},  {91, 5},   {96, 87},
        {100, 64}, {102, 62}, {104, 60}, {106, 58}, {108, 33}, {109, 7},  {110, 15}, {111, 6},  {116, 55},
        {123, 44}, {124, 6},  {146, 1},  {149, 8},  {150, 10}};
    for (const auto &entry : bytes)
        writeDeviceByte(image, entry.first, entry.second);
    const std::vector<std::pair<int, int>> words{
        {152, 90},    {154, 16000}, {156, 80},  {158, 18000}, {160, 45},   {164, 19000},
        {184, 42},    {188, 96},    {192, 220}, {194, 12000}, {196, 700},  {198, 4400},
        {200, 1850},  {202, 28},    {204, 236}, {216, 17},    {218, 19}};
    for (const auto &entry : words)
        writeDeviceWord(image, entry.first, entry.second);
    writeEqRecord(image, 331, 2, 355, 10, 0x80, 111);
    writeEqRecord(image, 231, 0, 125, 14, 0x10, 25);
    writeEqRecord(image, 536, 4, 96, 20, 0xA0, 30);
    for (int i = 0; i < fixtureModeNames().size(); ++i)
        writeAsciiField(image, 656 + 16 * i, 16, fixtureModeNames().at(i).toLatin1());
    writeAsciiField(image, 901, 19, QByteArrayLiteral("ZEM_BT_TEST"));
    writeAsciiField(image, 920, 19, QByteArrayLiteral("ZEM_BLE_TEST"));
    return image;
}

// Records the engine's and its band models' signals in emission order, as short names such as
// "bassChanged", "stateEdited:music.bassDb", "music.dataChanged" or "music.bandChanged".
class SignalLog : public QObject
{
public:
    explicit SignalLog(StudioEngine &engine)
    {
#define T388_LOG_ENGINE(signal) connect(&engine, &StudioEngine::signal, this, [this] { events << QStringLiteral(#signal); })
        T388_LOG_ENGINE(deviceStateChanged);
        T388_LOG_ENGINE(musicKeyChanged);
        T388_LOG_ENGINE(noiseGateChanged);
        T388_LOG_ENGINE(bassChanged);
        T388_LOG_ENGINE(midChanged);
        T388_LOG_ENGINE(midFreqChanged);
        T388_LOG_ENGINE(trebleChanged);
        T388_LOG_ENGINE(hpfHzChanged);
        T388_LOG_ENGINE(lpfHzChanged);
        T388_LOG_ENGINE(hpTypeChanged);
        T388_LOG_ENGINE(lpTypeChanged);
        T388_LOG_ENGINE(input1GainChanged);
        T388_LOG_ENGINE(input2GainChanged);
        T388_LOG_ENGINE(bluetoothGainChanged);
        T388_LOG_ENGINE(uDiskGainChanged);
        T388_LOG_ENGINE(digitalGainChanged);
        T388_LOG_ENGINE(masterMusicChanged);
        T388_LOG_ENGINE(masterMicChanged);
        T388_LOG_ENGINE(masterFxChanged);
#undef T388_LOG_ENGINE
        connect(&engine, &StudioEngine::stateEdited, this, [this](const QString &path, const QVariant &value) {
            events << QStringLiteral("stateEdited:") + path;
            edits.emplace_back(path, value);
        });
        for (const char *name : {"music", "micA", "micB", "reverb", "echo", "main", "surround", "center", "sub"}) {
            const QString section = QLatin1String(name);
            EqBandModel *model = engine.bandModel(section);
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this, section](const QModelIndex &, const QModelIndex &, const QList<int> &) {
                        events << section + QStringLiteral(".dataChanged");
                    });
            connect(model, &QAbstractItemModel::modelReset, this,
                    [this, section] { events << section + QStringLiteral(".modelReset"); });
            connect(model, &EqBandModel::bandChanged, this,
                    [this, section] { events << section + QStringLiteral(".bandChanged"); });
            connect(model, &EqBandModel::crossoverChanged, this,
                    [this, section] { events << section + QStringLiteral(".crossoverChanged"); });
            connect(model, &EqBandModel::crossoverEditRequested, this,
                    [this, section] { events << section + QStringLiteral(".crossoverEditRequested"); });
        }
    }

    int count(const QString &event) const { return int(events.count(event)); }
    int countPrefix(const QString &prefix) const
    {
        int n = 0;
        for (const QString &e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
    void clear()
    {
        events.clear();
        edits.clear();
    }

    QStringList events;
    std::vector<std::pair<QString, QVariant>> edits;
};

} // namespace statefixtures
