// Protocol core figures: response parser time on pathological and normal streams,
// and the cost of each frame builder.

#include "link/Frames.h"
#include "link/LinkFrames.h"
#include "link/LiveFrames.h"
#include "link/ResponseParser.h"

#include <benchmark/benchmark.h>

namespace {

// Fixed frame placed after the zero-length run; BM_ParserZeroLengthRun passes only when feed
// returns exactly one response for the whole stream, so this frame must survive the run.
const QByteArray kStatus = QByteArray::fromHex("55 02 00 E3 01 1A");

// One read block answer as the device sends it: 58 payload bytes, 63 on the wire.
QByteArray readAnswer(int i)
{
    // Each answer's 58 payload bytes all equal char(i), so neighbouring frames in a stream differ
    // in content.
    return buildResponseFrame(0xBF, QByteArray(58, char(i)));
}

QByteArray readAnswerStream(int frames)
{
    QByteArray stream;
    // Reserving 63 bytes per answer avoids regrowth while appending; 1024 frames take 64512 bytes.
    stream.reserve(frames * 63);
    for (int i = 0; i < frames; ++i)
        stream.append(readAnswer(i));
    return stream;
}

// Feeds the stream in pieces of the given size; returns how many responses came out.
qsizetype feed(const QByteArray &stream, qsizetype piece)
{
    // The buffer lives across all pieces, so whatever parseResponseStream keeps in it carries over
    // into the next call. This lets a frame split over several pieces still come out once.
    QByteArray buffer;
    qsizetype responses = 0;
    // mid() past the end returns only the remaining bytes. A piece of 1 << 30 therefore hands the
    // whole stream over in a single call.
    for (qsizetype at = 0; at < stream.size(); at += piece)
        responses += parseResponseStream(buffer, stream.mid(at, piece)).size();
    return responses;
}

// A long run of 55 00 00: every start byte has length 0 and is dropped one at a time.
void BM_ParserZeroLengthRun(benchmark::State &state)
{
    // The stream is 3 bytes per triple plus the 6-byte status frame; 1024 triples give 3078 bytes.
    QByteArray stream;
    for (int64_t i = 0; i < state.range(0); ++i)
        stream.append("\x55\x00\x00", 3);
    stream.append(kStatus);
    const qsizetype piece = state.range(1);
    for (auto _ : state) {
        // The count is checked on every iteration, so a parser that loses the trailing frame fails
        // the run instead of only getting faster.
        const qsizetype got = feed(stream, piece);
        if (got != 1)
            state.SkipWithError("status frame lost");
    }
    // N is the triple count, so the oN fit shows whether dropping the run one start byte at a time
    // stays linear.
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
// CreateRange with multiplier 4 yields 1024, 4096, 16384, 65536 and 262144 triples, each fed in
// one call.
BENCHMARK(BM_ParserZeroLengthRun)
    ->ArgNames({"triples", "piece"})
    ->ArgsProduct({benchmark::CreateRange(1 << 10, 1 << 18, 4), {1 << 30}})
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ParserZeroLengthRun)
    ->Name("BM_ParserZeroLengthRun_4096B")
    ->ArgNames({"triples", "piece"})
    ->ArgsProduct({benchmark::CreateRange(1 << 10, 1 << 18, 4), {4096}})
    ->Complexity(benchmark::oN);
// Feeding one byte per call makes one call per byte, so the top size stops at 65536 triples to
// keep the run time bounded.
BENCHMARK(BM_ParserZeroLengthRun)
    ->Name("BM_ParserZeroLengthRun_1B")
    ->ArgNames({"triples", "piece"})
    ->ArgsProduct({benchmark::CreateRange(1 << 10, 1 << 16, 4), {1}})
    ->Complexity(benchmark::oN);

// A stray 55 claiming 4096 bytes swallows the next 4100 bytes; the real frames after it
// must still come out at the normal rate.
void BM_ParserStrayLongLength(benchmark::State &state)
{
    QByteArray stream = QByteArray::fromHex("55 00 10");
    stream.append(readAnswerStream(int(state.range(0))));
    const qsizetype piece = state.range(1);
    // No count check here; DoNotOptimize only keeps the parse result from being discarded.
    for (auto _ : state)
        benchmark::DoNotOptimize(feed(stream, piece));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
// Measures 256, 1024, 4096, 16384 and 65536 answers after the stray start, each in 64-byte pieces.
BENCHMARK(BM_ParserStrayLongLength)
    ->ArgNames({"frames", "piece"})
    ->ArgsProduct({benchmark::CreateRange(256, 1 << 16, 4), {64}})
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ParserStrayLongLength)
    ->Name("BM_ParserStrayLongLength_1B")
    ->ArgNames({"frames", "piece"})
    ->ArgsProduct({benchmark::CreateRange(256, 1 << 14, 4), {1}})
    ->Complexity(benchmark::oN);

// Throughput of a readback-like stream of 63-byte answers in 4096-, 64- and 1-byte pieces.
void BM_ParserReadAnswers(benchmark::State &state)
{
    const QByteArray stream = readAnswerStream(1024);
    const qsizetype piece = state.range(0);
    for (auto _ : state) {
        // 1024 answers go in, so any other count means the parser dropped or split frames under
        // that piece size.
        if (feed(stream, piece) != 1024)
            state.SkipWithError("frames lost");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
    // kIsRate divides the total frame count by elapsed time, giving frames per second.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 1024, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParserReadAnswers)->ArgName("piece")->Arg(4096)->Arg(64)->Arg(1);

// ns per frame for every builder.
template <typename Build>
void runBuilder(benchmark::State &state, Build build)
{
    for (auto _ : state) {
        // The frame is built fresh each iteration, so allocation is part of the measured cost.
        QByteArray frame = build();
        // Passing the frame's data pointer to DoNotOptimize keeps the compiler from removing the
        // build.
        benchmark::DoNotOptimize(frame.constData());
    }
}

// The same 64-byte scalar block feeds the three top-record builders, so their timings compare on
// equal input.
const QByteArray kScalars = [] {
    QByteArray s(64, char(0));
    s[3] = char(0x31);
    s[27] = char(0x0B);
    return s;
}();
const QByteArray kBlock(35, char(0x5A));
// One image of kSlotImageBytes is shared by the store begin and store commit builders.
const QByteArray kImage(kSlotImageBytes, char(0x21));
const QByteArray kChunk(60, char(0x42));

void BM_BuildHeartbeat(benchmark::State &s)
{
    runBuilder(s, [] { return buildHeartbeatFrame(); });
}
void BM_BuildHandshake(benchmark::State &s)
{
    runBuilder(s, [] { return buildHandshakeFrame(); });
}
void BM_BuildReadBlock(benchmark::State &s)
{
    runBuilder(s, [] { return buildReadBlockFrame(928, 11, 99); });
}
void BM_BuildRecall(benchmark::State &s)
{
    runBuilder(s, [] { return buildRecallFrame(4, 3); });
}
void BM_BuildRefreshHandshake(benchmark::State &s)
{
    runBuilder(s, [] { return buildRefreshHandshakeFrame(3); });
}
void BM_BuildUseInitVolume(benchmark::State &s)
{
    runBuilder(s, [] { return buildUseInitVolumeFrame(true, 3); });
}
void BM_BuildStoreBegin(benchmark::State &s)
{
    const QByteArray chain = QByteArray::fromHex("12 34 36");
    // chain is captured by reference; it outlives runBuilder because both live in this function's
    // scope.
    runBuilder(s, [&chain] { return buildStoreBeginFrame(kImage, chain); });
}
void BM_BuildStoreChunk(benchmark::State &s)
{
    runBuilder(s, [] { return buildStoreChunkFrame(600, kChunk); });
}
void BM_BuildStoreCommit(benchmark::State &s)
{
    runBuilder(s, [] { return buildStoreCommitFrame(3, kImage); });
}
void BM_BuildEqBand(benchmark::State &s)
{
    // Only frequency, gain and typeName are set; every other EqBand field keeps its default.
    EqBand band;
    band.frequency = 355;
    band.gain = -11.1;
    band.typeName = QStringLiteral("LOW SHELF");
    const QString section = QStringLiteral("music");
    runBuilder(s, [&] { return buildEqBandFrame(section, 2, band); });
}
void BM_BuildCrossover(benchmark::State &s)
{
    const QString section = QStringLiteral("sub"), side = QStringLiteral("lpf"), label = QStringLiteral("LP LR 24");
    runBuilder(s, [&] { return buildCrossoverFrame(section, side, 95, label, 11); });
}
void BM_BuildOutputBlock(benchmark::State &s)
{
    OutputRecord record;
    record.lDelayMs = 3;
    const QString section = QStringLiteral("surround");
    runBuilder(s, [&] { return buildOutputBlockFrame(section, record, kBlock); });
}
void BM_BuildTopMusic(benchmark::State &s)
{
    runBuilder(s, [] { return buildTopMusicFrame(TopMusicRecord(), kScalars); });
}
void BM_BuildTopMic(benchmark::State &s)
{
    runBuilder(s, [] { return buildTopMicFrame(TopMicRecord(), kScalars); });
}
void BM_BuildTopEffect(benchmark::State &s)
{
    runBuilder(s, [] { return buildTopEffectFrame(TopEffectRecord(), kScalars); });
}
void BM_BuildMicEqLink(benchmark::State &s)
{
    runBuilder(s, [] { return buildMicEqLinkFrame(true); });
}
void BM_BuildMute(benchmark::State &s)
{
    runBuilder(s, [] { return buildMuteFrame(true); });
}
void BM_BuildPlayer(benchmark::State &s)
{
    const QString command = QStringLiteral("playPause");
    runBuilder(s, [&] { return buildPlayerFrame(command); });
}
void BM_WidenReadBlock(benchmark::State &s)
{
    // The read-block frame is built once outside the timed loop, so only widenFrameLength is
    // measured.
    const QByteArray frame = buildReadBlockFrame(0, 58, 99);
    runBuilder(s, [&] { return widenFrameLength(frame); });
}

BENCHMARK(BM_BuildHeartbeat);
BENCHMARK(BM_BuildHandshake);
BENCHMARK(BM_BuildReadBlock);
BENCHMARK(BM_BuildRecall);
BENCHMARK(BM_BuildRefreshHandshake);
BENCHMARK(BM_BuildUseInitVolume);
BENCHMARK(BM_BuildStoreBegin);
BENCHMARK(BM_BuildStoreChunk);
BENCHMARK(BM_BuildStoreCommit);
BENCHMARK(BM_BuildEqBand);
BENCHMARK(BM_BuildCrossover);
BENCHMARK(BM_BuildOutputBlock);
BENCHMARK(BM_BuildTopMusic);
BENCHMARK(BM_BuildTopMic);
BENCHMARK(BM_BuildTopEffect);
BENCHMARK(BM_BuildMicEqLink);
BENCHMARK(BM_BuildMute);
BENCHMARK(BM_BuildPlayer);
BENCHMARK(BM_WidenReadBlock);

} // namespace

// BENCHMARK_MAIN supplies main; nothing in this file creates a QCoreApplication.
BENCHMARK_MAIN();
