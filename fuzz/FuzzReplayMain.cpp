// The fuzz targets without libFuzzer: replays every file of the given folders, then runs a
// fixed number of inputs mutated from them with a seeded generator. Built with the normal
// compiler so the default test suite exercises each target's invariants quickly; the real
// coverage-guided runs use the libFuzzer build (tools/run-fuzz.sh).
//
//   replay_<target> [-runs=N] [-seed=S] [-max_len=L] <folder or file>...
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

// Supplied by the fuzz target this runner is linked with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Weak, so it is null when the target defines no initializer; main checks it before calling.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace {

// The input being run, or null between runs; read by the SIGABRT handler.
const QByteArray *g_current = nullptr;

// A failed invariant aborts: keep the input that did it, as libFuzzer would.
void saveCurrentInput(int)
{
    // An abort outside runOne finds null and writes nothing; the file goes to the working
    // directory and replaces an earlier one.
    if (g_current) {
        if (FILE *out = std::fopen("crash-input", "wb")) {
            std::fwrite(g_current->constData(), 1, size_t(g_current->size()), out);
            std::fclose(out);
            std::fprintf(stderr, "failing input (%d bytes) written to crash-input\n", int(g_current->size()));
        }
    }
    // Restores the default action before returning, so the abort in progress ends the process
    // instead of reaching this handler again.
    std::signal(SIGABRT, SIG_DFL);
}

void runOne(const QByteArray &input)
{
    // Set before the call so an abort inside the target finds the input, and cleared afterwards.
    g_current = &input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    g_current = nullptr;
}

QList<QByteArray> loadInputs(const QStringList &paths)
{
    QList<QByteArray> inputs;
    for (const QString &path : paths) {
        QStringList files;
        // Directories are walked through all subfolders and their files sorted, so replay order
        // does not depend on listing order; files that fail to open are skipped silently.
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            files.sort();
        } else {
            files << path;
        }
        for (const QString &name : files) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                inputs << file.readAll();
        }
    }
    return inputs;
}

class Mutator
{
public:
    Mutator(quint32 seed, int maxLength)
        : m_rng(seed)
        , m_maxLength(maxLength)
    {
    }

    // Applies one to eight steps to a copy, then truncates to the limit, which inserting steps may
    // exceed before that.
    QByteArray mutate(QByteArray data, const QList<QByteArray> &corpus)
    {
        const int steps = 1 + below(8);
        for (int i = 0; i < steps; ++i)
            step(data, corpus);
        if (data.size() > m_maxLength)
            data.truncate(m_maxLength);
        return data;
    }

    // Returns 0 for n <= 0, which keeps the modulo from dividing by zero on empty data.
    int below(int n) { return n > 0 ? int(m_rng() % quint32(n)) : 0; }

private:
    char interesting()
    {
        static const unsigned char values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x55, 0xAA, 0x10, 0x20, 0x03, 0x04};
        return char(values[below(int(sizeof values))]);
    }

    // Steps that need existing bytes do nothing on empty data, while inserting and splicing still
    // work on it.
    void step(QByteArray &data, const QList<QByteArray> &corpus)
    {
        const int size = int(data.size());
        switch (below(9)) {
        case 0: // flip one bit
            if (size) {
                const int at = below(size);
                data[at] = char(data[at] ^ (1 << below(8)));
            }
            break;
        case 1: // random byte
            if (size)
                data[below(size)] = char(below(256));
            break;
        case 2: // interesting byte
            if (size)
                data[below(size)] = interesting();
            break;
        case 3: { // insert a few random bytes
            QByteArray extra;
            for (int n = 1 + below(8); n > 0; --n)
                extra.append(char(below(256)));
            data.insert(below(size + 1), extra);
            break;
        }
        case 4: // erase a range
            if (size)
                data.remove(below(size), 1 + below(qMin(size, 16)));
            break;
        case 5: // duplicate a range somewhere else
            if (size) {
                const int from = below(size);
                // The length is at most size - from and at most 64, so the chunk never reads past
                // the end.
                const QByteArray chunk = data.mid(from, 1 + below(qMin(size - from, 64)));
                data.insert(below(size + 1), chunk);
            }
            break;
        case 6: // splice in a piece of another input
            if (!corpus.isEmpty()) {
                const QByteArray &other = corpus.at(below(int(corpus.size())));
                if (!other.isEmpty()) {
                    const int from = below(int(other.size()));
                    // The piece likewise ends no later than the other input's end.
                    data.insert(below(size + 1), other.mid(from, 1 + below(int(other.size()) - from)));
                }
            }
            break;
        case 7: // cut the tail
            if (size)
                data.truncate(below(size + 1));
            break;
        default: // little-endian 16-bit value somewhere
            if (size >= 2) {
                // at stops at size-2, so at+1 is in range; two thirds of values are below 5000,
                // and 4660 is written as 0x34 then 0x12.
                const int at = below(size - 1);
                const int value = below(3) == 0 ? below(65536) : below(5000);
                data[at] = char(value & 0xFF);
                data[at + 1] = char(value >> 8);
            }
            break;
        }
    }

    // Seeded from -seed, so the same seed and corpus give the same mutated inputs.
    std::mt19937 m_rng;
    int m_maxLength;
};

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    // Installed before any input runs, so every failing run leaves crash-input.
    std::signal(SIGABRT, saveCurrentInput);
    // Without -runs only the corpus and the empty input are run.
    long runs = 0;
    quint32 seed = 388;
    int maxLength = 4200;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // Options are matched by prefix, and an unparsable number reads as 0, so "-runs=x" runs no
        // mutated inputs.
        if (std::strncmp(arg, "-runs=", 6) == 0)
            runs = std::atol(arg + 6);
        else if (std::strncmp(arg, "-seed=", 6) == 0)
            seed = quint32(std::strtoul(arg + 6, nullptr, 10));
        else if (std::strncmp(arg, "-max_len=", 9) == 0)
            maxLength = std::atoi(arg + 9);
        else if (arg[0] == '-')
            std::fprintf(stderr, "ignoring option %s\n", arg);
        else
            paths << QString::fromLocal8Bit(arg);
    }

    const QList<QByteArray> corpus = loadInputs(paths);
    for (const QByteArray &input : corpus)
        runOne(input);
    // The empty input always runs once after the corpus, hence the +1 in the final count.
    runOne(QByteArray());

    Mutator mutator(seed, maxLength);
    for (long i = 0; i < runs; ++i) {
        QByteArray base;
        // With a corpus, seven runs in eight start from one of its inputs; otherwise the base is 0
        // to 63 random bytes.
        if (!corpus.isEmpty() && mutator.below(8) != 0)
            base = corpus.at(mutator.below(int(corpus.size())));
        else
            for (int n = mutator.below(64); n > 0; --n)
                base.append(char(mutator.below(256)));
        runOne(mutator.mutate(base, corpus));
    }
    // Reached only when no check aborted, since a failed check ends the process.
    std::printf("%d corpus inputs and %ld mutated inputs passed (seed %u)\n", int(corpus.size()) + 1, runs, seed);
    return 0;
}
