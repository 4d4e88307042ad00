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
    void midByteRec(Byte b);
    // The bytes of one input record, as midByteRec takes them one by one;
    // runs of system-exclusive data go into the collection at once.
    void midBytesRec(const Byte* bytes, uint32_t n);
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
    // Data bytes at the head of bytes that the collection takes without
    // filling up; they are appended.
    uint32_t AppendSysexRun(const Byte* bytes, uint32_t n);
    void DataByte(Byte b);
    void ChannelStatus(Byte b);
    void SystemStatus(Byte b);
    void DeliverSysex();
    void EndMessage();
};
