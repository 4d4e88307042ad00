/*
 * Turns a Message into one flat frame and back. Fields are copied in the machine's own byte order
 * without padding, so put and Reader must handle them in the same sequence. A stream reader first
 * calls frameSize on the four prefix bytes to learn how much to collect, then hands the whole
 * frame to decode.
 */
#include "kdriver/wire/WireMessage.h"

#include <cstring>

namespace tw::wire {
namespace {

template <typename T> void put(std::vector<uint8_t>& out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}
    template <typename T> bool get(T& value)
    {
        // pos_ never passes the end, so the subtraction cannot wrap. Comparing pos_ + count with
        // the size could.
        if (data_.size() - pos_ < sizeof(T))
            return false;
        std::memcpy(&value, data_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    bool bytes(std::vector<uint8_t>& out, size_t count)
    {
        if (data_.size() - pos_ < count)
            return false;
        out.assign(data_.begin() + pos_, data_.begin() + pos_ + count);
        pos_ += count;
        return true;
    }
    bool atEnd() const { return pos_ == data_.size(); }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// Relies on the kinds being numbered without gaps; a kind added after the last one must replace it
// here, or decode rejects it.
bool knownKind(uint16_t kind) { return kind >= uint16_t(Kind::Reply) && kind <= uint16_t(Kind::AttachCallChannel); }

} // namespace

std::vector<uint8_t> encode(const Message& message, uint32_t maxSize)
{
    // Two scalars and a 3-byte blob make 19 + 16 + 3 = 38 bytes, with a prefix of 34, as the
    // prefix does not count itself.
    const size_t total = kHeaderSize + message.scalars.size() * 8 + message.blob.size();
    if (message.scalars.size() > kMaxScalars || total > maxSize)
        return {};
    std::vector<uint8_t> out;
    out.reserve(total);
    put(out, uint32_t(total - 4));
    put(out, uint16_t(message.kind));
    put(out, message.code);
    put(out, message.arg);
    put(out, uint8_t(message.scalars.size()));
    for (uint64_t scalar : message.scalars)
        put(out, scalar);
    put(out, uint32_t(message.blob.size()));
    out.insert(out.end(), message.blob.begin(), message.blob.end());
    return out;
}

std::optional<uint32_t> frameSize(std::span<const uint8_t, 4> prefix, uint32_t maxSize)
{
    uint32_t length = 0;
    std::memcpy(&length, prefix.data(), 4);
    // The smallest length is 15, a frame with no scalars and no blob.
    if (length < kHeaderSize - 4 || length > maxSize - 4)
        return std::nullopt;
    return length + 4;
}

std::optional<Message> decode(std::span<const uint8_t> frame, uint32_t maxSize)
{
    if (frame.size() < 4 || frame.size() > maxSize)
        return std::nullopt;
    Reader reader(frame);
    uint32_t length = 0;
    uint16_t kind = 0;
    uint8_t scalarCount = 0;
    Message message;
    // The operands run left to right and so read the fields in wire order. The scalar count is
    // checked before it sizes the vector.
    if (!reader.get(length) || length != frame.size() - 4 || !reader.get(kind) || !knownKind(kind) ||
        !reader.get(message.code) || !reader.get(message.arg) || !reader.get(scalarCount) ||
        scalarCount > kMaxScalars)
        return std::nullopt;
    message.kind = Kind(kind);
    message.scalars.resize(scalarCount);
    for (uint64_t& scalar : message.scalars)
        if (!reader.get(scalar))
            return std::nullopt;
    uint32_t blobSize = 0;
    // bytes checks the claimed size against what is left before it allocates, and atEnd rejects
    // bytes after the blob.
    if (!reader.get(blobSize) || !reader.bytes(message.blob, blobSize) || !reader.atEnd())
        return std::nullopt;
    return message;
}

} // namespace tw::wire
