// tidewell-midiserver with the plug-in bundle, on the simulated driver and a
// JACK server of the test's own.
#include "JackServer.h"
#include "JackXruns.h"
#include "MidiServerProcess.h"
#include "Polling.h"
#include "TestJackClient.h"

#include "kdriver/testing/ScopedDriver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>

namespace {

using Bytes = std::vector<uint8_t>;
using nlohmann::json;

// Names without their direction: the tests append " capture" for the port that card input comes
// from and " playback" for the one that takes output to the card.
const std::string kPort1 = "tidewell-midiserver:TVAX Lumaport (Studio) Port 1";
const std::string kPort2 = "tidewell-midiserver:TVAX Lumaport (Studio) Port 2";
const std::string kRoad = "tidewell-midiserver:TVAX Zef (Road) Port 1";

json readJson(const std::string& path)
{
    // With exceptions off, a missing or broken file gives a discarded value instead of a parse
    // error thrown through the test.
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

// Each test gets its own JACK server, simulated driver and folder, then calls startServer itself,
// so that it can add cards or write a setup file first. The peer is the JACK client at the other
// end of the ports: it sends to playback ports and records what capture ports deliver.
class MidiServerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or failure here keeps the test body from running, but TearDown still runs and
        // must cope with null pointers and an empty folder name.
        REQUIRE_JACK_SERVER(jack);
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-midiserver-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's, so folder is copied from pattern only
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setupPath = folder + "/setup.json";
        server = std::make_unique<MidiServerProcess>(setupPath);
        peer = std::make_unique<TestJackClient>("peer");
        ASSERT_TRUE(peer->ok());
    }
    void TearDown() override
    {
        // The server is ended before its folder goes, since its setup file lies there; the
        // error_code form below keeps a failed removal from throwing.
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
        // Needs the peer connected to the port first. Any event already recorded ends the wait at
        // once, so a test that asks a second time must call clearReceived before. Several probes
        // may get through, which is why received() filters them.
        return pollUntil(
            [&] {
                driver.ctl({"midi-in", card, port, "FE"});
                return pollUntil([&] { return !peer->received().empty(); }, 200);
            },
            10'000);
    }

    // Output reaches the card once JACK carries the connection; active
    // sensing probes until one arrives.
    bool outputRunning(const std::string& card, const std::string& port)
    {
        // The driver keeps the bytes a card has sent until --clear, so a second call without
        // clearing would succeed on old output.
        return pollUntil(
            [&] {
                peer->send({0xFE});
                return pollUntil([&] { return !driver.ctl({"midi-out", card, port})["bytes"].empty(); }, 200);
            },
            10'000);
    }

    // What left the card, without the probes.
    Bytes sentByCard(const std::string& card, const std::string& port)
    {
        Bytes bytes = driver.ctl({"midi-out", card, port})["bytes"].get<Bytes>();
        // This drops each FE byte wherever it stands, so a test must not count on sending one of
        // its own.
        std::erase(bytes, 0xFE);
        return bytes;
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

    // Members are destroyed in reverse order, so the JACK server outlives both of its clients and
    // the driver outlives the server process that uses it.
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
    // The driver counts ports from 0, the names from 1: port "1" of the card is Port 2.
    ASSERT_TRUE(inputRunning("0", "1"));
    const size_t probes = peer->received().size();
    // The second note, 3C 00, relies on running status; the source port must deliver it with its
    // status restored, as 90 3C 00.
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
    ASSERT_TRUE(outputRunning("0", "0"));
    Bytes sysex(100, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    Bytes expected = sysex;
    // Each byte goes in at the front, so the reversed list ends up as B0 07 64 ahead of the sysex,
    // the order in which they are sent.
    for (uint8_t b : {0x64, 0x07, 0xB0})
        expected.insert(expected.begin(), b);
    JackXruns xruns;
    ASSERT_TRUE(xruns.ok());
    Bytes sent;
    EXPECT_TRUE(unlessCyclesWereMissed(xruns, [&] {
        // Clearing at the start of each attempt keeps what an earlier, incomplete one left on the
        // card out of the comparison.
        driver.ctl({"midi-out", "0", "0", "--clear"});
        peer->send({0xB0, 0x07, 0x64});
        peer->send(sysex);
        // The poll's own result does not matter: it fills sent, and the comparison after it
        // decides, so that bytes beyond the expected ones fail too.
        pollUntil([&] { return (sent = sentByCard("0", "0")).size() >= expected.size(); }, 5'000);
        return sent == expected;
    })) << "the card sent " << ::testing::PrintToString(sent) << " with " << xruns.count() << " cycles missed";
    // Output to the first port must not show up on the card's second one.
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
    // The card itself has only two entities, so a port for the third proves that the stored setup
    // was read and given ports.
    startServer("tidewell-midiserver:TVAX Lumaport (Studio) Port 3 capture");
    EXPECT_EQ(stopServer(), 0);
    EXPECT_EQ(storedEntities(0), (std::vector<std::string>{"Port 1", "Port 2", "Port 3"}));
}

TEST_F(MidiServerEndToEnd, ADifferentSetOfCardsRebuildsTheSetup)
{
    startServer();
    EXPECT_EQ(stopServer(), 0);
    json stored = readJson(setupPath);
    // A doubled entity serves as a marker: re-binding would keep it, as the test above shows, so
    // finding just Port 1 and Port 2 afterwards proves that the setup was rebuilt.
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

// Every card event builds the setup anew; the cards still there keep their
// JACK ports, and with them the connections a user made.
TEST_F(MidiServerEndToEnd, ACardThatGoesAndComesBackLeavesTheOtherCardsConnections)
{
    // The added card becomes card 1; the changes below all go to card 0, the fixture's own.
    driver.ctl({"add-card", R"({"type":4,"name":"Road"})"});
    startServer(kRoad + " capture");
    ASSERT_TRUE(peer->connect(kRoad + " capture", peer->inName()));
    ASSERT_TRUE(peer->connect(peer->outName(), kRoad + " playback"));
    ASSERT_TRUE(inputRunning("1", "0"));
    // Noted before any change, since the name alone would not tell a kept port from one made again
    // under the same name.
    const uint64_t capture = peer->portId(kRoad + " capture");
    const uint64_t playback = peer->portId(kRoad + " playback");
    for (const char* change : {"remove-card", "restore-card"}) {
        driver.ctl({change, "0"});
        const bool present = std::string(change) == "restore-card";
        // Port 1 going or coming back shows that the server has handled the change; before that,
        // unchanged ids on the other card would prove nothing.
        ASSERT_TRUE(pollUntil([&] { return peer->portExists(kPort1 + " capture") == present; }, 10'000)) << change;
        EXPECT_EQ(peer->portId(kRoad + " capture"), capture) << change;
        EXPECT_EQ(peer->portId(kRoad + " playback"), playback) << change;
        // Both ways still connected: nothing was connected again.
        peer->clearReceived();
        // Works only after the clearing above, for a probe left from the round before would pass
        // as new input.
        ASSERT_TRUE(inputRunning("1", "0")) << change;
        driver.ctl({"midi-out", "1", "0", "--clear"});
        ASSERT_TRUE(outputRunning("1", "0")) << change;
    }
    EXPECT_EQ(stopServer(), 0);
    EXPECT_EQ(readJson(setupPath)["devices"].size(), 2u);
}

// A card that takes nothing holds up its own output only: the other card's
// output, its removal and the server's end all go on.
TEST_F(MidiServerEndToEnd, ACardThatTakesNothingHoldsUpNoOtherWork)
{
    driver.ctl({"add-card", R"({"type":4,"name":"Road"})"});
    startServer(kRoad + " playback");
    // A client for each card, so that what is sent to one never reaches the other.
    TestJackClient road("road");
    ASSERT_TRUE(road.ok());
    ASSERT_TRUE(peer->connect(peer->outName(), kPort1 + " playback"));
    ASSERT_TRUE(road.connect(road.outName(), kRoad + " playback"));
    driver.ctl({"set", "0", "midi-take=0"});
    // One event waits for card 0 for good; card 1's go out all the same.
    ASSERT_TRUE(pollUntil([&] {
        // Sent anew on each round, because an event sent before JACK carries the new connection
        // does not arrive.
        peer->send({0x90, 0x3C, 0x40});
        road.send({0xB0, 0x07, 0x64});
        return pollUntil([&] { return !driver.ctl({"midi-out", "1", "0"})["bytes"].empty(); }, 200);
    }, 10'000));
    EXPECT_TRUE(driver.ctl({"midi-out", "0", "0"})["bytes"].empty());

    // Removing card 1 while card 0 is still stuck is the point: its ports must go although the
    // other card's output never finishes.
    driver.ctl({"remove-card", "1"});
    EXPECT_TRUE(pollUntil([&] { return !peer->portExists(kRoad + " capture"); }, 5'000))
        << "the removal waited for the stuck card";

    peer->send({0x90, 0x3C, 0x40});
    // A condition that never holds makes this a plain wait.
    pollUntil([] { return false; }, 100); // until the card 0 output is stuck again
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(stopServer(), 0);
    // The stop must not sit out the stuck output: it has to end with status 0 in under a second.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

// Larger than JACK's port buffer: the dump comes in pieces over several
// cycles, whole and in order.
TEST_F(MidiServerEndToEnd, ADumpOf40000BytesArrivesWhole)
{
    startServer();
    ASSERT_TRUE(peer->connect(kPort1 + " capture", peer->inName()));
    ASSERT_TRUE(inputRunning("0", "0"));
    Bytes expected(40'000);
    std::vector<std::string> dump;
    for (size_t i = 0; i < expected.size(); ++i) {
        // F0 first, F7 last, and between them a count kept below 0x80, as sysex data must be: byte
        // 127 is 7F, byte 128 is 00 again. F7 thus stands only at the end, where the wait below
        // looks for it.
        expected[i] = i == 0 ? 0xF0 : i + 1 == expected.size() ? 0xF7 : uint8_t(i % 0x80);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", expected[i]);
        dump.push_back(hex);
    }
    JackXruns xruns;
    ASSERT_TRUE(xruns.ok());
    Bytes arrived;
    EXPECT_TRUE(unlessCyclesWereMissed(xruns, [&] {
        peer->clearReceived();
        // The driver takes 4096 bytes a call.
        for (size_t at = 0; at < dump.size(); at += 4000) {
            std::vector<std::string> args{"midi-in", "0", "0"};
            args.insert(args.end(), dump.begin() + long(at), dump.begin() + long(std::min(at + 4000, dump.size())));
            // The three words ahead of the data are not bytes, hence size() - 3, which is 4,000
            // for each step. The call is repeated until the driver reports the whole step queued.
            if (!pollUntil([&] { return driver.ctl(args)["queued"] == args.size() - 3; }, 10'000))
                return false;
        }
        // received() returns everything since the last clearing, so the bytes are gathered afresh
        // on each poll. Where JACK cut the dump does not matter, as the pieces are simply joined.
        pollUntil([&] {
            arrived.clear();
            for (const Bytes& event : received())
                arrived.insert(arrived.end(), event.begin(), event.end());
            return !arrived.empty() && arrived.back() == 0xF7;
        }, 10'000);
        return arrived == expected;
    })) << arrived.size() << " of " << expected.size() << " bytes";
}

TEST_F(MidiServerEndToEnd, HelpGoesToStandardOutputAndMistakesAreNamed)
{
    // Runs the program through the shell and returns its exit status, or -1 when a signal ended
    // it. Standard error is merged into out, so usage text and error messages are checked in the
    // same way.
    const auto run = [](const std::string& arguments, std::string& out) {
        FILE* pipe = popen((MidiServerProcess::program() + " " + arguments + " 2>&1").c_str(), "r");
        out.clear();
        char chunk[4096];
        while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
            out.append(chunk, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    for (const char* option : {"--help", "-h"}) {
        EXPECT_EQ(run(option, out), 0) << option;
        // rfind from position 0 can match only at the start, so this tests that the output begins
        // with the usage line.
        EXPECT_EQ(out.rfind("usage: tidewell-midiserver", 0), 0u) << out;
        EXPECT_NE(out.find("--setup FILE"), std::string::npos) << out;
    }
    // A mistake on the command line gives status 2 and a message that names the option at fault.
    EXPECT_EQ(run("--frobnicate", out), 2);
    EXPECT_EQ(out.rfind("tidewell-midiserver: unknown option \"--frobnicate\"", 0), 0u) << out;
    EXPECT_EQ(run("--bundle", out), 2);
    EXPECT_EQ(out.rfind("tidewell-midiserver: --bundle needs a folder", 0), 0u) << out;
}

TEST_F(MidiServerEndToEnd, WithoutAJackServerItSaysWhatFailed)
{
    // The assignment ahead of the program holds for this one command and overrides the name the
    // fixture's JACK server has set; the process id keeps it apart from other runs.
    const std::string command = "JACK_DEFAULT_SERVER=tw-nobody-" + std::to_string(getpid()) + " " +
                                MidiServerProcess::program() + " --setup " + setupPath + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        out.append(chunk, n);
    EXPECT_NE(pclose(pipe), 0);
    // The check stops at 0x, as the status bits themselves are left open; the words for them are
    // looked for next.
    EXPECT_EQ(out.rfind("tidewell-midiserver: cannot connect to the JACK server (status 0x", 0), 0u) << out;
    EXPECT_NE(out.find("no JACK server could be reached"), std::string::npos) << out;
}

TEST_F(MidiServerEndToEnd, ListPrintsTheStoredSetup)
{
    // A first run stores the setup; --list then has to print it with no server running.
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
    // Compared as parsed JSON, so spacing and the order of keys do not matter.
    EXPECT_EQ(json::parse(text, nullptr, false), readJson(setupPath));
}

// Many quick removals and returns: the server's watch is never dropped, and
// it follows the card to its last state.
TEST_F(MidiServerEndToEnd, ACardStormIsFollowedToTheEnd)
{
    startServer();
    for (int cycle = 0; cycle < 2000; ++cycle) {
        driver.ctl({"remove-card", "0"});
        driver.ctl({"restore-card", "0"});
    }
    // After the storm the card is present, and so may be a port from any earlier round. One more
    // removal, waited for, shows that the server has caught up with the last state and not just
    // with some state on the way.
    driver.ctl({"remove-card", "0"});
    EXPECT_TRUE(pollUntil([&] { return !peer->portExists(kPort1 + " capture"); }, 10'000));
    driver.ctl({"restore-card", "0"});
    ASSERT_TRUE(pollUntil([&] { return peer->portExists(kPort1 + " capture"); }, 10'000));
    // The port went with the card, so the new one has to be connected again.
    ASSERT_TRUE(peer->connect(kPort1 + " capture", peer->inName()));
    EXPECT_TRUE(inputRunning("0", "0"));
    EXPECT_EQ(stopServer(), 0);
}

// The driver killed and started again: the server finds it and its card.
TEST_F(MidiServerEndToEnd, ADriverKilledAndStartedAgainIsFollowed)
{
    startServer();
    ASSERT_TRUE(peer->connect(kPort1 + " capture", peer->inName()));
    ASSERT_TRUE(inputRunning("0", "0"));
    driver.restart(R"([{"type":0,"name":"Studio"}])");
    // Probes from the old driver are still recorded and would make inputRunning succeed at once.
    peer->clearReceived();
    ASSERT_TRUE(pollUntil([&] { return peer->portExists(kPort1 + " capture"); }, 10'000));
    // The result is left unchecked; whether input arrives from the new driver decides.
    peer->connect(kPort1 + " capture", peer->inName());
    EXPECT_TRUE(inputRunning("0", "0")) << "input from the new driver's card";
    EXPECT_EQ(stopServer(), 0);
}

// A setup that cannot be read may be the user's: the server starts afresh
// and leaves it as it is.
TEST_F(MidiServerEndToEnd, AnUnreadableSetupStartsAfreshAndIsLeftAsItIs)
{
    // Cut off inside an object, so that it does not parse as JSON.
    const std::string unreadable = "{\"devices\": [ {";
    std::ofstream(setupPath) << unreadable;
    startServer();
    EXPECT_EQ(stopServer(), 0);
    // Read only after the server has ended, so that a setup written on the way out would show; the
    // text must match to the byte.
    std::ifstream kept(setupPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), unreadable);
}

} // namespace
