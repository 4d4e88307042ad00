// The driver's reader of a client's socket, with the bytes arriving in
// pieces of any size: it takes the same frames, in the same order, as
// decoding the whole stream at once, and stops at the same bad one.
#include "kdriver/wire/FrameReader.h"

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using tw::wire::Message;
using tw::wire::Received;

constexpr uint32_t kMax = tw::wire::kMaxRequestSize;

bool same(const Message& a, const Message& b)
{
    return a.kind == b.kind && a.code == b.code && a.arg == b.arg && a.scalars == b.scalars && a.blob == b.blob;
}

// The frames of the whole stream, up to and with the first bad one.
std::vector<Received> decodeAtOnce(const uint8_t* data, size_t size)
{
    std::vector<Received> frames;
    for (size_t at = 0; size - at >= 4;) {
        Received frame;
        frame.status = Received::Malformed;
        const std::optional<uint32_t> length = tw::wire::frameSize(std::span<const uint8_t, 4>(data + at, 4), kMax);
        if (length && *length > size - at)
            break; // not whole yet
        if (length)
            if (std::optional<Message> message = tw::wire::decode(std::span(data + at, *length), kMax)) {
                frame.status = Received::Ok;
                frame.message = std::move(*message);
            }
        frames.push_back(std::move(frame));
        if (frames.back().status != Received::Ok)
            break;
        at += *length;
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    // The first byte seeds the sizes of the pieces; the rest is the stream.
    if (inputSize < 1)
        return 0;
    unsigned seed = input[0];
    const uint8_t* data = input + 1;
    const size_t size = inputSize - 1;
    const std::vector<Received> expected = decodeAtOnce(data, size);

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair) != 0)
        return 0;
    tw::wire::FrameReader reader;
    std::vector<Received> got;
    bool bad = false;
    for (size_t sent = 0; sent < size && !bad;) {
        seed = seed * 1103515245 + 12345;
        const size_t piece = std::min<size_t>(size - sent, 1 + (seed >> 16) % 97);
        if (send(pair[0], data + sent, piece, MSG_NOSIGNAL) != ssize_t(piece))
            break;
        sent += piece;
        while (!bad && reader.pull(pair[1], kMax) == tw::wire::FrameReader::Pulled::Data)
            while (std::optional<Received> frame = reader.take(kMax)) {
                bad = frame->status != Received::Ok;
                got.push_back(std::move(*frame));
                if (bad)
                    break;
            }
    }
    close(pair[0]);
    close(pair[1]);
    if (got.size() != expected.size())
        std::abort();
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].status != expected[i].status ||
            (got[i].status == Received::Ok && !same(got[i].message, expected[i].message)))
            std::abort();
    return 0;
}
