/*
 * Checks the wire codec from both sides: messages within the bounds must come back unchanged
 * through encode and decode, and those that break a bound must be refused. Encode reports a
 * refusal as an empty frame, decode and frameSize as an empty optional. The tests share only the
 * message builder and no state.
 */
#include "kdriver/wire/WireMessage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using tw::wire::Kind;
using tw::wire::Message;

Message message(Kind kind, uint32_t code, std::vector<uint64_t> scalars, std::vector<uint8_t> blob)
{
    Message m;
    m.kind = kind;
    m.code = code;
    // Derived from the code but different from it, so a codec that swaps the two fields fails;
    // code 0 gives arg 0xA5A5A5A5.
    m.arg = code ^ 0xA5A5A5A5u;
    m.scalars = std::move(scalars);
    m.blob = std::move(blob);
    return m;
}

TEST(WireCodec, RoundTrips)
{
    const std::vector<Message> cases = {
        message(Kind::Reply, 0, {}, {}),
        message(Kind::Call, 2, {64, 0xA00}, {}),
        message(Kind::Call, 7, {}, std::vector<uint8_t>(76, 0x5C)),
        message(Kind::Published, 3, {~0ull}, {}),
        message(Kind::Reply, 0xE00002BC, std::vector<uint64_t>(16, 7), std::vector<uint8_t>(952, 1)),
    };
    for (const Message& original : cases) {
        const std::vector<uint8_t> frame = tw::wire::encode(original);
        ASSERT_FALSE(frame.empty());
        const std::optional<uint32_t> size =
            tw::wire::frameSize(std::span<const uint8_t, 4>(frame.data(), 4), tw::wire::kMaxRequestSize);
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, frame.size());
        const std::optional<Message> decoded = tw::wire::decode(frame, tw::wire::kMaxRequestSize);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->kind, original.kind);
        EXPECT_EQ(decoded->code, original.code);
        EXPECT_EQ(decoded->arg, original.arg);
        EXPECT_EQ(decoded->scalars, original.scalars);
        EXPECT_EQ(decoded->blob, original.blob);
    }
}

TEST(WireCodec, EncodeRefusesWhatBreaksABound)
{
    EXPECT_TRUE(tw::wire::encode(message(Kind::Call, 0, std::vector<uint64_t>(17, 0), {})).empty());
    // A blob as large as the whole limit cannot fit, because the header bytes come on top of it.
    EXPECT_TRUE(tw::wire::encode(message(Kind::Control, 0, {}, std::vector<uint8_t>(tw::wire::kMaxRequestSize)),
                                 tw::wire::kMaxRequestSize)
                    .empty());
}

// Byte offsets in a frame: length 0, kind 4, code 6, arg 10, count 14, scalars 15.
TEST(WireCodec, DecodeRejectsMalformedFrames)
{
    const std::vector<uint8_t> good = tw::wire::encode(message(Kind::Call, 3, {1, 2}, {9, 9, 9}));
    // Overwrites bytes in a copy of the good frame without resizing it, so the edit must stay
    // within its 38 bytes: 15 before the scalars, 16 of scalars, 4 of blob length, 3 of blob.
    auto edited = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> frame = good;
        std::memcpy(frame.data() + at, bytes.data(), bytes.size());
        return frame;
    };
    // Three scalars would end at 15 + 24 = 39, one byte past the frame, while 17 exceeds the count
    // limit itself. The blob length sits at 15 + 16 = 31.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"trailing byte", [&] { auto f = good; f.push_back(0); return f; }()},
        {"length too long", edited(0, {0xFF, 0, 0, 0})},
        {"unknown kind", edited(4, {99, 0})},
        {"kind zero", edited(4, {0, 0})},
        {"too many scalars", edited(14, {17})},
        {"scalar count beyond the frame", edited(14, {3})},
        {"blob beyond the frame", edited(31, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"empty", {}},
    };
    for (const auto& [name, frame] : cases)
        EXPECT_FALSE(tw::wire::decode(frame, tw::wire::kMaxRequestSize)) << name;
}

TEST(WireCodec, FrameSizeBounds)
{
    // The prefix counts the bytes after itself, so the frame size is the prefix plus 4. Both
    // bounds are tried at the last good value and one step beyond it.
    auto sizeOf = [](uint32_t length) {
        uint8_t prefix[4];
        std::memcpy(prefix, &length, 4);
        return tw::wire::frameSize(std::span<const uint8_t, 4>(prefix, 4), tw::wire::kMaxRequestSize);
    };
    EXPECT_FALSE(sizeOf(0));
    EXPECT_FALSE(sizeOf(tw::wire::kHeaderSize - 5));
    EXPECT_EQ(sizeOf(tw::wire::kHeaderSize - 4), tw::wire::kHeaderSize);
    EXPECT_EQ(sizeOf(tw::wire::kMaxRequestSize - 4), tw::wire::kMaxRequestSize);
    EXPECT_FALSE(sizeOf(tw::wire::kMaxRequestSize - 3));
    EXPECT_FALSE(sizeOf(0xFFFFFFFF));
}

} // namespace
