/*
 * Tests the text commands that steer the simulated cards, run directly against the simulation
 * without a socket. SimFixture builds the cards from a JSON list; its ctl runs a command and gives
 * back the JSON reply, and its call uses an open connection to card 0. Tests that expect a refusal
 * use runControlCommand instead, to see the ok flag and the error text. Many tests act on one side
 * and look from the other, for instance a register written by a client and then listed by the log
 * command, so they check both the commands and the state behind them.
 */
#include "SimFixture.h"

namespace {

using nlohmann::json;

TEST(ControlCommands, BadCommandsSayWhatIsWrong)
{
    SimFixture f(R"([{"type":0}])");
    // Pairs of arguments and the exact error. The fixture has a single card, so index 1 is already
    // out of range.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "missing a command"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"cards", "extra"}, "unexpected argument \"extra\""},
        {{"gains"}, "missing --card"},
        {{"gains", "--card", "1"}, "no card 1"},
        {{"gains", "--card", "-1"}, "no card -1"},
        {{"log", "--card"}, "missing a card index"},
        {{"log", "--all"}, "unknown option \"--all\""},
        {{"set", "0"}, "set needs key=value"},
        {{"set", "0", "rate=47999"}, "bad value for rate: \"47999\""},
        {{"set", "0", "lock.adat4=1"}, "unknown input in lock.adat4"},
        {{"set", "0", "signal.in26=sine:0"}, "no channel in signal.in26"},
        {{"set", "0", "signal.play0=square:0"}, "bad value for signal.play0: \"square:0\""},
        {{"set", "0", "colour=red"}, "unknown key \"colour\""},
        {{"set", "0", "midi-take=65"}, "bad value for midi-take: \"65\""},
        {{"add-card", "{"}, "the card is not valid JSON"},
        {{"add-card", R"({"type":5})"}, "card field \"type\" must be an integer from 0 to 4"},
        {{"add-card", R"({"type":1,"rate":1})"}, "unsupported rate 1"},
        {{"add-card", R"({"type":1,"colour":1})"}, "unknown card field \"colour\""},
        {{"fail", "0"}, "missing selector"},
        {{"fifo-full", "0", "x"}, "bad count \"x\""},
        {{"midi-in", "0", "2", "90"}, "bad MIDI port \"2\""},
        {{"midi-in", "0", "0", "1FF"}, "bad byte \"1FF\" (hex expected)"},
        {{"midi-in", "0", "0"}, "midi-in needs bytes"},
        {{"midi-out", "0", "0", "--all"}, "unknown option \"--all\""},
    };
    for (const auto& [args, message] : cases) {
        const tw::kdriver::ControlResult result = tw::kdriver::runControlCommand(f.sim, args);
        EXPECT_FALSE(result.ok) << message;
        // The whole text is compared, so a command refused for a different reason than the
        // intended one also fails.
        EXPECT_EQ(result.error, message);
    }
}

// Keys of hardware that the card type lacks are refused, not ignored.
TEST(ControlCommands, SetRefusesKeysTheCardTypeLacks)
{
    // The index in the commands is the place in this list, not the type: card 0 is type 0, card 1
    // is type 3, card 2 is type 2 and card 3 is type 4.
    SimFixture f(R"([{"type":0},{"type":3},{"type":2},{"type":4}])");
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"set", "0", "upper-inputs=absent"}, "a Lumaport has no upper-inputs"},
        {{"set", "3", "upper-outputs=present"}, "a Zef has no upper-outputs"},
        {{"set", "1", "box=disconnected"}, "a 4830 has no box"},
        {{"set", "2", "box=connected"}, "a 4810 has no box"},
        {{"set", "1", "lock.adat2=1"}, "a 4830 has no lock.adat2"},
        {{"set", "1", "sync.adat3=1"}, "a 4830 has no sync.adat3"},
    };
    for (const auto& [args, message] : refused) {
        const tw::kdriver::ControlResult result = tw::kdriver::runControlCommand(f.sim, args);
        EXPECT_FALSE(result.ok) << message;
        EXPECT_EQ(result.error, message);
    }
    // The counterpart to the refused list: keys that these same cards do have, so a check that
    // refused too much would show up here.
    const std::vector<std::vector<std::string>> taken = {
        {"set", "0", "box=disconnected"}, {"set", "3", "box=connected"},
        {"set", "1", "upper-inputs=absent", "upper-outputs=absent", "lock.adat1=1", "lock.wc=1"},
        {"set", "2", "lock.adat3=1", "link=down"},
    };
    // args[2] is the first key=value pair, which names the case in a failure.
    for (const std::vector<std::string>& args : taken)
        EXPECT_TRUE(tw::kdriver::runControlCommand(f.sim, args).ok) << args[2];
}

// What `cards` shows is what the card file and `set` gave it.
TEST(ControlCommands, CardsShowTheSimulatedState)
{
    SimFixture f(R"([{"type":1,"link":"down","box":"disconnected","lock":["adat1","spdif"],"sync":["adat1"],
                     "signals":{"in0":"sine:-6","play3":"noise:-20"}},{"type":3}])");
    // The first card shows what its description set, and the second shows the defaults, such as a
    // rate of 48000 and the link up. Keys that a type lacks are left out of its object: the second
    // card has no box, the first no upper-inputs.
    EXPECT_EQ(f.ctl({"cards"}), json::parse(R"([
        {"index":0,"type":1,"name":"Quadrabox","revision":60,"model":1,"rate":48000,"link":"down",
         "box":"disconnected","lock":["adat1","spdif"],"sync":["adat1"],
         "signals":{"in0":"sine:-6","play3":"noise:-20"},"present":true},
        {"index":1,"type":3,"name":"4830","revision":160,"model":0,"rate":48000,"link":"up",
         "upper-inputs":"present","upper-outputs":"present","lock":[],"sync":[],"signals":{},"present":true}])"));
    // A signal set to silence is not listed, so only play0 is expected below although two signals
    // are set.
    f.ctl({"set", "1", "upper-outputs=absent", "lock.wc=1", "signal.in2=silence", "signal.play0=sine:0"});
    const json second = f.ctl({"cards"})[1];
    EXPECT_EQ(second["upper-outputs"], "absent");
    EXPECT_EQ(second["lock"], json::array({"wc"}));
    EXPECT_EQ(second["signals"], json({{"play0", "sine:0"}}));
}

TEST(ControlCommands, FailedSetChangesNothing)
{
    SimFixture f(R"([{"type":0}])");
    // The first pair is valid by itself and the second is not. A command that applied the pairs
    // while reading them would have taken the link down before it reached the bad rate.
    EXPECT_FALSE(tw::kdriver::runControlCommand(f.sim, {"set", "0", "link=down", "rate=5"}).ok);
    EXPECT_FALSE(f.status()[0] & (1u << 21));
}

TEST(ControlCommands, CardsAddRemoveRestore)
{
    SimFixture f(R"([{"type":2,"name":"Desk"}])");
    EXPECT_EQ(f.ctl({"cards"}), json::parse(R"([{"index":0,"type":2,"name":"Desk","revision":120,"model":0,
        "rate":48000,"link":"up","lock":[],"sync":[],"signals":{},"present":true}])"));
    // The reply gives the new card's index. The description has no name and no revision, and the
    // two checks that follow expect the defaults of its type.
    EXPECT_EQ(f.ctl({"add-card", R"({"type":4,"rate":96000})"}), json({{"index", 1}}));
    EXPECT_EQ(f.ctl({"cards"})[1]["name"], "Zef");
    EXPECT_EQ(f.ctl({"cards"})[1]["revision"], 60);
    EXPECT_EQ(f.ctl({"remove-card", "0"}), json({{"index", 0}, {"present", false}}));
    EXPECT_EQ(f.call(kSelReadStatus).result, int32_t(0xE00002C0)); // the connection is void
    uint64_t seq = 0;
    // Removal does not renumber: card 1 keeps its index, and card 0 comes back under its old one.
    EXPECT_EQ(f.sim.publishedCards(seq), std::vector<uint32_t>{1});
    EXPECT_EQ(f.ctl({"restore-card", "0"}), json({{"index", 0}, {"present", true}}));
    EXPECT_EQ(f.sim.publishedCards(seq), (std::vector<uint32_t>{0, 1}));
    EXPECT_NE(f.call(kSelReadStatus).result, 0); // still void: a new publication needs a new open
    int32_t result = 0;
    // The restored card itself is usable. Only the connection from before the removal stays void.
    EXPECT_TRUE(f.sim.open(0, result));
}

TEST(ControlCommands, AddCardStopsAtTheDriversLimit)
{
    SimFixture f(R"([{"type":0}])");
    // The fixture already holds card 0, so the loop adds 63 more, with indexes 1 to 63, and fills
    // the driver to its limit of 64.
    for (uint32_t index = 1; index < tw::kdriver::Simulation::kMaxCards; ++index)
        EXPECT_EQ(f.ctl({"add-card", R"({"type":2})"}), json({{"index", index}}));
    const tw::kdriver::ControlResult full = tw::kdriver::runControlCommand(f.sim, {"add-card", R"({"type":2})"});
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.error, "the driver holds at most 64 cards");
    // The refused card must not have been added in part.
    EXPECT_EQ(f.ctl({"cards"}).size(), 64u);
}

TEST(ControlCommands, LogListsWritesInOrderAndClears)
{
    SimFixture f(R"([{"type":3},{"type":0}])");
    int32_t result = 0;
    // The fixture's own connection belongs to card 0, so card 1 needs one of its own.
    const auto second = f.sim.open(1, result);
    f.call(kSelWriteRegister, {64, 0xA00});
    f.sim.call(*second, kSelWriteFifoWord, std::vector<uint64_t>{0xFFFFFFFF}, {}, 0);
    f.call(kSelWriteDDSFrequency, {48000});
    // Card 1 refuses this call, and a refused write leaves no trace: the expected log has three
    // entries for four calls.
    EXPECT_NE(f.sim.call(*second, kSelWriteDDSFrequency, std::vector<uint64_t>{48000}, {}, 0).result, 0);
    // The log is one list for all cards in the order of the calls. It shows numbers in decimal, so
    // 0xA00 becomes 2560.
    const json all = json::parse(R"([{"card":0,"kind":"register","address":64,"value":2560},
        {"card":1,"kind":"fifo","word":4294967295},{"card":0,"kind":"dds","frequency":48000}])");
    EXPECT_EQ(f.ctl({"log"}), all);
    // Returns the entries of card 1 and then clears just those. The two entries of card 0 must
    // remain, still in order.
    EXPECT_EQ(f.ctl({"log", "--card", "1", "--clear"}), json::array({all[1]}));
    EXPECT_EQ(f.ctl({"log"}), json::array({all[0], all[2]}));
    f.ctl({"log", "--clear"});
    EXPECT_EQ(f.ctl({"log"}), json::array());
}

TEST(ControlCommands, InjectedFaults)
{
    SimFixture f(R"([{"type":0}])");
    // The arguments are card, selector and count: the next two calls of selector 3 fail and the
    // third works again.
    EXPECT_EQ(f.ctl({"fail", "0", "3", "2"}), json({{"card", 0}, {"selector", 3}, {"count", 2}}));
    EXPECT_NE(f.call(kSelReadStatus).result, 0);
    EXPECT_NE(f.call(kSelReadStatus).result, 0);
    EXPECT_EQ(f.call(kSelReadStatus).result, 0);
    f.ctl({"fifo-full", "0", "2"});
    // While the FIFO is set to full, a write returns 0xFF in its result value instead of failing.
    // The count of 2 covers the first two writes, and the third returns 0.
    for (uint64_t expected : {0xFFu, 0xFFu, 0u})
        EXPECT_EQ(f.call(kSelWriteFifoWord, {5u << 16 | 9}).scalars, std::vector<uint64_t>{expected});
    EXPECT_EQ(f.ctl({"log"}).size(), 1u); // refused words never reached the card
    // Without a count the fault strikes once.
    f.ctl({"fail", "0", "13"});
    EXPECT_NE(f.call(kSelReadSlotName).result, 0);
    EXPECT_EQ(f.call(kSelReadSlotName).result, 0);
}

TEST(ControlCommands, SlotNameIsPaddedAndTerminated)
{
    SimFixture f(R"([{"type":1,"name":"Studio"}])");
    // The reply has a fixed size of 32 bytes and its last byte is zero, which leaves 31 for the
    // name. A caller with room for only 31 bytes is refused and gets no shortened name.
    const tw::kdriver::CallReply reply = f.call(kSelReadSlotName, {}, {}, 32);
    ASSERT_EQ(reply.structure.size(), 32u);
    EXPECT_STREQ(reinterpret_cast<const char*>(reply.structure.data()), "Studio");
    EXPECT_EQ(reply.structure[31], 0);
    EXPECT_NE(f.call(kSelReadSlotName, {}, {}, 31).result, 0);
    // The name has 34 characters. It is refused when the card is added, not cut to fit.
    tw::kdriver::ControlResult longName =
        tw::kdriver::runControlCommand(f.sim, {"add-card", R"({"type":1,"name":"0123456789012345678901234567890123"})"});
    EXPECT_FALSE(longName.ok);
}

TEST(ControlCommands, SlotNameIsInTheCardsEncoding)
{
    // 31 characters of two UTF-8 bytes each still fit the card in Mac Roman.
    std::string accents;
    // This is the character itself, in UTF-8, while the escape in the raw string below reaches the
    // JSON parser as an escape. Both ways of writing it must give the same byte on the card.
    for (int i = 0; i < 31; ++i)
        accents += "\u00e9";
    SimFixture f(R"([{"type":1,"name":"Caf\u00e9"},{"type":0,"name":")" + accents + R"("}])");
    const auto slotName = [&](tw::kdriver::UserClient& client) {
        const auto reply = f.sim.call(client, kSelReadSlotName, {}, {}, 32);
        return std::string(reinterpret_cast<const char*>(reply.structure.data()));
    };
    // Mac Roman has this letter as the single byte 8E, so 31 of them take 31 bytes in the slot
    // name, not the 62 of UTF-8.
    EXPECT_EQ(slotName(*f.client), "Caf\x8E");
    EXPECT_EQ(slotName(*f.sim.open(1, f.result)), std::string(31, '\x8E'));
    EXPECT_EQ(f.ctl({"cards"})[0]["name"], "Caf\u00e9") << "tidewell-ctl shows it as text";
    // The first name has a character that Mac Roman lacks. The second has 32 characters, one more
    // than fits before the closing zero.
    for (const std::string& name : {std::string("\u540d"), accents + "\u00e9"})
        EXPECT_FALSE(tw::kdriver::runControlCommand(f.sim, {"add-card", R"({"type":1,"name":")" + name + "\"}"}).ok)
            << name;
}

TEST(ControlCommands, UnknownSelectorsAndShortArgumentsFail)
{
    SimFixture f(R"([{"type":0}])");
    // Covers numbers between and beyond the known selectors as well as the largest 32-bit value.
    for (uint32_t selector : {0u, 1u, 6u, 12u, 15u, 0xFFFFFFFFu})
        EXPECT_NE(f.call(selector).result, 0) << selector;
    // In turn: the value is missing, the address is too large at 0x10000, and the value is one
    // more than 32 bits can hold. Scalars arrive as 64-bit numbers, so the ranges must be checked
    // before they are narrowed.
    EXPECT_NE(f.call(kSelWriteRegister, {16}).result, 0);
    EXPECT_NE(f.call(kSelWriteRegister, {0x10000, 1}).result, 0);
    EXPECT_NE(f.call(kSelWriteRegister, {16, 1ull << 32}).result, 0);
    EXPECT_NE(f.call(kSelWriteFifoWord).result, 0);
    // None of the refused writes may have reached a card.
    EXPECT_EQ(f.ctl({"log"}), json::array());
}

} // namespace
