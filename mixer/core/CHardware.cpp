#include "mixer/core/CHardware.h"
#include "carboncore/CarbonCore.h"
#include "deviceif/StatusWords.h"
#include "iokit/IOKitLib.h"

#include <cstring>

namespace {

constexpr int kMaxCards = 3;
constexpr uint32_t kGainRegisterBase = 0x400;
constexpr uint32_t kRecordRegisterBase = 0x70;
constexpr uint32_t kModeRegister = 64;
constexpr uint32_t kModeValue = 0xA00;
constexpr uint32_t kRecordFifoBase = 0x7E0;
constexpr uint32_t kStatusHighMask = 0x30000000;
constexpr int kFifoTries = 100;
constexpr uint64_t kFifoFullAbove = 0x7F;
constexpr int kLastPairedCrossPoint = 1351; // rows 26 and 27 have no registers
constexpr int kLockedAfterPolls = 3;

// The services of the driver's class, or 0 when any step fails.
io_iterator_t matchingServices()
{
    mach_port_t masterPort = MACH_PORT_NULL;
    if (IOMasterPort(bootstrap_port, &masterPort) != KERN_SUCCESS)
        return 0;
    CFMutableDictionaryRef matching = IOServiceMatching(kTidewellServiceClass);
    if (!matching)
        return 0;
    io_iterator_t iterator = 0;
    if (IOServiceGetMatchingServices(masterPort, matching, &iterator) != KERN_SUCCESS)
        return 0;
    return iterator;
}

bool writeRegister(io_connect_t connection, uint32_t address, uint32_t value)
{
    const uint64_t input[2] = {address, value};
    uint32_t outputCount = 0;
    return IOConnectCallScalarMethod(connection, kSelWriteRegister, input, 2, nullptr, &outputCount) ==
           kIOReturnSuccess;
}

// Register pairs of the 4830: rows 0..15, inputs 0..15 and playbacks 0..15,
// 32 cross-points a row. -1 for the cross-points it does not have.
int registerIndex4830(int index)
{
    const int row = index / 52;
    int col = index % 52;
    if (row > 15 || (col >= 16 && col <= 25) || col > 41)
        return -1;
    if (col >= 26)
        col -= 10;
    return row * 32 + col;
}

// A card's gain forms carry 16 bits, and the loudest gain (65536, +6 dB)
// would wrap to silence in a register half or carry into the FIFO word's
// address: what the card gets stops at 65535. Negative (phase-inverted)
// gains go as they are.
uint32_t cardGain(uint32_t value) { return int32_t(value) > 0xFFFF ? 0xFFFF : value; }

// The Zef has no inputs 5..25 and no playbacks 20..25.
bool zefMissingColumn(int index)
{
    const int col = index % 52;
    return (col >= 5 && col <= 25) || col >= 46;
}

} // namespace

int GetNumDevs()
{
    const io_iterator_t iterator = matchingServices();
    if (!iterator)
        return 0;
    int count = 0;
    while (count < kMaxCards) {
        const io_service_t service = IOIteratorNext(iterator);
        if (!service)
            break;
        IOObjectRelease(service);
        ++count;
    }
    IOObjectRelease(iterator);
    return count;
}

CHardware::CHardware()
    : connection(0), failed(1), speedMode(0), reportedSpeedMode(0), cardType(1), statusHigh(kStatusHighMask),
      lockCount(0), sentCache{}, gainMatrix{}, cardName{}
{
}

int CHardware::OpenDriver(int card)
{
    const io_iterator_t iterator = matchingServices();
    if (!iterator)
        return 0;
    int n = 0;
    bool opened = false;
    while (n < kMaxCards) {
        const io_service_t service = IOIteratorNext(iterator);
        if (!service)
            break;
        if (n == card) {
            const kern_return_t result = IOServiceOpen(service, mach_task_self(), 0, &connection);
            IOObjectRelease(service);
            if (result != KERN_SUCCESS)
                break;
            opened = true;
            writeRegister(connection, kModeRegister, kModeValue);
            size_t nameSize = sizeof cardName;
            if (IOConnectCallStructMethod(connection, kSelReadSlotName, nullptr, 0, cardName, &nameSize) !=
                kIOReturnSuccess)
                cardName[0] = 0;
            // The driver's name need not be terminated within its 32 bytes.
            cardName[sizeof cardName - 1] = 0;
        } else {
            IOObjectRelease(service);
        }
        ++n;
    }
    IOObjectRelease(iterator);
    if (!opened)
        return n;

    failed = 0;
    std::memset(sentCache, 0, sizeof sentCache);
    std::memset(gainMatrix, 0, sizeof gainMatrix);
    PEAK_RMS_LEVEL scratch;
    ReadLevelMeter(true, true, true, &scratch);
    BoxLocked();
    speedMode = reportedSpeedMode;
    return n;
}

void CHardware::DriverClose() { IOServiceClose(connection); }

int CHardware::WriteVolume2k(int index, int value, int mode)
{
    if (mode == 2 || (uint32_t(value) == sentCache[index] && mode != 1))
        return failed ? 0 : 1;
    if (failed)
        return 0;
    sentCache[index] = uint32_t(value);

    if (cardType == k4810 || cardType == k4830) {
        if (index > kLastPairedCrossPoint)
            return 1;
        // The even cross-point in the low half, the odd one above it.
        const uint32_t packed =
            (cardGain(sentCache[index | 1]) & 0xFFFF) * 65536u + (cardGain(sentCache[index & ~1]) & 0xFFFF);
        int registerIndex = index;
        if (cardType == k4830) {
            registerIndex = registerIndex4830(index);
            if (registerIndex < 0)
                return 1;
        }
        if (!writeRegister(connection, kGainRegisterBase + uint32_t(registerIndex / 2), packed))
            failed = 1;
    } else {
        const uint32_t written = (cardType == kZef && zefMissingColumn(index)) ? 0 : cardGain(uint32_t(value));
        // A sum, not an OR: a negative gain borrows from the address half.
        if (!WriteFifo(uint32_t(index) * 65536u + written))
            failed = 1;
    }
    return failed ? 0 : 1;
}

void CHardware::RecordOutput(int channel, int on)
{
    if (failed || channel > 25)
        return;
    if (isBoxCard(cardType))
        WriteFifo((uint32_t(channel) + kRecordFifoBase) * 65536u + uint32_t(on));
    else if (cardType == k4830 && channel >= 0 && channel <= 15)
        writeRegister(connection, kRecordRegisterBase + uint32_t(channel), uint32_t(on));
}

int CHardware::WriteFifo(unsigned word)
{
    for (int attempt = 0; attempt < kFifoTries; ++attempt) {
        const uint64_t input = word;
        uint64_t reply = 0;
        uint32_t replyCount = 1;
        if (IOConnectCallScalarMethod(connection, kSelWriteFifoWord, &input, 1, &reply, &replyCount) !=
            kIOReturnSuccess)
            return 0;
        if ((reply & 0xFF) <= kFifoFullAbove)
            return 1;
        Delay(1, nullptr);
    }
    return 0;
}

// A status read that fails counts as no link: the count starts again.
int CHardware::BoxLocked()
{
    uint64_t words[3] = {};
    uint32_t wordCount = 3;
    const bool read =
        IOConnectCallScalarMethod(connection, kSelReadStatus, nullptr, 0, words, &wordCount) == kIOReturnSuccess;
    const uint32_t status = uint32_t(words[0]);
    if (read)
        statusHigh = status & kStatusHighMask;
    if (read && boxLinked(status, cardType))
        ++lockCount;
    else
        lockCount = 0;
    return lockCount > kLockedAfterPolls ? 1 : 0;
}

void CHardware::ReadLevelMeter(bool inputs, bool playbacks, bool outputs, PEAK_RMS_LEVEL* block)
{
    if (failed)
        return;
    const uint64_t input[3] = {inputs ? 1u : 0u, playbacks ? 1u : 0u, outputs ? 1u : 0u};
    uint32_t outputCount = 0;
    size_t blockSize = sizeof *block;
    // A short block counts as a failed read: no stale words under a new card type.
    if (IOConnectCallMethod(connection, kSelReadMeters, input, 3, nullptr, 0, nullptr, &outputCount, block,
                            &blockSize) != kIOReturnSuccess ||
        blockSize != sizeof *block) {
        std::memset(block, 0, sizeof *block);
        return;
    }
    cardType = int32_t(meterWord(block->cardType));
    reportedSpeedMode = int32_t(meterWord(block->speedMode));
}

void CHardware::UpdateDS()
{
    if (!failed)
        speedMode = reportedSpeedMode;
}
