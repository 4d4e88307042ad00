#pragma once
// The simulated driver: the cards, their services, the write log and every
// connection's view of them. Each card has a lock of its own, so calls on
// different cards never wait for each other; publication has one more, taken
// before a card's, so every listener sees publications in one order.
#include "kdriver/sim/SimCard.h"
#include "kdriver/sim/UserClient.h"
#include "kdriver/sim/WriteLog.h"

#include <array>
#include <atomic>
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
    // add-card refuses more.
    static constexpr uint32_t kMaxCards = 64;

    // Cards beyond kMaxCards are left out.
    explicit Simulation(const std::vector<CardConfig>& cards);

    // Publication events for every listener, in the order they happen; seq
    // numbers them so a listing can tell which events it already holds.
    using EventSink = std::function<void(bool published, uint32_t card, uint64_t seq)>;
    void setEventSink(EventSink sink);

    std::vector<uint32_t> publishedCards(uint64_t& seq);
    // The same, with then() run before any later event reaches the sink.
    std::vector<uint32_t> publishedCards(uint64_t& seq, const std::function<void()>& then);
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
    // The new card's index; nothing when there are kMaxCards already.
    std::optional<uint32_t> addCard(const CardConfig& config);
    void setPresent(uint32_t card, bool present);
    // Applies fn to the card under its lock.
    void changeCard(uint32_t card, const std::function<void(SimCard&)>& fn);
    // Bytes arriving at a card's MIDI port; the count that reached a queue.
    size_t midiIn(uint32_t card, uint32_t port, std::span<const uint8_t> bytes);
    std::vector<uint8_t> midiOut(uint32_t card, uint32_t port, bool clear);

private:
    struct Card {
        explicit Card(const CardConfig& config) : sim(config) {}
        std::mutex mutex;
        SimCard sim;
        // Its connections; input reaches those that opened MIDI.
        std::vector<std::weak_ptr<UserClient>> clients;
    };
    // A card that exists (index below count_); its lock is not taken.
    Card& card(uint32_t index) { return *cards_[index]; }
    CallReply callCard(UserClient& client, SimCard& card, uint32_t selector, std::span<const uint64_t> scalars,
                       std::span<const uint8_t> input, uint32_t outputCapacity);
    CallReply writeMidiData(SimCard& card, std::span<const uint8_t> input, uint32_t outputCapacity);
    CallReply midiControl(UserClient& client, uint32_t selector);
    nlohmann::json cardJsonLocked(uint32_t card);
    // With eventMutex_ held.
    void announce(bool published, uint32_t card);

    // Cards are only ever added; a slot once filled stays.
    std::array<std::unique_ptr<Card>, kMaxCards> cards_;
    std::atomic<uint32_t> count_{0};
    std::mutex eventMutex_; // publication, the event count, the sink, adding cards
    EventSink sink_;
    uint64_t seq_ = 0;
    WriteLog log_;
};

} // namespace tw::kdriver
