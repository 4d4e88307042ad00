/*
 * Carries MIDI between JACK's real-time thread and the rest of the program through two rings. On
 * JACK's thread, process writes incoming events to incoming_ and drains outgoing_ into the output
 * port. On the caller's side, send fills outgoing_, and take empties incoming_ into three vectors
 * that stay parallel, index for index. The shutdown callback sets serverGone_, which decides
 * whether connecting and deactivating are still tried.
 */
#include "JackMidiPeer.h"

#include "coremidi/jack/JackOpen.h"

#include <jack/midiport.h>

#include <cstring>

JackMidiPeer::JackMidiPeer(const std::string& name) { open(name); }

bool JackMidiPeer::open(const std::string& name)
{
    client_ = openJackClient(name);
    if (!client_)
        return false;
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // Both callbacks go in before jack_activate, because JACK does not accept them on an active
    // client.
    jack_set_process_callback(client_, process, this);
    jack_on_shutdown(client_, [](void* self) { static_cast<JackMidiPeer*>(self)->serverGone_.store(true); }, this);
    // A missing port or a failed activation closes the client again, so a non-null client_ means
    // both ports exist and the callback is running.
    if (!in_ || !out_ || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
    return client_ != nullptr;
}

JackMidiPeer::~JackMidiPeer()
{
    if (!client_)
        return;
    // libjack cannot deactivate a client whose server is gone.
    if (!serverGone_.load())
        jack_deactivate(client_);
    jack_client_close(client_);
}

std::string JackMidiPeer::inName() const { return client_ ? jack_port_name(in_) : ""; }
std::string JackMidiPeer::outName() const { return client_ ? jack_port_name(out_) : ""; }

bool JackMidiPeer::connect(const std::string& from, const std::string& to)
{
    return client_ && !serverGone_.load() && jack_connect(client_, from.c_str(), to.c_str()) == 0;
}

bool JackMidiPeer::portExists(const std::string& name) const
{
    return client_ && jack_port_by_name(client_, name.c_str()) != nullptr;
}

uint64_t JackMidiPeer::portId(const std::string& name) const
{
    jack_port_t* port = client_ ? jack_port_by_name(client_, name.c_str()) : nullptr;
    return port ? jack_port_uuid(port) : 0;
}

void JackMidiPeer::send(const std::vector<uint8_t>& event) { outgoing_.write(event.data(), event.size()); }

void JackMidiPeer::take()
{
    std::vector<uint8_t> event;
    MidiEventRing::Event head;
    while (incoming_.peek(head)) {
        // The record is 8 bytes of frame time and then the MIDI bytes: a three-byte message is
        // read as 11 bytes and kept as 3. The buffer must have its full size before read fills it.
        event.resize(head.length);
        incoming_.read(event.data());
        jack_time_t frameTime = 0;
        std::memcpy(&frameTime, event.data(), sizeof frameTime);
        times_.push_back(jack_time_t(head.time));
        frameTimes_.push_back(frameTime);
        received_.emplace_back(event.begin() + sizeof frameTime, event.end());
    }
}

const std::vector<std::vector<uint8_t>>& JackMidiPeer::received()
{
    // The reference is to the live vector: later calls may append to it, and clearReceived empties
    // it.
    take();
    return received_;
}

const std::vector<jack_time_t>& JackMidiPeer::arrivalTimes()
{
    take();
    return times_;
}

const std::vector<jack_time_t>& JackMidiPeer::frameTimes()
{
    take();
    return frameTimes_;
}

void JackMidiPeer::clearReceived()
{
    // Drains the ring first, so that events still waiting there are forgotten too and do not turn
    // up in the next call.
    take();
    received_.clear();
    times_.clear();
    frameTimes_.clear();
}

int JackMidiPeer::process(jack_nframes_t frames, void* self)
{
    auto* peer = static_cast<JackMidiPeer*>(self);
    void* in = jack_port_get_buffer(peer->in_, frames);
    // When the cycle ran: the frame clock lags behind a loaded machine.
    const jack_time_t time = jack_get_time();
    const jack_nframes_t cycleStart = jack_last_frame_time(peer->client_);
    const uint32_t count = jack_midi_get_event_count(in);
    // Each event is kept behind the time of its frame, with the time it arrived.
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        // The limit leaves room for the 8-byte time in front of the event in stamped_; a longer
        // event is skipped.
        if (jack_midi_event_get(&event, in, i) != 0 || event.size > sizeof peer->stamped_ - sizeof(jack_time_t))
            continue;
        // event.time is an offset within the cycle: 12 in a cycle starting at frame 48000 means
        // frame 48012.
        const jack_time_t frameTime = jack_frames_to_time(peer->client_, cycleStart + event.time);
        std::memcpy(peer->stamped_, &frameTime, sizeof frameTime);
        std::memcpy(peer->stamped_ + sizeof frameTime, event.buffer, event.size);
        peer->incoming_.write(peer->stamped_, sizeof frameTime + event.size, time);
    }
    if (count > 0) {
        // Stored before the count goes up, so a reader who sees the new count also finds a time at
        // least that recent.
        peer->lastArrival_.store(time);
        peer->arrivals_.fetch_add(count);
    }
    void* out = jack_port_get_buffer(peer->out_, frames);
    // JACK wants the output buffer cleared in each cycle before events are written, even when
    // there is nothing to send.
    jack_midi_clear_buffer(out);
    peer->outgoing_.drainInto(out);
    return 0;
}
