#pragma once
// Every write that reached a card, in order, for tidewell-ctl log. Any
// thread may add; the lock is held only to copy entries, never to format them.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace tw::kdriver {

struct LogEntry {
    enum Kind { Register, Fifo, Dds } kind = Register;
    uint32_t card = 0;
    uint32_t first = 0;  // register address, FIFO word or DDS frequency
    uint32_t second = 0; // register value
};

class WriteLog {
public:
    // Keeps the newest entries when a client never clears it.
    static constexpr size_t kCapacity = 262144;

    void add(const LogEntry& entry);
    // The entries of one card or all; clear removes what was listed.
    nlohmann::json list(std::optional<uint32_t> card, bool clear);

private:
    std::mutex mutex_;
    std::deque<LogEntry> entries_;
};

} // namespace tw::kdriver
