/*
 * Carries connections, their calls and the control side's changes to a set of simulated cards. A
 * call passes the presence and generation check, then pending faults, then dispatch by selector,
 * all under the mutex of its one card. A second mutex, eventMutex_, orders presence changes,
 * sequence numbers and the event sink; where both are needed, it is taken first. Card slots are
 * filled once and not emptied here: removal marks a card absent and raises its generation, which
 * voids the connections opened before.
 */
#include "kdriver/sim/Simulation.h"
#include "corefoundation/PascalString.h"

#include "deviceif/StatusWords.h"
#include "iokit/IOKitLib.h"
#include "kdriver/sim/MidiRecords.h"
#include "kdriver/wire/DataQueue.h"
#include "mach/HostClock.h"

#include <algorithm>
#include <cstring>

namespace tw::kdriver {
namespace {

constexpr size_t kMidiSentKept = 1 << 20;

CallReply failure(int32_t result)
{
    CallReply reply;
    reply.result = result;
    return reply;
}

} // namespace

// Configurations beyond kMaxCards are dropped without an error, and the cards created here are not
// announced.
Simulation::Simulation(const std::vector<CardConfig>& cards)
{
    for (const CardConfig& config : cards)
        if (count_ < kMaxCards)
            cards_[count_++] = std::make_unique<Card>(config);
}

void Simulation::setEventSink(EventSink sink)
{
    std::lock_guard lock(eventMutex_);
    sink_ = std::move(sink);
}

// Callers hold eventMutex_, so the numbers rise by one per event and the sink sees them in that
// order. The sink itself runs under that lock.
void Simulation::announce(bool published, uint32_t card)
{
    ++seq_;
    if (sink_)
        sink_(published, card, seq_);
}

std::vector<uint32_t> Simulation::publishedCards(uint64_t& seq) { return publishedCards(seq, [] {}); }

std::vector<uint32_t> Simulation::publishedCards(uint64_t& seq, const std::function<void()>& then)
{
    // Presence changes only under eventMutex_, so it alone suffices to read it.
    std::lock_guard lock(eventMutex_);
    std::vector<uint32_t> published;
    for (uint32_t i = 0; i < count_; ++i)
        if (card(i).sim.present)
            published.push_back(i);
    seq = seq_;
    // Runs before the lock is released, so no change can slip in between the snapshot and whatever
    // the caller does here; the next event carries seq + 1.
    then();
    return published;
}

std::shared_ptr<UserClient> Simulation::open(uint32_t index, int32_t& result)
{
    // Set in advance for both early returns: an index out of range and an absent card.
    result = kIOReturnNoDevice;
    if (index >= count_.load())
        return nullptr;
    Card& card = this->card(index);
    std::lock_guard lock(card.mutex);
    if (!card.sim.present)
        return nullptr;
    auto client = std::make_shared<UserClient>();
    client->card = index;
    client->generation = card.sim.generation;
    // The list holds weak pointers, so connections dropped without close are swept out at the next
    // open.
    std::erase_if(card.clients, [](const std::weak_ptr<UserClient>& c) { return c.expired(); });
    card.clients.push_back(client);
    result = kIOReturnSuccess;
    return client;
}

void Simulation::close(const std::shared_ptr<UserClient>& client)
{
    Card& card = this->card(client->card);
    std::lock_guard lock(card.mutex);
    // The queue goes now, even if another holder keeps the client object alive.
    client->midiQueue.reset();
    std::erase_if(card.clients,
                  [&](const std::weak_ptr<UserClient>& c) { return c.expired() || c.lock() == client; });
}

CallReply Simulation::call(UserClient& client, uint32_t selector, std::span<const uint64_t> scalars,
                           std::span<const uint8_t> input, uint32_t outputCapacity)
{
    Card& slot = this->card(client.card);
    std::lock_guard lock(slot.mutex);
    SimCard& card = slot.sim;
    // A connection opened at generation 0 finds 1 after a removal, so it keeps failing even when
    // the card is present again.
    if (!card.present || card.generation != client.generation) {
        // A reader of a void connection must still be able to stop.
        if (selector == kSelStopMidi && client.midiQueue)
            client.midiQueue->push(nullptr, 0);
        return failure(kIOReturnNoDevice);
    }
    // Only a valid connection uses up a fault, but it does so before the arguments are checked, so
    // a malformed call counts too.
    if (card.failNext(selector))
        return failure(kIOReturnError);
    return callCard(client, card, selector, scalars, input, outputCapacity);
}

CallReply Simulation::callCard(UserClient& client, SimCard& card, uint32_t selector, std::span<const uint64_t> scalars,
                               std::span<const uint8_t> input, uint32_t outputCapacity)
{
    CallReply reply;
    switch (selector) {
    case kSelWriteRegister:
        // Scalars arrive as 64 bits; the ranges are checked before the casts would cut off the
        // upper half.
        if (scalars.size() < 2 || scalars[0] >= kRegisterSpace || scalars[1] > UINT32_MAX)
            return failure(kIOReturnBadArgument);
        card.writeRegister(uint32_t(scalars[0]), uint32_t(scalars[1]));
        log_.add({LogEntry::Register, client.card, uint32_t(scalars[0]), uint32_t(scalars[1])});
        return reply;
    case kSelReadStatus: {
        const StatusWords words = card.statusWords();
        reply.scalars = {words.status, words.version, words.control};
        return reply;
    }
    case kSelReadMeters: {
        if (outputCapacity < sizeof(PEAK_RMS_LEVEL))
            return failure(kIOReturnBadArgument);
        const PEAK_RMS_LEVEL block = card.meterBlock();
        reply.structure.resize(sizeof(block));
        std::memcpy(reply.structure.data(), &block, sizeof(block));
        return reply;
    }
    case kSelWriteFifoWord:
        if (scalars.empty() || scalars[0] > UINT32_MAX)
            return failure(kIOReturnBadArgument);
        // A refused word is not a failed call: the result is left as for an accepted one, and the
        // scalar 0xFF tells of the refusal. The word reaches neither the card nor the log.
        if (card.fifoFull > 0) {
            --card.fifoFull;
            reply.scalars = {0xFF};
            return reply;
        }
        card.takeFifoWord(uint32_t(scalars[0]));
        log_.add({LogEntry::Fifo, client.card, uint32_t(scalars[0]), 0});
        reply.scalars = {0};
        return reply;
    case kSelWriteMidiData:
        return writeMidiData(card, input, outputCapacity);
    case kSelOpenMidi:
    case kSelStartMidi:
    case kSelStopMidi:
    case kSelCloseMidi:
        return midiControl(client, selector);
    case kSelReadSlotName: {
        if (outputCapacity < uint32_t(kCardNameSize))
            return failure(kIOReturnBadArgument);
        reply.structure.assign(kCardNameSize, 0);
        // In the card's own encoding, as every program reads it.
        std::string name;
        macRomanFromUtf8(card.config().name, name);
        // Copies at most kCardNameSize - 1 bytes over zeros, so a long name is cut and the last
        // byte stays a terminator.
        std::memcpy(reply.structure.data(), name.data(), std::min(name.size(), size_t(kCardNameSize - 1)));
        return reply;
    }
    case kSelWriteDDSFrequency:
        if (scalars.empty() || scalars[0] > UINT32_MAX)
            return failure(kIOReturnBadArgument);
        if (card.config().type != 3)
            return failure(kIOReturnUnsupported);
        card.ddsFrequency = uint32_t(scalars[0]);
        log_.add({LogEntry::Dds, client.card, card.ddsFrequency, 0});
        return reply;
    default:
        return failure(kIOReturnUnsupported);
    }
}

CallReply Simulation::writeMidiData(SimCard& card, std::span<const uint8_t> input, uint32_t outputCapacity)
{
    MIDI_DATA block;
    if (input.size() != sizeof(block) || outputCapacity < 4)
        return failure(kIOReturnBadArgument);
    std::memcpy(&block, input.data(), sizeof(block));
    // An offset equal to the data size passes and leaves nothing available; a larger one would
    // wrap the unsigned subtraction below.
    if (block.port >= uint32_t(kMidiPorts) || block.offset > sizeof(block.data))
        return failure(kIOReturnBadArgument);
    const uint32_t available = uint32_t(sizeof(block.data)) - block.offset;
    // With midiTake at its default of 64, a count of 100 that fits in the data takes 64, and the
    // reply tells the client how many went.
    const uint32_t taken = std::min({block.count, available, uint32_t(card.midiTake)});
    std::vector<uint8_t>& sent = card.midiSent[block.port];
    // What nobody reads is kept up to a bound.
    if (sent.size() > kMidiSentKept)
        sent.erase(sent.begin(), sent.begin() + ptrdiff_t(sent.size() - kMidiSentKept));
    // Trimming ran before this append, so the buffer can exceed the bound by one call's bytes
    // until the next write.
    sent.insert(sent.end(), block.data + block.offset, block.data + block.offset + taken);
    CallReply reply;
    reply.structure.resize(4);
    std::memcpy(reply.structure.data(), &taken, 4);
    return reply;
}

CallReply Simulation::midiControl(UserClient& client, uint32_t selector)
{
    switch (selector) {
    case kSelOpenMidi:
        // A second open keeps the existing queue, and with it the memory the client may have
        // mapped and the descriptor it set.
        if (!client.midiOpen) {
            client.midiQueue = MidiInputQueue::create();
            if (!client.midiQueue)
                return failure(kIOReturnNoMemory);
            client.midiOpen = true;
        }
        break;
    case kSelStartMidi:
        // Start changes no state: midiIn delivers to a connection as soon as it has a queue.
        if (!client.midiOpen)
            return failure(kIOReturnNotOpen);
        break;
    case kSelStopMidi:
        if (!client.midiOpen)
            return failure(kIOReturnNotOpen);
        // One empty entry wakes a reader that waits on the queue.
        client.midiQueue->push(nullptr, 0);
        break;
    default:
        // Closing succeeds even if MIDI was not open.
        client.midiOpen = false;
        client.midiQueue.reset();
        break;
    }
    return {};
}

// On success the queue owns fd. On kIOReturnNotOpen it was not taken and remains the caller's to
// close.
int32_t Simulation::setNotificationDescriptor(UserClient& client, int fd)
{
    std::lock_guard lock(card(client.card).mutex);
    if (!client.midiQueue)
        return kIOReturnNotOpen;
    client.midiQueue->setNotification(fd);
    return kIOReturnSuccess;
}

int32_t Simulation::midiQueueDescriptor(UserClient& client, int& fd, uint64_t& size)
{
    std::lock_guard lock(card(client.card).mutex);
    if (!client.midiQueue)
        return kIOReturnNotOpen;
    // Lent, not handed over: the queue closes this descriptor when it is destroyed.
    fd = client.midiQueue->memoryDescriptor();
    size = wire::kDataQueueMemorySize;
    return kIOReturnSuccess;
}

bool Simulation::hasCard(uint32_t card) { return card < count_.load(); }

// Takes no lock, as SimCard has no method that changes its configuration. The index is not checked
// here; hasCard answers that.
int Simulation::cardType(uint32_t card) { return this->card(card).sim.config().type; }

// The caller holds the card's mutex. Fields that only some card types have appear for those types
// alone, and silent signal slots are left out.
nlohmann::json Simulation::cardJsonLocked(uint32_t index)
{
    SimCard& card = this->card(index).sim;
    const Surroundings& around = card.surroundings();
    const int type = card.config().type;
    nlohmann::json json = {{"index", index},
                           {"type", type},
                           {"name", card.config().name},
                           {"revision", card.config().revision},
                           {"model", card.config().model},
                           {"rate", around.rate},
                           {"link", around.linkUp ? "up" : "down"}};
    if (type == kLumaport || type == kQuadrabox || type == kZef)
        json["box"] = around.boxConnected ? "connected" : "disconnected";
    if (type == k4830) {
        json["upper-inputs"] = around.upperInputsPresent ? "present" : "absent";
        json["upper-outputs"] = around.upperOutputsPresent ? "present" : "absent";
    }
    // These references stay valid while further keys are added because the default json object is
    // a std::map; a container that moves its elements would break the loop below.
    nlohmann::json& lock = json["lock"] = nlohmann::json::array();
    nlohmann::json& sync = json["sync"] = nlohmann::json::array();
    for (int input = 0; input < kDigitalInputs; ++input) {
        if (around.lock[size_t(input)])
            lock.push_back(digitalInputName(DigitalInput(input)));
        if (around.sync[size_t(input)])
            sync.push_back(digitalInputName(DigitalInput(input)));
    }
    nlohmann::json& signals = json["signals"] = nlohmann::json::object();
    for (size_t slot = 0; slot < card.signals().size(); ++slot)
        if (card.signals()[slot].kind != TestSignal::Silence)
            signals[signalSlotName(slot)] = card.signals()[slot].text();
    json["present"] = card.present;
    return json;
}

nlohmann::json Simulation::cardJson(uint32_t index)
{
    std::lock_guard lock(card(index).mutex);
    return cardJsonLocked(index);
}

nlohmann::json Simulation::cardsJson()
{
    nlohmann::json list = nlohmann::json::array();
    // Each card is locked on its own, so the list can mix states from slightly different moments.
    for (uint32_t i = 0; i < count_.load(); ++i)
        list.push_back(cardJson(i));
    return list;
}

nlohmann::json Simulation::log(std::optional<uint32_t> card, bool clear) { return log_.list(card, clear); }

nlohmann::json Simulation::gains(uint32_t index)
{
    std::lock_guard lock(card(index).mutex);
    return {{"card", index}, {"gains", card(index).sim.gains()}};
}

std::optional<uint32_t> Simulation::addCard(const CardConfig& config)
{
    std::lock_guard lock(eventMutex_);
    const uint32_t index = count_.load();
    if (index >= kMaxCards)
        return std::nullopt;
    // The slot must be filled before the count grows, since open and hasCard read count_ without
    // eventMutex_.
    cards_[index] = std::make_unique<Card>(config);
    count_.store(index + 1);
    announce(true, index);
    return index;
}

void Simulation::setPresent(uint32_t index, bool present)
{
    // Presence is written under both mutexes, so a reader needs just one of them: publishedCards
    // holds this one, call holds the card's.
    std::lock_guard events(eventMutex_);
    Card& card = this->card(index);
    {
        std::lock_guard lock(card.mutex);
        // Repeating the current state ends here, with no event and no new generation.
        if (card.sim.present == present)
            return;
        card.sim.present = present;
        if (!present) {
            ++card.sim.generation;
            // Its connections are void, StopMidi among their calls: wake their readers now.
            for (const std::weak_ptr<UserClient>& weak : card.clients)
                if (const std::shared_ptr<UserClient> client = weak.lock(); client && client->midiQueue)
                    client->midiQueue->push(nullptr, 0);
        }
    }
    // The card's mutex is released by now, so the sink can lock the card, for instance through
    // cardJson.
    announce(present, index);
}

// Runs fn with the card's mutex held. Presence belongs in setPresent, since changing it through fn
// would skip the generation and the event.
void Simulation::changeCard(uint32_t index, const std::function<void(SimCard&)>& fn)
{
    std::lock_guard lock(card(index).mutex);
    fn(card(index).sim);
}

size_t Simulation::midiIn(uint32_t index, uint32_t port, std::span<const uint8_t> bytes)
{
    Card& card = this->card(index);
    std::lock_guard lock(card.mutex);
    // Packed once, so every receiving connection gets the same records with the same time stamp.
    const std::vector<std::vector<uint8_t>> entries = packMidiRecords(hostClock().nowNanos(), uint8_t(port), bytes);
    size_t queued = 0;
    for (const std::weak_ptr<UserClient>& weak : card.clients) {
        const std::shared_ptr<UserClient> client = weak.lock();
        // Void connections stay listed until their owners let go, so the generation test passes
        // over them. It covers an absent card too, whose generation has already moved on.
        if (!client || client->generation != card.sim.generation || !client->midiQueue)
            continue;
        bool all = true;
        // push stands to the left of &&, so entries after a refused one are still tried.
        for (const std::vector<uint8_t>& entry : entries)
            all = client->midiQueue->push(entry.data(), uint32_t(entry.size())) && all;
        // The count is all or nothing: the full size if at least one connection took every entry,
        // otherwise 0 even when some entries were queued.
        if (all)
            queued = bytes.size();
    }
    return queued;
}

std::vector<uint8_t> Simulation::midiOut(uint32_t index, uint32_t port, bool clear)
{
    // Copying and clearing happen under one lock, so bytes sent in between cannot be lost. The
    // port is not checked here and must be below kMidiPorts.
    std::lock_guard lock(card(index).mutex);
    std::vector<uint8_t>& sent = card(index).sim.midiSent[port];
    std::vector<uint8_t> bytes = sent;
    if (clear)
        sent.clear();
    return bytes;
}

} // namespace tw::kdriver
