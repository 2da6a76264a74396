// applyPresetPatches with random patch lists and whitelists. Checks that it succeeds
// exactly when every patch lies inside the file and inside the whitelist, that it never
// changes the input, that a success lists exactly the changed bytes (all whitelisted or the
// checksum byte) and keeps a valid file valid, and that a failure returns nothing.
#include "FuzzPresetPaths.h"

#include "presets/PresetEditSerializer.h"

using namespace fuzzpaths;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const bool fixChecksum = in.byte() & 1;

    QList<PresetPatch> patches;
    for (int n = in.byte() % 8; n > 0; --n) {
        PresetPatch patch;
        const uint8_t where = in.byte();
        patch.offset = where % 16 == 0 ? int(int16_t(in.word())) : int(in.word() % 1160);
        patch.bytes = in.bytes(12);
        patches << patch;
    }
    QSet<int> whitelist;
    const uint8_t listMode = in.byte() % 4;
    for (const PresetPatch &patch : patches) {
        // Mostly the patches' own offsets, sometimes one left out, sometimes extra ones.
        for (int i = 0; i < patch.bytes.size(); ++i)
            if (listMode != 1 || in.byte() % 16 != 0)
                whitelist.insert(patch.offset + i);
    }
    for (int n = listMode == 2 ? in.byte() % 8 : 0; n > 0; --n)
        whitelist.insert(in.word() % 1200);
    const QByteArray file = fileFrom(in);
    const QByteArray copy = file;

    const PresetPatchResult result = applyPresetPatches(file, patches, whitelist, fixChecksum);
    FUZZ_CHECK(file == copy, "input changed");

    bool expectOk = file.size() == 1144;
    for (const PresetPatch &patch : patches) {
        if (!expectOk)
            break;
        if (patch.offset < 0 || patch.offset + patch.bytes.size() > 1144) {
            expectOk = false;
            break;
        }
        for (int i = 0; i < patch.bytes.size(); ++i)
            if (!whitelist.contains(patch.offset + i))
                expectOk = false;
    }
    FUZZ_CHECK(result.ok == expectOk, "ok %d, expected %d (%s)", int(result.ok), int(expectOk),
               qPrintable(result.error));
    if (!result.ok) {
        FUZZ_CHECK(!result.error.isEmpty() && result.bytes.isEmpty() && result.changedOffsets.isEmpty(),
                   "failure shape");
        return 0;
    }

    // The model: the patches written in order.
    QByteArray expected = file;
    for (const PresetPatch &patch : patches)
        expected.replace(patch.offset, patch.bytes.size(), patch.bytes);
    const bool changed = expected != file;
    if (fixChecksum && changed) {
        expected[1141] = 0;
        expected[1141] = char(quint8(-byteSum(expected)));
    }
    FUZZ_CHECK(result.bytes == expected, "patched bytes differ from the patches written in order");
    FUZZ_CHECK(result.error.isEmpty() && result.changedOffsets == differingOffsets(file, result.bytes),
               "changedOffsets");
    for (int offset : result.changedOffsets)
        FUZZ_CHECK(whitelist.contains(offset) || (fixChecksum && offset == 1141), "offset %d outside the whitelist",
                   offset);
    if (fixChecksum && changed)
        FUZZ_CHECK(byteSum(result.bytes) == 0, "checksum not fixed");
    return 0;
}
