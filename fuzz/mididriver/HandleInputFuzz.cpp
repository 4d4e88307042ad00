// Any queue entry of up to 1024 bytes: HandleInput accepts it or refuses it,
// and whatever reaches the server is a well-formed packet list.
#include "coremidi/MIDIServerSetup.h"
#include "mididriver/TidewellDSPMIDIDevice.h"

#include <cstdlib>
#include <filesystem>

namespace {

class PacketChecker : public tw::coremidi::SetupObserver {
public:
    void deviceAdded(MIDIDeviceRef) override {}
    void deviceRemoved(MIDIDeviceRef) override {}
    void propertyChanged(MIDIObjectRef) override {}
    void received(MIDIEndpointRef source, const MIDIPacketList* list) override
    {
        if ((source != 1 && source != 2) || list->numPackets == 0)
            std::abort();
        const MIDIPacket* packet = list->packet;
        for (uint32_t i = 0; i < list->numPackets; ++i) {
            if (packet->length == 0)
                std::abort();
            packet = MIDIPacketNext(packet);
        }
    }
};

// No driver answers, none is started: the card has no input thread.
TidewellDSPMIDIDevice& device()
{
    static TidewellDSPMIDIDevice* instance = [] {
        setenv("TIDEWELL_DRIVER", (std::filesystem::temp_directory_path() / "tw-no-driver" / "none.sock").c_str(), 1);
        auto* made = new TidewellDSPMIDIDevice(0, 0, "Fuzz");
        made->ports[0].source = 1;
        made->ports[1].source = 2;
        return made;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PacketChecker checker;
    tw::coremidi::setSetupObserver(&checker);
    const uint32_t length = uint32_t(size < size_t(kMidiQueueEntryMax) ? size : size_t(kMidiQueueEntryMax));
    device().HandleInput(data, length);
    tw::coremidi::setSetupObserver(nullptr);
    return 0;
}
