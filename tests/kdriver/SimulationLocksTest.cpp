// Each card has a lock of its own: a call on one card never waits for work
// on another.
#include "SimFixture.h"

#include <chrono>
#include <future>

namespace {

TEST(SimulationLocks, ACallOnOneCardGoesOnWhileAnotherIsBusy)
{
    SimFixture f(R"([{"type":0},{"type":2}])");
    int32_t result = 0;
    const auto second = f.sim.open(1, result);
    ASSERT_TRUE(second);
    f.sim.changeCard(0, [&](tw::kdriver::SimCard&) {
        // Card 0's lock is held here.
        auto other = std::async(std::launch::async, [&] {
            return f.sim.call(*second, kSelReadStatus, std::vector<uint64_t>{}, {}, 0).result;
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(other.get(), 0);
        auto listing = std::async(std::launch::async, [&] {
            uint64_t seq = 0;
            return f.sim.publishedCards(seq).size();
        });
        ASSERT_EQ(listing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(listing.get(), 2u);
    });
}

} // namespace
