/*
 * Connects the mixer to a control surface over CoreMIDI and carries messages both ways. Outgoing
 * words pass the repeat caches in send_midi and then send_sysex, which builds the packet; LCD row
 * 0 goes out at once, while row 1 is only stored in lcdQueue. Incoming packets become words in
 * MidiInProc on the receive thread, and midi_callback posts them as Carbon events so that
 * MIDIEventHandler can call the mixer window on the main thread. A source must be connected before
 * anything is sent, and a changed set of devices is picked up by stop followed by start.
 */
#include "mixer/remote/MidiHub.h"

#include "carboncore/CarbonCore.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/Preferences.h"
#include "mixer/shell/main.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char kLcdTemplate[15] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x00,
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};
constexpr int kLcdCells = 8;
constexpr int kLcdRows = 2;
constexpr int kCellCharacters = 7;
constexpr int kTextCharacters = 6;
constexpr int kTextAt = 7;
constexpr unsigned int kPacketListSize = 256;

// The cache slot a message word falls in; null for a word without one.
uint32_t* cacheOf(MidiHub& hub, unsigned int word)
{
    // Status and data1 pick the slot, and the caller compares the whole word. Controllers 16-23
    // and 48-55 both begin at a multiple of 8, so data1 & 7 gives 0..7: controller 50 lands in
    // slot 2.
    const unsigned int status = word & 0xFF;
    const unsigned int data1 = (word >> 8) & 0x7F;
    if (status == 0x90)
        return &hub.noteCache[data1];
    if (status >= 0xE0 && status <= 0xE8)
        return &hub.bendCache[status & 0x0F];
    if (status == 0xB0) {
        if (data1 >= 16 && data1 <= 23)
            return &hub.cc16Cache[data1 & 7];
        if (data1 >= 48 && data1 <= 55)
            return &hub.cc48Cache[data1 & 7];
        if (data1 == 7)
            return &hub.cc7Cache;
    }
    return nullptr;
}

// A text byte of the LCD message: the 8-bit half of Mac Roman would end the
// system-exclusive message and start another.
unsigned char lcdCharacter(char c) { return static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c) : '?'; }

// The two characters of a number on the aa/bb display.
void twoDigits(int value, unsigned char* out)
{
    char text[16];
    // Expects 0..99: 7 gives "07" and 42 gives "42"; from 100 on only the first two digits are
    // kept.
    if (value > 9) {
        std::snprintf(text, sizeof text, "%d", value);
        out[0] = lcdCharacter(text[0]);
        out[1] = lcdCharacter(text[1]);
    } else {
        out[0] = '0';
        out[1] = lcdCharacter(char('0' + value));
    }
}

} // namespace

MidiHub::MidiHub(void (*callback_)(unsigned int)) : callback(callback_) {}

void MidiHub::start()
{
    // Handles that exist are kept, so a second start does not create another client or port.
    if (client == 0)
        MIDIClientCreate(CFSTR("Tidewell DSP Mixer"), notifyProc, this, &client);
    if (inPort == 0)
        MIDIInputPortCreate(client, CFSTR("Tidewell DSP Mixer Input"), MidiInProc, reinterpret_cast<void*>(callback),
                            &inPort);
    if (outPort == 0)
        MIDIOutputPortCreate(client, CFSTR("Tidewell DSP Mixer Output"), &outPort);
    inIndex = uint32_t(GetMidiId(true));
    outIndex = uint32_t(GetMidiId(false));
    // All ones can't equal a three-byte word, so the first message for a slot goes out after a
    // reconnect even if its value is the old one.
    std::memset(noteCache, 0xFF, sizeof noteCache);
    std::memset(bendCache, 0xFF, sizeof bendCache);
    std::memset(cc16Cache, 0xFF, sizeof cc16Cache);
    std::memset(cc48Cache, 0xFF, sizeof cc48Cache);
    cc7Cache = 0xFFFFFFFF;
    std::memset(lcdQueue, 0, sizeof lcdQueue);
    std::memset(lcdQueueLength, 0, sizeof lcdQueueLength);
    // The -1 of GetMidiId has become 0xFFFFFFFF, so an unknown name fails this test too and the
    // hub stays unconnected.
    if (inIndex >= MIDIGetNumberOfSources())
        return;
    source = MIDIGetSource(inIndex);
    if (source == 0)
        return;
    MIDIPortConnectSource(inPort, source, nullptr);
    connected = 1;
    if (ReadReg("No MIDI Out", 0) != 1 && outIndex < MIDIGetNumberOfDestinations())
        destination = MIDIGetDestination(outIndex);
    // The probe's status 0x9F has no cache slot, so it is never held back as a repeat.
    if (connected && destination != 0)
        send_midi(kLoopProbe);
}

void MidiHub::stop()
{
    // The source is disconnected while its port still exists. The handles zeroed below make a
    // second stop do nothing and let start create them anew.
    if (source != 0)
        MIDIPortDisconnectSource(inPort, source);
    restart = connected = 0;
    source = destination = 0;
    if (inPort != 0)
        MIDIPortDispose(inPort);
    if (outPort != 0)
        MIDIPortDispose(outPort);
    if (client != 0)
        MIDIClientDispose(client);
    inPort = outPort = client = 0;
}

void MidiHub::send_midi(unsigned int word)
{
    if (uint32_t* cached = cacheOf(*this, word)) {
        if (*cached == word)
            return;
        *cached = word;
    }
    unsigned char bytes[3] = {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>((word >> 8) & 0xFF),
                              static_cast<unsigned char>((word >> 16) & 0xFF)};
    send_sysex(bytes, sizeof bytes);
}

void MidiHub::send_sysex(unsigned char* data, unsigned int length)
{
    if (!connected || destination == 0)
        return;
    alignas(MIDIPacketList) Byte buffer[kPacketListSize];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    MIDIPacket* packet = MIDIPacketListInit(list);
    // A null result means that the message does not fit the 256-byte list; it is then dropped.
    if (MIDIPacketListAdd(list, kPacketListSize, packet, getTimeStamp(), length, data))
        MIDISend(outPort, destination, list);
}

void MidiHub::printxy(int x, int y, const char* text, bool force)
{
    if (x < 0 || x >= kLcdCells || y < 0 || y >= kLcdRows)
        return;
    unsigned char message[kLcdMessageSize] = {};
    std::memcpy(message, kLcdTemplate, sizeof kLcdTemplate);
    // A row is eight cells of 7, or 56 characters: cell 2 of row 1 starts at 14 + 56 = 70.
    message[6] = static_cast<unsigned char>(kCellCharacters * x + 56 * y);
    int i = 0;
    for (; i < kTextCharacters && text[i]; ++i)
        message[kTextAt + i] = lcdCharacter(text[i]);
    // Padding to 7 wipes the cell's old text and keeps a gap before the next cell.
    for (; i < kCellCharacters; ++i)
        message[kTextAt + i] = ' ';
    unsigned int length = sizeof kLcdTemplate;
    // The last cell of the display has room for six characters only.
    if (x == kLcdCells - 1 && y == 1) {
        // This cell covers 105-110, so the end byte moves up one place and the message shrinks to
        // 14 bytes.
        message[13] = 0xF7;
        length = 14;
    }
    if (y == 0) {
        send_sysex(message, length);
        return;
    }
    // start zeroes the queue and a padded cell holds no zero byte, so the first text after a start
    // is queued even without force.
    if (!force && equal(message + kTextAt, lcdQueue[x] + kTextAt))
        return;
    std::memcpy(lcdQueue[x], message, kLcdMessageSize);
    lcdQueueLength[x] = length;
}

void MidiHub::set_display(int a, int b)
{
    unsigned char message[13] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x32, 0, 0, 0x2F, 0, 0, 0xF7};
    twoDigits(a, message + 7);
    twoDigits(b, message + 10);
    send_sysex(message, sizeof message);
}

void MidiHub::ObjectAdded(const MIDIObjectAddRemoveNotification* notification)
{
    if (!EnableMidi)
        return;
    const bool newSource = notification->childType == kMIDIObjectType_Source && source == 0;
    const bool newDestination = notification->childType == kMIDIObjectType_Destination && destination == 0 &&
                                ReadReg("No MIDI Out", 0) == 0;
    // An added endpoint matters only while that end is missing; the rebuild then looks up both
    // stored names again.
    if (newSource || newDestination) {
        stop();
        start();
    }
}

void MidiHub::ObjectRemoved(const MIDIObjectAddRemoveNotification*)
{
    // A removal can shift the indexes of the remaining endpoints, so both names are looked up
    // anew.
    stop();
    start();
}

void notifyProc(const MIDINotification* notification, void* hub)
{
    auto* self = static_cast<MidiHub*>(hub);
    if (!self || !notification)
        return;
    const auto* change = reinterpret_cast<const MIDIObjectAddRemoveNotification*>(notification);
    if (notification->messageID == kMIDIMsgObjectAdded)
        self->ObjectAdded(change);
    else if (notification->messageID == kMIDIMsgObjectRemoved)
        self->ObjectRemoved(change);
}

void MidiInProc(const MIDIPacketList* list, void* callback, void*)
{
    auto deliver = reinterpret_cast<void (*)(unsigned int)>(callback);
    const MIDIPacket* packet = list->packet;
    for (uint32_t i = 0; i < list->numPackets; ++i, packet = MIDIPacketNext(packet)) {
        const uint16_t length = packet->length;
        if (length > 3)
            continue;
        const Byte* data = packet->data;
        // Only short messages: a piece of system exclusive (F0 ..., or what
        // follows it) can be this short too.
        if (length > 0 && (data[0] < 0x80 || data[0] == 0xF0 || data[0] == 0xF7))
            continue;
        // The first byte goes lowest: E0 00 40 becomes 0x4000E0. A shorter message leaves its
        // missing bytes 0.
        unsigned int word = 0;
        for (uint16_t k = 0; k < length; ++k)
            word |= unsigned(data[k]) << (8 * k);
        deliver(word);
    }
}

bool equal(const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, kTextCharacters) == 0; }

MIDITimeStamp getTimeStamp() { return UpTime(); }

void midi_callback(unsigned int word)
{
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kEventClassMidi, kEventMidiMessage, 0, kEventAttributeNone, &event) != noErr)
        return;
    if (SetEventParameter(event, kEventParamMidiMessage, typeUInt32, sizeof word, &word) == noErr)
        PostEventToQueue(eventQueue, event, kEventPriorityStandard);
    // The queue holds its own reference after posting, so this one is released whether or not the
    // post worked.
    ReleaseEvent(event);
}

OSStatus MIDIEventHandler(EventHandlerCallRef, EventRef event, void*)
{
    UInt32 word = 0;
    // Word 0 has no status that midiCallback acts on, so a failed read has no effect there.
    if (GetEventParameter(event, kEventParamMidiMessage, typeUInt32, nullptr, sizeof word, nullptr, &word) != noErr)
        word = 0;
    if (gCard >= 0 && gCard < kMaxMixerCards && gMixerWindow[gCard])
        gMixerWindow[gCard]->midiCallback(word);
    return noErr;
}
