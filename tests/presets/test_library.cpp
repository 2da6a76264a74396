/*
 * Checks how T388PresetFileBridge builds its preset library. There are ten fixed built-in rows
 * from bundled resources, and a valid copy in the official cache directory can replace any of
 * them. Extra cache presets follow those rows, and an optional user folder is listed separately.
 * Each test first writes files through the fixture helpers (makePreset, writeFile, cachePath,
 * inFolder), then calls makeBridge and inspects the QVariantMap entries it returns. The tests
 * expect the combined list to be the built-ins followed by the folder entries. The chosen folder
 * persists in QSettings under pcPresetLibrary/folder, and the fixture's recorder captures which
 * change signals fire.
 */
#include "BridgeFixture.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <sys/stat.h>

using namespace presettest;

namespace {

// Expected displayName per built-in row, indexed by row number 0..9; the three tables here must
// stay in the same row order as builtInFileNames().
const char *kDisplayNames[] = {"ALL GENRE",       "BROADCAST", "DANGDUT SUPREME", "ROCK",     "POP KENANGAN",
                               "QORI / SHOLAWAT", "JAZZ",      "BLUES",           "ACOUSTIC", "REGGAE"};
// Expected description per built-in row, in the same order as kDisplayNames.
const char *kDescriptions[] = {"Universal karaoke flagship",     "Podcast, radio and MC",
                               "Dangdut pitch-lock and cengkok", "Forward vocal and punch",
                               "Smooth nostalgic pop vocal",     "Long-phrase spiritual vocal support",
                               "Natural dynamic vocal support",  "Warm controlled vocal",
                               "Intimate vocal and music",       "Relaxed rhythmic vocal support"};
// Expected presetName read from each bundled file, which can differ from the row's displayName
// (row 0 shows "ALL GENRE" but holds "CONCERT HIFI V4").
const char *kPresetNames[] = {"CONCERT HIFI V4", "BCAST HIFI V2", "DGT HIFI CORE V3", "KARAOKE ROCK",
                              "POP KENANGAN",    "IMAM QORI",     "KARAOKE JAZZ",     "KARAOKE BLUES",
                              "KARAOKE AKUSTIK", "KARAOKE REGGAE"};

// Returns entry i of a library list as a map; callers assert the list size first, because at() has
// no range check.
QVariantMap entryAt(const QVariantList &list, int i)
{
    return list.at(i).toMap();
}

// Collects each entry's fileName in list order, so an order or size mismatch can be printed as one
// readable line.
QStringList fileNames(const QVariantList &list)
{
    QStringList names;
    for (const QVariant &entry : list)
        names.append(entry.toMap().value("fileName").toString());
    return names;
}

} // namespace

// With an empty cache and no folder, the ten rows come straight from the ":/presets/" resources.
TEST_F(BridgeTest, BuiltInListFromResources)
{
    auto bridge = makeBridge();
    const QVariantList list = bridge->builtInPresets();
    ASSERT_EQ(list.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const QVariantMap e = entryAt(list, i);
        SCOPED_TRACE(i);
        EXPECT_EQ(e.value("index").toInt(), i);
        EXPECT_EQ(e.value("displayName").toString(), QString(kDisplayNames[i]));
        EXPECT_EQ(e.value("presetName").toString(), QString(kPresetNames[i]));
        EXPECT_EQ(e.value("fileName").toString(), builtInFileNames().at(i));
        EXPECT_EQ(e.value("path").toString(), ":/presets/" + builtInFileNames().at(i));
        EXPECT_EQ(e.value("source").toString(), QString("official-bundled"));
        // Every bundled file is expected to be 1144 bytes, the same size makePreset produces for
        // valid presets elsewhere in these tests.
        EXPECT_EQ(e.value("size").toLongLong(), 1144);
        // The size must be stored as a qint64 variant, not merely convert to one, so QML sees the
        // same type for every entry.
        EXPECT_EQ(e.value("size").userType(), QMetaType::LongLong);
        EXPECT_TRUE(e.value("sizeOk").toBool());
        EXPECT_TRUE(e.value("checksumOk").toBool());
        EXPECT_TRUE(e.value("valid").toBool());
        EXPECT_EQ(e.value("description").toString(), QString(kDescriptions[i]));
        EXPECT_EQ(e.value("originLabel").toString(), QString("VELQUART"));
        // Twelve keys exactly: index, displayName, presetName, fileName, path, source, size,
        // sizeOk, checksumOk, valid, description, originLabel; a new key fails this check.
        EXPECT_EQ(e.size(), 12);
    }
    // With no folder chosen, the combined list is just the built-in list.
    EXPECT_EQ(bridge->combinedPresets(), list);
    EXPECT_TRUE(bridge->folderPresets().isEmpty());
    EXPECT_TRUE(bridge->presetFolder().isEmpty());
    // The cache directory is expected to exist even before any sync has written to it.
    EXPECT_TRUE(QFileInfo(T388PresetFileBridge::officialCacheDir()).isDir());
    EXPECT_FALSE(bridge->officialSyncBusy());
    EXPECT_EQ(bridge->officialSyncStatus(), QString("Bundled Velquart presets ready"));
    EXPECT_TRUE(bridge->officialSyncError().isEmpty());
    EXPECT_EQ(bridge->officialUpdateCount(), 0);
}

// Cache files take over their row only when valid, matched case-insensitively on the built-in file
// name; other valid .t388 files become extras.
TEST_F(BridgeTest, CacheCopiesOverrideRowsAndExtrasFollow)
{
    const QByteArray rock = makePreset("CACHED ROCK", 1);
    ASSERT_TRUE(writeFile(cachePath("04_ROCK.t388"), rock));
    QByteArray damaged = makePreset("BROKEN", 2);
    // Changing one byte at offset 700 keeps the size at 1144 but breaks the checksum, so this file
    // fails validation.
    damaged[700] = char(damaged.at(700) + 1);
    ASSERT_TRUE(writeFile(cachePath("05_POP_KENANGAN.t388"), damaged));
    // The catalogue may name a built-in in lower case.
    ASSERT_TRUE(writeFile(cachePath("07_jazz.t388"), makePreset("LOWER JAZZ", 3)));
    // A built-in name in another case that is damaged is neither the row nor an extra.
    ASSERT_TRUE(writeFile(cachePath("08_Blues.T388"), damaged));
    // Two valid extras with names that sort differently by case; the second has an empty preset
    // name to exercise the display-name fallback.
    ASSERT_TRUE(writeFile(cachePath("zz_extra.t388"), makePreset("EXTRA ONE", 4)));
    ASSERT_TRUE(writeFile(cachePath("Mid_Extra.T388"), makePreset("", 5)));
    ASSERT_TRUE(writeFile(cachePath("bad_extra.t388"), damaged));
    // 1000 bytes is not the expected size, so this extra is dropped.
    ASSERT_TRUE(writeFile(cachePath("short_extra.t388"), QByteArray(1000, '\0')));
    // A valid preset under a .txt name is ignored: only .t388 names, in any case, count.
    ASSERT_TRUE(writeFile(cachePath("readme.txt"), makePreset("NOT A PRESET NAME", 6)));
    // A symlink to a valid extra is not listed, which is why the count below stays at 12 and not
    // 13.
    ASSERT_EQ(::symlink(cachePath("zz_extra.t388").toLocal8Bit().constData(),
                        cachePath("linked_extra.t388").toLocal8Bit().constData()),
              0);

    auto bridge = makeBridge();
    const QVariantList list = bridge->builtInPresets();
    // 10 rows plus the two valid extras (Mid_Extra.T388 and zz_extra.t388); bad, short, .txt and
    // linked files all add nothing.
    ASSERT_EQ(list.size(), 12) << fileNames(list).join(", ").toStdString();

    const QVariantMap row4 = entryAt(list, 3);
    EXPECT_EQ(row4.value("index").toInt(), 3);
    EXPECT_EQ(row4.value("displayName").toString(), QString("ROCK"));
    EXPECT_EQ(row4.value("presetName").toString(), QString("CACHED ROCK"));
    EXPECT_EQ(row4.value("source").toString(), QString("official-cache"));
    EXPECT_EQ(row4.value("path").toString(), cachePath("04_ROCK.t388"));
    EXPECT_EQ(row4.value("fileName").toString(), QString("04_ROCK.t388"));

    // The damaged cache copy of row 5 is skipped, so the row falls back to the bundled resource.
    const QVariantMap row5 = entryAt(list, 4);
    EXPECT_EQ(row5.value("source").toString(), QString("official-bundled"));
    EXPECT_EQ(row5.value("path").toString(), QString(":/presets/05_POP_KENANGAN.t388"));
    EXPECT_EQ(row5.value("presetName").toString(), QString("POP KENANGAN"));

    const QVariantMap row7 = entryAt(list, 6);
    EXPECT_EQ(row7.value("source").toString(), QString("official-cache"));
    EXPECT_EQ(row7.value("path").toString(), cachePath("07_jazz.t388"));
    // fileName reports the built-in's canonical name while path keeps the cache file's real
    // lower-case spelling.
    EXPECT_EQ(row7.value("fileName").toString(), QString("07_JAZZ.t388"));
    EXPECT_EQ(row7.value("displayName").toString(), QString("JAZZ"));

    // The damaged 08_Blues.T388 neither replaces row 8 nor appears as an extra.
    EXPECT_EQ(entryAt(list, 7).value("source").toString(), QString("official-bundled"));

    // Extras, in case-insensitive name order, after the ten rows.
    const QVariantMap extra1 = entryAt(list, 10);
    // Extras keep counting from 10, so a single index addresses any entry of the built-in list.
    EXPECT_EQ(extra1.value("index").toInt(), 10);
    EXPECT_EQ(extra1.value("fileName").toString(), QString("Mid_Extra.T388"));
    // With an empty preset name, displayName falls back to the file name.
    EXPECT_EQ(extra1.value("displayName").toString(), QString("Mid_Extra.T388"));
    EXPECT_EQ(extra1.value("presetName").toString(), QString());
    const QVariantMap extra2 = entryAt(list, 11);
    EXPECT_EQ(extra2.value("index").toInt(), 11);
    EXPECT_EQ(extra2.value("displayName").toString(), QString("EXTRA ONE"));
    EXPECT_EQ(extra2.value("presetName").toString(), QString("EXTRA ONE"));
    EXPECT_EQ(extra2.value("source").toString(), QString("official-cache"));
    EXPECT_EQ(extra2.value("description").toString(), QString("Official Velquart preset"));
    EXPECT_EQ(extra2.value("originLabel").toString(), QString("VELQUART"));
    // Extras carry an absolute path, unlike the cached rows, whose path equals cachePath() as
    // given.
    EXPECT_EQ(extra2.value("path").toString(), QFileInfo(cachePath("zz_extra.t388")).absoluteFilePath());

    // The cached copy is what loads.
    ASSERT_TRUE(bridge->loadBuiltInPreset(3));
    // Loading row index 3 reads the cache file recorded in the list, not the resource.
    EXPECT_EQ(bridge->sourcePath(), cachePath("04_ROCK.t388"));
    EXPECT_EQ(bridge->sourceName(), QString("04_ROCK.t388"));
    EXPECT_EQ(bridge->presetName(), QString("CACHED ROCK"));
    // Index 11 is the second extra, zz_extra.t388, so loadBuiltInPreset also reaches extras.
    ASSERT_TRUE(bridge->loadBuiltInPreset(11));
    EXPECT_EQ(bridge->presetName(), QString("EXTRA ONE"));
}

TEST_F(BridgeTest, FolderEntries)
{
    const QByteArray valid = makePreset("FOLDER ONE", 1);
    ASSERT_TRUE(writeFile(inFolder("b_valid.t388"), valid));
    // 1000 bytes fails sizeOk, and then checksumOk is false as well (see expected[0]).
    ASSERT_TRUE(writeFile(inFolder("A_short.t388"), QByteArray(1000, 'x')));
    QByteArray badSum = makePreset("BAD SUM", 2);
    // Flipping the low bit at offset 900 leaves the size right but the checksum wrong.
    badSum[900] = char(badSum.at(900) ^ 1);
    ASSERT_TRUE(writeFile(inFolder("c_badsum.T388"), badSum));
    // "d%41" must stay literal; the valid "dA.t388" next to it shows whether the name was ever
    // percent-decoded.
    ASSERT_TRUE(writeFile(inFolder("d%41.t388"), makePreset("PERCENT", 3)));
    ASSERT_TRUE(writeFile(inFolder("dA.t388"), makePreset("DECODED", 4)));
    ASSERT_TRUE(writeFile(inFolder("notes.txt"), valid));
    // An oversized file is still listed, with its real size of 200000 and both checks false.
    ASSERT_TRUE(writeFile(inFolder("huge.t388"), QByteArray(200000, '\0')));
    // A directory whose name ends in .t388 must not be listed.
    ASSERT_TRUE(QDir(folder.path()).mkdir("dir.t388"));
    ASSERT_EQ(::symlink(inFolder("b_valid.t388").toLocal8Bit().constData(),
                        inFolder("e_link.t388").toLocal8Bit().constData()),
              0);
    // A FIFO is not listed either, so the listing never blocks opening it.
    ASSERT_EQ(::mkfifo(inFolder("f_fifo.t388").toLocal8Bit().constData(), 0600), 0);

    auto bridge = makeBridge();
    // Only libraryChanged is expected; a success with no prior error emits no errorChanged.
    ASSERT_TRUE(bridge->setPresetFolder(QUrl::fromLocalFile(folder.path())));
    EXPECT_EQ(recorder.names, QStringList{"libraryChanged"});
    EXPECT_EQ(bridge->presetFolder(), QDir::cleanPath(folder.path()));
    // The cleaned folder path is saved so a later bridge can restore it.
    EXPECT_EQ(QSettings().value("pcPresetLibrary/folder").toString(), QDir::cleanPath(folder.path()));

    const QVariantList list = bridge->folderPresets();
    // Sorted case-insensitively: "A_short" sorts between "." entries and "b_valid", and "d%41"
    // precedes "dA" because '%' sorts before 'A'.
    EXPECT_EQ(fileNames(list),
              (QStringList{"A_short.t388", "b_valid.t388", "c_badsum.T388", "d%41.t388", "dA.t388", "huge.t388"}));
    ASSERT_EQ(list.size(), 6);
    struct Expect
    {
        qint64 size;
        bool sizeOk;
        bool checksumOk;
        const char *displayName;
        const char *presetName;
    } expected[] = {
        {1000, false, false, "A_short.t388", ""}, {1144, true, true, "FOLDER ONE", "FOLDER ONE"},
        {1144, true, false, "c_badsum.T388", ""}, {1144, true, true, "PERCENT", "PERCENT"},
        {1144, true, true, "DECODED", "DECODED"}, {200000, false, false, "huge.t388", ""},
    };
    for (int k = 0; k < list.size(); ++k) {
        const QVariantMap e = entryAt(list, k);
        SCOPED_TRACE(e.value("fileName").toString().toStdString());
        EXPECT_EQ(e.value("index").toInt(), k);
        EXPECT_EQ(e.value("size").toLongLong(), expected[k].size);
        EXPECT_EQ(e.value("sizeOk").toBool(), expected[k].sizeOk);
        EXPECT_EQ(e.value("checksumOk").toBool(), expected[k].checksumOk);
        // valid is exactly sizeOk && checksumOk for every row.
        EXPECT_EQ(e.value("valid").toBool(), expected[k].sizeOk && expected[k].checksumOk);
        EXPECT_EQ(e.value("displayName").toString(), QString(expected[k].displayName));
        EXPECT_EQ(e.value("presetName").toString(), QString(expected[k].presetName));
        EXPECT_EQ(e.value("source").toString(), QString("folder"));
        EXPECT_EQ(e.value("description").toString(), QString("User local preset"));
        EXPECT_EQ(e.value("originLabel").toString(), QString("LOCAL"));
        // Folder paths are absolute paths built from the chosen folder and the entry's file name.
        EXPECT_EQ(e.value("path").toString(), QDir(folder.path()).absoluteFilePath(e.value("fileName").toString()));
    }
    // Folder entries keep their own indices 0..5 and are appended after the ten built-ins.
    EXPECT_EQ(bridge->combinedPresets(), bridge->builtInPresets() + list);

    // The entry whose name holds "%41" loads itself, not "dA.t388".
    ASSERT_TRUE(bridge->loadFolderPreset(3)) << bridge->lastError().toStdString();
    EXPECT_EQ(bridge->presetName(), QString("PERCENT"));
    // sourceName and sourcePath come from the listed entry, so the "%41" stays literal in both.
    EXPECT_EQ(bridge->sourceName(), QString("d%41.t388"));
    EXPECT_EQ(bridge->sourcePath(), inFolder("d%41.t388"));

    struct Refusal
    {
        int index;
        const char *error;
    } refusals[] = {
        {0, "Preset A_short.t388 tidak valid dan tidak akan diload."},
        {2, "Preset c_badsum.T388 tidak valid dan tidak akan diload."},
        {5, "Preset huge.t388 tidak valid dan tidak akan diload."},
        {-1, "Preset folder index tidak valid."},
        {6, "Preset folder index tidak valid."},
    };
    // Invalid rows and indices outside 0..5 (-1, and 6 = list size) each fail with their own text
    // and leave the staged preset untouched.
    for (const Refusal &r : refusals) {
        EXPECT_FALSE(bridge->loadFolderPreset(r.index));
        EXPECT_EQ(bridge->lastError(), QString(r.error));
        EXPECT_EQ(bridge->presetName(), QString("PERCENT")) << "a refused load keeps the staged file";
    }
}

// setPresetFolder accepts a file URL or a folder URL, and a failure leaves the previous folder and
// setting in place.
TEST_F(BridgeTest, ChoosingTheFolder)
{
    ASSERT_TRUE(writeFile(inFolder("one.t388"), makePreset("ONE")));
    auto bridge = makeBridge();

    // A file URL selects its folder.
    ASSERT_TRUE(bridge->setPresetFolder(QUrl::fromLocalFile(inFolder("one.t388"))));
    EXPECT_EQ(bridge->presetFolder(), QDir::cleanPath(folder.path()));
    EXPECT_EQ(bridge->folderPresets().size(), 1);

    recorder.reset();
    // A path through a missing "gone" directory; the error text reports it after QDir::cleanPath
    // collapses "gone/..".
    const QString missing = other.path() + "/gone/../missing";
    EXPECT_FALSE(bridge->setPresetFolder(QUrl::fromLocalFile(missing)));
    EXPECT_EQ(bridge->lastError(), "Folder preset tidak ditemukan: " + QDir::cleanPath(missing));
    EXPECT_EQ(bridge->presetFolder(), QDir::cleanPath(folder.path()));
    EXPECT_EQ(QSettings().value("pcPresetLibrary/folder").toString(), QDir::cleanPath(folder.path()));
    // A failure emits only errorChanged: the library did not change.
    EXPECT_EQ(recorder.names, QStringList{"errorChanged"});

    // An empty URL is rejected before any path lookup, with its own text.
    EXPECT_FALSE(bridge->setPresetFolder(QUrl()));
    EXPECT_EQ(bridge->lastError(), QString("Folder preset tidak valid."));

    // A later success clears the error.
    EXPECT_TRUE(bridge->setPresetFolder(QUrl::fromLocalFile(other.path())));
    EXPECT_TRUE(bridge->lastError().isEmpty());
    EXPECT_TRUE(bridge->folderPresets().isEmpty());

    // Refreshing announces the library even when nothing changed, and leaves lastError.
    EXPECT_FALSE(bridge->loadFolderPreset(4));
    recorder.reset();
    // refreshPresetFolder rescans and emits libraryChanged unconditionally, without touching
    // lastError.
    bridge->refreshPresetFolder();
    EXPECT_EQ(recorder.names, QStringList{"libraryChanged"});
    EXPECT_EQ(bridge->lastError(), QString("Preset folder index tidak valid."));
}

// The constructor reads the saved folder, cleans it, and uses it only if it still exists.
TEST_F(BridgeTest, FolderFromTheSettingAtConstruction)
{
    ASSERT_TRUE(writeFile(inFolder("one.t388"), makePreset("ONE")));
    // The trailing "/./" shows that the constructor cleans the stored path before using it.
    QSettings().setValue("pcPresetLibrary/folder", folder.path() + "/./");
    {
        auto bridge = makeBridge();
        EXPECT_EQ(bridge->presetFolder(), QDir::cleanPath(folder.path()));
        ASSERT_EQ(bridge->folderPresets().size(), 1);
        // 10 built-ins plus the one folder preset.
        EXPECT_EQ(bridge->combinedPresets().size(), 11);
    }
    // A folder that was deleted is not used and the setting is left as it was.
    const QString gone = other.path() + "/deleted";
    QSettings().setValue("pcPresetLibrary/folder", gone);
    auto bridge = makeBridge();
    EXPECT_TRUE(bridge->presetFolder().isEmpty());
    EXPECT_TRUE(bridge->folderPresets().isEmpty());
    EXPECT_EQ(bridge->combinedPresets(), bridge->builtInPresets());
    // The constructor does not rewrite or clear a stale setting; it just leaves the folder unset.
    EXPECT_EQ(QSettings().value("pcPresetLibrary/folder").toString(), gone);
    // Unset: refreshing still announces.
    recorder.reset();
    // Even with no folder set, a refresh still emits libraryChanged.
    bridge->refreshPresetFolder();
    EXPECT_EQ(recorder.names, QStringList{"libraryChanged"});
}

// localPresetPath turns a URL into a local path, decoding percent escapes once, and with append
// adds ".t388" unless the name already ends in it in any case.
TEST_F(BridgeTest, LocalPathsAreDecodedOnce)
{
    struct Case
    {
        QUrl url;
        bool append;
        QString expected;
    } cases[] = {
        {QUrl::fromLocalFile("/tmp/a%41.t388"), false, "/tmp/a%41.t388"},
        {QUrl::fromLocalFile("/tmp/with space"), true, "/tmp/with space.t388"},
        {QUrl::fromLocalFile("/tmp/x.T388"), true, "/tmp/x.T388"},
        {QUrl("file:///tmp/b%2541.t388"), false, "/tmp/b%41.t388"},
        {QUrl("file:///tmp/c%20d.t388"), false, "/tmp/c d.t388"},
        {QUrl("/tmp/e%20f"), true, "/tmp/e f.t388"},
        {QUrl(), false, ""},
    };
    // Each case: "%2541" in a file URL decodes to "%41" and no further; a scheme-less URL is still
    // decoded ("e%20f" to "e f"); an empty URL gives an empty path.
    for (const Case &c : cases)
        EXPECT_EQ(T388PresetFileBridge::localPresetPath(c.url, c.append), c.expected) << c.url.toString().toStdString();
}
