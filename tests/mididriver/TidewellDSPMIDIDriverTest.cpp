/*
 * Runs the whole plug-in object against a simulated driver and checks the MIDI setup it publishes,
 * the blocks Send writes and what is left after cards go and come back. A test first calls start
 * with the cards as JSON, which brings up the simulated driver and then makes the plug-in through
 * its factory; startDriver then hands it the stored device list, as the MIDI server would.
 * Removals and returns are noticed only while the test thread runs its run loop. The call counts
 * are global to the process, so a test empties them before the part it measures.
 */
#include "mididriver/TidewellDSPMIDIDriver.h"
#include "coremidi/MIDIServerSetup.h"
#include "Polling.h"

#include "kdriver/testing/ScopedDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

// Every scalar call the plug-in makes passes through countingScalarCall (the
// test links with --wrap of the call's symbol), so a test can count the MIDI
// calls each connection got.
#define TW_SCALAR_CALL "_Z25IOConnectCallScalarMethodjjPKmjPmPj"
// The linker's --wrap sends references to the symbol to __wrap_ and binds __real_ to the genuine
// function; the asm labels give these declarations those names. The mangled name encodes the
// parameter types, so it must change with the signature.
kern_return_t realScalarCall(io_connect_t, uint32_t, const uint64_t*, uint32_t, uint64_t*, uint32_t*) asm(
    "__real_" TW_SCALAR_CALL);
kern_return_t countingScalarCall(io_connect_t, uint32_t, const uint64_t*, uint32_t, uint64_t*, uint32_t*) asm(
    "__wrap_" TW_SCALAR_CALL);

namespace {

struct MidiCalls {
    int stops = 0;
    int closes = 0;
};

std::mutex gCallsLock;
std::map<io_connect_t, MidiCalls> gCalls;

// Hands over the counts and starts again from zero in one step under the lock, so no call is lost
// or counted twice.
std::map<io_connect_t, MidiCalls> takeMidiCalls()
{
    std::lock_guard guard(gCallsLock);
    return std::exchange(gCalls, {});
}

} // namespace

kern_return_t countingScalarCall(io_connect_t connection, uint32_t selector, const uint64_t* input,
                                 uint32_t inputCount, uint64_t* output, uint32_t* outputCount)
{
    // Counted before the call is forwarded, so a call that the card refuses counts too.
    if (selector == kSelStopMidi || selector == kSelCloseMidi) {
        std::lock_guard guard(gCallsLock);
        MidiCalls& calls = gCalls[connection];
        ++(selector == kSelStopMidi ? calls.stops : calls.closes);
    }
    return realScalarCall(connection, selector, input, inputCount, output, outputCount);
}

namespace {

using Bytes = std::vector<Byte>;
using tw::coremidi::DeviceInfo;

// Counts setup changes; the setup itself is read from the layer.
class SetupChanges : public tw::coremidi::SetupObserver {
public:
    SetupChanges() { tw::coremidi::setSetupObserver(this); }
    ~SetupChanges() override { tw::coremidi::setSetupObserver(nullptr); }
    void deviceAdded(MIDIDeviceRef) override { ++added; }
    void deviceRemoved(MIDIDeviceRef) override { ++removed; }
    void propertyChanged(MIDIObjectRef) override {}
    void received(MIDIEndpointRef, const MIDIPacketList*) override {}
    int added = 0;
    int removed = 0;
};

std::string property(const DeviceInfo& device, const std::string& key)
{
    auto it = device.properties.find(key);
    return it != device.properties.end() ? it->second : "<none>";
}

// The two pointers carry numbers, the card index and the port index, and must not be dereferenced.
std::pair<intptr_t, intptr_t> refCons(MIDIEndpointRef destination)
{
    void* one = nullptr;
    void* two = nullptr;
    EXPECT_EQ(MIDIEndpointGetRefCons(destination, &one, &two), noErr);
    return {reinterpret_cast<intptr_t>(one), reinterpret_cast<intptr_t>(two)};
}

// Builds the driver's JSON, such as [{"type":2,"name":"Left"}]. Names go in unescaped, so they
// must hold no quote or backslash.
std::string cards(const std::vector<std::pair<int, std::string>>& list)
{
    std::string json = "[";
    for (const auto& [type, name] : list)
        json += std::string(json.size() > 1 ? "," : "") + R"({"type":)" + std::to_string(type) + R"(,"name":")" + name + "\"}";
    return json + "]";
}

class DriverOnCards : public ::testing::Test {
protected:
    void SetUp() override { tw::coremidi::clearSetup(); }
    void TearDown() override
    {
        if (driver) {
            // Stop comes before Release, and both run while the simulated driver is still up,
            // since scoped goes only with the fixture. A test may have stopped the driver already,
            // so Stop has to bear a second call.
            driver->Stop();
            driver->Release();
        }
        tw::coremidi::clearSetup();
    }

    // Makes the plug-in without starting it, so a test can restore a stored setup, which needs the
    // driver's own reference, before it calls startDriver.
    void start(const std::string& json)
    {
        scoped = std::make_unique<tw::testing::ScopedDriver>(json);
        driver = static_cast<TidewellDSPMIDIDriver*>(
            MIDIDriver::From(static_cast<MIDIDriverRef>(NewTidewellDSPMIDIDriver(nullptr, kMIDIDriverTypeID))));
        ASSERT_NE(driver, nullptr);
    }

    void startDriver()
    {
        MIDIDeviceListRef list = MIDIGetDriverDeviceList(driver->Self());
        driver->Start(list);
        MIDIDeviceListDispose(list);
    }

    // A device as an earlier run would have left it: named by its type, with one source and one
    // destination per entity.
    DeviceInfo stored(const std::string& deviceType, int entities)
    {
        DeviceInfo device;
        device.properties = {{"name", deviceType}, {"Device Type", deviceType}};
        for (int i = 0; i < entities; ++i)
            device.entities.push_back({0, "Port " + std::to_string(i + 1), false, {0}, {0}});
        return device;
    }

    // Runs this thread's run loop, where the device watch reports, until done.
    template <typename Condition>
    bool runLoopUntil(Condition done)
    {
        return pollUntil(
            [&] {
                // Returns after one handled source or 0.05 seconds, whichever comes first, so the
                // condition is looked at again soon after each report.
                CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, true);
                return done();
            },
            10'000);
    }

    std::unique_ptr<tw::testing::ScopedDriver> scoped;
    TidewellDSPMIDIDriver* driver = nullptr;
};

TEST(TidewellDSPMIDIDriverFactory, MakesOnlyMIDIDrivers)
{
    EXPECT_EQ(NewTidewellDSPMIDIDriver(nullptr, CFSTR("00000000-0000-0000-0000-000000000000")), nullptr);
    EXPECT_EQ(NewTidewellDSPMIDIDriver(nullptr, nullptr), nullptr);
}

TEST_F(DriverOnCards, PublishesOneDevicePerCardWithItsPorts)
{
    // Type 2 is published with two ports and type 1 with one, which the entity counts below rely
    // on.
    start(cards({{2, "Left"}, {2, "Right"}, {1, "Box"}}));
    EXPECT_EQ(MIDIDriverInstanceCount(kTidewellDSPMIDIFactoryID), 1);
    startDriver();
    const auto devices = tw::coremidi::setupDevices();
    ASSERT_EQ(devices.size(), 3u);
    const char* names[] = {"TVAX4810 (Left)", "TVAX4810 (Right)", "TVAX Quadrabox (Box)"};
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(property(devices[i], "name"), names[i]);
        EXPECT_EQ(property(devices[i], "model"), names[i]);
        EXPECT_EQ(property(devices[i], "Device Type"), names[i]);
        EXPECT_EQ(property(devices[i], "manufacturer"), "Orv");
        ASSERT_EQ(devices[i].entities.size(), i < 2 ? 2u : 1u);
        for (size_t p = 0; p < devices[i].entities.size(); ++p) {
            const auto& entity = devices[i].entities[p];
            EXPECT_EQ(entity.name, "Port " + std::to_string(p + 1));
            EXPECT_FALSE(entity.embedded);
            ASSERT_EQ(entity.sources.size(), 1u);
            ASSERT_EQ(entity.destinations.size(), 1u);
            // The destination's numbers lead Send back to card i and port p. The source serves the
            // other direction and is kept in the port for delivering input.
            EXPECT_EQ(refCons(entity.destinations[0]), std::make_pair(intptr_t(i), intptr_t(p)));
            EXPECT_EQ(driver->devices[i]->ports[p].source, entity.sources[0]);
        }
    }
}

TEST_F(DriverOnCards, ACardNameOutsideASCIIKeepsItsLetters)
{
    // The raw string leaves its escapes to the JSON parser, while the compiler translates those in
    // the expected text; both must end as the same characters.
    start(R"([{"type":4,"name":"Caf\u00e9 \u00bb\u00ae"}])");
    startDriver();
    const auto devices = tw::coremidi::setupDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(property(devices[0], "name"), "TVAX Zef (Caf\u00e9 \u00bb\u00ae)");
}

TEST_F(DriverOnCards, OnlySixCardsAreOpened)
{
    start(cards({{0, "A"}, {0, "B"}, {0, "C"}, {0, "D"}, {0, "E"}, {0, "F"}, {0, "G"}}));
    startDriver();
    EXPECT_EQ(driver->numDevices, 6);
    EXPECT_EQ(tw::coremidi::setupDevices().size(), 6u);
}

TEST_F(DriverOnCards, AStoredSetupThatFitsIsBoundAgain)
{
    start(cards({{0, "Studio"}}));
    startDriver();
    const auto before = tw::coremidi::setupDevices();
    driver->Stop();
    EXPECT_EQ(driver->numDevices, 0);

    // Watches from here on, so the device published by the first start is not counted; the second
    // must neither add nor remove one.
    SetupChanges changes;
    startDriver();
    EXPECT_EQ(changes.added, 0);
    EXPECT_EQ(changes.removed, 0);
    const auto after = tw::coremidi::setupDevices();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].ref, before[0].ref);
    for (size_t p = 0; p < 2; ++p) {
        EXPECT_EQ(refCons(after[0].entities[p].destinations[0]), std::make_pair(intptr_t(0), intptr_t(p)));
        EXPECT_EQ(driver->devices[0]->ports[p].source, after[0].entities[p].sources[0]);
    }
}

TEST_F(DriverOnCards, AStoredSetupThatDoesNotFitIsRebuilt)
{
    start(cards({{0, "Studio"}}));
    // Same card count, another name: the setup no longer describes the cards.
    tw::coremidi::restoreDevice(driver->Self(), stored("TVAX Lumaport (Stage)", 2));
    SetupChanges changes;
    startDriver();
    EXPECT_EQ(changes.removed, 1);
    EXPECT_EQ(changes.added, 1);
    const auto devices = tw::coremidi::setupDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(property(devices[0], "Device Type"), "TVAX Lumaport (Studio)");
}

TEST_F(DriverOnCards, WithoutCardsAStoredSetupIsRemoved)
{
    start("[]");
    tw::coremidi::restoreDevice(driver->Self(), stored("TVAX Lumaport (Studio)", 2));
    tw::coremidi::restoreDevice(driver->Self(), stored("TVAX Zef (Road)", 1));
    startDriver();
    EXPECT_EQ(driver->numDevices, 0);
    EXPECT_TRUE(tw::coremidi::setupDevices().empty());
}

// One packet list of packets of the given sizes, bytes counting up from 0.
struct PacketList {
    explicit PacketList(std::initializer_list<size_t> sizes)
    {
        auto* list = reinterpret_cast<MIDIPacketList*>(storage);
        MIDIPacket* packet = MIDIPacketListInit(list);
        MIDITimeStamp time = 1;
        for (size_t size : sizes) {
            Bytes bytes(size);
            // The values run on across packets: with sizes 50, 30 and 10 the second packet starts
            // at 50, so a lost or reordered byte shows in the joined stream.
            for (size_t i = 0; i < size; ++i)
                bytes[i] = Byte(all.size() + i);
            all.insert(all.end(), bytes.begin(), bytes.end());
            // Distinct times keep the packets apart.
            packet = MIDIPacketListAdd(list, sizeof storage, packet, time++, size, bytes.data());
        }
    }
    const MIDIPacketList* list() const { return reinterpret_cast<const MIDIPacketList*>(storage); }
    // The list with its packets must fit in here; MIDIPacketListAdd returns null when there is no
    // room.
    Byte storage[1024];
    Bytes all;
};

TEST_F(DriverOnCards, SendWritesBlocksOfUpTo64Bytes)
{
    start(cards({{0, "Studio"}}));
    startDriver();
    PacketList packets({50, 30, 10});
    ASSERT_EQ(packets.list()->numPackets, 3u);
    // The 90 bytes go out as blocks of 64 and 26. The first takes packet one and 14 bytes of
    // packet two, so a packet border does not end a block.
    EXPECT_EQ(driver->Send(packets.list(), reinterpret_cast<void*>(0), reinterpret_cast<void*>(1)), noErr);
    EXPECT_EQ(scoped->ctl({"midi-out", "0", "1", "--clear"})["bytes"].get<Bytes>(), packets.all);

    // With the first block refused, only the second one, 26 bytes, arrives.
    scoped->ctl({"fail", "0", "7"});
    // The port number 3 is beyond the card's two ports, and the bytes are expected at port 1.
    EXPECT_EQ(driver->Send(packets.list(), reinterpret_cast<void*>(0), reinterpret_cast<void*>(3)), noErr);
    EXPECT_EQ(scoped->ctl({"midi-out", "0", "1"})["bytes"].get<Bytes>(), Bytes(packets.all.begin() + 64, packets.all.end()));
}

TEST_F(DriverOnCards, SendToACardThatDoesNotExistDoesNothing)
{
    start(cards({{0, "Studio"}}));
    startDriver();
    PacketList packets({3});
    // One past the last index and one below the first. Both return noErr, so the caller gets no
    // sign that nothing was sent.
    for (intptr_t card : {intptr_t(1), intptr_t(-1)})
        EXPECT_EQ(driver->Send(packets.list(), reinterpret_cast<void*>(card), nullptr), noErr);
    EXPECT_TRUE(scoped->ctl({"midi-out", "0", "0"})["bytes"].empty());
}

TEST_F(DriverOnCards, ACardRemovedAndReturnedRebuildsTheSetup)
{
    start(cards({{0, "Studio"}, {1, "Box"}}));
    startDriver();
    ASSERT_EQ(tw::coremidi::setupDevices().size(), 2u);

    scoped->ctl({"remove-card", "0"});
    ASSERT_TRUE(runLoopUntil([] { return tw::coremidi::setupDevices().size() == 1; }));
    EXPECT_EQ(property(tw::coremidi::setupDevices()[0], "Device Type"), "TVAX Quadrabox (Box)");
    // Counts the cards that are away at the moment, so the return below brings it back to 0.
    EXPECT_EQ(driver->watch->removed, 1);

    scoped->ctl({"restore-card", "0"});
    ASSERT_TRUE(runLoopUntil([] { return tw::coremidi::setupDevices().size() == 2; }));
    EXPECT_EQ(driver->watch->removed, 0);
    EXPECT_EQ(driver->numDevices, 2);
    EXPECT_EQ(property(tw::coremidi::setupDevices()[0], "Device Type"), "TVAX Lumaport (Studio)");
}

// What this process holds open: the plug-in and the driver both run in it.
struct OpenThings {
    size_t descriptors = 0;
    size_t queueMappings = 0;
    size_t threads = 0;
    // Holds only when none of the three counts is larger than the other's; holding both ways means
    // equal.
    bool operator<=(const OpenThings& other) const
    {
        return descriptors <= other.descriptors && queueMappings <= other.queueMappings && threads <= other.threads;
    }
};

size_t entries(const char* folder)
{
    size_t count = 0;
    // Listing the descriptor folder takes a descriptor itself. That happens in each look alike, so
    // it cancels out in the comparison.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

OpenThings openThings()
{
    OpenThings things;
    things.descriptors = entries("/proc/self/fd");
    things.threads = entries("/proc/self/task");
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        things.queueMappings += line.find("tidewell-midi-queue") != std::string::npos;
    return things;
}

std::string describe(const OpenThings& things)
{
    return std::to_string(things.descriptors) + " descriptors, " + std::to_string(things.queueMappings) +
           " mapped queues, " + std::to_string(things.threads) + " threads";
}

TEST_F(DriverOnCards, RemovalsAndReturnsLeaveNothingOfTheRemovedCardsOpen)
{
    start(cards({{0, "Studio"}, {1, "Box"}}));
    startDriver();
    // A failed assertion leaves only this lambda, so the test goes on after it.
    const auto cycle = [&] {
        scoped->ctl({"remove-card", "0"});
        ASSERT_TRUE(runLoopUntil([] { return tw::coremidi::setupDevices().size() == 1; }));
        scoped->ctl({"restore-card", "0"});
        ASSERT_TRUE(runLoopUntil([] { return tw::coremidi::setupDevices().size() == 2; }));
    };
    // One round before the baseline, so whatever is set up once and then kept does not look like a
    // leak.
    cycle();
    // The driver ends a closed connection's session on its own time, and
    // closes an ended session's socket only when the next client connects.
    // A query of ours before each look is that client; its own session is
    // then the one left open, before and after alike.
    const auto quietThings = [&] {
        scoped->ctl({"cards"});
        return openThings();
    };
    OpenThings baseline = quietThings();
    // Settled means two looks in a row that agree. The baseline follows the latest look either
    // way, and running out of time here is not itself a failure.
    pollUntil([&] {
        const OpenThings now = quietThings();
        const bool settled = now <= baseline && baseline <= now;
        baseline = now;
        return settled;
    }, 2'000);
    // Each card's queue, mapped by the driver and by the plug-in.
    ASSERT_EQ(baseline.queueMappings, 4u);
    // Something kept open per round would add up over three rounds and exceed the baseline.
    for (int round = 0; round < 3; ++round)
        cycle();
    OpenThings after;
    EXPECT_TRUE(pollUntil([&] { return (after = quietThings()) <= baseline; }, 10'000))
        << "before: " << describe(baseline) << "; after: " << describe(after);
    EXPECT_EQ(driver->numDevices, 2);
}

TEST_F(DriverOnCards, EachCardObjectIsStoppedTwiceAndClosedOnce)
{
    start(cards({{0, "Studio"}, {1, "Box"}}));
    startDriver();
    // Drops what earlier tests and the start have counted.
    takeMidiCalls();
    // A removed card refuses every call; the other one takes them.
    scoped->ctl({"remove-card", "0"});
    ASSERT_TRUE(runLoopUntil([] { return tw::coremidi::setupDevices().size() == 1; }));
    // The rebuild has replaced both card objects, Studio's and Box's, and this ends the new one
    // for Box. The counts are kept by connection, so three entries mean each object had its own.
    driver->Stop();
    const auto calls = takeMidiCalls();
    // Two card objects for the rebuild, one for the stop.
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& [connection, count] : calls) {
        EXPECT_EQ(count.stops, 2) << "connection " << connection;
        EXPECT_EQ(count.closes, 1) << "connection " << connection;
    }
}

} // namespace
