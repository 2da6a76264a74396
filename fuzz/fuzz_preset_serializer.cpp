// serializeStateEdit on random state paths and values over random files. Checks the three
// outcomes, that an accepted edit changes only the offsets its path family may write plus
// the checksum byte, keeps a valid file valid, reports exactly the bytes it changed, writes
// values inside their ranges, and that repeating the edit on its own result changes nothing.
#include "FuzzPresetPaths.h"

#include "presets/PresetEditSerializer.h"

using namespace fuzzpaths;

namespace {

int wordAt(const QByteArray &bytes, int offset)
{
    return quint8(bytes[offset]) | (quint8(bytes[offset + 1]) << 8);
}

// Checks that every field the path's family writes holds an in-range value in the output.
void checkRanges(const Expectation &e, const QByteArray &out)
{
    if (e.band) {
        // The record of band bandIndex, past the section's 2-byte header word.
        const int o = e.band->fileOffset + 8 * int(e.bandIndex) + 2;
        const int type = wordAt(out, o);
        const int hz = wordAt(out, o + 2);
        const int q = wordAt(out, o + 4);
        const int gain = qint16(quint16(wordAt(out, o + 6)));
        FUZZ_CHECK(type <= 3 || type == 0x0100 || type == 0x0200, "band type word 0x%04x", type);
        // Q and gain are in tenths, so Q 1 to 300 means 0.1 to 30, and gain ±240 means ±24 dB.
        FUZZ_CHECK(hz >= 20 && hz <= 20000 && q >= 1 && q <= 300 && gain >= -240 && gain <= 240,
                   "band written as %d Hz, Q %d, gain %d", hz, q, gain);
    }
    for (const Section *s : e.crossoverTargets) {
        const int t = tailOf(*s);
        if (e.crossoverType) {
            // Crossover type words live in the tail: high-pass at tail + 8 with high byte 4,
            // low-pass at the tail's start with high byte 3, and a low byte of 1 to 7. So 0x0402
            // passes as a high-pass word.
            const int word = wordAt(out, e.crossoverHighPass ? t + 8 : t);
            FUZZ_CHECK((word >> 8) == (e.crossoverHighPass ? 4 : 3) && (word & 0xFF) >= 1 && (word & 0xFF) <= 7,
                       "crossover type word 0x%04x", word);
        } else {
            // A crossover frequency is stored twice, at the section's scalar address and in its
            // tail. Both copies must match and lie within 20 to 20000.
            const int scalar = wordAt(out, e.crossoverHighPass ? s->hpfAddress : s->lpfAddress);
            const int tail = wordAt(out, e.crossoverHighPass ? t + 10 : t + 2);
            FUZZ_CHECK(scalar == tail && scalar >= 20 && scalar <= 20000,
                       "crossover Hz %d in the block, %d in the tail", scalar, tail);
        }
    }
    if (e.allowed.contains(27) && e.allowed.contains(28))
        FUZZ_CHECK(out[27] == out[28] && quint8(out[27]) <= 20, "feedback level bytes");
    if (e.allowed.contains(146) && e.allowed.size() == 1)
        FUZZ_CHECK(quint8(out[146]) <= 1, "eq link byte");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QString path = randomPath(in);
    const QVariant value = randomValue(in);
    const QByteArray file = fileFrom(in);

    const PresetEditResult result = serializeStateEdit(file, path, value);
    const char *p = qPrintable(path);

    // Any other file size counts as handled but is refused, with no bytes returned.
    if (file.size() != 1144) {
        FUZZ_CHECK(result.handled && !result.ok
                       && result.error == QLatin1String("Edit persistence requires a loaded 0x0478-byte .t388 source.")
                       && result.bytes.isEmpty() && result.changedOffsets.isEmpty(),
                   "a %d-byte file was not rejected", int(file.size()));
        return 0;
    }

    // The expectation predicts from the path alone whether it is handled, which offsets it may
    // write, and whether its band index is out of range.
    const Expectation e = expectationFor(path);
    FUZZ_CHECK(result.handled == e.handled, "path '%s' handled %d, expected %d", p, int(result.handled),
               int(e.handled));
    if (!result.handled) {
        FUZZ_CHECK(!result.ok && result.error.isEmpty() && result.bytes.isEmpty() && result.changedOffsets.isEmpty(),
                   "not-handled result carries data for '%s'", p);
        return 0;
    }
    if (!result.ok) {
        FUZZ_CHECK(!result.error.isEmpty() && result.bytes.isEmpty() && result.changedOffsets.isEmpty(),
                   "rejection of '%s' without a message or with data", p);
        if (e.bandOutOfRange)
            FUZZ_CHECK(result.error.startsWith(QLatin1String("EQ band index out of range for ")), "band index message");
        else
            FUZZ_CHECK(!result.error.startsWith(QLatin1String("EQ band index")),
                       "in-range band rejected as out of range");
        // A refusal must not carry any of these texts, which this harness treats as the
        // serializer's own patches breaking its whitelist.
        FUZZ_CHECK(!result.error.contains(QLatin1String("whitelist"))
                       && !result.error.startsWith(QLatin1String("Unexpected"))
                       && !result.error.startsWith(QLatin1String("Patch at")),
                   "serializer broke its own whitelist for '%s': %s", p, qPrintable(result.error));
        return 0;
    }

    FUZZ_CHECK(!e.bandOutOfRange, "band path '%s' out of range was accepted", p);
    FUZZ_CHECK(result.error.isEmpty() && result.bytes.size() == 1144, "accepted result shape for '%s'", p);
    const QList<int> diff = differingOffsets(file, result.bytes);
    FUZZ_CHECK(result.changedOffsets == diff, "changedOffsets does not list exactly the changed bytes of '%s'", p);
    // Offset 1141 is the checksum byte, which any accepted change may also touch.
    for (int offset : diff)
        FUZZ_CHECK(offset == 1141 || e.allowed.contains(offset), "'%s' changed offset %d outside its fields", p,
                   offset);
    // A result with no changed bytes must equal the input. A changed result keeps a valid input's
    // zero byte sum.
    if (diff.isEmpty())
        FUZZ_CHECK(result.bytes == file, "unchanged result differs");
    else if (byteSum(file) == 0)
        FUZZ_CHECK(byteSum(result.bytes) == 0, "a valid file became invalid through '%s'", p);
    checkRanges(e, result.bytes);

    // Writing the same value onto its own result must change nothing and give identical bytes.
    const PresetEditResult again = serializeStateEdit(result.bytes, path, value);
    FUZZ_CHECK(again.handled && again.ok && again.changedOffsets.isEmpty() && again.bytes == result.bytes,
               "repeating '%s' changed the file again", p);
    return 0;
}
