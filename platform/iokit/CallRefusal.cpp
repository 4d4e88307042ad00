/*
 * One atomic 64-bit mask holds the refused selectors, a bit each, so no lock is needed.
 */
#include "iokit/CallRefusal.h"

#include <atomic>

namespace tw::iokit {
namespace {

std::atomic<uint64_t> gRefused{0};

// Shifting by 64 or more is undefined; such selectors get no bit and are never refused.
uint64_t bit(uint32_t selector) { return selector < 64 ? uint64_t(1) << selector : 0; }

} // namespace

void refuseCalls(uint32_t selector, bool refused)
{
    if (refused)
        gRefused.fetch_or(bit(selector));
    else
        gRefused.fetch_and(~bit(selector));
}

bool callsRefused(uint32_t selector) { return (gRefused.load() & bit(selector)) != 0; }

} // namespace tw::iokit
