/*
 * Runs a JackSurface against a second JACK client that plays the mixer's part, with MIDI connected
 * both ways. SetUp sends probes until each direction delivers, and only then do the tests begin.
 * One test compares the bytes the surface sends; the other sends bytes to it and checks its state
 * and log.
 */
#include "JackSurface.h"

#include "JackServer.h"
#include "Polling.h"
#include "TestJackClient.h"

#include <gtest/gtest.h>

namespace {

using tw::surface::Bytes;
using tw::surface::JackSurface;

class SurfaceOnJack : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_JACK_SERVER(server);
        {
            JackLock opening(false);
            surface = std::make_unique<JackSurface>("surface");
        }
        ASSERT_TRUE(surface->ok());
        mixer = std::make_unique<TestJackClient>("mixer");
        ASSERT_TRUE(mixer->ok());
        ASSERT_TRUE(mixer->connect(surface->outName(), mixer->inName()));
        ASSERT_TRUE(mixer->connect(mixer->outName(), surface->inName()));
        // Both ways carry data only some cycles after connecting.
        ASSERT_TRUE(pollUntil([&] {
            // A probe sent too early is lost, so each round of 50 ms sends a new one.
            surface->send({kProbe});
            return pollUntil([&] { return !mixer->received().empty(); }, 50);
        }, 10'000));
        ASSERT_TRUE(pollUntil([&] {
            mixer->send({kProbe});
            return pollUntil([&] { return surface->poll() > 0; }, 50);
        }, 10'000));
        surface->clearLog();
    }

    static constexpr uint8_t kProbe = 0xFE;

    // Declared first and so destroyed last, after both clients.
    JackServer server;
    std::unique_ptr<JackSurface> surface;
    std::unique_ptr<TestJackClient> mixer;
};

TEST_F(SurfaceOnJack, PlaysFadersVPotsAndButtons)
{
    // Strip 3 is channel index 2. Position 724 is sent as 724 * 16 = 11584, low seven bits first:
    // 0x40, 0x5A. The turn by -3 is 0x43: 0x40 for the direction plus 3 steps.
    const std::vector<Bytes> expected{{0xE2, 0x40, 0x5A}, {0xB0, 0x12, 0x43}, {0x90, 0x10, 0x7F}, {0x90, 0x10, 0x00}};
    EXPECT_TRUE(passesWithin(3, [&] {
        mixer->clearReceived();
        surface->fader(3, 724);
        surface->vpot(3, -3);
        surface->press(tw::surface::buttonNote("mute1"));
        surface->release(tw::surface::buttonNote("mute1"));
        std::vector<Bytes> events;
        pollUntil([&] {
            events.clear();
            // Probes left from SetUp may still arrive, so they are filtered out.
            for (const Bytes& e : mixer->received())
                if (e != Bytes{kProbe})
                    events.push_back(e);
            return events.size() >= expected.size();
        }, 5000);
        return events == expected;
    }));
}

TEST_F(SurfaceOnJack, KeepsWhatItIsSentWithItsArrivalTime)
{
    const jack_time_t before = surface->now();
    mixer->send({0xE0, 0x70, 0x7F});
    mixer->send({0x90, 0x10, 0x7F});
    // Offset 0x0E is 14; at seven characters a cell, that is cell 2 of the top row.
    mixer->send({0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x0E, 'V', 'o', 'c', 'a', 'l', 's', ' ', 0xF7});
    // The state is checked only after poll() has taken in all three messages.
    ASSERT_TRUE(pollUntil([&] { surface->poll(); return surface->log().size() >= 3; }, 5000));
    EXPECT_EQ(surface->state().faders[0], 1023);
    EXPECT_EQ(surface->state().leds[16], tw::surface::Led::on);
    EXPECT_EQ(surface->state().cell(2, 0), "Vocals ");
    for (const auto& message : surface->log()) {
        EXPECT_GE(message.time, before);
        EXPECT_LE(message.time, surface->now());
    }
}

} // namespace
