#pragma once
// Shared by every fuzz target: an input reader that never runs past the data, and a check
// that aborts with a message, which libFuzzer (and the plain replay runner) treat as a
// crash and keep the input of.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(condition, ...)                                                                                     \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "invariant failed at %s:%d: %s\n", __FILE__, __LINE__, #condition);                   \
            std::fprintf(stderr, "  " __VA_ARGS__);                                                                    \
            std::fprintf(stderr, "\n");                                                                                \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// Reads small values off the front of the input; once it is used up every read gives 0
// (or an empty array), so a target can decode any input, even an empty one.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool atEnd() const { return m_pos >= m_size; }
    size_t remaining() const { return m_size - m_pos; }

    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t word()
    {
        const uint16_t low = byte();
        return uint16_t(low | (uint16_t(byte()) << 8));
    }
    // A value from a small table, chosen by one byte.
    template <typename T, size_t N>
    const T &pick(const T (&table)[N])
    {
        return table[byte() % N];
    }
    // Up to max bytes, the count taken from one byte.
    QByteArray bytes(int max)
    {
        const int wanted = max > 0 ? byte() % (max + 1) : 0;
        const int count = int(qMin<size_t>(size_t(wanted), remaining()));
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), count);
        m_pos += size_t(count);
        return out;
    }
    QByteArray rest()
    {
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), int(remaining()));
        m_pos = m_size;
        return out;
    }
    // Any double, NaN and infinities included: sometimes a raw bit pattern, mostly a value
    // near the ranges the code cares about.
    double number()
    {
        switch (byte() % 6) {
        case 0: {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits |= uint64_t(byte()) << (8 * i);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case 1:
            return double(int16_t(word()));
        case 2:
            return double(int16_t(word())) / 10.0;
        case 3:
            return double(word());
        case 4:
            return double(int8_t(byte())) + 0.5;
        default:
            return double(int8_t(byte())) / 4.0;
        }
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

inline QString fuzzHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.left(64).toHex(' '));
}
