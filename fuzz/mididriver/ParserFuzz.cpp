// Any byte stream, in blocks as the queue brings them: the parser keeps its
// invariants, delivers only well-formed packet lists, and delivers the same
// whether it takes a record's bytes one by one or all at once.
#include "coremidi/MIDIServerSetup.h"
#include "mididriver/TidewellDSPMIDIPort.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr MIDIEndpointRef kByBytes = 1;
constexpr MIDIEndpointRef kInRecords = 2;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class PacketChecker : public tw::coremidi::SetupObserver {
public:
    void deviceAdded(MIDIDeviceRef) override {}
    void deviceRemoved(MIDIDeviceRef) override {}
    void propertyChanged(MIDIObjectRef) override {}
    void received(MIDIEndpointRef source, const MIDIPacketList* list) override
    {
        check(list->numPackets > 0);
        std::vector<uint8_t>& bytes = source == kByBytes ? byBytes : inRecords;
        const MIDIPacket* packet = list->packet;
        for (uint32_t i = 0; i < list->numPackets; ++i) {
            check(packet->length > 0);
            const Byte* data = packet->data;
            bytes.insert(bytes.end(), data, data + packet->length);
            bytes.push_back(0xFF); // ends the packet: the split must match too
            packet = MIDIPacketNext(packet);
        }
    }
    std::vector<uint8_t> byBytes;
    std::vector<uint8_t> inRecords;
};

void checkInvariants(const TidewellDSPMIDIPort& port)
{
    check(port.sysexActive || port.sysexList.length == 0);
    check(port.messageLength == 0 || port.dataNeeded >= 1);
    check(port.messageLength >= 0 && port.messageLength <= 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PacketChecker checker;
    tw::coremidi::setSetupObserver(&checker);
    auto byBytes = std::make_unique<TidewellDSPMIDIPort>();
    auto inRecords = std::make_unique<TidewellDSPMIDIPort>();
    byBytes->source = kByBytes;
    inRecords->source = kInRecords;
    // The first byte sets the block length, as records of up to 128 bytes do.
    const size_t block = size > 0 ? 1 + data[0] % 128 : 1;
    for (size_t at = 1; at < size; at += block) {
        const size_t end = std::min(size, at + block);
        byBytes->InitList();
        inRecords->InitList();
        for (size_t i = at; i < end; ++i) {
            byBytes->midByteRec(data[i]);
            checkInvariants(*byBytes);
        }
        inRecords->midBytesRec(data + at, uint32_t(end - at));
        checkInvariants(*inRecords);
        byBytes->SendList();
        inRecords->SendList();
    }
    check(checker.byBytes == checker.inRecords);
    tw::coremidi::setSetupObserver(nullptr);
    return 0;
}
