/*
 * Puts simulated cards into a known state through the card list, control commands and register or
 * FIFO writes, then decodes what they report. status() returns three words in a fixed order:
 * status, version and control. The tests decode them with the masks and helpers of StatusWords.h,
 * so they check that simulation and decoder agree. Some also compare the meter block, which
 * repeats the card type and speed mode.
 */
#include "SimFixture.h"

#include "deviceif/StatusWords.h"

namespace {

// extra goes in right after the type and must start with a comma: type 3 with ,"rate":192000 gives
// [{"type":3,"rate":192000}].
std::string card(int type, const std::string& extra = "")
{
    return R"([{"type":)" + std::to_string(type) + extra + "}]";
}

TEST(StatusModel, VersionCarriesATypeTheCardTypeRuleGivesBack)
{
    for (int type = 0; type <= 4; ++type) {
        SimFixture f(card(type));
        EXPECT_EQ(deviceTypeFromVersion(f.status()[1]), type) << type;
        EXPECT_EQ(f.meters()[237], uint32_t(type));
    }
    SimFixture explicitRevision(card(0, R"(,"revision":-5,"model":2)"));
    // The revision is signed, so a negative one must come back with its sign.
    EXPECT_EQ(revision(explicitRevision.status()[1]), -5);
    EXPECT_EQ(deviceTypeFromVersion(explicitRevision.status()[1]), kZef);
}

TEST(StatusModel, CardsFileSetsLocksAndSignals)
{
    SimFixture f(R"([{"type":0,"lock":["adat2","spdif"],"sync":["adat2"],"signals":{"in1":"sine:-20","play0":"noise:-6"}}])");
    const uint32_t status = f.status()[0];
    EXPECT_TRUE(status & StatusWord::adat2Lock && status & StatusWord::adat2Sync);
    // spdifNoLock works the other way round from the other lock bits: it is set while the input is
    // not locked.
    EXPECT_FALSE(status & (StatusWord::spdifNoLock | StatusWord::adat1Lock));
    const auto words = f.meters();
    // Words 1 and 78 are the peaks of input 1 and playback 0, the two channels given a signal;
    // input 0 has none.
    EXPECT_NE(words[1], 0u);
    EXPECT_NE(words[78], 0u);
    EXPECT_EQ(words[0], 0u);

    // In turn: a string where a list is needed, an unknown input name, input 26 when the last is
    // 25, an unknown signal kind, and a list where an object is needed.
    for (const char* bad : {R"({"type":0,"lock":"adat1"})", R"({"type":0,"sync":["adat9"]})",
                            R"({"type":0,"signals":{"in26":"sine:0"}})", R"({"type":0,"signals":{"in0":"hum:0"}})",
                            R"({"type":0,"signals":["in0"]})"}) {
        std::string error;
        EXPECT_FALSE(tw::kdriver::parseCardConfig(nlohmann::json::parse(bad), error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(StatusModel, LinkDownVoidsEveryOtherField)
{
    SimFixture f(card(1));
    f.ctl({"set", "0", "lock.adat1=1", "lock.spdif=1", "box=disconnected", "link=down"});
    // Compared for equality, not by mask: the locks and the box state set above must leave no bit
    // behind.
    EXPECT_EQ(f.status()[0], StatusWord::linkDown);
    EXPECT_FALSE(boxLinked(f.status()[0], kQuadrabox));
}

TEST(StatusModel, BoxStateOnlyOnBoxCards)
{
    SimFixture box(card(4, R"(,"box":"disconnected")"));
    EXPECT_TRUE(box.status()[0] & StatusWord::boxDisconnected);
    // A PCI card accepts the field in its configuration but never reports it, and counts as
    // linked.
    SimFixture pci(card(3, R"(,"box":"disconnected")"));
    EXPECT_FALSE(pci.status()[0] & StatusWord::boxDisconnected);
    EXPECT_TRUE(boxLinked(pci.status()[0], k4830));
}

TEST(StatusModel, ConnectToggleWordFlipsTheBox)
{
    SimFixture f(card(0));
    EXPECT_TRUE(boxLinked(f.status()[0], kLumaport));
    // The upper half 0x05BB is the toggle; the lower half does not matter, so 0x1234 here and 0
    // below both flip the box.
    EXPECT_EQ(f.call(kSelWriteFifoWord, {0x05BB0000u | 0x1234}).scalars, std::vector<uint64_t>{0});
    EXPECT_TRUE(f.status()[0] & StatusWord::boxDisconnected);
    f.call(kSelWriteFifoWord, {0x05BB0000u});
    EXPECT_FALSE(f.status()[0] & StatusWord::boxDisconnected);
}

TEST(StatusModel, LockAndSyncPerInput)
{
    SimFixture f(card(0));
    const auto quiet = f.status();
    EXPECT_TRUE(quiet[0] & StatusWord::spdifNoLock);
    EXPECT_EQ(quiet[0] & ~StatusWord::spdifNoLock, 0u);
    // adat3 gets lock without sync and adat2 gets sync without lock, to show that sync is reported
    // only for a locked input.
    f.ctl({"set", "0", "lock.adat1=1", "sync.adat1=1", "lock.adat3=1", "lock.spdif=1", "sync.spdif=1", "lock.wc=1",
           "lock.tc=1", "sync.tc=1", "sync.adat2=1"});
    const auto [status, version, control] = f.status();
    EXPECT_EQ(status & (StatusWord::adat1Lock | StatusWord::adat1Sync | StatusWord::adat3Lock | StatusWord::adat3Sync |
                        StatusWord::adat2Lock | StatusWord::adat2Sync),
              StatusWord::adat1Lock | StatusWord::adat1Sync | StatusWord::adat3Lock);
    EXPECT_FALSE(status & StatusWord::spdifNoLock);
    EXPECT_TRUE(status & StatusWord::spdifSync);
    EXPECT_EQ(spdifRateHz(status, kLumaport), 48000u);
    EXPECT_TRUE(status & StatusWord::tcLock && status & StatusWord::tcSync);
    // Word clock reports its lock and sync in the version word, not in the status word.
    EXPECT_TRUE(version & VersionWord::wcLock);
    EXPECT_FALSE(version & VersionWord::wcSync);
    EXPECT_TRUE(control & ControlWord::clockMaster); // the settings word asks for no slave clock
}

TEST(StatusModel, ClockFollowsTheSettingsWord)
{
    struct Case {
        const char* name;
        uint32_t settingsWord;
        std::vector<std::string> locks;
        uint32_t syncRef; // 0x600: none, the card is master
    };
    // Bit 0x10 asks for slave mode and the higher bits name the preferred source. In the third
    // case SPDIF is preferred but only adat2 is locked, so the card follows adat2. With nothing
    // locked it falls back to being master.
    const Case cases[] = {
        {"master", 0x01004000, {"lock.wc=1"}, 0x600},
        {"slave to word clock", 0x01004000 | 0x10 | 0x2000, {"lock.wc=1", "lock.adat1=1"}, kSyncWordClock},
        {"preferred SPDIF not locked: first locked", 0x10 | 0x30000, {"lock.adat2=1"}, kSyncAdat2},
        {"slave without any lock", 0x10, {}, 0x600},
    };
    for (const Case& c : cases) {
        SimFixture f(card(0, R"(,"rate":96000)"));
        std::vector<std::string> args{"set", "0"};
        args.insert(args.end(), c.locks.begin(), c.locks.end());
        // The last case has no locks to set, so no command is run for it.
        if (c.locks.size())
            f.ctl(args);
        f.call(kSelWriteRegister, {16, c.settingsWord});
        const auto [status, version, control] = f.status();
        EXPECT_EQ(version & VersionWord::syncRef, c.syncRef) << c.name;
        const bool master = c.syncRef == 0x600;
        EXPECT_EQ(bool(control & ControlWord::clockMaster), master) << c.name;
        // Without a reference there is no reference rate, so the field decodes to 0.
        EXPECT_EQ(refRateHz(version), master ? 0u : 96000u) << c.name;
        EXPECT_EQ(internalRateHz(control), 96000u) << c.name;
    }
}

TEST(StatusModel, QuadSpeed4830WordClockReferenceUsesBitTwo)
{
    SimFixture f(card(3, R"(,"rate":192000)"));
    f.ctl({"set", "0", "lock.wc=1", "lock.spdif=1"});
    f.call(kSelWriteRegister, {16, 0x10 | 0x2000});
    const auto [status, version, control] = f.status();
    EXPECT_EQ(version & VersionWord::syncRef, uint32_t(kSyncWordClock));
    // The word clock reference reads as a quarter of the card's rate: 192000 / 4.
    EXPECT_EQ(refRateHz(version), 48000u);
    // Nothing locked adat2 here, so on this card at this rate the bit cannot be read as an ADAT
    // lock.
    EXPECT_TRUE(status & StatusWord::adat2Lock);
    EXPECT_EQ(spdifRateHz(status, k4830), 192000u);
    EXPECT_EQ(internalRateHz(control), 192000u);
    EXPECT_TRUE(control & ControlWord::ddsMultiplierLock);
    EXPECT_EQ(f.meters()[236], uint32_t(kQuadSpeed));
}

} // namespace
