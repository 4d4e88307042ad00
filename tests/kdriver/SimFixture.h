/*
 * Builds a simulation from a JSON card list and lets a test call card 0 by selector, run control
 * commands and read status and meter words. Calls and commands reach the same Simulation object,
 * so a change made through ctl() shows in the next read.
 */
#pragma once
// A simulation without a socket, and one connection to a card of it.
#include "deviceif/DriverInterface.h"
#include "kdriver/sim/ControlCommands.h"
#include "kdriver/sim/Simulation.h"

#include <gtest/gtest.h>

#include <cstring>

class SimFixture {
public:
    explicit SimFixture(const std::string& cards)
        : sim(*tw::kdriver::parseCardList(cards, error)), client(sim.open(0, result))
    {
    }

    tw::kdriver::CallReply call(uint32_t selector, std::vector<uint64_t> scalars = {},
                                std::vector<uint8_t> input = {}, uint32_t capacity = 4096)
    {
        return sim.call(*client, selector, scalars, input, capacity);
    }
    nlohmann::json ctl(const std::vector<std::string>& args)
    {
        const tw::kdriver::ControlResult r = tw::kdriver::runControlCommand(sim, args);
        // A refused command fails the test, so callers need not check for it.
        EXPECT_TRUE(r.ok) << r.error;
        return r.output;
    }
    std::array<uint32_t, 3> status()
    {
        const tw::kdriver::CallReply reply = call(kSelReadStatus);
        EXPECT_EQ(reply.scalars.size(), 3u);
        return {uint32_t(reply.scalars[0]), uint32_t(reply.scalars[1]), uint32_t(reply.scalars[2])};
    }
    // The meter block's words in host order.
    std::array<uint32_t, 238> meters()
    {
        const tw::kdriver::CallReply reply = call(kSelReadMeters, {1, 1, 1});
        std::array<uint32_t, 238> words{};
        EXPECT_EQ(reply.structure.size(), sizeof(words));
        // Copies no more than the reply holds; words missing from a short reply stay zero.
        std::memcpy(words.data(), reply.structure.data(), std::min(sizeof(words), reply.structure.size()));
        for (uint32_t& word : words)
            word = meterWord(word);
        return words;
    }

    // The order of these members matters: parsing writes error while sim is being built, and
    // opening the client needs sim and writes result. If result came after client, its initializer
    // would overwrite the code from open.
    std::string error;
    tw::kdriver::Simulation sim;
    int32_t result = 0;
    std::shared_ptr<tw::kdriver::UserClient> client;
};
