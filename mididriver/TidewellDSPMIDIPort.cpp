/*
 * Parses a MIDI byte stream into messages. midByteRec sorts each byte by value into data, channel
 * status, system status or real-time. Finished short messages gather in packetList between
 * InitList and SendList, while system exclusive bytes collect in sysexList and go straight to
 * MIDIReceived. sysexActive, runningStatus and dataNeeded decide what the next data byte means;
 * InitList leaves them alone, so a message may be split over two blocks.
 */
#include "mididriver/TidewellDSPMIDIPort.h"
#include "coremidi/MIDIDriver.h"

#include <algorithm>
#include <cstring>

namespace {
// midBufferWrite takes it as "empty the collection": it is never a data byte.
constexpr Byte kDiscardCollection = 0xFF;
constexpr Byte kSysexStart = 0xF0;
constexpr Byte kSysexEnd = 0xF7;
} // namespace

TidewellDSPMIDIPort::TidewellDSPMIDIPort()
    : packetList(reinterpret_cast<MIDIPacketList*>(packetBuffer)), currentPacket(MIDIPacketListInit(packetList)),
      timeStamp(0), source(0), sysexActive(0), message{0, 0, 0, 0}, messageLength(0), dataNeeded(0),
      runningStatus(0)
{
    sysexList.numPackets = 0;
    sysexList.timeStamp = 0;
    sysexList.length = 0;
}

void TidewellDSPMIDIPort::InitList()
{
    packetList = reinterpret_cast<MIDIPacketList*>(packetBuffer);
    timeStamp = 0;
    currentPacket = MIDIPacketListInit(packetList);
}

void TidewellDSPMIDIPort::SendList()
{
    if (packetList->numPackets > 0 && source != 0)
        MIDIReceived(source, packetList);
}

void TidewellDSPMIDIPort::SendShortMsg(const Byte* bytes, int n)
{
    MIDIPacket* added = MIDIPacketListAdd(packetList, kPacketListSize, currentPacket, timeStamp, size_t(n), bytes);
    if (!added) {
        // A full list goes out now and the block goes on in a fresh one.
        SendList();
        currentPacket = MIDIPacketListInit(packetList);
        added = MIDIPacketListAdd(packetList, kPacketListSize, currentPacket, timeStamp, size_t(n), bytes);
    }
    if (added)
        currentPacket = added;
}

void TidewellDSPMIDIPort::midBufferWrite(Byte b)
{
    if (b == kDiscardCollection) {
        sysexList.length = 0;
        return;
    }
    const uint32_t length = sysexList.length;
    Byte* data = sysexList.data;
    // length is below kSysexMax here, because reaching it delivers the collection and resets it to
    // 0. This keeps the write in bounds and the 16-bit length from wrapping.
    data[length] = b;
    sysexList.length = uint16_t(length + 1);
    if (b == kSysexEnd || length + 1 >= kSysexMax)
        DeliverSysex();
}

void TidewellDSPMIDIPort::DeliverSysex()
{
    sysexList.numPackets = 1;
    sysexList.timeStamp = timeStamp;
    if (source != 0)
        MIDIReceived(source, reinterpret_cast<const MIDIPacketList*>(&sysexList));
    // Cleared even without a source, or a full collection would take the next byte past its end.
    sysexList.length = 0;
}

void TidewellDSPMIDIPort::EndMessage()
{
    std::memset(message, 0, sizeof message);
    messageLength = 0;
    dataNeeded = 0;
    runningStatus = 0;
}

// Data bytes come first: they are most of any stream.
void TidewellDSPMIDIPort::midByteRec(Byte b)
{
    if (b < 0x80) {
        DataByte(b);
        return;
    }
    if (b < 0xF0) {
        ChannelStatus(b);
        return;
    }
    if (b >= 0xF8) {
        // Real-time bytes may fall anywhere, even inside another message.
        SendShortMsg(&b, 1);
        return;
    }
    SystemStatus(b);
}

void TidewellDSPMIDIPort::midBytesRec(const Byte* bytes, uint32_t n)
{
    for (uint32_t at = 0; at < n;) {
        if (sysexActive) {
            at += AppendSysexRun(bytes + at, n - at);
            if (at == n)
                return;
        }
        midByteRec(bytes[at++]);
    }
}

uint32_t TidewellDSPMIDIPort::AppendSysexRun(const Byte* bytes, uint32_t n)
{
    // At length 65530 the limit is at most 4: the run stops at 65534, and the next byte, through
    // midByteRec, makes it 65535.
    const uint32_t length = sysexList.length;
    // The byte that fills the collection goes the long way, which delivers it.
    const uint32_t limit = std::min(n, kSysexMax - 1 - length);
    uint32_t run = 0;
    for (uint64_t word; run + 8 <= limit; run += 8) {
        // A set top bit in any of the eight bytes means a status byte, which the loop below then
        // finds. For 13 data bytes and 0xF7, one word passes and five single bytes follow, so run
        // is 13.
        std::memcpy(&word, bytes + run, sizeof word);
        if (word & 0x8080808080808080u)
            break;
    }
    while (run < limit && bytes[run] < 0x80)
        ++run;
    Byte* data = sysexList.data;
    std::memcpy(data + length, bytes, run);
    sysexList.length = uint16_t(length + run);
    return run;
}

void TidewellDSPMIDIPort::DataByte(Byte b)
{
    if (sysexActive) {
        midBufferWrite(b);
        return;
    }
    // Data with no status before it belongs to no message and is dropped.
    if (messageLength == 0)
        return;
    if (messageLength == 1 && runningStatus != 0)
        message[0] = runningStatus;
    message[messageLength] = b;
    ++messageLength;
    --dataNeeded;
    if (dataNeeded > 0)
        return;
    const int completed = messageLength;
    SendShortMsg(message, completed);
    std::memset(message, 0, sizeof message);
    if (runningStatus != 0) {
        // The next data byte opens another message of the same status.
        messageLength = 1;
        // For 90 3C 40 3E 40, the third byte completes a message of 3, so dataNeeded returns to 2
        // and 3E 40 goes out as 90 3E 40.
        dataNeeded = completed - 1;
    } else {
        messageLength = 0;
    }
}

void TidewellDSPMIDIPort::ChannelStatus(Byte b)
{
    // A channel status breaks off the exclusive message: the bytes still in the collection are
    // thrown away, not delivered.
    if (sysexActive) {
        midBufferWrite(kDiscardCollection);
        sysexActive = 0;
    }
    message[0] = b;
    message[1] = message[2] = message[3] = 0;
    messageLength = 1;
    runningStatus = b;
    const Byte kind = b & 0xF0;
    dataNeeded = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

void TidewellDSPMIDIPort::SystemStatus(Byte b)
{
    if (sysexActive) {
        sysexActive = 0;
        // The end byte joins the collection, and midBufferWrite delivers it. Outside an exclusive
        // message 0xF7 falls to the default case and sends nothing.
        if (b == kSysexEnd) {
            midBufferWrite(kSysexEnd);
            return;
        }
        midBufferWrite(kDiscardCollection);
    }
    // These statuses cancel running status, so later data bytes can't continue an earlier channel
    // message.
    EndMessage();
    switch (b) {
    case kSysexStart:
        sysexActive = 1;
        midBufferWrite(kSysexStart);
        break;
    case 0xF1:
    case 0xF3:
    case 0xF2:
        message[0] = b;
        messageLength = 1;
        dataNeeded = b == 0xF2 ? 2 : 1;
        break;
    case 0xF4:
    case 0xF5:
    case 0xF6:
        SendShortMsg(&b, 1);
        break;
    default:
        break;
    }
}
