#pragma once
// The MIDI driver: one MIDI device per card (at most six), kept in step with
// the cards through the device watch, and MIDI from the server written to
// the cards in blocks of up to 64 bytes.
#include "coremidi/MIDIDriver.h"
#include "deviceif/notifier.h"
#include "mididriver/TidewellDSPMIDIDevice.h"

#include <cstdint>

// The identifier the bundle's property file gives the factory.
extern const CFUUIDRef kTidewellDSPMIDIFactoryID;

class TidewellDSPMIDIDriver : public MIDIDriver {
public:
    static constexpr int kMaxDevices = 6;

    TidewellDSPMIDIDriver();
    ~TidewellDSPMIDIDriver() override;

    OSStatus Start(MIDIDeviceListRef deviceList) override;
    OSStatus Stop() override;
    OSStatus Send(const MIDIPacketList* packetList, void* refCon1, void* refCon2) override;

    // A card went away or came back: everything is built again.
    void callback();

    // MIDI ports of a card of this type.
    static int PortCount(int32_t type);

    int32_t numDevices;
    int32_t hwRunning;
    TidewellDSPMIDIDevice* devices[kMaxDevices];
    notifier* watch;

private:
    void CreateDevices();
    void hwStart(MIDIDeviceListRef deviceList);
    void hwStop();
    bool SetupFits(MIDIDeviceListRef deviceList) const;
    void BuildSetup(MIDIDeviceListRef deviceList);
    void BindSetup(MIDIDeviceListRef deviceList);
    void BindEntity(MIDIEntityRef entity, int card, int port);
};

// Given to the device watch; context is the driver.
void interestCallback(void* context);

// The plug-in's factory.
extern "C" void* NewTidewellDSPMIDIDriver(CFAllocatorRef allocator, CFUUIDRef typeID);
