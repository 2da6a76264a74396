// parseResponseStream on any byte stream delivered in any chunking. Checks that the
// responses do not depend on how the stream is cut, that they match a plain model of the
// parser's rules, and that every response is a real slice of the stream whose checksum
// flag matches its bytes.
#include "FuzzSupport.h"

#include "link/Frames.h"
#include "link/ResponseParser.h"

#include <QList>

namespace {

struct ModelResult
{
    QList<QByteArray> frames;
    QByteArray buffer;
};

// The parser's rules written out over the whole stream at once.
ModelResult modelParse(const QByteArray &stream)
{
    ModelResult result;
    QByteArray buffer = stream;
    while (buffer.size() >= 5) {
        const int start = int(buffer.indexOf(char(0x55)));
        if (start < 0) {
            buffer.clear();
            break;
        }
        buffer.remove(0, start);
        if (buffer.size() < 5)
            break;
        const int n = quint8(buffer[1]) | (quint8(buffer[2]) << 8);
        if (n == 0 || n > 4096) {
            buffer.remove(0, 1);
            continue;
        }
        if (buffer.size() < n + 4)
            break;
        result.frames << buffer.left(n + 4);
        buffer.remove(0, n + 4);
    }
    result.buffer = buffer;
    return result;
}

bool sumIsZero(const QByteArray &raw)
{
    quint8 sum = 0;
    for (int i = 1; i < raw.size(); ++i)
        sum = quint8(sum + quint8(raw[i]));
    return sum == 0;
}

QByteArray fromStartByte(const QByteArray &buffer)
{
    const int start = int(buffer.indexOf(char(0x55)));
    return start < 0 ? QByteArray() : buffer.mid(start);
}

void checkResponse(const DeviceResponse &response)
{
    const QByteArray &raw = response.raw;
    FUZZ_CHECK(raw.size() >= 5 && quint8(raw[0]) == 0x55, "raw %s", qPrintable(fuzzHex(raw)));
    const int n = quint8(raw[1]) | (quint8(raw[2]) << 8);
    FUZZ_CHECK(n >= 1 && n <= kResponseMaxLength && raw.size() == n + 4, "length %d, raw size %d", n, int(raw.size()));
    FUZZ_CHECK(response.code == quint8(raw[3]), "code");
    FUZZ_CHECK(response.payload == raw.mid(4, n - 1), "payload is not bytes 4 to n+2");
    FUZZ_CHECK(response.checksumOk == sumIsZero(raw), "checksum flag %d does not match the bytes %s",
               int(response.checksumOk), qPrintable(fuzzHex(raw)));
    FUZZ_CHECK(response.checksumOk == frameChecksumOk(raw), "checksum flag differs from frameChecksumOk");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // Up to 16 delivery sizes, used in turn; 0 stands for an empty delivery.
    QList<int> plan;
    for (int count = in.byte() % 17; count > 0; --count)
        plan << in.byte();
    const QByteArray stream = in.rest();

    QByteArray whole;
    const QList<DeviceResponse> oneShot = parseResponseStream(whole, stream);

    QByteArray buffer;
    QList<DeviceResponse> chunked;
    int pos = 0;
    int turn = 0;
    while (pos < stream.size()) {
        int length = plan.isEmpty() ? int(stream.size()) : plan.at(turn++ % plan.size());
        if (length == 0) {
            chunked += parseResponseStream(buffer, QByteArray());
            length = 1;
        }
        chunked += parseResponseStream(buffer, stream.mid(pos, length));
        pos += length;
    }

    const ModelResult model = modelParse(stream);
    FUZZ_CHECK(oneShot.size() == model.frames.size(), "one call gave %d responses, the rules %d", int(oneShot.size()),
               int(model.frames.size()));
    FUZZ_CHECK(whole == model.buffer, "buffer after one call differs from the rules");
    FUZZ_CHECK(chunked.size() == oneShot.size(), "chunked delivery gave %d responses, one call %d", int(chunked.size()),
               int(oneShot.size()));
    // A remainder of fewer than 5 bytes waits even without a start byte, so chunked delivery
    // may keep noise that one call dropped; from the first start byte on they agree.
    FUZZ_CHECK(fromStartByte(buffer) == fromStartByte(whole), "buffer depends on the chunking");

    int cursor = 0;
    for (int i = 0; i < oneShot.size(); ++i) {
        checkResponse(oneShot.at(i));
        checkResponse(chunked.at(i));
        FUZZ_CHECK(oneShot.at(i).raw == model.frames.at(i), "response %d differs from the rules", i);
        FUZZ_CHECK(chunked.at(i).raw == oneShot.at(i).raw && chunked.at(i).code == oneShot.at(i).code
                       && chunked.at(i).payload == oneShot.at(i).payload
                       && chunked.at(i).checksumOk == oneShot.at(i).checksumOk,
                   "response %d depends on the chunking", i);
        const int at = int(stream.indexOf(oneShot.at(i).raw, cursor));
        FUZZ_CHECK(at >= cursor, "response %d is not a slice of the stream after the previous one", i);
        cursor = at + int(oneShot.at(i).raw.size());
    }

    // What stays buffered is the stream's tail: a short remainder or an incomplete frame.
    for (const QByteArray *rest : {&whole, &buffer}) {
        FUZZ_CHECK(stream.endsWith(*rest) && stream.size() - rest->size() >= cursor, "buffer is not the stream's tail");
        if (rest->size() >= 5) {
            const int n = quint8(rest->at(1)) | (quint8(rest->at(2)) << 8);
            FUZZ_CHECK(quint8(rest->at(0)) == 0x55 && n >= 1 && n <= kResponseMaxLength && rest->size() < n + 4,
                       "buffer of %d bytes holds no incomplete frame", int(rest->size()));
        }
    }

    // At rest: an empty delivery returns nothing and changes nothing.
    const QByteArray before = buffer;
    FUZZ_CHECK(parseResponseStream(buffer, QByteArray()).isEmpty() && buffer == before, "empty delivery acted");

    // A well-formed frame built from the tail round-trips through a fresh buffer.
    const quint8 code = stream.isEmpty() ? 0 : quint8(stream.back());
    const QByteArray payload = stream.left(qMin<int>(int(stream.size()), kResponseMaxLength - 1));
    const QByteArray frame = buildResponseFrame(code, payload);
    QByteArray fresh;
    const QList<DeviceResponse> single = parseResponseStream(fresh, frame);
    FUZZ_CHECK(single.size() == 1 && single.at(0).checksumOk && single.at(0).code == code
                   && single.at(0).payload == payload && single.at(0).raw == frame && fresh.isEmpty(),
               "built frame of %d payload bytes does not round-trip", int(payload.size()));
    return 0;
}
