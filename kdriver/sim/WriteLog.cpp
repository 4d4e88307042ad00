/*
 * Holds card writes in a bounded queue behind one mutex and hands them out as JSON. A full queue
 * loses its oldest entry to each new one.
 */
#include "kdriver/sim/WriteLog.h"

#include <algorithm>

namespace tw::kdriver {
namespace {

nlohmann::json toJson(const LogEntry& entry)
{
    switch (entry.kind) {
    case LogEntry::Register:
        return {{"card", entry.card}, {"kind", "register"}, {"address", entry.first}, {"value", entry.second}};
    case LogEntry::Fifo:
        return {{"card", entry.card}, {"kind", "fifo"}, {"word", entry.first}};
    case LogEntry::Dds:
        break;
    }
    // Dds leaves the switch to end here, so every path returns a value.
    return {{"card", entry.card}, {"kind", "dds"}, {"frequency", entry.first}};
}

} // namespace

void WriteLog::add(const LogEntry& entry)
{
    std::lock_guard lock(mutex_);
    // One entry goes out before one comes in, so the size never passes kCapacity and testing for
    // equality is enough.
    if (entries_.size() == kCapacity)
        entries_.pop_front();
    entries_.push_back(entry);
}

nlohmann::json WriteLog::list(std::optional<uint32_t> card, bool clear)
{
    auto listed = [&](const LogEntry& entry) { return !card || entry.card == *card; };
    std::vector<LogEntry> copied;
    {
        std::lock_guard lock(mutex_);
        std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(copied), listed);
        // Erasing under the same lock and by the same test as the copy means no entry can vanish
        // without being listed.
        if (clear)
            entries_.erase(std::remove_if(entries_.begin(), entries_.end(), listed), entries_.end());
    }
    nlohmann::json out = nlohmann::json::array();
    for (const LogEntry& entry : copied)
        out.push_back(toJson(entry));
    return out;
}

} // namespace tw::kdriver
