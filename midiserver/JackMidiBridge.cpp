#include "midiserver/JackMidiBridge.h"

#include <jack/midiport.h>

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr size_t kToJackRing = 256 * 1024;
constexpr size_t kFromJackRing = 64 * 1024;
constexpr int kMaxNameTries = 9;
// Another server of the same user shutting down takes JACK's shared metadata
// store with it for a moment; a client that opens just then is refused.
constexpr int kOpenAttempts = 10;
constexpr long kOpenPauseNanos = 50'000'000;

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

} // namespace

JackMidiBridge::JackMidiBridge() : sendReady_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

JackMidiBridge::~JackMidiBridge()
{
    close();
    if (sendReady_ >= 0)
        ::close(sendReady_);
}

bool JackMidiBridge::open(const std::string& clientName, std::function<void()> onShutdown, std::string& error)
{
    jack_status_t status{};
    for (int attempt = 0; attempt < kOpenAttempts && !client_; ++attempt) {
        if (attempt > 0) {
            const timespec pause{0, kOpenPauseNanos};
            nanosleep(&pause, nullptr);
        }
        client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    }
    if (!client_) {
        error = "cannot connect to the JACK server (status 0x" + std::to_string(unsigned(status)) + ")";
        return false;
    }
    onShutdown_ = std::move(onShutdown);
    jack_set_process_callback(client_, processCallback, this);
    jack_on_shutdown(client_, shutdownCallback, this);
    if (jack_activate(client_) != 0) {
        error = "cannot activate the JACK client";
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
    for (Slot& slot : slots_) {
        slot.capture.store(nullptr);
        slot.playback.store(nullptr);
        slot.source = slot.destination = 0;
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

JackMidiBridge::Slot* JackMidiBridge::slotOf(MIDIEndpointRef endpoint)
{
    for (Slot& slot : slots_)
        if (endpoint != 0 && (slot.source == endpoint || slot.destination == endpoint))
            return &slot;
    return nullptr;
}

const JackMidiBridge::Slot* JackMidiBridge::slotOf(MIDIEndpointRef endpoint) const
{
    return const_cast<JackMidiBridge*>(this)->slotOf(endpoint);
}

bool JackMidiBridge::isPublished(MIDIEndpointRef endpoint) const { return slotOf(endpoint) != nullptr; }

JackMidiBridge::Ports JackMidiBridge::portsOf(MIDIEndpointRef source, MIDIEndpointRef destination) const
{
    Ports ports;
    if (const Slot* slot = slotOf(source ? source : destination)) {
        if (jack_port_t* port = slot->capture.load())
            ports.capture = jack_port_name(port);
        if (jack_port_t* port = slot->playback.load())
            ports.playback = jack_port_name(port);
    }
    return ports;
}

JackMidiBridge::Ports JackMidiBridge::publish(MIDIEndpointRef source, MIDIEndpointRef destination,
                                              const std::string& name)
{
    if (!client_ || (source == 0 && destination == 0) || isPublished(source) || isPublished(destination))
        return portsOf(source, destination);
    Slot* free = nullptr;
    for (Slot& slot : slots_)
        if (!free && slot.source == 0 && slot.destination == 0)
            free = &slot;
    if (!free)
        return {};
    jack_port_t* capture = source ? registerPort(name + " capture", JackPortIsOutput) : nullptr;
    jack_port_t* playback = destination ? registerPort(name + " playback", JackPortIsInput) : nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        free->source = capture ? source : 0;
        free->destination = playback ? destination : 0;
        free->toJack = std::make_unique<MidiEventRing>(kToJackRing);
        free->fromJack = std::make_unique<MidiEventRing>(kFromJackRing);
    }
    // The rings exist before the real-time thread can see the ports.
    free->capture.store(capture);
    free->playback.store(playback);
    return portsOf(source, destination);
}

void JackMidiBridge::unpublish(MIDIEndpointRef source, MIDIEndpointRef destination)
{
    Slot* slot = slotOf(source ? source : destination);
    if (!slot)
        return;
    jack_port_t* capture = slot->capture.exchange(nullptr);
    jack_port_t* playback = slot->playback.exchange(nullptr);
    waitForCycleEnd();
    {
        std::lock_guard<std::mutex> guard(lock_);
        slot->source = slot->destination = 0;
        slot->toJack.reset();
        slot->fromJack.reset();
    }
    if (capture)
        jack_port_unregister(client_, capture);
    if (playback)
        jack_port_unregister(client_, playback);
}

// A cycle that began before the ports were withdrawn may still use them.
void JackMidiBridge::waitForCycleEnd() const
{
    const timespec pause{0, 200'000};
    while (inProcess_.load())
        nanosleep(&pause, nullptr);
}

void JackMidiBridge::deliver(MIDIEndpointRef source, const MIDIPacketList* packetList)
{
    std::lock_guard<std::mutex> guard(lock_);
    Slot* slot = slotOf(source);
    if (!slot || !slot->toJack)
        return;
    slot->toJack->writePackets(packetList);
}

void JackMidiBridge::drainSends(const std::function<void(MIDIEndpointRef, const Byte*, size_t)>& send)
{
    uint64_t count = 0;
    while (read(sendReady_, &count, sizeof count) > 0) {
    }
    std::vector<Byte> event(MidiEventRing::kMaxEvent);
    for (Slot& slot : slots_) {
        if (slot.destination == 0 || !slot.fromJack)
            continue;
        while (size_t length = slot.fromJack->peekLength()) {
            slot.fromJack->read(event.data());
            send(slot.destination, event.data(), length);
        }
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
    bool received = false;
    for (Slot& slot : slots_) {
        if (jack_port_t* port = slot.capture.load()) {
            void* buffer = jack_port_get_buffer(port, frames);
            jack_midi_clear_buffer(buffer);
            slot.toJack->drainInto(buffer);
        }
        if (jack_port_t* port = slot.playback.load())
            received |= slot.fromJack->fillFrom(jack_port_get_buffer(port, frames));
    }
    if (received) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(sendReady_, &one, sizeof one);
    }
    inProcess_.store(false);
    return 0;
}
