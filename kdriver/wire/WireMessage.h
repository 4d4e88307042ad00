#pragma once
// The driver protocol: every request and reply is one length-prefixed message
// on a SOCK_STREAM Unix socket. Both ends use this codec, so the bounds below
// are checked in one place.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tw::wire {

enum class Kind : uint16_t {
    Reply = 1,
    ListServices = 2,        // reply blob: u32 card ids of the published services; arg: event sequence
    Open = 3,                // code: card id
    Call = 4,                // code: selector; arg: output structure capacity; blob: input structure
    Subscribe = 5,           // turns the socket into a notification stream
    Published = 6,           // pushed: code card id, arg event sequence
    Terminated = 7,          // pushed: code card id, arg event sequence
    Control = 8,             // blob: JSON list of tidewell-ctl arguments; reply blob: JSON or error text
    SetNotificationPort = 9, // carries the notification descriptor
    MapMemory = 10,          // code: memory type; the reply carries the shared memory descriptor
    AttachCallChannel = 11,  // carries the call channel's memory; calls then go through it
};

constexpr uint32_t kMaxScalars = 16;
constexpr uint32_t kHeaderSize = 4 + 2 + 4 + 4 + 1 + 4; // length, kind, code, arg, scalar count, blob size
// What a client may send; the daemon drops a connection that sends more.
constexpr uint32_t kMaxRequestSize = 64 * 1024;
// Replies carry whole logs and gain tables.
constexpr uint32_t kMaxReplySize = 64 * 1024 * 1024;

struct Message {
    Kind kind = Kind::Reply;
    uint32_t code = 0;
    uint32_t arg = 0;
    std::vector<uint64_t> scalars;
    std::vector<uint8_t> blob;
};

// The whole frame, length prefix included. Empty when the message breaks a bound.
std::vector<uint8_t> encode(const Message& message, uint32_t maxSize = kMaxReplySize);

// The size of the frame that begins with these four bytes, or nothing when it
// is out of bounds.
std::optional<uint32_t> frameSize(std::span<const uint8_t, 4> prefix, uint32_t maxSize);

// Decodes one whole frame; nothing when it is malformed, of an unknown kind or
// out of bounds.
std::optional<Message> decode(std::span<const uint8_t> frame, uint32_t maxSize);

} // namespace tw::wire
