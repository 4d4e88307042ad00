/*
 * Drives the driver's MIDI path through IOKit client calls: input arrives over a mapped data
 * queue, output goes out in a struct call. For input, a test plays the hardware with the midi-in
 * command, the driver queues an entry and wakes the notification port, and the client waits,
 * dequeues the entry and splits it with records(). MidiClient does the set-up in the order the
 * driver demands, which is MIDI open first, then port and memory. The fixture tests run on a
 * manual clock, so time stamps can be compared exactly. The last two tests need no queue client
 * and open the card directly.
 */
#include "iokit/IODataQueueClient.h"

#include "deviceif/DriverInterface.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mach/HostClock.h"

#include "FirstCard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

using nlohmann::json;

// Sends a selector that has no arguments and no results, such as opening, starting, stopping or
// closing MIDI.
IOReturn call(io_connect_t connection, uint32_t selector)
{
    return IOConnectCallScalarMethod(connection, selector, nullptr, 0, nullptr, nullptr);
}

// A connection with its MIDI input queue set up as the plug-in does it.
struct MidiClient {
    MidiClient()
    {
        // MIDI must be open before the port is set and the memory is mapped;
        // MidiSetUp.MisuseIsRefused checks that both calls fail otherwise.
        connection = openFirstCard();
        EXPECT_EQ(call(connection, kSelOpenMidi), kIOReturnSuccess);
        port = IODataQueueAllocateNotificationPort();
        EXPECT_NE(port, MACH_PORT_NULL);
        EXPECT_EQ(IOConnectSetNotificationPort(connection, 1, port, 0), kIOReturnSuccess);
        mach_vm_size_t size = 0;
        EXPECT_EQ(IOConnectMapMemory(connection, 0, mach_task_self(), &address, &size, kIOMapAnywhere),
                  kIOReturnSuccess);
        EXPECT_GT(size, 1024u);
        queue = reinterpret_cast<IODataQueueMemory*>(address);
    }
    ~MidiClient()
    {
        // The unmap and the port's destruction must succeed even when the card has been removed or
        // the driver has stopped, since tests end in both states. The results of the two calls
        // after them are ignored because a void connection may refuse them.
        EXPECT_EQ(IOConnectUnmapMemory(connection, 0, mach_task_self(), address), kIOReturnSuccess);
        EXPECT_EQ(mach_port_destroy(mach_task_self(), port), KERN_SUCCESS);
        call(connection, kSelCloseMidi);
        IOServiceClose(connection);
    }
    // Takes one entry off the queue. The size goes in as the room in the buffer and comes back as
    // the entry's length, so a wake-up entry without data gives an empty vector. It does not wait:
    // an empty queue fails the expectation.
    std::vector<uint8_t> next()
    {
        std::vector<uint8_t> entry(kMidiQueueEntryMax);
        uint32_t size = uint32_t(entry.size());
        EXPECT_EQ(IODataQueueDequeue(queue, entry.data(), &size), kIOReturnSuccess);
        entry.resize(size);
        return entry;
    }

    io_connect_t connection = 0;
    mach_port_t port = MACH_PORT_NULL;
    mach_vm_address_t address = 0;
    IODataQueueMemory* queue = nullptr;
};

struct Record {
    uint64_t timeStamp;
    int port;
    std::vector<uint8_t> bytes;
};

// Splits a queue entry into its records. A record has the time stamp in bytes 0 to 7, the port in
// byte 8, the data length in byte 9 and the data from byte 10 on.
std::vector<Record> records(const std::vector<uint8_t>& entry)
{
    std::vector<Record> out;
    size_t at = 0;
    while (at + 16 <= entry.size()) {
        Record r;
        std::memcpy(&r.timeStamp, &entry[at], 8);
        r.port = entry[at + 8];
        const size_t n = entry[at + 9];
        r.bytes.assign(entry.begin() + ptrdiff_t(at + 10), entry.begin() + ptrdiff_t(at + 10 + n));
        out.push_back(r);
        // A record takes 16 bytes more than its data, 10 before it and 6 after it. Three MIDI
        // bytes therefore make a record of 19 bytes, and the next one starts at offset 19.
        at += n + 16;
    }
    // Leftover bytes mean that the entry was cut short or that the step between records is wrong.
    EXPECT_EQ(at, entry.size());
    return out;
}

// Puts a manual clock in place of the host clock. The clock is a member, so TearDown must take it
// out again before the fixture is destroyed; the drivers are locals of the test bodies and are
// gone by then.
class MidiQueue : public ::testing::Test {
protected:
    void SetUp() override { tw::setHostClock(&clock); }
    void TearDown() override { tw::setHostClock(nullptr); }
    tw::ManualClock clock;
};

TEST_F(MidiQueue, BytesArriveAsTimeStampedRecords)
{
    tw::testing::ScopedDriver driver;
    MidiClient client;
    EXPECT_FALSE(IODataQueueDataAvailable(client.queue));
    // The arguments are card, port and then the bytes in hex. The reply counts bytes, not records.
    // The client has only opened MIDI here and not started it, and the input still arrives.
    EXPECT_EQ(driver.ctl({"midi-in", "0", "1", "90", "40", "7f"}), json({{"queued", 3}}));
    ASSERT_EQ(IODataQueueWaitForAvailableData(client.queue, client.port), kIOReturnSuccess);
    ASSERT_TRUE(IODataQueueDataAvailable(client.queue));
    const std::vector<Record> got = records(client.next());
    ASSERT_EQ(got.size(), 1u);
    // Nothing moves the manual clock during the test, so the record's stamp must equal the present
    // time exactly.
    EXPECT_EQ(got[0].timeStamp, clock.nowNanos());
    EXPECT_EQ(got[0].port, 1);
    EXPECT_EQ(got[0].bytes, (std::vector<uint8_t>{0x90, 0x40, 0x7F}));
    EXPECT_FALSE(IODataQueueDataAvailable(client.queue));
}

TEST_F(MidiQueue, LongInputIsSplitIntoBoundedRecordsAndEntries)
{
    tw::testing::ScopedDriver driver;
    MidiClient client;
    // The input is one F0 followed by 999 bytes of 01. With at most 128 bytes to a record it needs
    // at least 8 records, since 7 would hold only 896.
    call(client.connection, kSelStartMidi);
    std::vector<std::string> args{"midi-in", "0", "0"};
    for (int i = 0; i < 1000; ++i)
        args.push_back(i == 0 ? "F0" : "01");
    driver.ctl(args);
    size_t bytes = 0;
    // There is no wait here, so the test relies on the whole input being queued by the time ctl
    // returns.
    while (IODataQueueDataAvailable(client.queue)) {
        const std::vector<uint8_t> entry = client.next();
        EXPECT_LE(entry.size(), size_t(kMidiQueueEntryMax));
        for (const Record& r : records(entry)) {
            EXPECT_GE(r.bytes.size(), 1u);
            EXPECT_LE(r.bytes.size(), 128u);
            bytes += r.bytes.size();
        }
    }
    EXPECT_EQ(bytes, 1000u);
}

TEST_F(MidiQueue, StopMidiWakesAWaitingReaderWithAnEmptyEntry)
{
    tw::testing::ScopedDriver driver;
    MidiClient client;
    call(client.connection, kSelStartMidi);
    std::atomic<bool> woken{false};
    // The odd start value cannot pass for the expected 0. The reader overwrites it with its buffer
    // size and the dequeue then has to set it to 0. It is read only after the join, so it needs no
    // lock.
    uint32_t size = 99;
    std::thread reader([&] {
        EXPECT_EQ(IODataQueueWaitForAvailableData(client.queue, client.port), kIOReturnSuccess);
        char buffer[16];
        size = sizeof(buffer);
        EXPECT_EQ(IODataQueueDequeue(client.queue, buffer, &size), kIOReturnSuccess);
        woken = true;
    });
    // Nothing orders this call against the reader's wait. The reader must get the empty entry
    // whether it was already waiting or comes to wait later.
    EXPECT_EQ(call(client.connection, kSelStopMidi), kIOReturnSuccess);
    reader.join();
    EXPECT_TRUE(woken);
    EXPECT_EQ(size, 0u);
}

TEST_F(MidiQueue, RemovedCardWakesItsReaders)
{
    tw::testing::ScopedDriver driver;
    MidiClient client;
    std::thread reader([&] {
        EXPECT_EQ(IODataQueueWaitForAvailableData(client.queue, client.port), kIOReturnSuccess);
        EXPECT_EQ(client.next().size(), 0u);
    });
    // The removal alone has to queue an empty entry, as the reader's next() would otherwise fail.
    driver.ctl({"remove-card", "0"});
    reader.join();
    // The reader may have gone back to waiting before its owner began the
    // tear-down: StopMidi on the void connection fails but still wakes it.
    std::thread stopped([&] {
        // A wake-up may be left over from the removal: wait until data is there.
        do {
            ASSERT_EQ(IODataQueueWaitForAvailableData(client.queue, client.port), kIOReturnSuccess);
        } while (!IODataQueueDataAvailable(client.queue));
        EXPECT_EQ(client.next().size(), 0u);
    });
    EXPECT_NE(call(client.connection, kSelStopMidi), kIOReturnSuccess);
    stopped.join();
}

TEST_F(MidiQueue, InputReachesEveryConnectionThatOpenedMidi)
{
    tw::testing::ScopedDriver driver;
    MidiClient first;
    MidiClient second;
    // A connection that has not opened MIDI must not disturb delivery to the other two.
    const io_connect_t plain = openFirstCard();
    call(first.connection, kSelStartMidi);
    // The count is 2 although two clients get the input: it tells the bytes fed in, not the copies
    // delivered. Only the first client has started MIDI, yet both must receive the message.
    EXPECT_EQ(driver.ctl({"midi-in", "0", "0", "C0", "05"}), json({{"queued", 2}}));
    for (MidiClient* client : {&first, &second})
        EXPECT_EQ(records(client->next())[0].bytes, (std::vector<uint8_t>{0xC0, 0x05}));
    IOServiceClose(plain);
}

TEST_F(MidiQueue, ReaderLearnsAtOnceThatTheDriverIsGone)
{
    // The driver is held by pointer so that it can be destroyed while the client and its waiting
    // reader still exist.
    auto driver = std::make_unique<tw::testing::ScopedDriver>();
    MidiClient client;
    std::thread reader([&] {
        EXPECT_EQ(IODataQueueWaitForAvailableData(client.queue, client.port), kIOReturnNotResponding);
    });
    driver.reset();
    reader.join();
}

TEST(MidiOutput, CardTakesUpToItsLimitPerCall)
{
    tw::testing::ScopedDriver driver;
    const io_connect_t connection = openFirstCard();
    // Limits the card to 10 bytes a call. The block has 25 bytes and starts at offset 3, so the
    // card takes the bytes at 3 to 12 and leaves the rest to the caller.
    driver.ctl({"set", "0", "midi-take=10"});
    MIDI_DATA block{};
    block.port = 1;
    block.count = 25;
    block.offset = 3;
    for (int i = 0; i < 64; ++i)
        block.data[i] = uint8_t(i);
    // All bits start set, so a reply that was not written cannot look like a count. The count is
    // in the low byte.
    uint32_t reply = 0xFFFFFFFF;
    size_t replySize = sizeof(reply);
    ASSERT_EQ(IOConnectCallStructMethod(connection, kSelWriteMidiData, &block, sizeof(block), &reply, &replySize),
              kIOReturnSuccess);
    EXPECT_EQ(replySize, 4u);
    EXPECT_EQ(reply & 0xFF, 10u);
    std::vector<int> expected;
    for (int i = 3; i < 13; ++i)
        expected.push_back(i);
    // With --clear the command still returns what was sent and then empties the record, which is
    // why the next read finds nothing.
    EXPECT_EQ(driver.ctl({"midi-out", "0", "1", "--clear"}), json({{"card", 0}, {"port", 1}, {"bytes", expected}}));
    EXPECT_EQ(driver.ctl({"midi-out", "0", "1"})["bytes"], json::array());

    // A full buffer takes nothing; an offset past the data is refused.
    driver.ctl({"set", "0", "midi-take=0"});
    ASSERT_EQ(IOConnectCallStructMethod(connection, kSelWriteMidiData, &block, sizeof(block), &reply, &replySize),
              kIOReturnSuccess);
    EXPECT_EQ(reply & 0xFF, 0u);
    // The block counts 25 bytes, so an offset of 65 lies beyond them. It goes back to 0 below so
    // that the port is then the only thing wrong.
    block.offset = 65;
    EXPECT_NE(IOConnectCallStructMethod(connection, kSelWriteMidiData, &block, sizeof(block), &reply, &replySize),
              kIOReturnSuccess);
    block.offset = 0;
    block.port = 2;
    EXPECT_NE(IOConnectCallStructMethod(connection, kSelWriteMidiData, &block, sizeof(block), &reply, &replySize),
              kIOReturnSuccess);
    IOServiceClose(connection);
}

TEST(MidiSetUp, MisuseIsRefused)
{
    tw::testing::ScopedDriver driver;
    const io_connect_t connection = openFirstCard();
    const mach_port_t port = IODataQueueAllocateNotificationPort();
    mach_vm_address_t address = 0;
    mach_vm_size_t size = 0;
    EXPECT_NE(IOConnectSetNotificationPort(connection, 1, port, 0), kIOReturnSuccess); // MIDI not open
    EXPECT_NE(IOConnectMapMemory(connection, 0, mach_task_self(), &address, &size, kIOMapAnywhere), kIOReturnSuccess);
    call(connection, kSelOpenMidi);
    // From here on MIDI is open, so these calls fail for their own arguments: a port name that was
    // not allocated, a memory type other than 0, and an address that was not mapped.
    EXPECT_NE(IOConnectSetNotificationPort(connection, 1, 0xBAD, 0), kIOReturnSuccess);
    EXPECT_NE(IOConnectMapMemory(connection, 1, mach_task_self(), &address, &size, kIOMapAnywhere), kIOReturnSuccess);
    EXPECT_NE(IOConnectUnmapMemory(connection, 0, mach_task_self(), 0x1000), kIOReturnSuccess);
    uint32_t dataSize = 16;
    char buffer[16];
    // The buffer is plain stack memory that no map call returned. The dequeue must report an
    // error, and the availability check, which can't report one, must answer false.
    EXPECT_NE(IODataQueueDequeue(reinterpret_cast<IODataQueueMemory*>(buffer), buffer, &dataSize), kIOReturnSuccess);
    EXPECT_FALSE(IODataQueueDataAvailable(reinterpret_cast<IODataQueueMemory*>(buffer)));
    EXPECT_EQ(mach_port_destroy(mach_task_self(), port), KERN_SUCCESS);
    EXPECT_NE(mach_port_destroy(mach_task_self(), port), KERN_SUCCESS);
    IOServiceClose(connection);
}

} // namespace
