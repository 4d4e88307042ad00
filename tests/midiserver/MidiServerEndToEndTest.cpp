// tidewell-midiserver with the plug-in bundle, on the simulated driver and a
// JACK server of the test's own.
#include "JackServer.h"
#include "MidiServerProcess.h"
#include "Polling.h"
#include "TestJackClient.h"

#include "kdriver/testing/ScopedDriver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;
using nlohmann::json;

const std::string kPort1 = "tidewell-midiserver:TVAX Lumaport (Studio) Port 1";
const std::string kPort2 = "tidewell-midiserver:TVAX Lumaport (Studio) Port 2";

json readJson(const std::string& path)
{
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

class MidiServerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_JACK_SERVER(jack);
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-midiserver-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setupPath = folder + "/setup.json";
        server = std::make_unique<MidiServerProcess>(setupPath);
        peer = std::make_unique<TestJackClient>("peer");
        ASSERT_TRUE(peer->ok());
    }
    void TearDown() override
    {
        server.reset();
        peer.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Starts the server and waits for the ports of the first entity.
    void startServer(const std::string& firstPort = kPort1 + " capture")
    {
        ASSERT_TRUE(server->start(*peer, firstPort)) << "no port " << firstPort;
    }

    int stopServer() { return server->stop(); }

    // The plug-in starts reading a card a moment after its ports appear;
    // until then input is dropped. Active sensing probes until one arrives.
    bool inputRunning(const std::string& card, const std::string& port)
    {
        return pollUntil(
            [&] {
                driver.ctl({"midi-in", card, port, "FE"});
                return pollUntil([&] { return !peer->received().empty(); }, 200);
            },
            10'000);
    }

    // What the peer received, without the probes.
    std::vector<Bytes> received()
    {
        std::vector<Bytes> events;
        for (const Bytes& event : peer->received())
            if (event != Bytes{0xFE})
                events.push_back(event);
        return events;
    }

    std::vector<std::string> storedEntities(size_t device)
    {
        std::vector<std::string> names;
        const json stored = readJson(setupPath);
        for (const auto& entity : stored["devices"][device]["entities"])
            names.push_back(entity["name"]);
        return names;
    }

    JackServer jack;
    tw::testing::ScopedDriver driver{R"([{"type":0,"name":"Studio"}])"};
    std::string folder;
    std::string setupPath;
    std::unique_ptr<MidiServerProcess> server;
    std::unique_ptr<TestJackClient> peer;
};

TEST_F(MidiServerEndToEnd, CardInputArrivesInOrderAtTheSourcePort)
{
    startServer(kPort2 + " capture");
    ASSERT_TRUE(peer->connect(kPort2 + " capture", peer->inName()));
    ASSERT_TRUE(inputRunning("0", "1"));
    const size_t probes = peer->received().size();
    driver.ctl({"midi-in", "0", "1", "90", "3C", "40", "3C", "00", "C5", "10"});
    driver.ctl({"midi-in", "0", "1", "F0", "01", "02", "03", "F7"});
    driver.ctl({"midi-in", "0", "1", "F8", "B0", "07", "64"});
    const std::vector<Bytes> expected{{0x90, 0x3C, 0x40}, {0x90, 0x3C, 0x00}, {0xC5, 0x10},
                                      {0xF0, 0x01, 0x02, 0x03, 0xF7}, {0xF8}, {0xB0, 0x07, 0x64}};
    ASSERT_TRUE(pollUntil([&] { return peer->received().size() >= probes + expected.size(); }, 10'000));
    EXPECT_EQ(received(), expected);
}

TEST_F(MidiServerEndToEnd, BytesSentToTheDestinationPortLeaveTheCard)
{
    startServer(kPort1 + " playback");
    ASSERT_TRUE(peer->connect(peer->outName(), kPort1 + " playback"));
    peer->send({0xB0, 0x07, 0x64});
    Bytes sysex(100, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    peer->send(sysex);
    Bytes expected = sysex;
    for (uint8_t b : {0x64, 0x07, 0xB0})
        expected.insert(expected.begin(), b);
    Bytes sent;
    ASSERT_TRUE(pollUntil(
        [&] {
            sent = driver.ctl({"midi-out", "0", "0"})["bytes"].get<Bytes>();
            return sent.size() >= expected.size();
        },
        10'000));
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(driver.ctl({"midi-out", "0", "1"})["bytes"].empty());
}

TEST_F(MidiServerEndToEnd, ARestartWithTheSameCardsKeepsTheStoredDevices)
{
    startServer();
    EXPECT_EQ(stopServer(), 0);
    json stored = readJson(setupPath);
    ASSERT_EQ(stored["devices"].size(), 1u);
    EXPECT_EQ(stored["devices"][0]["properties"]["Device Type"], "TVAX Lumaport (Studio)");
    EXPECT_EQ(stored["devices"][0]["entities"][0]["capture"], kPort1 + " capture");

    // An entity the plug-in never made survives a restart that re-binds.
    json extra = stored["devices"][0]["entities"][1];
    extra["name"] = "Port 3";
    stored["devices"][0]["entities"].push_back(extra);
    std::ofstream(setupPath) << stored.dump();
    startServer("tidewell-midiserver:TVAX Lumaport (Studio) Port 3 capture");
    EXPECT_EQ(stopServer(), 0);
    EXPECT_EQ(storedEntities(0), (std::vector<std::string>{"Port 1", "Port 2", "Port 3"}));
}

TEST_F(MidiServerEndToEnd, ADifferentSetOfCardsRebuildsTheSetup)
{
    startServer();
    EXPECT_EQ(stopServer(), 0);
    json stored = readJson(setupPath);
    stored["devices"][0]["entities"].push_back(stored["devices"][0]["entities"][1]);
    std::ofstream(setupPath) << stored.dump();

    driver.ctl({"add-card", R"({"type":1,"name":"Box"})"});
    startServer("tidewell-midiserver:TVAX Quadrabox (Box) Port 1 capture");
    EXPECT_EQ(stopServer(), 0);
    stored = readJson(setupPath);
    ASSERT_EQ(stored["devices"].size(), 2u);
    EXPECT_EQ(storedEntities(0), (std::vector<std::string>{"Port 1", "Port 2"}));
    EXPECT_EQ(storedEntities(1), (std::vector<std::string>{"Port 1"}));
    EXPECT_EQ(stored["devices"][1]["properties"]["name"], "TVAX Quadrabox (Box)");
}

TEST_F(MidiServerEndToEnd, ACardThatGoesAndComesBackTakesItsPortsAlong)
{
    driver.ctl({"add-card", R"({"type":4,"name":"Road"})"});
    const std::string road = "tidewell-midiserver:TVAX Zef (Road) Port 1 capture";
    startServer(road);
    const uint64_t before = peer->portId(road);
    driver.ctl({"remove-card", "0"});
    // The whole setup is built again: the other card gets a port anew.
    ASSERT_TRUE(pollUntil([&] { return peer->portId(road) != 0 && peer->portId(road) != before; }, 10'000));
    EXPECT_FALSE(peer->portExists(kPort1 + " capture"));
    // The other card goes on.
    ASSERT_TRUE(peer->connect(road, peer->inName()));
    EXPECT_TRUE(inputRunning("1", "0"));

    driver.ctl({"restore-card", "0"});
    ASSERT_TRUE(pollUntil([&] { return peer->portExists(kPort1 + " capture"); }, 10'000));
    EXPECT_EQ(stopServer(), 0);
    EXPECT_EQ(readJson(setupPath)["devices"].size(), 2u);
}

TEST_F(MidiServerEndToEnd, ListPrintsTheStoredSetup)
{
    startServer();
    EXPECT_EQ(stopServer(), 0);
    const std::string command = MidiServerProcess::program() + " --list --setup " + setupPath;
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, out))
        text.append(chunk, n);
    EXPECT_EQ(pclose(out), 0);
    EXPECT_EQ(json::parse(text, nullptr, false), readJson(setupPath));
}

TEST_F(MidiServerEndToEnd, AnUnreadableSetupStartsAfresh)
{
    std::ofstream(setupPath) << "{\"devices\": [ {";
    startServer();
    EXPECT_EQ(stopServer(), 0);
    EXPECT_EQ(readJson(setupPath)["devices"].size(), 1u);
}

} // namespace
