#pragma once
// The simulated driver: the cards, their services, the write log and every
// connection's view of them. One lock guards it all, so the daemon's sessions
// and tidewell-ctl see one consistent driver.
#include "kdriver/sim/SimCard.h"
#include "kdriver/sim/UserClient.h"
#include "kdriver/sim/WriteLog.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tw::kdriver {

struct CallReply {
    int32_t result = 0; // an IOReturn
    std::vector<uint64_t> scalars;
    std::vector<uint8_t> structure;
};

class Simulation {
public:
    explicit Simulation(const std::vector<CardConfig>& cards);

    // Publication events for every listener, in the order they happen; seq
    // numbers them so a listing can tell which events it already holds.
    using EventSink = std::function<void(bool published, uint32_t card, uint64_t seq)>;
    void setEventSink(EventSink sink);

    std::vector<uint32_t> publishedCards(uint64_t& seq);
    // A connection to a published card, or nothing (result then says why).
    std::shared_ptr<UserClient> open(uint32_t card, int32_t& result);
    void close(const std::shared_ptr<UserClient>& client);
    CallReply call(UserClient& client, uint32_t selector, std::span<const uint64_t> scalars,
                   std::span<const uint8_t> input, uint32_t outputCapacity);
    // The MIDI queue's memory and notification of a connection.
    int32_t setNotificationDescriptor(UserClient& client, int fd);
    int32_t midiQueueDescriptor(UserClient& client, int& fd, uint64_t& size);

    // tidewell-ctl's view; every card index must be checked with hasCard.
    bool hasCard(uint32_t card);
    int cardType(uint32_t card);
    nlohmann::json cardJson(uint32_t card);
    nlohmann::json cardsJson();
    nlohmann::json log(std::optional<uint32_t> card, bool clear);
    nlohmann::json gains(uint32_t card);
    uint32_t addCard(const CardConfig& config);
    void setPresent(uint32_t card, bool present);
    // Applies fn to the card under the lock.
    void changeCard(uint32_t card, const std::function<void(SimCard&)>& fn);
    // Bytes arriving at a card's MIDI port; the count that reached a queue.
    size_t midiIn(uint32_t card, uint32_t port, std::span<const uint8_t> bytes);
    std::vector<uint8_t> midiOut(uint32_t card, uint32_t port, bool clear);

private:
    CallReply callCard(UserClient& client, SimCard& card, uint32_t selector, std::span<const uint64_t> scalars,
                       std::span<const uint8_t> input, uint32_t outputCapacity);
    CallReply writeMidiData(SimCard& card, std::span<const uint8_t> input, uint32_t outputCapacity);
    CallReply midiControl(UserClient& client, uint32_t selector);
    nlohmann::json cardJsonLocked(uint32_t card);
    void announce(bool published, uint32_t card);

    std::mutex mutex_;
    std::deque<SimCard> cards_;
    WriteLog log_;
    EventSink sink_;
    uint64_t seq_ = 0;
    std::vector<std::weak_ptr<UserClient>> clients_;
};

} // namespace tw::kdriver
