#pragma once
// One MIDI input port of a card: turns the bytes it receives into packets for
// the port's source. Short messages wait in the block's packet list; a system
// exclusive message goes out on its own as soon as it (or a 65535-byte piece
// of it) is complete. Runs on the card's real-time input thread: no
// allocation, both lists are buffers of the object.
#include "coremidi/MIDIServices.h"

#include <cstdint>

class TidewellDSPMIDIPort {
public:
    static constexpr size_t kPacketListSize = 8192;
    static constexpr uint32_t kSysexMax = 0xFFFF;

    // A packet list of exactly one packet that can hold kSysexMax bytes.
    struct __attribute__((packed)) SysexPacketList {
        uint32_t numPackets;
        MIDITimeStamp timeStamp;
        uint16_t length;
        Byte data[kSysexMax];
    };

    TidewellDSPMIDIPort();
    TidewellDSPMIDIPort(const TidewellDSPMIDIPort&) = delete;
    TidewellDSPMIDIPort& operator=(const TidewellDSPMIDIPort&) = delete;

    void InitList();
    // Inline for the bulk of system exclusive data: append while the
    // collection has room to spare.
    void midByteRec(Byte b)
    {
        const uint32_t length = sysexList.length;
        if (b < 0x80 && sysexActive && length + 1 < kSysexMax) {
            Byte* data = sysexList.data;
            data[length] = b;
            sysexList.length = uint16_t(length + 1);
            return;
        }
        ParseByte(b);
    }
    void SendList();
    void midBufferWrite(Byte b);
    void SendShortMsg(const Byte* bytes, int n);

    Byte packetBuffer[kPacketListSize];
    MIDIPacketList* packetList;
    MIDIPacket* currentPacket;
    MIDITimeStamp timeStamp;
    MIDIEndpointRef source;
    SysexPacketList sysexList;
    int32_t sysexActive;
    Byte message[4];
    int32_t messageLength;
    int32_t dataNeeded;
    uint8_t runningStatus;

private:
    void ParseByte(Byte b);
    void DataByte(Byte b);
    void ChannelStatus(Byte b);
    void SystemStatus(Byte b);
    void DeliverSysex();
    void EndMessage();
};
