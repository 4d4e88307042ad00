// tvax-mixer itself with a Mackie Control surface on a JACK server of the
// test's own, against a tidewell-driverd of its own: the surface moves the
// card's gains and gets the mixer's faders, rings, LEDs and names back;
// through the card's own MIDI port and tidewell-midiserver too; and without a
// JACK server the mixer runs on, its remote silent.
#include "JackServer.h"
#include "JackSurface.h"
#include "MidiServerProcess.h"
#include "TestJackClient.h"
#include "ProgramTest.h"

#include <algorithm>

namespace {

using nlohmann::json;
using tw::surface::Bytes;
using tw::surface::JackSurface;
using tw::surface::Led;

constexpr int kChannelsOfRow = 52;
constexpr int kRows = 28;

class RemoteProgram : public ProgramTest {
protected:
    RemoteProgram() : ProgramTest("tvax-mixer-remote") {}

    void SetUp() override
    {
        ProgramTest::SetUp();
        REQUIRE_JACK_SERVER(jack);
        environment.insert("JACK_DEFAULT_SERVER", QString::fromStdString(jack.name()));
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        surface.reset();
    }

    void writePreferences(const json& values)
    {
        std::ofstream(folders->config() / "tvax-mixer.json") << values.dump();
    }
    // The remote on, with the surface's ports chosen.
    void chooseSurface(const std::string& input, const std::string& output, bool lcd = true)
    {
        writePreferences({{"Enable MIDI (0)", 1}, {"LCD Support (0)", lcd ? 1 : 0}, {"MIDI input name", input},
                          {"MIDI output name", output}});
    }
    void openSurface()
    {
        JackLock opening(false);
        surface = std::make_unique<JackSurface>("surface");
        ASSERT_TRUE(surface->ok());
    }
    void startMixer()
    {
        JackLock opening(false);
        program.setProcessEnvironment(environment);
        program.start(TW_MIXER_PROGRAM, {});
        ASSERT_TRUE(program.waitForStarted(5000));
    }
    // The mixer, its remote connected to the surface: the bank's names have
    // come.
    void startWithSurface()
    {
        startDriver(R"([{"type":0,"name":"Studio"}])");
        openSurface();
        chooseSurface("surface out", "surface in");
        startMixer();
        ASSERT_TRUE(eventually([&] {
            surface->poll();
            return surface->state().cell(0, 0) == "In 1   ";
        })) << program.readAllStandardError().toStdString();
    }

    std::vector<int> gains()
    {
        const json answer = ctl({"gains", "--card", "0"});
        return answer.is_object() ? answer["gains"].get<std::vector<int>>() : std::vector<int>();
    }
    // The gains of one input channel on every output row.
    std::vector<int> gainsOf(int channel)
    {
        const std::vector<int> all = gains();
        std::vector<int> column;
        for (int row = 0; row < kRows && all.size() == size_t(kRows * kChannelsOfRow); ++row)
            column.push_back(all[size_t(row * kChannelsOfRow + channel)]);
        return column;
    }

    bool stillRunning() { return program.state() == QProcess::Running; }

    // Moves a fader until the mixer shows it heard: a message in a cycle the
    // dummy backend skips is lost, and a position sent again is the same move.
    template <typename Condition> bool moveFaderUntil(int fader, int position, Condition heard)
    {
        return eventually([&] {
            surface->fader(fader, position);
            return heard();
        });
    }

    JackServer jack;
    std::unique_ptr<JackSurface> surface;
};

TEST_F(RemoteProgram, TheSurfaceFaderMovesTheCardsGainAndComesBack)
{
    startWithSurface();
    const std::vector<int> before = gainsOf(0);
    ASSERT_TRUE(moveFaderUntil(1, 1000, [&] { return gainsOf(0) != before; }));
    const std::vector<int> after = gainsOf(0);
    EXPECT_GT(*std::max_element(after.begin(), after.end()), *std::max_element(before.begin(), before.end()));
    // The mixer's value text for the strip reaches the display's second row.
    EXPECT_TRUE(eventually([&] {
        surface->poll();
        return surface->state().cell(0, 1) != "       " && surface->state().cell(0, 1)[0] != '-';
    })) << surface->state().cell(0, 1);
}

TEST_F(RemoteProgram, AVPotTurnPansAndTheRingFollows)
{
    startWithSurface();
    ASSERT_TRUE(eventually([&] {
        surface->poll();
        return surface->state().rings[0] >= 0;
    }));
    const int ring = surface->state().rings[0];
    // Heard, so the pan shows in the gains.
    ASSERT_TRUE(moveFaderUntil(1, 900, [&] { return gainsOf(0) != std::vector<int>(kRows, 0); }));
    const std::vector<int> before = gainsOf(0);
    for (int i = 0; i < 5; ++i)
        surface->vpot(1, ring > 6 ? -15 : 15);
    ASSERT_TRUE(eventually([&] { return gainsOf(0) != before; }));
    EXPECT_TRUE(eventually([&] {
        surface->poll();
        return surface->state().rings[0] != ring;
    }));
}

TEST_F(RemoteProgram, MuteOneMutesTheFirstStrip)
{
    startWithSurface();
    ASSERT_TRUE(moveFaderUntil(1, 900, [&] { return gainsOf(0) != std::vector<int>(kRows, 0); }));
    surface->press(tw::surface::buttonNote("mute1"));
    surface->release(tw::surface::buttonNote("mute1"));
    EXPECT_TRUE(eventually([&] { return gainsOf(0) == std::vector<int>(kRows, 0); }));
    EXPECT_TRUE(eventually([&] {
        surface->poll();
        return surface->state().leds[16] == Led::on;
    }));
}

TEST_F(RemoteProgram, BankRightBringsTheNextEightStrips)
{
    startWithSurface();
    // Strip 1 at 500, strip 9 where it was.
    ASSERT_TRUE(moveFaderUntil(1, 500, [&] { return gainsOf(0) != std::vector<int>(kRows, 0); }));
    surface->press(tw::surface::buttonNote("bank-right"));
    surface->release(tw::surface::buttonNote("bank-right"));
    ASSERT_TRUE(eventually([&] {
        surface->poll();
        return surface->state().cell(0, 0) == "In 9   " && surface->state().cell(7, 0) == "In 16  ";
    })) << surface->state().lcd[0];
    EXPECT_TRUE(eventually([&] {
        surface->poll();
        return surface->state().faders[0] != 500;
    })) << "the new strip's fader";
    for (int note : {16, 8, 24})
        EXPECT_NE(surface->state().leds[size_t(note)], Led::unknown) << note;
    // Its fader now moves strip 9.
    const std::vector<int> before = gainsOf(8);
    EXPECT_TRUE(moveFaderUntil(1, 1000, [&] { return gainsOf(8) != before; }));
}

TEST_F(RemoteProgram, TheSecondRowComesAtMostOncePerCellEvery240ms)
{
    startWithSurface();
    surface->clearLog();
    const jack_time_t start = surface->now();
    // A fader moved all the time for about a second.
    for (int i = 0; i < 50; ++i) {
        surface->fader(1, 300 + 10 * i);
        QTest::qWait(20);
    }
    QTest::qWait(500);
    surface->poll();
    std::vector<jack_time_t> cell0;
    for (const auto& message : surface->log())
        if (message.bytes.size() > 7 && message.bytes[0] == 0xF0 && message.bytes[6] == 56)
            cell0.push_back(message.time);
    const double seconds = double(surface->now() - start) / 1e6;
    ASSERT_GE(cell0.size(), 2u);
    EXPECT_LE(double(cell0.size()), seconds / 0.24 + 1) << cell0.size() << " texts in " << seconds << " s";
    // Spaced by the flush every eighth tick; a late tick may bring two closer.
    int close = 0;
    for (size_t i = 1; i < cell0.size(); ++i)
        close += cell0[i] - cell0[i - 1] < 200'000;
    EXPECT_LE(close, 1);
    // The newest text wins.
    surface->poll();
    EXPECT_EQ(surface->state().faders[0], 300 + 10 * 49);
}

TEST_F(RemoteProgram, AFloodOfSurfaceMessagesLeavesItResponsiveAndRight)
{
    startWithSurface();
    // 10 000 messages a second for a second: faders, V-Pots, stray bytes.
    for (int burst = 0; burst < 20; ++burst) {
        for (int i = 0; i < 500; ++i) {
            switch (i % 5) {
            case 0:
                surface->fader(2, (burst * 500 + i) % 1024);
                break;
            case 1:
                surface->vpot(3, (i % 7) - 3);
                break;
            case 2:
                surface->send({0xB0, 0x40, uint8_t(i % 128)}); // a controller the mixer does not use
                break;
            case 3:
                surface->send({0x45, 0x12}); // stray data
                break;
            default:
                surface->send({0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0xF7});
            }
        }
        QTest::qWait(50);
    }
    ASSERT_TRUE(stillRunning());
    // Afterwards a move still takes effect, and the last one holds.
    const std::vector<int> before = gainsOf(0);
    EXPECT_TRUE(moveFaderUntil(1, 1010, [&] { return gainsOf(0) != before; }));
    surface->fader(2, 777);
    EXPECT_TRUE(eventually([&] {
        surface->poll();
        return surface->state().faders[1] == 777;
    })) << "the mixer echoes the last position";
}

TEST_F(RemoteProgram, ThroughTheCardsMidiPort)
{
    startDriver(R"([{"type":0,"name":"Studio"}])");
    setenv("TIDEWELL_DRIVER", socket.c_str(), 1); // for the MIDI server
    TestJackClient peer("peer");
    ASSERT_TRUE(peer.ok());
    MidiServerProcess server((folders->root / "midisetup.json").string());
    const std::string port = "tidewell-midiserver:TVAX Lumaport (Studio) Port 1";
    ASSERT_TRUE(server.start(peer, port + " capture"));
    chooseSurface("tidewell-midiserver TVAX Lumaport (Studio) Port 1 capture",
                  "tidewell-midiserver TVAX Lumaport (Studio) Port 1 playback");
    startMixer();
    // The mixer's names leave the card.
    auto sentByCard = [&] {
        const json answer = ctl({"midi-out", "0", "0"});
        return answer.is_object() ? answer["bytes"].get<Bytes>() : Bytes();
    };
    const Bytes name1{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 'I', 'n', ' ', '1', ' ', ' ', ' ', 0xF7};
    ASSERT_TRUE(eventually([&] {
        const Bytes out = sentByCard();
        return std::search(out.begin(), out.end(), name1.begin(), name1.end()) != out.end();
    })) << program.readAllStandardError().toStdString();
    ctl({"midi-out", "0", "0", "--clear"});
    // A fader message arriving at the card moves the strip; its echo leaves the card.
    const std::vector<int> before = gainsOf(0);
    ctl({"midi-in", "0", "0", "E0", "40", "7D"});
    EXPECT_TRUE(eventually([&] { return gainsOf(0) != before; }));
    const Bytes echo{0xE0, 0x40, 0x7D};
    EXPECT_TRUE(eventually([&] {
        const Bytes out = sentByCard();
        return std::search(out.begin(), out.end(), echo.begin(), echo.end()) != out.end();
    }));
    server.stop();
    unsetenv("TIDEWELL_DRIVER");
}

TEST_F(RemoteProgram, StoredNamesThatMatchNothingLeaveTheRemoteUnconnected)
{
    startDriver(R"([{"type":0,"name":"Studio"}])");
    openSurface();
    chooseSurface(std::string(300, 'x'), "surface in\x01");
    startMixer();
    QTest::qWait(1500);
    ASSERT_TRUE(stillRunning());
    surface->poll();
    EXPECT_TRUE(surface->log().empty());
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
}

class RemoteWithoutJack : public ProgramTest {
protected:
    RemoteWithoutJack() : ProgramTest("tvax-mixer-nojack") {}
};

TEST_F(RemoteWithoutJack, TheMixerRunsItsRemoteSilent)
{
    environment.insert("JACK_DEFAULT_SERVER", "tw-no-such-server");
    startDriver(R"([{"type":0,"name":"Studio"}])");
    std::ofstream(folders->config() / "tvax-mixer.json")
        << json{{"Enable MIDI (0)", 1}, {"MIDI input name", "surface out"}, {"MIDI output name", "surface in"}}.dump();
    program.setProcessEnvironment(environment);
    program.start(TW_MIXER_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // It works: its default mix reaches the card.
    EXPECT_TRUE(eventually([&] {
        const json answer = ctl({"gains", "--card", "0"});
        if (!answer.is_object())
            return false;
        const auto all = answer["gains"].get<std::vector<int>>();
        return std::any_of(all.begin(), all.end(), [](int g) { return g != 0; });
    })) << program.readAllStandardError().toStdString();
    ASSERT_EQ(program.state(), QProcess::Running);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_FALSE(errors.contains("jack", Qt::CaseInsensitive) || errors.contains("server", Qt::CaseInsensitive))
        << "libjack's complaints stay quiet: " << errors.toStdString();
}

} // namespace
