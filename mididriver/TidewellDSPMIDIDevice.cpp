/*
 * Connects one card's MIDI ports to its driver through an IOKit connection. Input arrives in a
 * mapped queue: a thread of its own waits on the notification port, takes entries out and lets
 * HandleInput split them into records for the two port parsers. Output goes the other way through
 * WritePacket, in the caller's thread, with retries while the card is busy. The running flag
 * decides whether input is used or dropped, and quit ends the thread. The device owns the
 * connection and closes it when destroyed.
 */
#include "mididriver/TidewellDSPMIDIDevice.h"
#include "mach/AbsoluteTime.h"
#include "mach/thread_policy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

const char* const boxName[] = {"TVAX Lumaport", "TVAX Quadrabox", "TVAX4810", "TVAX4830", "TVAX Zef"};

constexpr uint32_t kMidiInRecordOverhead = kMidiInHeaderSize + kMidiInPadding;
constexpr uint32_t kMidiInBytesMax = 128;
constexpr uint32_t kMidiQueueMemory = 0;
constexpr uint32_t kMidiQueueNotification = 1;

void callMidi(io_connect_t connection, uint32_t selector)
{
    IOConnectCallScalarMethod(connection, selector, nullptr, 0, nullptr, nullptr);
}

// Real-time scheduling for bursts of 0.2 ms in every millisecond.
void requestTimeConstraint()
{
    // u is 100 microseconds in host ticks, so the period is 1 ms, the computation 0.2 ms, and the
    // deadline the end of the period.
    const uint32_t u = uint32_t(NanosecondsToAbsolute(100'000));
    thread_time_constraint_policy_data_t policy{10 * u, 2 * u, 10 * u, 1};
    thread_policy_set(mach_thread_self(), THREAD_TIME_CONSTRAINT_POLICY, reinterpret_cast<thread_policy_t>(&policy),
                      THREAD_TIME_CONSTRAINT_POLICY_COUNT);
}

} // namespace

const char* TidewellDSPMIDIDevice::BoxName(int32_t type)
{
    // A negative or too large type gets the first name.
    return type >= 0 && type < int32_t(std::size(boxName)) ? boxName[type] : boxName[0];
}

TidewellDSPMIDIDevice::TidewellDSPMIDIDevice(io_connect_t connection, int32_t type, const char* cardName)
    : connection(connection), type(type), thread(), quit(0), running(0), queue(nullptr),
      notifyPort(MACH_PORT_NULL), displayName(nullptr), cardName{}, threadStarted(false)
{
    // The name comes from the driver: at most 31 characters, always ended.
    size_t length = 0;
    while (cardName && length < size_t(kCardNameSize - 1) && cardName[length])
        ++length;
    if (length > 0)
        std::memcpy(this->cardName, cardName, length);
    // The longest box name has 14 characters, and the space and parentheses add 3, so the 32 extra
    // bytes are enough and nothing is cut.
    char text[kCardNameSize + 32];
    std::snprintf(text, sizeof text, "%s (%s)", BoxName(type), this->cardName);
    displayName = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingMacRoman);

    callMidi(connection, kSelOpenMidi);
    if (!SetUpInput())
        return;
    // Started last, because the thread uses queue and notifyPort at once.
    threadStarted = pthread_create(&thread, nullptr, ListenForData, this) == 0;
}

// A card without input still sends output.
bool TidewellDSPMIDIDevice::SetUpInput()
{
    notifyPort = IODataQueueAllocateNotificationPort();
    if (notifyPort == MACH_PORT_NULL)
        return false;
    if (IOConnectSetNotificationPort(connection, kMidiQueueNotification, notifyPort, 0) != kIOReturnSuccess) {
        mach_port_destroy(mach_task_self(), notifyPort);
        notifyPort = MACH_PORT_NULL;
        return false;
    }
    mach_vm_address_t address = 0;
    mach_vm_size_t size = 0;
    if (IOConnectMapMemory(connection, kMidiQueueMemory, mach_task_self(), &address, &size, kIOMapAnywhere) !=
        kIOReturnSuccess) {
        // Each failure gives the port back and leaves queue null, which tells the destructor what
        // there is to release.
        mach_port_destroy(mach_task_self(), notifyPort);
        notifyPort = MACH_PORT_NULL;
        return false;
    }
    queue = reinterpret_cast<IODataQueueMemory*>(address);
    return true;
}

TidewellDSPMIDIDevice::~TidewellDSPMIDIDevice()
{
    quit = 1;
    // The driver wakes the input thread, which then sees quit.
    callMidi(connection, kSelStopMidi);
    // The thread reads the queue and waits on the port, so it must have ended before either is
    // released. Joining also works when it has already returned by itself.
    if (threadStarted)
        pthread_join(thread, nullptr);
    if (queue)
        IOConnectUnmapMemory(connection, kMidiQueueMemory, mach_task_self(), mach_vm_address_t(queue));
    if (notifyPort != MACH_PORT_NULL)
        mach_port_destroy(mach_task_self(), notifyPort);
    callMidi(connection, kSelCloseMidi);
    IOServiceClose(connection);
    if (displayName)
        CFRelease(displayName);
}

void TidewellDSPMIDIDevice::Start()
{
    // Set before the driver starts, or the thread could drop the first input.
    running = 1;
    callMidi(connection, kSelStartMidi);
}

void TidewellDSPMIDIDevice::Stop()
{
    // Cleared first, so entries that still arrive are taken out and dropped.
    running = 0;
    callMidi(connection, kSelStopMidi);
}

// Blocks until the card has taken the whole block or a call fails; count is 0 on return in both
// cases, so it does not show whether data was lost.
void TidewellDSPMIDIDevice::WritePacket(MIDI_DATA* block)
{
    block->offset = 0;
    for (;;) {
        uint8_t reply[4] = {0, 0, 0, 0};
        size_t replySize = sizeof reply;
        if (IOConnectCallStructMethod(connection, kSelWriteMidiData, block, sizeof *block, reply, &replySize) !=
            kIOReturnSuccess) {
            block->count = 0;
            return;
        }
        uint32_t replyWord = 0;
        // The low byte of the reply is the number of bytes taken. With count 100 and a reply of
        // 60, the next round offers 40 bytes from offset 60.
        std::memcpy(&replyWord, reply, sizeof replyWord);
        // A card never takes more than is left.
        const uint32_t taken = std::min(replyWord & 0xFF, block->count);
        block->count -= taken;
        block->offset += taken;
        if (block->count == 0)
            return;
        // WaitFor returns at once to a thread that does not hold the mutex, so without the lock
        // this loop would spin.
        mutex.Lock();
        mutex.WaitFor(kOutputRetryNanos);
        mutex.Unlock();
    }
}

// Each record is a header, n MIDI bytes and padding. Records of 3 and 1 bytes take length from
// twice the overhead plus 4, to the overhead plus 1, to 0. A malformed record returns false before
// SendList, so nothing collected from this block is sent by this call.
bool TidewellDSPMIDIDevice::HandleInput(const Byte* block, uint32_t length)
{
    ports[0].InitList();
    ports[1].InitList();
    while (length > 0) {
        if (length <= kMidiInRecordOverhead)
            return false;
        const uint8_t port = block[8];
        const uint8_t n = block[9];
        if (n > kMidiInBytesMax || port > 1 || length < n + kMidiInRecordOverhead)
            return false;
        TidewellDSPMIDIPort& parser = ports[port];
        // Copied bytewise, since a record can start at an address not aligned for the time stamp.
        std::memcpy(&parser.timeStamp, block, sizeof parser.timeStamp);
        parser.midBytesRec(block + kMidiInHeaderSize, n);
        length -= n + kMidiInRecordOverhead;
        block += n + kMidiInRecordOverhead;
    }
    ports[0].SendList();
    ports[1].SendList();
    return true;
}

void* TidewellDSPMIDIDevice::ListenForData(void* device)
{
    static_cast<TidewellDSPMIDIDevice*>(device)->Thread();
    return nullptr;
}

void TidewellDSPMIDIDevice::Thread()
{
    requestTimeConstraint();
    Byte buffer[kMidiQueueEntryMax];
    for (;;) {
        // Each return from this function ends input for the life of the device, as the thread is
        // started only in the constructor; output goes on.
        if (IODataQueueWaitForAvailableData(queue, notifyPort) != kIOReturnSuccess)
            return;
        // One wake-up may stand for several entries, so the queue is emptied before the next wait.
        while (IODataQueueDataAvailable(queue)) {
            // Reset for every entry, because the dequeue call overwrites it with the entry's size.
            uint32_t size = sizeof buffer;
            const IOReturn result = IODataQueueDequeue(queue, buffer, &size);
            // An entry too large for the buffer stays at the head for ever: the
            // input ends as it does for any malformed entry.
            if (result == kIOReturnNoSpace)
                return;
            if (result != kIOReturnSuccess)
                continue;
            if (quit)
                return;
            // While stopped, entries are still taken out, so old input does not wait for the next
            // Start.
            if (running && !HandleInput(buffer, size))
                return;
        }
    }
}
