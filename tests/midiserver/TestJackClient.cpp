#include "TestJackClient.h"

#include "JackServer.h"
#include "Polling.h"

#include <jack/midiport.h>

TestJackClient::TestJackClient(const std::string& name)
{
    // A server busy with another test's clients may turn one away for a moment.
    pollUntil([&] { return open(name); }, 10'000);
}

bool TestJackClient::open(const std::string& name)
{
    JackLock opening(false);
    client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (!client_)
        return false;
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, process, this);
    if (!in_ || !out_ || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
    return client_ != nullptr;
}

TestJackClient::~TestJackClient()
{
    if (client_) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

std::string TestJackClient::inName() const { return jack_port_name(in_); }
std::string TestJackClient::outName() const { return jack_port_name(out_); }

bool TestJackClient::connect(const std::string& from, const std::string& to)
{
    return jack_connect(client_, from.c_str(), to.c_str()) == 0;
}

bool TestJackClient::portExists(const std::string& name) const
{
    return jack_port_by_name(client_, name.c_str()) != nullptr;
}

uint64_t TestJackClient::portId(const std::string& name) const
{
    jack_port_t* port = jack_port_by_name(client_, name.c_str());
    return port ? jack_port_uuid(port) : 0;
}

void TestJackClient::send(const std::vector<uint8_t>& event) { outgoing_.write(event.data(), event.size()); }

const std::vector<std::vector<uint8_t>>& TestJackClient::received()
{
    while (size_t length = incoming_.peekLength()) {
        std::vector<uint8_t> event(length);
        incoming_.read(event.data());
        received_.push_back(std::move(event));
    }
    return received_;
}

int TestJackClient::process(jack_nframes_t frames, void* self)
{
    auto* client = static_cast<TestJackClient*>(self);
    void* in = jack_port_get_buffer(client->in_, frames);
    const uint32_t count = jack_midi_get_event_count(in);
    client->incoming_.fillFrom(in);
    if (count > 0) {
        client->lastArrival_.store(jack_get_time());
        client->arrivals_.fetch_add(count);
    }
    void* out = jack_port_get_buffer(client->out_, frames);
    jack_midi_clear_buffer(out);
    client->outgoing_.drainInto(out);
    return 0;
}
