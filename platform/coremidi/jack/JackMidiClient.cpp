/*
 * Runs one JACK client with a fixed set of port slots and moves MIDI between JACK's process thread
 * and ordinary threads. Incoming events go from process() into a slot's ring, from which the
 * receiver thread parses them and calls the read procedure. Outgoing packets go from send() into a
 * ring that process() empties. process() takes none of the client's locks and relies on the atomic
 * port pointers and the rings. Graph changes only signal changeFd_, and takeChanges() works out
 * what is new. After the server has gone, revive() joins again with the same slots.
 */
#include "coremidi/jack/JackMidiClient.h"

#include "coremidi/jack/JackOpen.h"

#include <jack/midiport.h>

#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace tw::coremidi {

namespace {

constexpr size_t kRingBytes = 64 * 1024;
constexpr size_t kReadListBytes = 1024;
// At most this many cycles (half a second at 48 kHz and 256 frames) wait
// for a new connection to carry data.
constexpr int kConnectionCycles = 100;
// How often a client whose server went away looks for one again.
constexpr auto kRevivalPause = std::chrono::milliseconds(500);

// Non-blocking, so that drain() ends once the counter is empty and a wake from the process thread
// cannot stall it.
int newEventFd() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void drain(int fd)
{
    uint64_t count = 0;
    // The first read takes the whole count and resets it, so several wakes end as one pass; the
    // next read fails and ends the loop.
    while (read(fd, &count, sizeof count) > 0) {
    }
}

// Appends one packet, never merging it into the last as MIDIPacketListAdd
// would: the read procedures take one message per packet.
MIDIPacket* appendPacket(MIDIPacketList* list, size_t listSize, MIDIPacket* last, MIDITimeStamp time,
                         const uint8_t* data, size_t length)
{
    MIDIPacket* next = list->numPackets == 0 ? list->packet : MIDIPacketNext(last);
    const size_t at = size_t(reinterpret_cast<Byte*>(next) - reinterpret_cast<Byte*>(list));
    // Here at is the number of bytes already taken. A packet that does not fit whole leaves the
    // list untouched.
    if (at + kMIDIPacketHeaderSize + length > listSize)
        return nullptr;
    next->timeStamp = time;
    next->length = uint16_t(length);
    Byte* out = next->data;
    std::memcpy(out, data, length);
    ++list->numPackets;
    return next;
}

} // namespace

std::unique_ptr<JackMidiClient> JackMidiClient::open(const std::string& name)
{
    std::unique_ptr<JackMidiClient> self(new JackMidiClient);
    self->requestedName_ = name;
    // Descriptors and rings have to exist before join(), because JACK may call process() and the
    // port callbacks as soon as the client is active. If a step fails, the destructor closes what
    // was opened.
    self->changeFd_ = newEventFd();
    self->receiveFd_ = newEventFd();
    self->stopFd_ = newEventFd();
    for (Slot& slot : self->slots_)
        slot.ring = std::make_unique<MidiEventRing>(kRingBytes);
    if (self->changeFd_ < 0 || self->receiveFd_ < 0 || self->stopFd_ < 0 || !self->join())
        return nullptr;
    JackMidiClient* raw = self.get();
    raw->receiver_ = std::thread([raw] { raw->receiveLoop(); });
    return self;
}

bool JackMidiClient::join()
{
    client_ = openJackClient(requestedName_);
    if (!client_)
        return false;
    // JACK may have given the client another name than the one asked for, and its ports carry this
    // one.
    name_ = jack_get_client_name(client_);
    addOwnJackClient(name_);
    jack_set_process_callback(client_, processCallback, this);
    jack_on_shutdown(client_, shutdownCallback, this);
    jack_set_port_registration_callback(client_, portRegistrationCallback, this);
    jack_set_port_rename_callback(client_, portRenameCallback, this);
    // The ports the client had with a server before.
    for (Slot& slot : slots_)
        if (slot.used)
            slot.port.store(jack_port_register(client_, slot.name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                               slot.input ? JackPortIsInput : JackPortIsOutput, 0));
    if (jack_activate(client_) != 0) {
        leave();
        return false;
    }
    serverGone_.store(false);
    goneReported_ = false;
    announced_.clear();
    // The endpoints present now are no news.
    takeChanges();
    return true;
}

void JackMidiClient::leave()
{
    if (!client_)
        return;
    for (Slot& slot : slots_)
        slot.port.store(nullptr);
    // libjack cannot deactivate a client whose server is gone.
    if (!serverGone_.load())
        jack_deactivate(client_);
    jack_client_close(client_);
    client_ = nullptr;
    removeOwnJackClient(name_);
    std::lock_guard<std::mutex> guard(receiveLock_);
    // The connections ended with the client. Empty destinations make the next send() connect
    // again, while the slots stay used so that join() can register their ports anew.
    for (Slot& slot : slots_) {
        slot.sources.clear();
        slot.destinations.clear();
    }
}

bool JackMidiClient::revive()
{
    if (jack())
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRevival_ < kRevivalPause)
        return false;
    // Set before the attempt, so that failed ones count too: after a failure at 0 ms, a call at
    // 200 ms returns false and one at 500 ms tries again.
    lastRevival_ = now;
    leave();
    return join();
}

// The receiver thread uses the slots and descriptors, and JACK's callbacks write to the
// descriptors, so both are stopped before the descriptors are closed.
JackMidiClient::~JackMidiClient()
{
    if (receiver_.joinable()) {
        wake(stopFd_);
        receiver_.join();
    }
    leave();
    for (int fd : {changeFd_, receiveFd_, stopFd_})
        if (fd >= 0)
            close(fd);
}

int JackMidiClient::addPort(const std::string& name, bool input)
{
    jack_client_t* client = jack();
    if (!client)
        return -1;
    for (int i = 0; i < kMaxPorts; ++i) {
        Slot& slot = slots_[size_t(i)];
        if (slot.used)
            continue;
        jack_port_t* port =
            jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, input ? JackPortIsInput : JackPortIsOutput, 0);
        if (!port)
            return -1;
        {
            std::lock_guard<std::mutex> guard(receiveLock_);
            slot.used = true;
            slot.name = name;
            slot.input = input;
            // A fresh parser keeps half a message from the slot's former port from running into
            // the new one.
            slot.parser = MidiStreamParser();
            slot.sources.clear();
            slot.destinations.clear();
        }
        // Stored last: from here on process() uses the slot, so its direction has to be set by
        // then.
        slot.port.store(port);
        return i;
    }
    return -1;
}

int JackMidiClient::addInput(const std::string& name, MIDIReadProc readProc, void* refCon)
{
    const int slot = addPort(name, true);
    if (slot >= 0) {
        // Until readProc is set the receiver skips the slot, and what arrives waits in the ring.
        std::lock_guard<std::mutex> guard(receiveLock_);
        slots_[size_t(slot)].readProc = readProc;
        slots_[size_t(slot)].refCon = refCon;
    }
    return slot;
}

int JackMidiClient::addOutput(const std::string& name) { return addPort(name, false); }

// The order matters: the pointer goes first so that new cycles skip the slot, then the running
// cycle is waited for, then the slot is cleared, and the JACK port is unregistered last.
void JackMidiClient::removePort(int index)
{
    if (index < 0 || index >= kMaxPorts)
        return;
    Slot& slot = slots_[size_t(index)];
    if (!slot.used)
        return;
    jack_port_t* port = slot.port.exchange(nullptr);
    waitForCycleEnd();
    {
        // The receiver holds this lock while it calls read procedures. Once it is taken here none
        // is running, and the cleared readProc keeps later ones from starting.
        std::lock_guard<std::mutex> guard(receiveLock_);
        slot.used = false;
        slot.readProc = nullptr;
        slot.refCon = nullptr;
        while (slot.ring->peekLength())
            slot.ring->skip();
    }
    if (jack_client_t* client = jack(); client && port)
        jack_port_unregister(client, port);
}

// A cycle that began before a port was withdrawn may still use it.
void JackMidiClient::waitForCycleEnd() const
{
    const timespec pause{0, 200'000};
    while (inProcess_.load())
        nanosleep(&pause, nullptr);
}

jack_port_t* JackMidiClient::portOf(int index, bool input)
{
    if (!jack() || index < 0 || index >= kMaxPorts)
        return nullptr;
    Slot& slot = slots_[size_t(index)];
    jack_port_t* port = slot.port.load();
    return port && slot.input == input ? port : nullptr;
}

OSStatus JackMidiClient::connectSource(int index, const JackEndpoint& source, void* connRefCon)
{
    jack_port_t* port = portOf(index, true);
    if (!port)
        return kMIDIInvalidPort;
    Slot& slot = slots_[size_t(index)];
    const int result = jack_connect(client_, source.port.c_str(), jack_port_name(port));
    // EEXIST means that the two ports are connected already, which is as good as success.
    if (result != 0 && result != EEXIST)
        return kMIDIUnknownEndpoint;
    std::lock_guard<std::mutex> guard(receiveLock_);
    slot.sources[source.uuid] = connRefCon;
    return noErr;
}

OSStatus JackMidiClient::disconnectSource(int index, const JackEndpoint& source)
{
    jack_port_t* port = portOf(index, true);
    if (!port)
        return kMIDIInvalidPort;
    Slot& slot = slots_[size_t(index)];
    {
        std::lock_guard<std::mutex> guard(receiveLock_);
        // Forgotten first, so the refCon is no longer handed out even if JACK then refuses to
        // disconnect.
        slot.sources.erase(source.uuid);
    }
    return jack_disconnect(client_, source.port.c_str(), jack_port_name(port)) == 0 ? noErr : kMIDIUnknownEndpoint;
}

OSStatus JackMidiClient::send(int index, const JackEndpoint& destination, const MIDIPacketList* pktlist)
{
    jack_port_t* port = portOf(index, false);
    if (!port || !pktlist)
        return kMIDIInvalidPort;
    Slot& slot = slots_[size_t(index)];
    // Lets one thread at a time write to the ring, and keeps two senders from both setting up the
    // same destination.
    std::lock_guard<std::mutex> guard(sendLock_);
    if (!slot.destinations.count(destination.uuid)) {
        const int result = jack_connect(client_, jack_port_name(port), destination.port.c_str());
        if (result != 0 && result != EEXIST)
            return kMIDIUnknownEndpoint;
        slot.destinations.insert(destination.uuid);
        // JACK makes the connection at a later cycle; what is sent before
        // would be lost.
        slot.holdCycles.store(kConnectionCycles);
    }
    return slot.ring->writePackets(pktlist) ? noErr : kMIDIMessageSendErr;
}

std::vector<MIDIObjectAddRemoveNotification> JackMidiClient::takeChanges()
{
    // Drained before the scan, so a change that comes during the scan signals again and is picked
    // up by the next call.
    drain(changeFd_);
    std::vector<MIDIObjectAddRemoveNotification> changes;
    auto note = [](MIDINotificationMessageID id, MIDIEndpointRef ref, bool source) {
        return MIDIObjectAddRemoveNotification{id, sizeof(MIDIObjectAddRemoveNotification), 0,
                                               kMIDIObjectType_Other, ref,
                                               source ? kMIDIObjectType_Source : kMIDIObjectType_Destination};
    };
    // Compared by uuid with what was last announced: with A and B announced and B and C present,
    // the result is A removed, then C added. A port that keeps its uuid through a rename is no
    // change.
    std::map<jack_uuid_t, MIDIObjectAddRemoveNotification> now;
    if (jack_client_t* client = jack()) {
        const JackGraph graph = scanJackGraph(client);
        for (const JackEndpoint& e : graph.sources)
            now[e.uuid] = note(kMIDIMsgObjectAdded, e.ref, true);
        for (const JackEndpoint& e : graph.destinations)
            now[e.uuid] = note(kMIDIMsgObjectAdded, e.ref, false);
    } else if (goneReported_) {
        return changes;
    } else {
        // With now left empty, the endpoints announced so far are all reported as removed, once.
        goneReported_ = true;
    }
    for (const auto& [uuid, added] : announced_)
        if (!now.count(uuid)) {
            MIDIObjectAddRemoveNotification removed = added;
            removed.messageID = kMIDIMsgObjectRemoved;
            changes.push_back(removed);
        }
    for (const auto& [uuid, added] : now)
        if (!announced_.count(uuid))
            changes.push_back(added);
    announced_ = std::move(now);
    return changes;
}

void JackMidiClient::wake(int fd) const
{
    const uint64_t one = 1;
    // The result can be ignored: if the counter is too full to add to, the descriptor is readable
    // anyway.
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
}

int JackMidiClient::processCallback(jack_nframes_t frames, void* self)
{
    return static_cast<JackMidiClient*>(self)->process(frames);
}

void JackMidiClient::shutdownCallback(void* self)
{
    auto* client = static_cast<JackMidiClient*>(self);
    client->serverGone_.store(true);
    client->wake(client->changeFd_);
}

void JackMidiClient::portRegistrationCallback(jack_port_id_t, int, void* self)
{
    auto* client = static_cast<JackMidiClient*>(self);
    client->wake(client->changeFd_);
}

void JackMidiClient::portRenameCallback(jack_port_id_t, const char*, const char*, void* self)
{
    auto* client = static_cast<JackMidiClient*>(self);
    client->wake(client->changeFd_);
}

int JackMidiClient::process(jack_nframes_t frames)
{
    // Raised before a port pointer is read. removePort clears the pointer and then reads this
    // flag, so either this cycle sees null or removePort waits for it.
    inProcess_.store(true);
    bool received = false;
    for (Slot& slot : slots_) {
        jack_port_t* port = slot.port.load();
        if (!port)
            continue;
        void* buffer = jack_port_get_buffer(port, frames);
        if (slot.input) {
            received |= slot.ring->fillFrom(buffer);
        } else {
            // JACK wants a MIDI output buffer cleared in each cycle, even in one that sends
            // nothing.
            jack_midi_clear_buffer(buffer);
            // The count falls from 100 by one per unconnected cycle, so the 101st sends
            // regardless. A connection ends the hold at once.
            if (slot.holdCycles.load() > 0) {
                if (jack_port_connected(port) == 0) {
                    slot.holdCycles.fetch_sub(1);
                    continue;
                }
                slot.holdCycles.store(0);
            }
            slot.ring->drainInto(buffer);
        }
    }
    if (received)
        wake(receiveFd_);
    inProcess_.store(false);
    return 0;
}

void JackMidiClient::receiveLoop()
{
    pollfd fds[2] = {{receiveFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!fds[0].revents)
            continue;
        // Drained before the rings are read, so events that arrive meanwhile wake the thread again
        // instead of being left behind.
        drain(receiveFd_);
        std::lock_guard<std::mutex> guard(receiveLock_);
        for (Slot& slot : slots_)
            if (slot.input && slot.readProc)
                receive(slot);
    }
}

void JackMidiClient::receive(Slot& slot)
{
    alignas(MIDIPacketList) Byte buffer[kReadListBytes];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    list->numPackets = 0;
    MIDIPacket* last = nullptr;
    // JACK mixes the connected sources into one port, so the sender is known only when there is
    // exactly one. With none or several, the read procedure gets null.
    void* connRefCon = slot.sources.size() == 1 ? slot.sources.begin()->second : nullptr;
    auto deliver = [&] {
        if (list->numPackets > 0)
            slot.readProc(list, slot.refCon, connRefCon);
        list->numPackets = 0;
        last = nullptr;
    };
    Byte event[MidiEventRing::kMaxEvent];
    while (size_t length = slot.ring->peekLength()) {
        slot.ring->read(event);
        const MIDITimeStamp now = MIDIGetCurrentHostTime();
        for (size_t i = 0; i < length; ++i) {
            // The parser belongs to the slot, so a message may be spread over several events; 0
            // means that none is complete yet.
            const size_t size = slot.parser.feed(event[i]);
            if (size == 0)
                continue;
            MIDIPacket* packet = appendPacket(list, sizeof buffer, last, now, slot.parser.message(), size);
            if (!packet) {
                // The list is full. Delivering empties it, so the packet is then placed at its
                // start.
                deliver();
                packet = appendPacket(list, sizeof buffer, last, now, slot.parser.message(), size);
            }
            last = packet;
        }
    }
    deliver();
}

} // namespace tw::coremidi
