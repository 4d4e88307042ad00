// Any byte stream, in blocks as the queue brings them: the parser keeps its
// invariants and delivers only well-formed packet lists.
#include "coremidi/MIDIServerSetup.h"
#include "mididriver/TidewellDSPMIDIPort.h"

#include <cstdlib>
#include <memory>

namespace {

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
    void received(MIDIEndpointRef, const MIDIPacketList* list) override
    {
        check(list->numPackets > 0);
        const MIDIPacket* packet = list->packet;
        for (uint32_t i = 0; i < list->numPackets; ++i) {
            check(packet->length > 0);
            packet = MIDIPacketNext(packet);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PacketChecker checker;
    tw::coremidi::setSetupObserver(&checker);
    auto port = std::make_unique<TidewellDSPMIDIPort>();
    port->source = 1;
    // The first byte sets the block length, as records of up to 128 bytes do.
    const size_t block = size > 0 ? 1 + data[0] % 128 : 1;
    for (size_t at = 1; at < size; at += block) {
        port->InitList();
        for (size_t i = at; i < size && i < at + block; ++i) {
            port->midByteRec(data[i]);
            check(port->sysexActive || port->sysexList.length == 0);
            check(port->messageLength == 0 || port->dataNeeded >= 1);
            check(port->messageLength >= 0 && port->messageLength <= 3);
        }
        port->SendList();
    }
    tw::coremidi::setSetupObserver(nullptr);
    return 0;
}
