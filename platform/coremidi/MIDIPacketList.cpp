/*
 * Builds a packet list inside a buffer of the caller's. MIDIPacketListInit gives the first slot,
 * and each MIDIPacketListAdd expects the packet the previous call returned. Space is checked
 * before anything is written, so a refused event leaves the list as it was.
 */
#include "coremidi/MIDIServices.h"

#include <cstring>

namespace {

// The largest value the 16-bit length field holds; a packet's data may run past the 256 bytes
// declared.
constexpr size_t kMaxPacketLength = 0xFFFF;

bool isSystemExclusive(const Byte* data, size_t length) { return length > 0 && data[0] == 0xF0; }

// Most events are a few bytes: a call to memcpy would cost more than the copy.
void copyBytes(Byte* to, const Byte* from, size_t n)
{
    if (n > 4) {
        std::memcpy(to, from, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

size_t offsetOf(const MIDIPacketList* list, const void* at)
{
    return size_t(static_cast<const Byte*>(at) - reinterpret_cast<const Byte*>(list));
}

} // namespace

MIDIPacket* MIDIPacketListInit(MIDIPacketList* pktlist)
{
    pktlist->numPackets = 0;
    return pktlist->packet;
}

MIDIPacket* MIDIPacketListAdd(MIDIPacketList* pktlist, size_t listSize, MIDIPacket* curPacket,
                              MIDITimeStamp time, size_t nData, const Byte* data)
{
    if (!pktlist || !curPacket || (nData > 0 && !data) || nData > kMaxPacketLength)
        return nullptr;
    const size_t at = offsetOf(pktlist, curPacket);
    // The packet's header must lie within the buffer before its fields are read below.
    if (at < kMIDIPacketListHeaderSize || at + kMIDIPacketHeaderSize > listSize)
        return nullptr;

    MIDIPacket* next = curPacket;
    // In an empty list curPacket is itself the free slot, and its fields are not set yet.
    if (pktlist->numPackets > 0) {
        Byte* curData = curPacket->data;
        const size_t curLength = curPacket->length;
        // Events of one moment share a packet, but system exclusive keeps its own.
        const bool merge = curPacket->timeStamp == time && curLength > 0 && nData > 0 &&
                           !isSystemExclusive(curData, curLength) && !isSystemExclusive(data, nData) &&
                           curLength + nData <= kMaxPacketLength;
        // Two 3-byte events of one time become a single packet of length 6, and numPackets stays
        // the same.
        if (merge) {
            if (at + kMIDIPacketHeaderSize + curLength + nData > listSize)
                return nullptr;
            copyBytes(curData + curLength, data, nData);
            curPacket->length = uint16_t(curLength + nData);
            return curPacket;
        }
        next = MIDIPacketNext(curPacket);
    }
    // After a first packet with 3 bytes, the next starts at 4 + 10 + 3 = 17; another 3 bytes need
    // a listSize of at least 30.
    if (offsetOf(pktlist, next) + kMIDIPacketHeaderSize + nData > listSize)
        return nullptr;
    next->timeStamp = time;
    next->length = uint16_t(nData);
    if (nData > 0) {
        Byte* nextData = next->data;
        copyBytes(nextData, data, nData);
    }
    ++pktlist->numPackets;
    return next;
}
