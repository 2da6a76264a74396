// Save, Upload and Mass Upload: the store sequence with its chain bytes over the fake USB
// HID device, the refusals over Bluetooth, and every store failure; paced steps at a fifth.

#include "PresetManagerRig.h"

#include "presets/PresetCodec.h"
#include "presets/T388PresetFileBridge.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

using namespace presetops_test;
using t388sim::SimFaults;
using t388sim::SimFrame;

namespace {

// Drives the preset manager's Save, Upload and Mass Upload against a simulated processor and
// checks the exact frames it receives, their order and pacing, the progress texts, the logged and
// redacted traffic, and the link state afterwards. The helpers in the anonymous namespace rebuild
// the expected store sequence: a begin frame carrying three chain bytes, eleven chunks of up to 60
// bytes covering the 656-byte slot image, and a commit. StoreTest connects a fake USB link and
// clears the simulator's frame list, so each test sees only its own operation's traffic. Refusal
// tests build their own rig, over Bluetooth or while not connected, and every failure case ends
// with the status and error text it must leave behind.
const QString kSaveUsbOnly =
    QStringLiteral("Permanent Save hanya diaktifkan melalui USB HID; capture native Store tersedia untuk USB.");
const QString kUploadUsbOnly = QStringLiteral("Upload preset PC hanya diaktifkan melalui USB HID.");
const QString kMassUsbOnly = QStringLiteral("Mass Upload hanya diaktifkan melalui USB HID.");

// Builds one Mass Upload entry; the slot key is left out when the variant is invalid, so callers
// can test an entry with no slot at all.
QVariantMap entry(const QVariant &slot, const QByteArray &image)
{
    QVariantMap m{{"image", image}, {"name", "x"}, {"path", "/nowhere/x.t388"}};
    if (slot.isValid())
        m.insert("slot", slot);
    return m;
}

// Keeps only the frames with this command byte, in the order the simulator received them.
QList<SimFrame> framesOf(const QList<SimFrame> &frames, quint8 command)
{
    QList<SimFrame> out;
    for (const SimFrame &f : frames)
        if (f.command == command)
            out << f;
    return out;
}

// The HID frames of one whole store of this image into this slot.
QList<QByteArray> storeFrames(int slot, const QByteArray &image, const QByteArray &chain)
{
    // Offsets 0, 60, …, 600 give eleven chunks; image.mid at 600 yields the last 56 bytes, so the
    // whole sequence is 13 frames.
    QList<QByteArray> out{widenFrameLength(buildStoreBeginFrame(image, chain))};
    for (int offset = 0; offset < 656; offset += 60)
        out << widenFrameLength(buildStoreChunkFrame(offset, image.mid(offset, 60)));
    out << widenFrameLength(buildStoreCommitFrame(slot, image));
    return out;
}

// Strips the simulator frames down to their raw bytes so they can be compared with frames built by
// the codec.
QList<QByteArray> rawOf(const QList<SimFrame> &frames)
{
    QList<QByteArray> out;
    for (const SimFrame &f : frames)
        out << f.raw;
    return out;
}

// The frames of the store sequence only (begin, chunks, commit), in order.
QList<SimFrame> storeSequence(const QList<SimFrame> &frames)
{
    QList<SimFrame> out;
    for (const SimFrame &f : frames)
        if (f.command >= 0x41 && f.command <= 0x43)
            out << f;
    return out;
}

// Mirrors storeFrames as log labels; qMin(60, 656 - offset) gives 60 for every chunk but the one
// at 0x0258, which gets 56.
QStringList storeTxLabels(int slot)
{
    QStringList out{QStringLiteral("Store begin slot %1 · 656 bytes").arg(slot)};
    for (int offset = 0; offset < 656; offset += 60)
        out << QStringLiteral("Store slot %1 · 0x%2 · %3 bytes")
                   .arg(slot)
                   .arg(labelHex4(offset))
                   .arg(qMin(60, 656 - offset));
    out << QStringLiteral("Store commit slot %1").arg(slot);
    return out;
}

// The pause between the store begin and the first chunk, as the manager sent them.
void expectBeginPause(const Recorder &rec, int slot)
{
    const QStringList labels = storeTxLabels(slot);
    // Labels 0 and 1 are the begin and the first chunk; the gap between them must match the
    // configured begin pause.
    expectPauseBetween(rec, "TX " + labels.at(0), "TX " + labels.at(1), linkTimings().presetStoreBeginPauseMs);
}

// Reads a preset from the Qt resources; an unopenable file gives an empty array, which the size
// checks in the tests then catch.
QByteArray builtInFile(const char *name)
{
    QFile file(QStringLiteral(":/presets/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class StoreTest : public PresetManagerTest
{
protected:
    // Clears the frames the connect itself produced, so counts such as 17 reads belong only to the
    // operation under test.
    void connectUsb()
    {
        ASSERT_TRUE(rig.connectNow()) << rig.manager.lastError().toStdString();
        sim.processor.clearFrames();
    }
    // Declared before rig, so the simulated USB device is built first and destroyed after the rig.
    UsbSim sim;
    Rig rig{Link::Usb};
};

} // namespace

// ---- Save -------------------------------------------------------------------------------

TEST_F(StoreTest, SaveCapturesTheDeviceAndStoresItInTheSlot)
{
    connectUsb();
    QByteArray memory = sim.processor.activeMemory();
    // Puts a recognisable image in the first 656 bytes of active memory, so the capture can be
    // traced into slot 4.
    memory.replace(0, 656, patternedSlot(7));
    sim.processor.setActiveMemory(memory);
    const int activeBefore = rig.presets->activeSlot();
    ASSERT_EQ(activeBefore, 1);

    rig.presets->saveCurrentToSlot(4);
    // Save is a store operation, so storeBusy is set at once and recallBusy is not.
    EXPECT_TRUE(rig.presets->storeBusy());
    EXPECT_FALSE(rig.presets->recallBusy());
    ASSERT_TRUE(rig.waitForEnd());
    // The streamed message only matters when the assertion fails; ASSERT_TRUE stops the test
    // before first() could be reached on an empty list.
    ASSERT_TRUE(rig.ops.failed.isEmpty()) << rig.ops.failed.first().second.toStdString();
    EXPECT_EQ(rig.ops.completed, (QList<QPair<QString, int>>{{"Save", 4}}));

    // 17 reads (transport byte 0), then the store of the captured image; no recall after.
    const QList<SimFrame> frames = sim.processor.frames();
    const QList<SimFrame> reads = framesOf(frames, 0x40);
    ASSERT_EQ(reads.size(), 17);
    // The failure texts show 58-byte read blocks: sixteen of them end at 928, so the seventeenth
    // covers the last 11 bytes of the 939-byte resync.
    EXPECT_EQ(reads.last().raw, widenFrameLength(buildReadBlockFrame(928, 11, 0)));
    const QList<SimFrame> store = storeSequence(frames);
    // The first store of an operation carries three zero chain bytes, since no commit precedes it.
    EXPECT_EQ(rawOf(store), storeFrames(4, patternedSlot(7), QByteArray(3, '\0')));
    EXPECT_TRUE(framesOf(frames, 0x01).isEmpty());
    EXPECT_TRUE(framesOf(frames, 0x3F).isEmpty());
    // slot() is zero-based: index 3 is slot 4.
    EXPECT_EQ(sim.processor.slot(3), patternedSlot(7));
    // The last chunk carries 56 bytes at 0x0258.
    ASSERT_EQ(store.size(), 13);
    EXPECT_EQ(store.at(11).raw, widenFrameLength(buildStoreChunkFrame(0x258, patternedSlot(7).mid(0x258))));
    // 3 + 1 + 4 + 56 + 4 + 1 = 69 bytes; the 56 is the short tail of 656 - 600.
    EXPECT_EQ(store.at(11).raw.size(), 3 + 1 + 4 + 56 + 4 + 1);
    // The first chunk follows the begin after the pause, without waiting for its answer.
    expectBeginPause(rig.rec, 4);

    QStringList tx = readbackTxLabels();
    tx << storeTxLabels(4);
    // Only the leading labels are compared, since heartbeats may follow the operation in the log.
    EXPECT_EQ(rig.rec.logLabels("TX").mid(0, tx.size()), tx);
    QStringList progress{"Preparing slot 4 · fresh device readback"};
    progress << readbackProgress("Save") << storeProgress("Save", 4);
    EXPECT_EQ(rig.ops.progress, progress);

    // The captured image was handed on before the store; the active slot stays.
    ASSERT_EQ(rig.ops.memories.size(), 1);
    // The captured memory is the whole active memory, not only the 656-byte slot part that was
    // replaced.
    EXPECT_EQ(rig.ops.memories.first(), memory);
    EXPECT_EQ(rig.rec.of("memory").size(), 1);
    EXPECT_EQ(rig.engine.masterMusic(), 17.0);
    EXPECT_EQ(rig.presets->activeSlot(), activeBefore);
    EXPECT_TRUE(rig.manager.liveEnabled());
    EXPECT_EQ(rig.manager.status(), "connected");
    EXPECT_TRUE(rig.manager.lastError().isEmpty());
    EXPECT_FALSE(rig.presets->busy());
}

TEST_F(StoreTest, SaveDoesNotWaitForTheBeginAnswer)
{
    connectUsb();
    // The 18th answer is the begin's (17 reads first): it never comes.
    SimFaults faults;
    // Save sends the first chunk after a fixed pause, so losing the begin's answer must not stall
    // it.
    faults.dropAnswer = 18;
    sim.processor.setFaults(faults);
    rig.presets->saveCurrentToSlot(2);
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_EQ(rig.ops.completed, (QList<QPair<QString, int>>{{"Save", 2}}));
}

// ---- Upload -----------------------------------------------------------------------------

TEST_F(StoreTest, UploadStoresTheFileImageRecallsTheSlotAndResyncs)
{
    connectUsb();
    // The interface hands over the bridge's slot image of the loaded file.
    auto *bridge = qobject_cast<T388PresetFileBridge *>(rig.manager.presetFileBridge());
    // Index 3 loads 04_ROCK.t388, which is the file the image is checked against below.
    ASSERT_TRUE(bridge->loadBuiltInPreset(3));
    const QByteArray image = bridge->deviceSlotImage();
    ASSERT_EQ(image.size(), 656);
    // The bridge's image must be exactly the 656-byte slot image the codec derives from the file,
    // not the 1144-byte file.
    ASSERT_EQ(image, presetToSlotImage(builtInFile("04_ROCK.t388")));

    rig.presets->uploadSlotImage(9, image);
    ASSERT_TRUE(rig.waitForEnd());
    ASSERT_TRUE(rig.ops.failed.isEmpty()) << rig.ops.failed.first().second.toStdString();
    EXPECT_EQ(rig.ops.completed, (QList<QPair<QString, int>>{{"Upload", 9}}));
    // Slot 9 lands at zero-based index 8.
    EXPECT_EQ(sim.processor.slot(8), image);

    const QList<SimFrame> frames = sim.processor.frames();
    QList<QByteArray> expected = storeFrames(9, image, QByteArray(3, '\0'));
    // After the store, Upload recalls the same slot and sends the refresh handshake, both with
    // mask 3, before the 17 reads.
    expected << widenFrameLength(buildRecallFrame(9, 3)) << widenFrameLength(buildRefreshHandshakeFrame(3));
    // The 17 resync reads come after the expected frames, so at least that many more frames must
    // exist.
    ASSERT_GE(frames.size(), expected.size() + 17);
    EXPECT_EQ(rawOf(frames.mid(0, expected.size())), expected);
    expectBeginPause(rig.rec, 9);
    expectPauseBetween(rig.rec, "TX Upload final recall slot 9 · mask 0x03", "TX Recall refresh handshake · mask 0x03",
                       linkTimings().presetRecallPauseMs);
    EXPECT_EQ(framesOf(frames, 0x40).size(), 17);

    QStringList tx = storeTxLabels(9);
    tx << "Upload final recall slot 9 · mask 0x03"
       << "Recall refresh handshake · mask 0x03" << readbackTxLabels();
    EXPECT_EQ(rig.rec.logLabels("TX").mid(0, tx.size()), tx);
    QStringList progress{"Upload PC preset → slot 9 · verified 0x0290 image"};
    progress << storeProgress("Upload", 9) << "Upload slot 9 committed · recalling same slot before LIVE resumes"
             << "Upload · slot 9 refresh handshake" << readbackProgress("Upload")
             << "Upload slot 9 · device activated and 939-byte resync complete";
    EXPECT_EQ(rig.ops.progress, progress);

    // The recalled slot is what the engine now shows.
    ASSERT_EQ(rig.ops.memories.size(), 1);
    // Resync reads the whole active memory; only its first 656 bytes are the slot image just
    // recalled.
    EXPECT_EQ(rig.ops.memories.first().left(656), image);
    // The engine's master music value comes from the image's first byte, showing the engine took
    // the recalled slot.
    EXPECT_EQ(rig.engine.masterMusic(), double(quint8(image.at(0))));
    EXPECT_EQ(rig.presets->activeSlot(), 9);
    EXPECT_TRUE(rig.manager.liveEnabled());
}

TEST_F(StoreTest, UploadCompletesWithTheSlotTheProcessorReports)
{
    connectUsb();
    // When the recall (command 0x01) arrives, the simulator switches its active slot to index 0,
    // so the completion must report slot 1 rather than the requested 5.
    QObject::connect(&sim.processor, &t388sim::SimProcessor::frameReceived, &rig.ops.context, [&](const SimFrame &f) {
        if (f.command == 0x01)
            sim.processor.setActiveSlot(0);
    });
    rig.presets->uploadSlotImage(5, patternedSlot(1));
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_EQ(rig.ops.completed, (QList<QPair<QString, int>>{{"Upload", 1}}));
    EXPECT_EQ(rig.presets->progress(), "Upload slot 1 · device activated and 939-byte resync complete");
    // The store itself still went to the requested slot 5 (index 4).
    EXPECT_EQ(sim.processor.slot(4), patternedSlot(1));
}

// ---- Mass Upload ------------------------------------------------------------------------

TEST_F(StoreTest, MassUploadStoresHighestSlotFirstWithChainBytesThenRecallsSlotOne)
{
    connectUsb();
    // Starts from active slot 5 to show the operation ends on slot 1 regardless of where it began.
    sim.processor.setActiveSlot(5);
    const QByteArray a = patternedSlot(2), b = patternedSlot(7), c = patternedSlot(4);
    // Entries are given out of order (2, 7, 4); the manager sorts them and stores 7, 4, 2.
    rig.presets->massUploadSlotImages({entry(2, a), entry(7, b), entry(4, c)});
    EXPECT_TRUE(rig.presets->storeBusy());
    ASSERT_TRUE(rig.waitForEnd());
    ASSERT_TRUE(rig.ops.failed.isEmpty()) << rig.ops.failed.first().second.toStdString();
    EXPECT_EQ(rig.ops.completed, (QList<QPair<QString, int>>{{"Mass Upload", 1}}));
    EXPECT_EQ(sim.processor.slot(6), b);
    EXPECT_EQ(sim.processor.slot(3), c);
    EXPECT_EQ(sim.processor.slot(1), a);

    // Slots 7, 4, 2; each begin carries the chain bytes of the commit before it.
    const QList<SimFrame> frames = sim.processor.frames();
    // Each following begin carries the chain bytes taken from the image and commit frame of the
    // store just before it.
    const QByteArray chainB = storeChainBytes(b, buildStoreCommitFrame(7, b));
    const QByteArray chainC = storeChainBytes(c, buildStoreCommitFrame(4, c));
    // The chain is bytes 600 and 601 of the image followed by the commit frame's last byte.
    EXPECT_EQ(chainB, QByteArray().append(b.at(600)).append(b.at(601)).append(buildStoreCommitFrame(7, b).back()));
    QList<QByteArray> expected = storeFrames(7, b, QByteArray(3, '\0'));
    // Slot 4's begin chains from slot 7's commit and slot 2's from slot 4's, so the first store
    // alone gets zeros.
    expected << storeFrames(4, c, chainB) << storeFrames(2, a, chainC);
    // Mass Upload always finishes by recalling slot 1 with mask 3, then the handshake and the
    // resync reads.
    expected << widenFrameLength(buildRecallFrame(1, 3)) << widenFrameLength(buildRefreshHandshakeFrame(3));
    ASSERT_GE(frames.size(), expected.size() + 17);
    EXPECT_EQ(rawOf(frames.mid(0, expected.size())), expected);
    EXPECT_EQ(framesOf(frames, 0x40).size(), 17);

    QStringList tx = storeTxLabels(7);
    tx << storeTxLabels(4) << storeTxLabels(2) << "Mass Upload final recall slot 1 · mask 0x03"
       << "Recall refresh handshake · mask 0x03" << readbackTxLabels();
    EXPECT_EQ(rig.rec.logLabels("TX").mid(0, tx.size()), tx);
    QStringList progress{"Mass upload · 3 slot", "Mass upload 1/3 · slot 7"};
    progress << storeProgress("Mass upload", 7) << "Mass upload 2/3 · slot 4" << storeProgress("Mass upload", 4)
             << "Mass upload 3/3 · slot 2" << storeProgress("Mass upload", 2)
             << "3 slot uploaded · recalling slot 1 before LIVE resumes"
             << "Mass Upload · slot 1 refresh handshake" << readbackProgress("Mass Upload")
             << "Mass upload complete · slot 1 active · 939-byte resync complete";
    EXPECT_EQ(rig.ops.progress, progress);
    EXPECT_EQ(rig.presets->activeSlot(), 1);
    // After the final recall the engine's memory starts with the image now in slot 1 (index 0).
    EXPECT_EQ(rig.ops.memories.first().left(656), sim.processor.slot(0));
    EXPECT_TRUE(rig.manager.liveEnabled());
}

TEST_F(StoreTest, MassUploadOfTheTenBuiltInsFromTheBridgeList)
{
    connectUsb();
    const QStringList names{"01_ALL_GENRE.t388", "02_BROADCAST.t388",    "03_DANGDUT_SUPREME.t388",
                            "04_ROCK.t388",      "05_POP_KENANGAN.t388", "06_QORI_SHOLAWAT.t388",
                            "07_JAZZ.t388",      "08_BLUES.t388",        "09_ACOUSTIC.t388",
                            "10_REGGAE.t388"};
    QVariantList paths;
    for (const QString &name : names)
        paths << QStringLiteral(":/presets/") + name;
    auto *bridge = qobject_cast<T388PresetFileBridge *>(rig.manager.presetFileBridge());
    // The bridge turns each file path into an upload entry with a 656-byte image; anything fewer
    // than ten means a file was refused, whose reason is printed.
    const QVariantList entries = bridge->buildTransferUploadEntries(paths);
    ASSERT_EQ(entries.size(), 10) << bridge->lastError().toStdString();

    rig.presets->massUploadSlotImages(entries);
    // Ten stores of 13 frames plus the resync take longer than the default wait, hence 30 seconds.
    ASSERT_TRUE(rig.waitForEnd(30000));
    ASSERT_TRUE(rig.ops.failed.isEmpty()) << rig.ops.failed.first().second.toStdString();
    EXPECT_EQ(rig.ops.completed, (QList<QPair<QString, int>>{{"Mass Upload", 1}}));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sim.processor.slot(i), presetToSlotImage(builtInFile(qPrintable(names.at(i)))))
            << names.at(i).toStdString();
    QList<int> order;
    for (const SimFrame &f : sim.processor.frames(0x43))
        order << quint8(f.arguments.at(0)) + 1;
    EXPECT_EQ(order, (QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(rig.ops.progress.first(), "Mass upload · 10 slot");
    EXPECT_TRUE(rig.ops.progress.contains("10 slot uploaded · recalling slot 1 before LIVE resumes"));
    // Slot 1 is active again and its image reached the engine.
    EXPECT_EQ(rig.ops.memories.last().left(656), sim.processor.slot(0));
    EXPECT_TRUE(rig.manager.liveEnabled());
}

TEST_F(StoreTest, MassUploadWaitsForEachBeginAnswer)
{
    connectUsb();
    // The processor answers late: the first chunk still only follows the begin's answer.
    SimFaults faults;
    faults.latencyMs = 60;
    sim.processor.setFaults(faults);
    // One entry is enough: unlike Save, each begin's answer is awaited before the first chunk.
    rig.presets->massUploadSlotImages({entry(3, patternedSlot(3))});
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_EQ(rig.ops.completed.size(), 1);
    const QList<SimFrame> store = storeSequence(sim.processor.frames());
    ASSERT_EQ(store.size(), 13);
    // With 60 ms latency the first chunk may not follow the begin sooner than that; the 1 ms
    // margin allows for timer rounding.
    EXPECT_GE(store.at(1).elapsedMs - store.at(0).elapsedMs, 60 - 1);
}

TEST_F(StoreTest, MassUploadEntriesAreReadDeduplicatedAndClamped)
{
    connectUsb();
    const QByteArray first = patternedSlot(1), second = patternedSlot(2), high = patternedSlot(9);
    // Expected outcome: slots 3, 1, 10 and 6, stored as 10, 6, 3, 1; the duplicate slot 3 and the
    // slot 0 entry are dropped before any image is checked.
    rig.presets->massUploadSlotImages({
        entry(3, first),
        entry(3, QByteArray(10, 'x')), // the slot is taken: skipped, its image never checked
        entry(QVariant(), second),     // no slot: slot 1
        entry(0, patternedSlot(5)),    // slot 0 is slot 1, already taken
        entry(15, high),               // slot 10
        entry(QStringLiteral("6"), patternedSlot(6)),
    });
    ASSERT_TRUE(rig.waitForEnd());
    ASSERT_TRUE(rig.ops.failed.isEmpty()) << rig.ops.failed.first().second.toStdString();
    QList<int> order;
    for (const SimFrame &f : sim.processor.frames(0x43))
        order << quint8(f.arguments.at(0)) + 1;
    EXPECT_EQ(order, (QList<int>{10, 6, 3, 1}));
    EXPECT_EQ(sim.processor.slot(2), first);
    EXPECT_EQ(sim.processor.slot(0), second);
    EXPECT_EQ(sim.processor.slot(9), high);
    // The first progress line counts only the four entries that survived.
    EXPECT_EQ(rig.ops.progress.first(), "Mass upload · 4 slot");
}

// ---- refusals ---------------------------------------------------------------------------

TEST_F(PresetManagerTest, StoresAreRefusedOverBluetooth)
{
    // Bluetooth link on port COM7; every store operation must be refused on it.
    BtSim sim(QStringLiteral("COM7"));
    Rig rig;
    ASSERT_TRUE(rig.connectNow());
    sim.processor.clearFrames();
    rig.presets->saveCurrentToSlot(1);
    rig.presets->uploadSlotImage(1, patternedSlot(1));
    rig.presets->massUploadSlotImages({entry(1, patternedSlot(1))});
    // All three refusals happen at once, with no wait between requests, so none of them starts any
    // work.
    EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{
                                  {"Save", kSaveUsbOnly}, {"Upload", kUploadUsbOnly}, {"Mass Upload", kMassUsbOnly}}));
    // Each refusal overwrites the last error, leaving the Mass Upload text from the final request.
    EXPECT_EQ(rig.manager.lastError(), kMassUsbOnly);
    EXPECT_EQ(rig.manager.status(), "connected");
    EXPECT_TRUE(rig.manager.liveEnabled());
    EXPECT_FALSE(rig.presets->busy());
    EXPECT_TRUE(rig.presets->progress().isEmpty());
    EXPECT_EQ(rig.ops.count("busy:"), 0);
    // Gives any wrongly queued frames time to reach the simulator before checking that only
    // heartbeats (0x1C) did.
    QTest::qWait(30);
    for (const SimFrame &f : sim.processor.frames())
        EXPECT_EQ(f.command, 0x1C) << "only heartbeats reach the processor";
}

TEST_F(PresetManagerTest, StoresAreRefusedOverUsbWhileNotConnected)
{
    UsbSim sim;
    // No connectNow here: the USB rig stays disconnected and the same USB-only texts are expected.
    Rig rig(Link::Usb);
    rig.presets->saveCurrentToSlot(1);
    rig.presets->uploadSlotImage(1, patternedSlot(1));
    rig.presets->massUploadSlotImages({entry(1, patternedSlot(1))});
    EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{
                                  {"Save", kSaveUsbOnly}, {"Upload", kUploadUsbOnly}, {"Mass Upload", kMassUsbOnly}}));
    EXPECT_EQ(rig.manager.status(), "disconnected");
}

TEST_F(StoreTest, BadRequestsAreRefusedAndChangeNothing)
{
    connectUsb();
    const QByteArray file = builtInFile("01_ALL_GENRE.t388");
    // A whole preset file is 1144 bytes, which the upload's size check must reject against the
    // 656-byte image.
    ASSERT_EQ(file.size(), 1144);
    const struct
    {
        const char *name;
        std::function<void()> request;
        QString kind;
        QString text;
    } cases[] = {
        {"a whole preset file", [&] { rig.presets->uploadSlotImage(2, file); }, "Upload",
         "Upload membutuhkan native slot image 0x0290 (656) byte, bukan 1144 byte."},
        {"an empty image", [&] { rig.presets->uploadSlotImage(2, QByteArray()); }, "Upload",
         "Upload membutuhkan native slot image 0x0290 (656) byte, bukan 0 byte."},
        {"a mass entry too short",
         [&] {
             // The first entry is valid, yet the whole list is refused: every entry is checked
             // before anything is sent.
             rig.presets->massUploadSlotImages({entry(4, patternedSlot(4)), entry(8, QByteArray(655, '\0'))});
         },
         "Mass Upload", "Mass Upload slot 8 harus membawa image 0x0290 (656) byte, bukan 655 byte."},
        {"a mass entry without image", [&] { rig.presets->massUploadSlotImages({entry(2, QByteArray())}); },
         "Mass Upload", "Mass Upload slot 2 harus membawa image 0x0290 (656) byte, bukan 0 byte."},
        {"an empty list", [&] { rig.presets->massUploadSlotImages({}); }, "Mass Upload",
         "Tidak ada slot image valid untuk Mass Upload."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the recorded operations so each case is checked on its own.
        rig.ops.clear();
        c.request();
        EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{{c.kind, c.text}}));
        EXPECT_EQ(rig.manager.lastError(), c.text);
        EXPECT_EQ(rig.manager.status(), "connected");
        EXPECT_TRUE(rig.manager.liveEnabled());
        EXPECT_FALSE(rig.presets->busy());
        EXPECT_EQ(rig.ops.count("busy:"), 0);
        // A refused request emits neither busy nor progress, so the interface never shows it as
        // running.
        EXPECT_EQ(rig.ops.count("progress:"), 0);
    }
    QTest::qWait(30);
    // Only heartbeats (0x1C) may reach the processor after any of these refusals.
    for (const SimFrame &f : sim.processor.frames())
        EXPECT_EQ(f.command, 0x1C);
}

TEST_F(StoreTest, RecallWhileSaveRunsIsRefusedAndTheSaveGoesOn)
{
    connectUsb();
    // The two requests come as the processor reads the save's third read request.
    bool asked = false;
    QObject context;
    // Fires once, when the save's third read (0x40) reaches the processor, so both requests land
    // while the save is running.
    atFrame(sim.processor, 0x40, 3, &context, asked, [&] {
        rig.presets->recallMode(2);
        rig.presets->uploadSlotImage(2, patternedSlot(2));
    });
    rig.presets->saveCurrentToSlot(6);
    // Stops waiting either when the trigger fired or when the save ended without reaching it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked || !rig.presets->busy(); }, kOperationWaitMs));
    ASSERT_TRUE(asked) << "the save ended before its third read request, where the requests were to come: "
                       << rig.ops.progress.join(" | ").toStdString();
    // A recall and an upload during a save are each refused with the busy text, in the order
    // asked.
    EXPECT_EQ(rig.ops.failed, (QList<QPair<QString, QString>>{{"Recall", kBusy}, {"Upload", kBusy}}));
    EXPECT_EQ(rig.manager.lastError(), kBusy);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.ops.completed.isEmpty(); }, kOperationWaitMs));
    EXPECT_EQ(rig.ops.completed, (QList<QPair<QString, int>>{{"Save", 6}}));
    // No recall frame (0x01) was sent: the refused recall left no trace and Save itself never
    // recalls.
    EXPECT_TRUE(sim.processor.frames(0x01).isEmpty());
    EXPECT_EQ(rig.manager.status(), "connected");
}

// ---- failures ---------------------------------------------------------------------------

TEST_F(StoreTest, StoreFailuresSetTheirTextAndDropTheLink)
{
    // Answers counted from the request: Upload's begin answer is the 1st, chunk k the (k+1)th,
    // the commit the 13th; Mass Upload's likewise. The answer time-out that is the subject is
    // short from the unanswered request on (timedOut); the connect and every step answered
    // before it keep the patient ones.
    const struct
    {
        const char *name;
        bool mass;
        int dropAnswer;
        QString kind;
        QString text;
        QString timedOut;
        // Pointer to the LinkTimings member whose answer time-out the case shortens and then
        // measures.
        int LinkTimings::*timeout;
    } cases[] = {
        {"mass begin", true, 1, "Mass Upload", "Timeout menunggu Store begin RSP 0xBE slot 8.",
         "Store begin slot 8 · 656 bytes", &LinkTimings::presetStoreAnswerMs},
        {"third chunk", false, 4, "Upload", "Timeout menunggu Store chunk RSP 0xBD slot 8 offset 0x0078.",
         "Store slot 8 · 0x0078 · 60 bytes", &LinkTimings::presetStoreAnswerMs},
        {"last chunk", true, 12, "Mass Upload", "Timeout menunggu Store chunk RSP 0xBD slot 8 offset 0x0258.",
         "Store slot 8 · 0x0258 · 56 bytes", &LinkTimings::presetStoreAnswerMs},
        {"commit", false, 13, "Upload", "Timeout menunggu Store commit RSP 0xBC slot 8.", "Store commit slot 8",
         &LinkTimings::presetStoreAnswerMs},
        {"refresh handshake after upload", false, 14, "Upload", "Timeout menunggu RSP 0xC0 setelah Recall.",
         "Recall refresh handshake · mask 0x03", &LinkTimings::presetHandshakeAnswerMs},
        {"read after mass upload", true, 16, "Mass Upload", "Timeout P2 readback di 0x003a; LIVE tetap OFF.",
         "P2 read 0x003a len 58", &LinkTimings::presetReadBlockAnswerMs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from patient timings, since shortTimeoutFrom changes them for the rig
        // before it.
        setLinkTimingsForTesting(patientTimings());
        UsbSim sim2;
        Rig r(Link::Usb);
        ASSERT_TRUE(r.connectNow());
        bool shortened = false;
        QObject context; // made after what its connections write, so they end first
        // Shortens the chosen time-out only once the labelled frame is sent, so the connect and
        // earlier steps keep the long ones.
        shortTimeoutFrom(r.manager, c.timedOut, c.timeout, &context, shortened);
        SimFaults faults;
        faults.dropAnswer = c.dropAnswer;
        sim2.processor.setFaults(faults);
        // Every case stores slot 8, which is why the expected texts name slot 8.
        if (c.mass)
            r.presets->massUploadSlotImages({entry(8, patternedSlot(8))});
        else
            r.presets->uploadSlotImage(8, patternedSlot(8));
        ASSERT_TRUE(r.waitForEnd());
        EXPECT_TRUE(shortened) << "the operation ended before \"" << c.timedOut.toStdString()
                               << "\", whose answer was to time out: " << r.ops.events.join(" | ").toStdString();
        // scaledTimings().*c.timeout selects the same member from the scaled timings to check how
        // long the failure took.
        expectTimedOutAfter(r.rec, c.timedOut, c.text, scaledTimings().*c.timeout);
        EXPECT_EQ(r.ops.failed, (QList<QPair<QString, QString>>{{c.kind, c.text}}));
        EXPECT_EQ(r.presets->progress(), c.kind + " failed");
        EXPECT_EQ(r.manager.lastError(), c.text);
        // A timed-out store drops the link: status becomes error and LIVE stays off.
        EXPECT_EQ(r.manager.status(), "error");
        EXPECT_FALSE(r.presets->busy());
        EXPECT_FALSE(r.manager.liveEnabled());
    }
}

TEST_F(StoreTest, ShortCaptureBlockFailsTheSaveBeforeAnyStore)
{
    connectUsb();
    SimFaults faults;
    // The first read block comes back 10 bytes short, 48 of 58, and Save must stop before sending
    // any store frame.
    faults.shortReadBytes = 10;
    sim.processor.setFaults(faults);
    rig.presets->saveCurrentToSlot(3);
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_EQ(rig.ops.failed,
              (QList<QPair<QString, QString>>{{"Save", "P2 readback block 0x0000 terlalu pendek: 48/58 byte."}}));
    EXPECT_TRUE(storeSequence(sim.processor.frames()).isEmpty());
    EXPECT_EQ(rig.manager.status(), "error");
}

TEST_F(StoreTest, LinkDropMidStoreEndsItSilently)
{
    connectUsb();
    bool hungUp = false;
    QString progressAtDrop;
    QObject context; // made after what its connections write, so they end first
    // The line goes down as the processor reads the second slot's third chunk.
    atFrame(sim.processor, 0x42, 14, &context, hungUp, [&] { sim.hid.hangUp(); });
    // The progress as it stood when the link went away (an answer in flight may still
    // have moved it on after the hang-up).
    QObject::connect(&rig.manager, &T388DeviceManager::statusChanged, &context, [&] {
        // Only the first status change is kept, the moment the link went down.
        if (progressAtDrop.isEmpty())
            progressAtDrop = rig.presets->progress();
    });
    rig.presets->massUploadSlotImages({entry(5, patternedSlot(5)), entry(6, patternedSlot(6))});
    // waitUntilIdle rather than waitForEnd, since a dropped link ends the operation with neither
    // completion nor failure.
    ASSERT_TRUE(rig.waitUntilIdle());
    ASSERT_TRUE(hungUp) << "the upload ended before the second slot's third chunk, where the line was to go down: "
                        << rig.ops.progress.join(" | ").toStdString();
    const QString progressBefore = progressAtDrop;
    // Waits past the store answer time-out so a late time-out failure would show up.
    QTest::qWait(linkTimings().presetStoreAnswerMs + 100);
    EXPECT_TRUE(rig.ops.failed.isEmpty());
    EXPECT_TRUE(rig.ops.completed.isEmpty());
    EXPECT_EQ(rig.presets->progress(), progressBefore);
    EXPECT_EQ(rig.manager.status(), "error");
    EXPECT_FALSE(rig.manager.lastError().isEmpty()) << "the link's own text stays";
    // The slot committed before the drop keeps its new image; nothing is rolled back.
    EXPECT_EQ(sim.processor.slot(5), patternedSlot(6));
}

// ---- protocol log and support report ----------------------------------------------------

TEST_F(StoreTest, StoreFramesAreRedactedInTheLogAndTheReportShowsTheOperation)
{
    connectUsb();
    const QByteArray image = patternedSlot(3);
    std::optional<QString> txDuringStore;
    std::optional<QString> redactedTxDuringStore;
    QObject::connect(&sim.processor, &t388sim::SimProcessor::frameReceived, &rig.ops.context, [&](const SimFrame &f) {
        // Captures the last TX once, at the first chunk (0x42), while a store frame is still the
        // most recent one sent.
        if (f.command == 0x42 && !txDuringStore) {
            txDuringStore = rig.manager.lastTx();
            redactedTxDuringStore = rig.manager.redactedLastTx();
        }
    });
    rig.presets->uploadSlotImage(3, image);
    ASSERT_TRUE(rig.waitForEnd());
    ASSERT_EQ(rig.ops.completed.size(), 1);

    // While a store frame was the last one sent, the property had its bytes and the
    // report's copy the redaction.
    ASSERT_TRUE(txDuringStore.has_value());
    // The unredacted property holds the hex of the chunk at offset 0 with the first 60 image
    // bytes.
    EXPECT_EQ(*txDuringStore, hexBytes(widenFrameLength(buildStoreChunkFrame(0, image.left(60)))));
    EXPECT_EQ(*redactedTxDuringStore, "[REDACTED PRESET PAYLOAD]");

    int storeLines = 0;
    int readAnswers = 0;
    // Bytes of the second chunk must never appear in any log line.
    const QString imageHex = hexBytes(image.mid(60, 60));
    for (const QString &line : rig.manager.protocolLog()) {
        EXPECT_FALSE(line.contains(imageHex)) << line.toStdString();
        if (line.contains(" TX Store ")) {
            ++storeLines;
            EXPECT_TRUE(line.endsWith(" | [REDACTED PRESET PAYLOAD]")) << line.toStdString();
        }
        // Read answers carry active memory and are redacted too.
        if (line.contains(" RX RSP 0XBF")) {
            ++readAnswers;
            EXPECT_TRUE(line.endsWith(" | [REDACTED ACTIVE MEMORY]")) << line.toStdString();
        }
        if (line.contains(" TX Upload final recall slot 3 · mask 0x03")) {
            // The recall frame holds no preset payload, so its line ends with its full hex.
            EXPECT_TRUE(line.endsWith(" | " + hexBytes(widenFrameLength(buildRecallFrame(3, 3)))))
                << line.toStdString();
        }
    }
    // One line per store frame: 1 begin, 11 chunks, 1 commit.
    EXPECT_EQ(storeLines, 13);
    EXPECT_EQ(readAnswers, 2 * 17) << "the connect's readback and the upload's";

    // The support report shows the finished operation: not busy, slot 3 active and the final
    // progress text.
    const QJsonObject report = QJsonDocument::fromJson(rig.manager.supportReportJson()).object();
    EXPECT_EQ(report["presetOperation"].toObject(),
              (QJsonObject{{"busy", false},
                           {"activeSlot", 3},
                           {"progress", "Upload slot 3 · device activated and 939-byte resync complete"}}));
}
