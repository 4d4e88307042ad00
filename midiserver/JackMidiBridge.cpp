#include "midiserver/JackMidiBridge.h"
#include "midiserver/JackStatusText.h"

#include <jack/midiport.h>

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kMaxNameTries = 9;
// Another server of the same user shutting down takes JACK's shared metadata
// store with it for a moment; a client that opens just then is refused.
constexpr int kOpenAttempts = 10;
constexpr long kOpenPauseNanos = 50'000'000;
// An input stamp further ahead than this many periods cannot be right: such
// an event goes out at once rather than hold up its port.
constexpr int64_t kMostPeriodsAhead = 64;

// JACK parts client and port at the colon.
std::string portName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c == ':')
            c = '-';
    const size_t room = size_t(jack_port_name_size() - jack_client_name_size() - 4);
    if (out.size() > room)
        out.resize(room);
    return out;
}

uint64_t hostNanos() { return MIDIConvertHostTimeToNanos(MIDIGetCurrentHostTime()); }

// While the client opens, each refused attempt would print JACK's own lines;
// the error of a failed open says it once. Afterwards JACK speaks under the
// program's name.
void quiet(const char*) {}
void speak(const char* message) { std::fprintf(stderr, "tidewell-midiserver: JACK: %s\n", message); }

void signal(int fd)
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
}

} // namespace

// Host time against JACK's clock, which runs on a clock source of its own,
// for one cycle.
class JackMidiBridge::CycleClock {
public:
    CycleClock(jack_client_t* client, jack_nframes_t frames)
        : client_(client), frames_(frames), start_(jack_last_frame_time(client)),
          shift_(int64_t(jack_get_time()) - int64_t(hostNanos() / 1000))
    {
    }

    // The frame of this cycle where an event of that host time goes: one
    // period after its time. Below 0 it is late, at frames or beyond it
    // belongs to a later cycle. 0 stands for "at once".
    int64_t offsetOf(uint64_t nanos) const
    {
        if (nanos == 0)
            return 0;
        const auto usecs = jack_time_t(int64_t(nanos / 1000) + shift_);
        return int64_t(int32_t(jack_time_to_frames(client_, usecs) - start_)) + int64_t(frames_);
    }

    // The host time at which an event at this frame of the cycle is due: one
    // period after the frame.
    uint64_t dueAt(jack_nframes_t offset) const
    {
        const int64_t usecs = int64_t(jack_frames_to_time(client_, start_ + offset + frames_)) - shift_;
        return usecs > 0 ? uint64_t(usecs) * 1000 : 1;
    }

private:
    jack_client_t* const client_;
    const jack_nframes_t frames_;
    const jack_nframes_t start_;
    const int64_t shift_; // JACK's microseconds less the host's
};

JackMidiBridge::JackMidiBridge()
{
    for (Slot& slot : slots_) {
        slot.toJack = std::make_unique<MidiEventRing>(kToJackBytes);
        slot.fromJack = std::make_unique<MidiEventRing>(kFromJackBytes);
        slot.readyFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
}

JackMidiBridge::~JackMidiBridge()
{
    close();
    for (Slot& slot : slots_)
        if (slot.readyFd >= 0)
            ::close(slot.readyFd);
}

bool JackMidiBridge::open(const std::string& clientName, std::function<void()> onShutdown, std::string& error)
{
    jack_status_t status{};
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    for (int attempt = 0; attempt < kOpenAttempts && !client_; ++attempt) {
        if (attempt > 0) {
            const timespec pause{0, kOpenPauseNanos};
            nanosleep(&pause, nullptr);
        }
        client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    }
    jack_set_error_function(speak);
    if (!client_) {
        error = "cannot connect to the JACK server (status " + jackStatusText(status) + ")";
        return false;
    }
    onShutdown_ = std::move(onShutdown);
    jack_set_process_callback(client_, processCallback, this);
    jack_on_shutdown(client_, shutdownCallback, this);
    if (jack_activate(client_) != 0) {
        error = "the JACK server refused to run the client";
        close();
        return false;
    }
    return true;
}

void JackMidiBridge::close()
{
    if (!client_)
        return;
    jack_deactivate(client_);
    std::lock_guard guard(lock_);
    for (Slot& slot : slots_) {
        slot.capture.store(nullptr);
        slot.playback.store(nullptr);
        slot.source = slot.destination = 0;
        slot.used = false;
    }
    jack_client_close(client_);
    client_ = nullptr;
}

jack_port_t* JackMidiBridge::registerPort(const std::string& name, unsigned long flags)
{
    const std::string base = portName(name);
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        const std::string candidate = attempt == 1 ? base : base + " " + std::to_string(attempt);
        if (jack_port_t* port = jack_port_register(client_, candidate.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0))
            return port;
    }
    return nullptr;
}

size_t JackMidiBridge::publish(const std::string& name)
{
    if (!client_)
        return kNoSlot;
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.used; });
    if (free == slots_.end())
        return kNoSlot;
    jack_port_t* capture = registerPort(name + " capture", JackPortIsOutput);
    jack_port_t* playback = registerPort(name + " playback", JackPortIsInput);
    if (!capture || !playback) {
        if (capture)
            jack_port_unregister(client_, capture);
        if (playback)
            jack_port_unregister(client_, playback);
        return kNoSlot;
    }
    free->used = true;
    free->headDone = 0;
    free->toJackLost = free->outside = free->fromJackLost = free->unsent = 0;
    free->capture.store(capture);
    free->playback.store(playback);
    return size_t(free - slots_.begin());
}

void JackMidiBridge::unpublish(size_t slot)
{
    if (slot >= kMaxEntities || !slots_[slot].used)
        return;
    Slot& withdrawn = slots_[slot];
    bind(slot, 0, 0);
    jack_port_t* capture = withdrawn.capture.exchange(nullptr);
    jack_port_t* playback = withdrawn.playback.exchange(nullptr);
    waitForCycleEnd();
    // Neither side of either ring is in use now.
    MidiEventRing::Event event;
    while (withdrawn.fromJack->peek(event)) {
        withdrawn.fromJack->pop();
        withdrawn.unsent.fetch_add(1);
    }
    withdrawn.toJack->clear();
    withdrawn.used = false;
    jack_port_unregister(client_, capture);
    jack_port_unregister(client_, playback);
}

JackMidiBridge::Ports JackMidiBridge::portsOf(size_t slot) const
{
    Ports ports;
    if (slot >= kMaxEntities)
        return ports;
    if (jack_port_t* port = slots_[slot].capture.load())
        ports.capture = jack_port_name(port);
    if (jack_port_t* port = slots_[slot].playback.load())
        ports.playback = jack_port_name(port);
    return ports;
}

void JackMidiBridge::bind(size_t slot, MIDIEndpointRef source, MIDIEndpointRef destination)
{
    if (slot >= kMaxEntities)
        return;
    std::lock_guard guard(lock_);
    Slot& bound = slots_[slot];
    if (bound.source != source)
        bound.splitter = MidiMessageSplitter();
    bound.source = source;
    bound.destination = destination;
}

MIDIEndpointRef JackMidiBridge::destinationOf(size_t slot) const
{
    std::lock_guard guard(lock_);
    return slot < kMaxEntities ? slots_[slot].destination : 0;
}

JackMidiBridge::Losses JackMidiBridge::losses(size_t slot) const
{
    if (slot >= kMaxEntities)
        return {};
    const Slot& counted = slots_[slot];
    return {counted.toJackLost.load(), counted.outside.load(), counted.fromJackLost.load(), counted.unsent.load()};
}

// A cycle that began before the ports were withdrawn may still use them.
void JackMidiBridge::waitForCycleEnd() const
{
    const timespec pause{0, 200'000};
    while (inProcess_.load())
        nanosleep(&pause, nullptr);
}

JackMidiBridge::Slot* JackMidiBridge::slotOfSource(MIDIEndpointRef source)
{
    for (Slot& slot : slots_)
        if (source != 0 && slot.source == source)
            return &slot;
    return nullptr;
}

void JackMidiBridge::deliver(MIDIEndpointRef source, const MIDIPacketList* packetList)
{
    std::lock_guard guard(lock_);
    Slot* slot = slotOfSource(source);
    if (!slot) {
        unbound_.fetch_add(1);
        return;
    }
    const MIDIPacket* packet = packetList->packet;
    for (uint32_t i = 0; i < packetList->numPackets; ++i) {
        const Byte* data = packet->data;
        const uint64_t time = packet->timeStamp ? MIDIConvertHostTimeToNanos(packet->timeStamp) : 0;
        for (size_t left = packet->length; left > 0;) {
            const MidiMessageSplitter::Piece piece = slot->splitter.next(data, left);
            if (!piece.message)
                slot->outside.fetch_add(1);
            else if (!slot->toJack->write(data, piece.length, time))
                slot->toJackLost.fetch_add(1);
            data += piece.length;
            left -= piece.length;
        }
        packet = MIDIPacketNext(packet);
    }
}

int JackMidiBridge::processCallback(jack_nframes_t frames, void* bridge)
{
    return static_cast<JackMidiBridge*>(bridge)->process(frames);
}

void JackMidiBridge::shutdownCallback(void* bridge)
{
    auto* self = static_cast<JackMidiBridge*>(bridge);
    if (self->onShutdown_)
        self->onShutdown_();
}

int JackMidiBridge::process(jack_nframes_t frames)
{
    inProcess_.store(true);
    const CycleClock clock(client_, frames);
    for (Slot& slot : slots_) {
        if (jack_port_t* port = slot.capture.load())
            toJack(slot, port, frames, clock);
        if (jack_port_t* port = slot.playback.load())
            fromJack(slot, port, frames, clock);
    }
    inProcess_.store(false);
    return 0;
}

// A message larger than this cycle's room goes out in pieces, the rest in the
// next cycles, as JACK clients carry long system exclusive; one that an empty
// buffer holds waits for the next cycle instead.
void JackMidiBridge::toJack(Slot& slot, jack_port_t* port, jack_nframes_t frames, const CycleClock& clock)
{
    void* buffer = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(buffer);
    const size_t capacity = jack_midi_max_event_size(buffer);
    int64_t last = 0;
    MidiEventRing::Event event;
    while (slot.toJack->peek(event)) {
        int64_t offset = std::max(clock.offsetOf(event.time), last);
        if (offset > kMostPeriodsAhead * int64_t(frames))
            offset = last;
        if (offset >= int64_t(frames))
            break;
        const size_t left = event.length - slot.headDone;
        const size_t room = jack_midi_max_event_size(buffer);
        if (left > room && (room == 0 || (slot.headDone == 0 && event.length <= capacity)))
            break;
        const size_t piece = std::min(left, room);
        jack_midi_data_t* out = jack_midi_event_reserve(buffer, jack_nframes_t(offset), piece);
        if (!out)
            break;
        slot.toJack->copy(slot.headDone, out, piece);
        last = offset;
        slot.headDone += piece;
        if (slot.headDone < event.length)
            break;
        slot.toJack->pop();
        slot.headDone = 0;
    }
}

void JackMidiBridge::fromJack(Slot& slot, jack_port_t* port, jack_nframes_t frames, const CycleClock& clock)
{
    void* buffer = jack_port_get_buffer(port, frames);
    const uint32_t events = jack_midi_get_event_count(buffer);
    bool received = false;
    for (uint32_t i = 0; i < events; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
            continue;
        if (slot.fromJack->write(event.buffer, event.size, clock.dueAt(event.time)))
            received = true;
        else
            slot.fromJackLost.fetch_add(1);
    }
    if (received)
        signal(slot.readyFd);
}
