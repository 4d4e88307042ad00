#include "midiserver/MidiSender.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

constexpr size_t kListSize = kMIDIPacketListHeaderSize + kMIDIPacketHeaderSize + MidiEventRing::kMaxEvent;
constexpr uint64_t kNanosPerSecond = 1'000'000'000;
// A due time further ahead cannot be right (JACK's clock went astray): such an
// event goes at once rather than hold up the destination.
constexpr uint64_t kMostAheadNanos = kNanosPerSecond;

uint64_t hostNanos() { return MIDIConvertHostTimeToNanos(MIDIGetCurrentHostTime()); }

// How long until an event of that due time goes; 0 when it is due.
uint64_t untilDue(uint64_t due, uint64_t now) { return due > now && due - now <= kMostAheadNanos ? due - now : 0; }

void drain(int fd)
{
    uint64_t count = 0;
    while (read(fd, &count, sizeof count) > 0) {
    }
}

} // namespace

MidiSender::MidiSender(JackMidiBridge& bridge, size_t slot, DriverGate& gate, Send send)
    : bridge_(bridge), slot_(slot), gate_(gate), send_(std::move(send)), event_(MidiEventRing::kMaxEvent),
      quitFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), thread_([this] { run(); })
{
}

MidiSender::~MidiSender()
{
    quit_.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(quitFd_, &one, sizeof one);
    gate_.wake();
    thread_.join();
    close(quitFd_);
}

// ppoll measures its time-out on the monotonic clock.
void MidiSender::waitFor(uint64_t nanos) const
{
    pollfd watched[2] = {{bridge_.outgoingReadyFd(slot_), POLLIN, 0}, {quitFd_, POLLIN, 0}};
    const timespec timeout{time_t(nanos / kNanosPerSecond), long(nanos % kNanosPerSecond)};
    while (ppoll(watched, 2, nanos ? &timeout : nullptr, nullptr) < 0 && errno == EINTR) {
    }
}

uint32_t MidiSender::collect(MIDIPacketList* list, size_t size, uint64_t now)
{
    MidiEventRing& ring = bridge_.outgoing(slot_);
    MIDIPacket* packet = MIDIPacketListInit(list);
    uint32_t count = 0;
    MidiEventRing::Event event;
    while (ring.peek(event) && untilDue(event.time, now) == 0) {
        ring.copy(0, event_.data(), event.length);
        MIDIPacket* added =
            MIDIPacketListAdd(list, size, packet, MIDIConvertNanosToHostTime(event.time), event.length, event_.data());
        if (!added)
            break;
        packet = added;
        ring.pop();
        ++count;
    }
    return count;
}

void MidiSender::run()
{
    MidiEventRing& ring = bridge_.outgoing(slot_);
    std::vector<Byte> storage(kListSize);
    auto* list = reinterpret_cast<MIDIPacketList*>(storage.data());
    while (!quit_.load()) {
        // Emptied before the look at the ring, so no event slips by unseen.
        drain(bridge_.outgoingReadyFd(slot_));
        MidiEventRing::Event event;
        if (!ring.peek(event)) {
            waitFor(0);
            continue;
        }
        const uint64_t now = hostNanos();
        if (const uint64_t wait = untilDue(event.time, now)) {
            waitFor(wait);
            continue;
        }
        uint64_t ticket = 0;
        if (!gate_.enter(quit_, ticket))
            break;
        const uint32_t events = collect(list, storage.size(), now);
        const bool sent = send_(bridge_.destinationOf(slot_), list);
        const bool cut = gate_.leave(ticket);
        if (!sent || cut)
            bridge_.countUnsent(slot_, events);
    }
}
