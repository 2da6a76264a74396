/*
 * Tests the bridge's two builders of device-slot upload lists. buildTransferUploadEntries takes
 * resource paths, plain paths or file URLs and numbers slots from 1 in list order.
 * buildMassUploadEntries takes local file URLs, sorts them and places them from a clamped start
 * slot. Each entry is a map with image, name, path and slot keys. Any refused input gives an empty
 * list and a specific lastError message, and the tests compare those messages exactly.
 */
#include "BridgeFixture.h"

#include <QUrl>

using namespace presettest;

namespace {

// Collects each entry's "slot" value in list order, so one comparison checks both numbering and
// order; a missing key would show up as 0.
QList<int> slotsOf(const QVariantList &entries)
{
    QList<int> slotNumbers;
    for (const QVariant &entry : entries)
        slotNumbers.append(entry.toMap().value("slot").toInt());
    return slotNumbers;
}

// Collects each entry's preset "name" in list order, which shows how the builder ordered its
// inputs.
QStringList namesOf(const QVariantList &entries)
{
    QStringList names;
    for (const QVariant &entry : entries)
        names.append(entry.toMap().value("name").toString());
    return names;
}

} // namespace

TEST_F(BridgeTest, TransferEntriesFromResourcesAndFiles)
{
    auto bridge = makeBridge();
    QVariantList entries =
        bridge->buildTransferUploadEntries({":/presets/01_ALL_GENRE.t388", ":/presets/02_BROADCAST.t388"});
    ASSERT_EQ(entries.size(), 2) << bridge->lastError().toStdString();
    EXPECT_EQ(slotsOf(entries), (QList<int>{1, 2}));
    EXPECT_EQ(namesOf(entries), (QStringList{"CONCERT HIFI V4", "BCAST HIFI V2"}));
    EXPECT_EQ(entries[0].toMap().value("path").toString(), QString(":/presets/01_ALL_GENRE.t388"));
    EXPECT_EQ(entries[1].toMap().value("path").toString(), QString(":/presets/02_BROADCAST.t388"));
    // The first image must match the built-in preset converted by presetToSlotImage; the second is
    // only checked for the 656-byte slot image size.
    EXPECT_EQ(entries[0].toMap().value("image").toByteArray(), presetToSlotImage(builtIn(0)));
    EXPECT_EQ(entries[1].toMap().value("image").toByteArray().size(), 656);
    // The key order asserted here is the sorted order QVariantMap returns, so this also proves
    // there are no extra keys.
    EXPECT_EQ(entries[0].toMap().keys(), (QStringList{"image", "name", "path", "slot"}));

    // A local file URL, a plain path and a file literally named with "%41" all work; the
    // list order is the slot order.
    ASSERT_TRUE(writeFile(inOther("z.t388"), makePreset("ZED", 1)));
    ASSERT_TRUE(writeFile(inOther("a%41.T388"), makePreset("LITERAL", 2)));
    // aA.T388 exists so that decoding "%41" to "A" would read DECODED; the expected names show the
    // literal file is read instead. The upper-case .T388 extension is also accepted.
    ASSERT_TRUE(writeFile(inOther("aA.T388"), makePreset("DECODED", 3)));
    // The same files are given as a QUrl, a plain path string, a URL of a percent-containing path,
    // and a URL in string form.
    entries = bridge->buildTransferUploadEntries({QUrl::fromLocalFile(inOther("z.t388")), inOther("a%41.T388"),
                                                  QUrl::fromLocalFile(inOther("a%41.T388")),
                                                  QUrl::fromLocalFile(inOther("z.t388")).toString()});
    ASSERT_EQ(entries.size(), 4) << bridge->lastError().toStdString();
    EXPECT_EQ(namesOf(entries), (QStringList{"ZED", "LITERAL", "LITERAL", "ZED"}));
    EXPECT_EQ(slotsOf(entries), (QList<int>{1, 2, 3, 4}));
    // A plain-path input keeps its string unchanged as the entry's path.
    EXPECT_EQ(entries[1].toMap().value("path").toString(), inOther("a%41.T388"));

    // Ten entries are the most.
    QVariantList ten;
    // Built-in names are taken in reverse: i = 0 picks index 9, so the first entry is the tenth
    // built-in and the last lands in slot 10.
    for (int i = 0; i < 10; ++i)
        ten.append(":/presets/" + builtInFileNames().at(9 - i));
    entries = bridge->buildTransferUploadEntries(ten);
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.first().toMap().value("name").toString(), QString("KARAOKE REGGAE"));
    EXPECT_EQ(entries.last().toMap().value("slot").toInt(), 10);
}

TEST_F(BridgeTest, TransferRefusals)
{
    const QString valid = inOther("valid.t388");
    ASSERT_TRUE(writeFile(valid, makePreset("VALID")));
    // The short and huge files fail the size check. text.txt holds a valid preset but has the
    // wrong extension.
    ASSERT_TRUE(writeFile(inOther("short.t388"), QByteArray(1000, '\0')));
    QByteArray badSum = makePreset("BAD");
    // Bumping one byte past the header keeps the size valid but breaks the checksum.
    badSum[1000] = char(badSum.at(1000) + 1);
    ASSERT_TRUE(writeFile(inOther("bad.t388"), badSum));
    ASSERT_TRUE(writeFile(inOther("huge.t388"), QByteArray(100000, '\0')));
    ASSERT_TRUE(writeFile(inOther("text.txt"), makePreset("TEXT")));

    QVariantList eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(inOther("missing.t388")); // never read: the count is checked first

    // Each case pairs an input list with its exact error text. The slot number in a message is the
    // 1-based position of the first bad entry, so earlier valid entries do not save the batch.
    struct Case
    {
        QVariantList paths;
        QString error;
    } cases[] = {
        {{}, "Tambahkan minimal satu preset ke daftar Device Slots."},
        {eleven, "Device hanya menerima maksimum 10 preset."},
        {{valid, QUrl::fromLocalFile(valid), inOther("missing.t388")},
         "Slot 3 bukan sumber .t388 yang valid: missing.t388"},
        {{valid, inOther("text.txt")}, "Slot 2 bukan sumber .t388 yang valid: text.txt"},
        {{QString()}, "Slot 1 bukan sumber .t388 yang valid: "},
        {{valid, ":/presets/99_NONE.t388"}, "Tidak dapat membuka preset slot 2: 99_NONE.t388"},
        {{other.path()}, "Slot 1 bukan sumber .t388 yang valid: " + QFileInfo(other.path()).fileName()},
        {{inOther("short.t388")}, "short.t388 bukan file T388 1144-byte."},
        {{inOther("huge.t388")}, "huge.t388 bukan file T388 1144-byte."},
        {{valid, valid, inOther("bad.t388"), valid}, "Checksum tidak valid pada bad.t388; seluruh batch dibatalkan."},
    };
    auto bridge = makeBridge();
    for (const Case &c : cases) {
        // A successful build first leaves lastError empty, so each refusal must set the error anew
        // and emit errorChanged.
        ASSERT_FALSE(bridge->buildTransferUploadEntries({valid}).isEmpty());
        recorder.reset();
        EXPECT_TRUE(bridge->buildTransferUploadEntries(c.paths).isEmpty());
        EXPECT_EQ(bridge->lastError(), c.error);
        // Only errorChanged is expected: a refusal must not emit any other signal that the
        // recorder tracks.
        EXPECT_EQ(recorder.names, QStringList{"errorChanged"});
    }
    // A successful build clears the error and changes nothing else.
    EXPECT_EQ(bridge->buildTransferUploadEntries({valid}).size(), 1);
    EXPECT_TRUE(bridge->lastError().isEmpty());
    // Building entries does not load a preset into the bridge.
    EXPECT_FALSE(bridge->loaded());
}

TEST_F(BridgeTest, MassEntriesOrderAndSlots)
{
    ASSERT_TRUE(writeFile(inOther("b.t388"), makePreset("BEE", 1)));
    ASSERT_TRUE(writeFile(inOther("A.t388"), makePreset("AY", 2)));
    ASSERT_TRUE(writeFile(inFolder("a.T388"), makePreset("LOWER AY", 3)));
    ASSERT_TRUE(writeFile(inOther("c.t388"), makePreset("CEE", 4)));
    auto bridge = makeBridge();

    QVariantList entries = bridge->buildMassUploadEntries(
        {QUrl::fromLocalFile(inOther("b.t388")), QUrl::fromLocalFile(inOther("A.t388"))}, 3);
    ASSERT_EQ(entries.size(), 2) << bridge->lastError().toStdString();
    EXPECT_EQ(namesOf(entries), (QStringList{"AY", "BEE"}));
    EXPECT_EQ(slotsOf(entries), (QList<int>{3, 4}));
    EXPECT_EQ(entries[0].toMap().value("path").toString(), inOther("A.t388"));
    EXPECT_EQ(entries[0].toMap().value("image").toByteArray().size(), 656);

    // Equal names ignoring case are ordered by path.
    const bool folderFirst = inFolder("a.T388").compare(inOther("A.t388"), Qt::CaseInsensitive) < 0;
    entries = bridge->buildMassUploadEntries(
        {QUrl::fromLocalFile(inOther("A.t388")), QUrl::fromLocalFile(inFolder("a.T388"))}, 1);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(namesOf(entries), folderFirst ? (QStringList{"LOWER AY", "AY"}) : (QStringList{"AY", "LOWER AY"}));

    const QVariantList three = {QUrl::fromLocalFile(inOther("c.t388")), QUrl::fromLocalFile(inOther("b.t388")),
                                QUrl::fromLocalFile(inOther("A.t388"))};
    // Start 9 with three files would need slots 9, 10 and 11, past the maximum of 10.
    EXPECT_TRUE(bridge->buildMassUploadEntries(three, 9).isEmpty());
    EXPECT_EQ(bridge->lastError(), QString("Batch 3 file tidak muat mulai slot 9; slot maksimum 10."));
    entries = bridge->buildMassUploadEntries(three, 8);
    EXPECT_EQ(slotsOf(entries), (QList<int>{8, 9, 10}));
    EXPECT_EQ(namesOf(entries), (QStringList{"AY", "BEE", "CEE"}));
    // A start below 1 is clamped to slot 1.
    entries = bridge->buildMassUploadEntries(three, -4);
    EXPECT_EQ(slotsOf(entries), (QList<int>{1, 2, 3}));
    // Start 12 is clamped to 10, as the message shows, and three files still do not fit. A single
    // file at 12 does fit in slot 10.
    EXPECT_TRUE(bridge->buildMassUploadEntries(three, 12).isEmpty());
    EXPECT_EQ(bridge->lastError(), QString("Batch 3 file tidak muat mulai slot 10; slot maksimum 10."));
    entries = bridge->buildMassUploadEntries({QUrl::fromLocalFile(inOther("b.t388"))}, 12);
    EXPECT_EQ(slotsOf(entries), QList<int>{10});
    EXPECT_TRUE(bridge->lastError().isEmpty());
}

TEST_F(BridgeTest, MassRefusals)
{
    const QUrl valid = QUrl::fromLocalFile(inOther("valid.t388"));
    ASSERT_TRUE(writeFile(inOther("valid.t388"), makePreset("VALID")));
    ASSERT_TRUE(writeFile(inOther("short.t388"), QByteArray(1000, '\0')));
    QByteArray badSum = makePreset("BAD");
    // Here the corrupted byte is near the start of the file, unlike the transfer test, and the
    // checksum still catches it.
    badSum[20] = char(badSum.at(20) + 1);
    ASSERT_TRUE(writeFile(inOther("bad.t388"), badSum));
    ASSERT_TRUE(writeFile(inOther("text.txt"), makePreset("TEXT")));

    QVariantList eleven;
    // The same URL eleven times is refused by the count, so duplicates are counted.
    for (int i = 0; i < 11; ++i)
        eleven.append(valid);
    struct Case
    {
        QVariantList urls;
        int start;
        QString error;
    } cases[] = {
        {{}, 1, "Pilih minimal satu file .t388 untuk Mass Upload."},
        {eleven, 1, "Mass Upload maksimum 10 preset."},
        {{valid, QUrl::fromLocalFile(inOther("missing.t388"))},
         1,
         "Mass Upload hanya menerima file lokal .t388 yang valid."},
        {{valid, QUrl()}, 1, "Mass Upload hanya menerima file lokal .t388 yang valid."},
        {{QUrl::fromLocalFile(other.path())}, 1, "Mass Upload hanya menerima file lokal .t388 yang valid."},
        {{valid, QUrl::fromLocalFile(inOther("text.txt"))}, 1, "File batch bukan .t388: text.txt"},
        {{valid, QUrl::fromLocalFile(inOther("short.t388"))}, 1, "short.t388 bukan file T388 1144-byte."},
        {{valid, QUrl::fromLocalFile(inOther("bad.t388"))},
         1,
         "Checksum tidak valid pada bad.t388; seluruh batch dibatalkan."},
    };
    auto bridge = makeBridge();
    for (const Case &c : cases) {
        // Each case starts from a successful build, so the refusal must replace a cleared error
        // rather than leave an old one in place.
        ASSERT_FALSE(bridge->buildMassUploadEntries({valid}, 1).isEmpty());
        EXPECT_TRUE(bridge->buildMassUploadEntries(c.urls, c.start).isEmpty());
        EXPECT_EQ(bridge->lastError(), c.error);
    }
}
