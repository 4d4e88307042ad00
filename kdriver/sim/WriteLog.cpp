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
    return {{"card", entry.card}, {"kind", "dds"}, {"frequency", entry.first}};
}

} // namespace

void WriteLog::add(const LogEntry& entry)
{
    if (entries_.size() == kCapacity)
        entries_.pop_front();
    entries_.push_back(entry);
}

nlohmann::json WriteLog::list(std::optional<uint32_t> card, bool clear)
{
    nlohmann::json out = nlohmann::json::array();
    auto listed = [&](const LogEntry& entry) { return !card || entry.card == *card; };
    for (const LogEntry& entry : entries_)
        if (listed(entry))
            out.push_back(toJson(entry));
    if (clear)
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), listed), entries_.end());
    return out;
}

} // namespace tw::kdriver
