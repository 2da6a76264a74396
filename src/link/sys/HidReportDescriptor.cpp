/*
 * Works out the largest Input and Output report of a HID report descriptor by walking its short
 * items in order. The walk tracks the global Report Size, Report Count and Report ID in a Globals
 * value, saved and restored by Push and Pop. Each Input or Output main item adds size × count bits
 * to the total of the current report ID. A truncated item, a Pop with nothing pushed or a reserved
 * item type ends the walk with the defaults of HidReportLengths and `known` false.
 */
#include "link/sys/HidReportDescriptor.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace t388sys {

namespace {

// The global item values in effect at the current point of the descriptor; a Push copies the whole
// set onto the stack and a Pop restores it.
struct Globals
{
    quint32 reportSize = 0;
    quint32 reportCount = 0;
    quint32 reportId = 0;
};

// Converts the largest per-ID bit total to a byte length, with an empty table giving 0.
int windowsLength(const QHash<quint32, quint64> &bitsPerReport)
{
    if (bitsPerReport.isEmpty())
        return 0;
    quint64 maxBits = 0;
    for (quint64 bits : bitsPerReport)
        maxBits = std::max(maxBits, bits);
    // Rounds up to whole bytes, then adds one for the report-ID byte; for example 60 bits gives
    // (60 + 7) / 8 = 8, plus 1 = 9.
    const quint64 bytes = (maxBits + 7) / 8 + 1;
    return int(std::min<quint64>(bytes, 1 << 20));
}

} // namespace

HidReportLengths parseHidReportDescriptor(const QByteArray &descriptor)
{
    HidReportLengths unknown;
    if (descriptor.isEmpty())
        return unknown;

    Globals globals;
    QList<Globals> stack;
    QHash<quint32, quint64> inputBits;
    QHash<quint32, quint64> outputBits;
    bool numbered = false;

    const auto *data = reinterpret_cast<const quint8 *>(descriptor.constData());
    const qsizetype size = descriptor.size();
    qsizetype pos = 0;
    while (pos < size) {
        const quint8 prefix = data[pos];
        if (prefix == 0xFE) { // long item: size, tag, data; nothing the report sizes need
            if (pos + 3 > size)
                return unknown;
            const qsizetype length = data[pos + 1];
            if (pos + 3 + length > size)
                return unknown;
            pos += 3 + length;
            continue;
        }
        // The low two prefix bits give the data size, with 3 meaning four bytes; for example
        // prefix 0x75 has size 1, type 1 (global) and tag 7 (Report Size).
        const int dataSize = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (pos + 1 + dataSize > size)
            return unknown;
        quint32 value = 0;
        for (int i = 0; i < dataSize; ++i)
            value |= quint32(data[pos + 1 + i]) << (8 * i);
        const int type = (prefix >> 2) & 0x03;
        const int tag = (prefix >> 4) & 0x0F;
        pos += 1 + dataSize;

        if (type == 0) { // main
            // Reports declared before any Report ID item are counted under ID 0.
            const quint64 bits = quint64(globals.reportSize) * globals.reportCount;
            if (tag == 0x8)
                inputBits[globals.reportId] += bits;
            else if (tag == 0x9)
                outputBits[globals.reportId] += bits;
        } else if (type == 1) { // global
            switch (tag) {
            case 0x7:
                globals.reportSize = value;
                break;
            case 0x8:
                globals.reportId = value;
                numbered = true;
                break;
            case 0x9:
                globals.reportCount = value;
                break;
            case 0xA:
                stack.append(globals);
                break;
            case 0xB:
                if (stack.isEmpty())
                    return unknown;
                globals = stack.takeLast();
                break;
            default:
                // Other global items, and local items (type 2), do not affect report sizes.
                break;
            }
        } else if (type == 3) {
            return unknown; // reserved item type
        }
    }

    HidReportLengths lengths;
    lengths.input = windowsLength(inputBits);
    lengths.output = windowsLength(outputBits);
    lengths.numbered = numbered;
    lengths.known = true;
    return lengths;
}

} // namespace t388sys
