/*
 * Checks both directions between a packed 32-bit settings word and the controls of a pane:
 * ControlsFromWord reads the word into id and value pairs, and ApplyCardCommand writes a chosen
 * value back into it. Both depend on the card type, since the same bits can mean different items
 * on different types. Tables drive each direction by itself, and a round trip then writes an item
 * and reads it back. The last test covers SyncReferenceCode, which reduces the sync bits to a code
 * from 1 to 6, or to 0 where they form none.
 */
#include "settings/SettingsWord.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace {

// Goes through a map so that a case can name a control by its id. A duplicate id would silently
// overwrite the earlier value here, which the order test below rules out.
std::map<long, int32_t> controls(int32_t type, uint32_t word)
{
    ControlSetting settings[kPaneControlCount];
    ControlsFromWord(type, word, settings);
    std::map<long, int32_t> byId;
    for (const ControlSetting& s : settings)
        byId[s.id] = s.value;
    return byId;
}

TEST(ControlsFromWord, SetsFourteenControlsInOrder)
{
    ControlSetting settings[kPaneControlCount];
    ControlsFromWord(0, kDefaultSettingsWord, settings);
    // The ids do not run in sequence: 123 stands between 107 and 108, so an index worked out as id
    // minus 100 fails from the ninth entry on.
    const long order[kPaneControlCount] = {100, 101, 102, 103, 104, 105, 106, 107, 123, 108, 130, 131, 132, 133};
    for (int i = 0; i < kPaneControlCount; ++i)
        EXPECT_EQ(settings[i].id, order[i]);
}

struct WordCase {
    int32_t type;
    uint32_t word;
    std::map<long, int32_t> expected;
};

// GoogleTest calls this to describe a failing case. The switch to hex comes after the type, which
// therefore prints in decimal.
void PrintTo(const WordCase& c, std::ostream* os) { *os << "type " << c.type << " word 0x" << std::hex << c.word; }

class WordToControls : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordToControls, ShowsTheItems)
{
    const WordCase& c = GetParam();
    const auto shown = controls(c.type, c.word);
    // at() throws on an id the pane lacks, so a missing control fails the test instead of reading
    // as 0.
    for (const auto& [id, value] : c.expected)
        EXPECT_EQ(shown.at(id), value) << "control " << id << " word " << std::hex << c.word;
}

// Popup items count from 1, and 0 means that the bits match no item. The same sync bits land on
// different items: 0x30000 is code 4, which is item 5 on type 0 but item 3 on type 1. Some bits
// work inverted: 0x1000 unchecks control 103 on type 4 and checks it on type 2.
INSTANTIATE_TEST_SUITE_P(
    Words, WordToControls,
    ::testing::Values(
        // The default word on each card type.
        WordCase{0, 0x01004000, {{100, 2}, {101, 1}, {102, 2}, {103, 0}, {108, 1}, {131, 1}, {132, 3}, {133, 3}}},
        WordCase{1, 0x01004000, {{100, 2}, {102, 2}, {131, 1}, {132, 3}, {133, 3}, {108, 1}}},
        WordCase{2, 0x01004000, {{100, 2}, {102, 1}, {133, 3}}},
        WordCase{3, 0x01004000, {{100, 2}, {102, 2}, {133, 3}}},
        WordCase{4, 0x01004000, {{100, 3}, {102, 2}, {103, 1}}},
        // Sync reference codes to items by type.
        WordCase{0, 0x2000, {{102, 1}}}, WordCase{0, 0x10000, {{102, 3}}}, WordCase{0, 0x30000, {{102, 5}}},
        WordCase{0, 0x12000, {{102, 6}}}, WordCase{1, 0x30000, {{102, 3}}}, WordCase{1, 0x10000, {{102, 2}}},
        WordCase{3, 0x20000, {{102, 2}}}, WordCase{3, 0x12000, {{102, 4}}}, WordCase{2, 0x20000, {{102, 3}}},
        WordCase{4, 0x20000, {{102, 1}}}, WordCase{4, 0x10000, {{102, 5}}}, WordCase{4, 0x12000, {{102, 0}}},
        WordCase{0, 0x22000, {{102, 0}}}, WordCase{2, 0x32000, {{102, 0}}},
        // Zef digital input field.
        WordCase{4, 0x800, {{100, 1}}}, WordCase{4, 0xA00, {{100, 4}}}, WordCase{4, 0x200, {{100, 5}}},
        WordCase{4, 0x4800, {{100, 0}}}, WordCase{4, 0x1000, {{103, 0}}},
        // Checkboxes.
        WordCase{0, 0x140E01, {{123, 1}, {104, 1}, {105, 1}, {106, 1}, {107, 1}, {130, 1}, {103, 0}}},
        WordCase{2, 0x201000, {{103, 1}, {108, 0}, {123, 0}, {104, 0}}}, WordCase{0, 0x10, {{101, 2}}},
        // Levels and phones.
        WordCase{0, 0x03000000, {{131, 2}, {133, 3}}}, WordCase{0, 0x07000000, {{131, 3}}},
        WordCase{0, 0x05000000, {{131, 0}}}, WordCase{0, 0x19000000, {{132, 1}}},
        WordCase{0, 0x09000000, {{132, 2}}}, WordCase{0, 0x11000000, {{132, 0}}},
        WordCase{0, 0x61000000, {{133, 1}}}, WordCase{0, 0x21000000, {{133, 2}}},
        WordCase{0, 0x41000000, {{133, 0}}}, WordCase{3, 0x60000000, {{133, 4}}}));

struct CommandCase {
    int32_t type;
    const char* command;
    int32_t value;
    uint32_t before;
    uint32_t after;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << "type " << c.type << " " << c.command << " " << c.value << " on 0x" << std::hex << c.before;
}

class CommandToWord : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandToWord, WritesTheBits)
{
    const CommandCase& c = GetParam();
    uint32_t word = c.before;
    // True means that the type knows the command, not that the value is in range: item 9 of SpIn
    // still returns true and clears the field.
    EXPECT_TRUE(ApplyCardCommand(c.type, CommandCode(c.command), c.value, &word));
    EXPECT_EQ(word, c.after) << c.command << " item " << c.value << " type " << c.type;
}

// A command replaces its own field and leaves the other bits alone. On type 4, SpIn covers 0x4A00,
// so item 5 turns 0xC000 into 0x8200: 0x4000 goes, 0x200 comes and 0x8000 stays. Sing, and OpOu on
// type 4, work inverted, with 1 clearing the bit. Phon also handles 0x01000000, which items 1 to 3
// set and item 4 on type 3 clears.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandToWord,
    ::testing::Values(
        CommandCase{0, "SpIn", 1, 0xC000, 0}, CommandCase{0, "SpIn", 2, 0xC000, 0x4000},
        CommandCase{1, "SpIn", 3, 0, 0x8000}, CommandCase{2, "SpIn", 4, 0, 0xC000},
        CommandCase{3, "SpIn", 9, 0xC000, 0}, CommandCase{0, "ClMo", 2, 0, 0x10},
        CommandCase{0, "ClMo", 1, 0x10, 0}, CommandCase{0, "ClMo", 3, 0x10, 0},
        CommandCase{0, "PrSy", 1, 0x30000, 0x2000}, CommandCase{0, "PrSy", 2, 0x12000, 0},
        CommandCase{0, "PrSy", 3, 0, 0x10000}, CommandCase{0, "PrSy", 6, 0, 0x12000},
        CommandCase{0, "PrSy", 7, 0x12000, 0}, CommandCase{1, "PrSy", 3, 0, 0x30000},
        CommandCase{1, "PrSy", 4, 0, 0x12000}, CommandCase{3, "PrSy", 5, 0, 0x2000},
        CommandCase{2, "PrSy", 2, 0, 0x10000}, CommandCase{2, "PrSy", 5, 0, 0x2000},
        CommandCase{2, "PrSy", 0, 0x10000, 0}, CommandCase{0, "OpOu", 1, 0, 0x1000},
        CommandCase{0, "OpOu", 0, 0x1000, 0}, CommandCase{0, "Prof", 5, 0, 0x200},
        CommandCase{1, "Emph", 1, 0, 0x400}, CommandCase{2, "NoAu", 1, 0, 0x800},
        CommandCase{3, "KRT1", 1, 0, 0x40000}, CommandCase{0, "Disc", 1, 0, 0x1},
        CommandCase{0, "Disc", 0, 0x1, 0}, CommandCase{1, "BrCa", 1, 0, 0x100000},
        CommandCase{0, "Sing", 1, 0x200000, 0}, CommandCase{0, "Sing", 0, 0, 0x200000},
        CommandCase{0, "InLe", 2, 0x06000000, 0x02000000}, CommandCase{0, "InLe", 3, 0, 0x06000000},
        CommandCase{0, "InLe", 1, 0x06000000, 0}, CommandCase{0, "OuLe", 1, 0, 0x18000000},
        CommandCase{0, "OuLe", 2, 0x18000000, 0x08000000}, CommandCase{0, "OuLe", 3, 0x18000000, 0},
        CommandCase{0, "Phon", 1, 0, 0x61000000}, CommandCase{0, "Phon", 2, 0x60000000, 0x21000000},
        CommandCase{0, "Phon", 3, 0x60000000, 0x01000000}, CommandCase{3, "Phon", 4, 0x61000000, 0},
        // The Zef's own three.
        CommandCase{4, "SpIn", 1, 0x4A00, 0x800}, CommandCase{4, "SpIn", 2, 0x4A00, 0},
        CommandCase{4, "SpIn", 3, 0x800, 0x4000}, CommandCase{4, "SpIn", 4, 0x4000, 0xA00},
        CommandCase{4, "SpIn", 5, 0xC000, 0x8200}, CommandCase{4, "PrSy", 1, 0, 0x20000},
        CommandCase{4, "PrSy", 2, 0x20000, 0}, CommandCase{4, "PrSy", 3, 0, 0x2000},
        CommandCase{4, "PrSy", 4, 0, 0x30000}, CommandCase{4, "PrSy", 5, 0, 0x10000},
        CommandCase{4, "PrSy", 6, 0x30000, 0}, CommandCase{4, "OpOu", 1, 0x1000, 0},
        CommandCase{4, "OpOu", 0, 0, 0x1000}));

TEST(CardCommands, ZefHandlesOnlyThree)
{
    for (const char* name : {"ClMo", "Prof", "Emph", "NoAu", "KRT1", "Sing", "Disc", "BrCa", "InLe", "OuLe", "Phon"}) {
        uint32_t word = 0x12345678;
        EXPECT_FALSE(ApplyCardCommand(4, CommandCode(name), 1, &word)) << name;
        EXPECT_EQ(word, 0x12345678u) << name;
    }
}

TEST(CardCommands, UnknownCommandIsNotHandled)
{
    for (int32_t type = 0; type <= 4; ++type) {
        // With all bits set, a command that cleared a field before finding that it has no match
        // would be caught.
        uint32_t word = 0xFFFFFFFF;
        EXPECT_FALSE(ApplyCardCommand(type, CommandCode("DDSA"), 1, &word));
        EXPECT_FALSE(ApplyCardCommand(type, CommandCode("quit"), 1, &word));
        EXPECT_EQ(word, 0xFFFFFFFFu);
    }
}

// Every item a popup offers, chosen and shown again, comes back as that item.
TEST(CardCommands, ChosenItemsShowAgain)
{
    struct Popup {
        int32_t type;
        const char* command;
        long id;
        int32_t items;
    };
    const Popup popups[] = {{0, "SpIn", 100, 4}, {4, "SpIn", 100, 5}, {0, "PrSy", 102, 6}, {2, "PrSy", 102, 6},
                            {4, "PrSy", 102, 5}, {1, "PrSy", 102, 4}, {0, "InLe", 131, 3}, {0, "OuLe", 132, 3},
                            {3, "Phon", 133, 4}, {0, "ClMo", 101, 2}};
    for (const Popup& p : popups)
        for (int32_t item = 1; item <= p.items; ++item) {
            // Starts afresh for each item, so that the item shown comes from this one command.
            // Item 3 of PrSy on type 0, for instance, sets 0x10000, which must read back as 3.
            uint32_t word = 0x01004000;
            ASSERT_TRUE(ApplyCardCommand(p.type, CommandCode(p.command), item, &word));
            EXPECT_EQ(controls(p.type, word).at(p.id), item) << p.command << " type " << p.type;
        }
}

TEST(SyncReference, CodesAndNonCodes)
{
    EXPECT_EQ(SyncReferenceCode(0), 1);
    EXPECT_EQ(SyncReferenceCode(0x10000), 2);
    EXPECT_EQ(SyncReferenceCode(0x20000), 3);
    EXPECT_EQ(SyncReferenceCode(0x30000), 4);
    EXPECT_EQ(SyncReferenceCode(0x2000), 5);
    EXPECT_EQ(SyncReferenceCode(0x12000), 6);
    // 0x22000 and 0x32000 join 0x2000 with 0x20000, a pair that stands for no code.
    EXPECT_EQ(SyncReferenceCode(0x22000), 0);
    EXPECT_EQ(SyncReferenceCode(0x32000), 0);
    // All bits outside 0x32000 are set and the result equals that for 0, so they have no part in
    // the code.
    EXPECT_EQ(SyncReferenceCode(0xFFFCDFFF), 1);
}

} // namespace
