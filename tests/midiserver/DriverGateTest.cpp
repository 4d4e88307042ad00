/*
 * Checks how the gate keeps Sends and changes apart: a Send holds it from enter to leave, and a
 * change waits until the Send inside has left. Threads and atomic flags hold one side in place
 * while the other arrives. The tests cover a Send cut short after the grace, one that leaves in
 * time, and a sender that quits while a change runs.
 */
#include "midiserver/DriverGate.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The Send stays until output is refused, as the driver's retry loop does
// with a card that takes nothing.
TEST(DriverGate, AChangeCutsShortASendThatStaysBeyondTheGrace)
{
    std::atomic<bool> refused{false};
    std::vector<bool> refusals;
    DriverGate gate(0ns, [&](bool refuse) {
        refusals.push_back(refuse);
        // Latched: the later call with false does not clear it, so the Send's loop is sure to see
        // the refusal.
        refused.store(refused.load() || refuse);
    });
    std::atomic<bool> quit{false}, entered{false};
    bool cut = false;
    std::thread send([&] {
        uint64_t ticket = 0;
        if (!gate.enter(quit, ticket))
            return;
        entered.store(true);
        while (!refused.load())
            std::this_thread::yield();
        cut = gate.leave(ticket);
    });
    while (!entered.load())
        std::this_thread::yield();
    bool changed = false;
    gate.change([&] { changed = true; });
    send.join();
    EXPECT_TRUE(changed);
    EXPECT_TRUE(cut);
    // Output goes through again once the Send has left, before the change runs.
    EXPECT_EQ(refusals, (std::vector<bool>{true, false}));
}

TEST(DriverGate, ASendThatEndsInTimeIsNotCut)
{
    int refusals = 0;
    DriverGate gate(60s, [&](bool) { ++refusals; });
    std::atomic<bool> quit{false};
    uint64_t ticket = 0;
    ASSERT_TRUE(gate.enter(quit, ticket));
    std::atomic<bool> ran{false};
    std::thread change([&] { gate.change([&] { ran.store(true); }); });
    // Holds whether or not the other thread has got as far as change, since the ticket is still
    // out.
    EXPECT_FALSE(ran.load()) << "the change waits for the Send";
    EXPECT_FALSE(gate.leave(ticket));
    change.join();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(refusals, 0);
}

TEST(DriverGate, SendsWaitWhileAChangeRunsAndQuitEndsTheWait)
{
    DriverGate gate(60s, [](bool) {});
    std::atomic<bool> quit{false};
    std::atomic<bool> entered{false}, inChange{false}, release{false};
    std::thread changer([&] {
        gate.change([&] {
            inChange.store(true);
            while (!release.load())
                std::this_thread::yield();
        });
    });
    while (!inChange.load())
        std::this_thread::yield();
    std::thread sender([&] {
        uint64_t ticket = 0;
        entered.store(gate.enter(quit, ticket));
    });
    quit.store(true);
    // Meant for a sender already waiting; one that comes later finds quit set. The change is still
    // running here, so its end cannot have let the sender in.
    gate.wake();
    sender.join();
    EXPECT_FALSE(entered.load()) << "a sender told to quit does not enter";
    release.store(true);
    changer.join();
    std::atomic<bool> stay{false};
    uint64_t ticket = 0;
    EXPECT_TRUE(gate.enter(stay, ticket));
    EXPECT_FALSE(gate.leave(ticket));
}

} // namespace
