/*
 * Exercises one card's MIDI device in two settings. Detached devices have no driver behind them,
 * so the tests hand input entries straight to HandleInput and look at what a ReceivedPackets
 * observer records. Devices on a simulated card go the whole way: WritePacket sends blocks out,
 * and the input thread begun by Start brings injected bytes to the sources. Tests that check
 * sources set them by hand on the ports before input flows.
 */
#include "mididriver/TidewellDSPMIDIDevice.h"
#include "CardConnection.h"
#include "Polling.h"
#include "ReceivedPackets.h"

#include "kdriver/testing/ScopedDriver.h"
#include "mach/HostClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>

namespace {

using Bytes = std::vector<Byte>;

// One MIDI_IN_DATA record: time stamp, port, n, the bytes, 6 bytes unread.
Bytes record(uint64_t time, uint8_t port, const Bytes& bytes, int n = -1)
{
    Bytes out(8);
    std::memcpy(out.data(), &time, 8);
    out.push_back(port);
    // A negative n writes the real length; a test passes another value to make the count lie, such
    // as 40 for 3 bytes.
    out.push_back(uint8_t(n < 0 ? int(bytes.size()) : n));
    out.insert(out.end(), bytes.begin(), bytes.end());
    // These bytes belong to the record, which therefore takes 16 + n bytes; their value would
    // stand out if it reached a packet.
    out.insert(out.end(), 6, 0xEE);
    return out;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes withoutLastByte(Bytes bytes)
{
    bytes.pop_back();
    return bytes;
}

// A device with no driver behind it: no input thread, but entries can be
// handed to it directly.
class DetachedDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* previous = std::getenv("TIDEWELL_DRIVER");
        saved = previous ? previous : "";
        // Nothing answers here, and nothing is started for it.
        setenv("TIDEWELL_DRIVER", (std::filesystem::temp_directory_path() / "tw-no-driver" / "none.sock").c_str(), 1);
        device = std::make_unique<TidewellDSPMIDIDevice>(0, 1, "Studio");
        device->ports[0].source = 100;
        device->ports[1].source = 101;
    }
    void TearDown() override
    {
        // Destroyed while the variable still points nowhere, so its destructor finds no driver
        // either.
        device.reset();
        if (saved.empty())
            unsetenv("TIDEWELL_DRIVER");
        else
            setenv("TIDEWELL_DRIVER", saved.c_str(), 1);
    }
    std::string saved;
    std::unique_ptr<TidewellDSPMIDIDevice> device;
};

TEST_F(DetachedDevice, DisplayNameIsModelAndCardName)
{
    EXPECT_EQ(tw::utf8(device->displayName), "TVAX Quadrabox (Studio)");
    EXPECT_EQ(device->queue, nullptr);
}

TEST(TidewellDSPMIDIDevice, ACardNameOfThirtyTwoBytesIsCutToItsBuffer)
{
    setenv("TIDEWELL_DRIVER", (std::filesystem::temp_directory_path() / "tw-no-driver" / "none.sock").c_str(), 1);
    char name[kCardNameSize];
    // The name has no terminating zero, so the constructor has to bound its copy itself; 31
    // letters are expected to survive.
    std::memset(name, 'A', sizeof name);
    TidewellDSPMIDIDevice device(0, 3, name);
    EXPECT_EQ(tw::utf8(device.displayName), "TVAX4830 (" + std::string(31, 'A') + ")");
    unsetenv("TIDEWELL_DRIVER");
}

TEST_F(DetachedDevice, AWellFormedEntryFeedsEachRecordToItsPort)
{
    ReceivedPackets received;
    // Delivery goes port by port at the end of the entry, so port 0's packet of time 6000 comes
    // before port 1's of time 5000. Within a port the record order stays.
    const Bytes entry = join({record(5000, 1, {0x90, 0x3C, 0x40}), record(6000, 0, {0xC2, 0x05}),
                              record(7000, 1, {0x3D, 0x40})});
    EXPECT_TRUE(device->HandleInput(entry.data(), uint32_t(entry.size())));
    const auto packets = received.packets();
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].source, 100u);
    EXPECT_EQ(packets[0].bytes, (Bytes{0xC2, 0x05}));
    EXPECT_EQ(packets[0].timeStamp, 6000u);
    EXPECT_EQ(packets[1].source, 101u);
    EXPECT_EQ(packets[1].bytes, (Bytes{0x90, 0x3C, 0x40}));
    EXPECT_EQ(packets[1].timeStamp, 5000u);
    // Running status carries on into the next record of the port.
    EXPECT_EQ(packets[2].bytes, (Bytes{0x90, 0x3D, 0x40}));
    EXPECT_EQ(packets[2].timeStamp, 7000u);
}

TEST_F(DetachedDevice, AnEmptyEntryIsWellFormed)
{
    ReceivedPackets received;
    EXPECT_TRUE(device->HandleInput(nullptr, 0));
    EXPECT_TRUE(received.packets().empty());
}

struct MalformedCase {
    const char* name;
    Bytes entry;
};

// Names the case in test names and messages.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedEntry : public DetachedDevice, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedEntry, IsRefusedAndItsListsStayUndelivered)
{
    ReceivedPackets received;
    EXPECT_FALSE(device->HandleInput(GetParam().entry.data(), uint32_t(GetParam().entry.size())));
    // No case holds a 0xF0, so here a delivered packet fails the check: the good first record of
    // EmptyLastRecord must not get out when the second one is refused.
    for (const auto& packet : received.packets())
        EXPECT_EQ(packet.bytes.front(), 0xF0) << "only system exclusive goes out before the end of the entry";
}

// CutShort lacks only one of the unread bytes, so these count towards a record's length. The 5
// bytes of TrailingBytes are too few for even the 16 bytes around a record's data.
INSTANTIATE_TEST_SUITE_P(
    Entries, MalformedEntry,
    ::testing::Values(MalformedCase{"EmptyLastRecord", join({record(1, 0, {0x90, 0x3C, 0x40}), record(2, 0, {})})},
                      MalformedCase{"TooManyBytes", record(1, 0, Bytes(129, 0x01))},
                      MalformedCase{"NoSuchPort", record(1, 2, {0x90, 0x3C, 0x40})},
                      MalformedCase{"CutShort", withoutLastByte(record(1, 0, {0x90, 0x3C, 0x40}))},
                      MalformedCase{"TrailingBytes", join({record(1, 0, {0x90, 0x3C, 0x40}), Bytes(5, 0)})},
                      MalformedCase{"CountBeyondEntry", record(1, 0, {0x90, 0x3C, 0x40}, 40)}));

TEST_F(DetachedDevice, SysexCompletedBeforeAMalformedRecordIsDeliveredAndStateCarriesOn)
{
    ReceivedPackets received;
    // The first record finishes a system exclusive and leaves 90 3C waiting for its second data
    // byte; the second names port 7 and spoils the entry.
    const Bytes bad = join({record(1, 0, {0xF0, 0x01, 0xF7, 0x90, 0x3C}), record(2, 7, {})});
    EXPECT_FALSE(device->HandleInput(bad.data(), uint32_t(bad.size())));
    EXPECT_EQ(received.bytes(), (std::vector<Bytes>{{0xF0, 0x01, 0xF7}}));
    // The open note-on is completed by the next good entry.
    const Bytes good = record(3, 0, {0x40});
    EXPECT_TRUE(device->HandleInput(good.data(), uint32_t(good.size())));
    EXPECT_EQ(received.bytes().back(), (Bytes{0x90, 0x3C, 0x40}));
}

// Devices on the simulated driver.
class CardDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = openCard(0);
        ASSERT_NE(connection, 0u);
        device = std::make_unique<TidewellDSPMIDIDevice>(connection, 0, "Studio");
    }
    // Declared first, so it is up before SetUp opens the card and outlives the device, whose
    // destructor may still call it.
    tw::testing::ScopedDriver driver{R"([{"type":0,"name":"Studio"}])"};
    io_connect_t connection = 0;
    std::unique_ptr<TidewellDSPMIDIDevice> device;
};

TEST_F(CardDevice, ACardTakingTenBytesACallGetsABlockInSevenCallsAndSixWaits)
{
    // 64 bytes at 10 a call are six calls of 10 and one of 4, with a wait after each but the last.
    driver.ctl({"set", "0", "midi-take=10"});
    tw::ManualClock clock;
    // The waits advance this clock instead of costing real time, so they can be measured exactly.
    // It is a local, so it has to be uninstalled before the test returns.
    tw::setHostClock(&clock);
    MIDI_DATA block{};
    block.port = 1;
    block.count = 64;
    for (int i = 0; i < 64; ++i)
        block.data[i] = Byte(i);
    const uint64_t before = clock.nowNanos();
    device->WritePacket(&block);
    const uint64_t waited = clock.nowNanos() - before;
    const int sleeps = clock.sleeps();
    tw::setHostClock(nullptr);
    EXPECT_EQ(sleeps, 6);
    EXPECT_EQ(waited, 6 * TidewellDSPMIDIDevice::kOutputRetryNanos);
    EXPECT_EQ(block.count, 0u);
    EXPECT_EQ(block.offset, 64u);
    Bytes expected(64);
    for (int i = 0; i < 64; ++i)
        expected[i] = Byte(i);
    EXPECT_EQ(driver.ctl({"midi-out", "0", "1"})["bytes"].get<Bytes>(), expected);
}

TEST_F(CardDevice, AFailedCallDropsTheRestOfTheBlock)
{
    driver.ctl({"fail", "0", "7"});
    MIDI_DATA block{};
    block.count = 3;
    block.data[0] = 0x90;
    device->WritePacket(&block);
    // The count is cleared just as after a full write, so the caller cannot tell a dropped block
    // by it.
    EXPECT_EQ(block.count, 0u);
    EXPECT_TRUE(driver.ctl({"midi-out", "0", "0"})["bytes"].empty());
}

TEST_F(CardDevice, InputReachesItsPortInOrder)
{
    ReceivedPackets received;
    device->ports[0].source = 100;
    device->ports[1].source = 101;
    ASSERT_NE(device->queue, nullptr);
    // The ports have their sources before the input thread starts, so even the first packet
    // carries the right one.
    device->Start();
    driver.ctl({"midi-in", "0", "1", "F0", "01", "02", "F7", "B0", "07", "64"});
    // Running status carries from one entry to the next.
    driver.ctl({"midi-in", "0", "1", "07", "20"});
    ASSERT_TRUE(pollUntil([&] { return received.packets().size() >= 3; }, 10'000));
    device->Stop();
    const auto packets = received.packets();
    ASSERT_EQ(packets.size(), 3u);
    for (const auto& packet : packets)
        EXPECT_EQ(packet.source, 101u);
    EXPECT_EQ(packets[0].bytes, (Bytes{0xF0, 0x01, 0x02, 0xF7}));
    EXPECT_EQ(packets[1].bytes, (Bytes{0xB0, 0x07, 0x64}));
    EXPECT_EQ(packets[2].bytes, (Bytes{0xB0, 0x07, 0x20}));
}

} // namespace
