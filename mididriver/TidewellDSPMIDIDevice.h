#pragma once
// One card inside the MIDI driver: its connection, the input thread that
// reads the driver's MIDI queue into the card's two port parsers, and MIDI
// output in blocks the card takes a few bytes at a time.
#include "deviceif/DriverInterface.h"
#include "iokit/IODataQueueClient.h"
#include "mach/PosixThreads.h"
#include "mididriver/Mutex.h"
#include "mididriver/TidewellDSPMIDIPort.h"

#include <atomic>
#include <cstdint>

class TidewellDSPMIDIDevice {
public:
    static constexpr uint64_t kOutputRetryNanos = 10'000'000;

    TidewellDSPMIDIDevice(io_connect_t connection, int32_t type, const char* cardName);
    ~TidewellDSPMIDIDevice();
    TidewellDSPMIDIDevice(const TidewellDSPMIDIDevice&) = delete;
    TidewellDSPMIDIDevice& operator=(const TidewellDSPMIDIDevice&) = delete;

    void Start();
    void Stop();
    // Returns when the card took every byte or a call failed.
    void WritePacket(MIDI_DATA* block);
    // One queue entry of MIDI_IN_DATA records; false when it is malformed.
    bool HandleInput(const Byte* block, uint32_t length);
    void Thread();
    static void* ListenForData(void* device);

    // The model name that opens a card's display name.
    static const char* BoxName(int32_t type);

    io_connect_t connection;
    int32_t type;
    Mutex mutex;
    pthread_t thread;
    TidewellDSPMIDIPort ports[2];
    std::atomic<int32_t> quit;
    std::atomic<int32_t> running;
    IODataQueueMemory* queue;
    mach_port_t notifyPort;
    CFStringRef displayName;
    char cardName[kCardNameSize];

private:
    bool SetUpInput();

    bool threadStarted;
};
