// The factory routing of each card type and preset, against tables worked
// out by hand from the presets' rules.
#include "MixFixture.h"

#include "mixer/core/Presets.h"

#include <algorithm>
#include <set>

namespace {

using Buses = std::set<int>;

// The strips each row checks: inputs 0, 9 and 24 (pairs 0, 4, 12),
// playbacks 26, 31, 36 and 50 (pairs 0, 2, 5, 12).
constexpr int kProbes[] = {0, 9, 24, 26, 31, 36, 50};

// A row of a table: the preset number is there for the reader, as lookups go by position, so rows
// must stay in order from 1 to 8. Buses count stereo pairs, and the sets in on follow the order of
// kProbes.
struct Routing {
    int preset;
    Buses on[7]; // the buses at 0 dB, one set per probe
};

// Lumaport, Quadrabox and 4810: main pair 13, second pair 12.
const Routing kBoxAnd4810[] = {
    {1, {{}, {}, {}, {0, 13}, {2, 13}, {5, 13}, {12, 13}}},
    {2, {{13}, {13}, {13}, {0, 13}, {2, 13}, {5, 13}, {12, 13}}},
    {3, {{0, 13}, {4, 13}, {12, 13}, {0, 13}, {2, 13}, {5, 13}, {12, 13}}},
    {4, {{0, 13}, {4, 13}, {12, 13}, {0, 13}, {2, 13}, {5, 13}, {12, 13}}},
    {5, {{}, {}, {}, {13}, {13}, {13}, {13}}},
    {6, {{}, {}, {}, {0, 12, 13}, {2, 12, 13}, {5, 12, 13}, {12, 13}}},
    {7, {{12}, {12}, {}, {0, 12, 13}, {2, 12, 13}, {5, 12, 13}, {12, 13}}},
    {8, {{0, 13}, {4, 13}, {12, 13}, {0, 13}, {2, 13}, {5, 13}, {12, 13}}},
};

// 4830: main pair 5, second pair 4.
const Routing k4830[] = {
    {1, {{}, {}, {}, {0, 5}, {2, 5}, {5}, {5, 12}}},
    {2, {{5}, {5}, {5}, {0, 5}, {2, 5}, {5}, {5, 12}}},
    {3, {{0, 5}, {4, 5}, {5, 12}, {0, 5}, {2, 5}, {5}, {5, 12}}},
    {4, {{0, 5}, {4, 5}, {5, 12}, {0, 5}, {2, 5}, {5}, {5, 12}}},
    {5, {{}, {}, {}, {5}, {5}, {5}, {5}}},
    {6, {{}, {}, {}, {0, 4, 5}, {2, 4, 5}, {4, 5}, {4, 5, 12}}},
    {7, {{4}, {}, {4}, {0, 4, 5}, {2, 4, 5}, {4, 5}, {4, 5, 12}}},
    {8, {{0, 5}, {4, 5}, {5, 12}, {0, 5}, {2, 5}, {5}, {5, 12}}},
};

// Here the main pair is 2 and the second pair 0. Playback 31 has the main pair as its own, so its
// row differs from its neighbours: in preset 5 it is on no bus at all. In preset 7 input 0 is on
// bus 0 although that is its own pair, unlike the matching inputs of the other cards.
const Routing kZef[] = {
    {1, {{}, {}, {}, {0, 2}, {2}, {0, 2, 5}, {0, 2, 12}}},
    {2, {{2}, {2}, {2}, {0, 2}, {2}, {0, 2, 5}, {0, 2, 12}}},
    {3, {{0, 2}, {2, 4}, {2, 12}, {0, 2}, {2}, {0, 2, 5}, {0, 2, 12}}},
    {4, {{0, 2}, {2, 4}, {2, 12}, {0, 2}, {2}, {0, 2, 5}, {0, 2, 12}}},
    {5, {{}, {}, {}, {2}, {}, {2}, {2}}},
    {6, {{}, {}, {}, {0, 2}, {0, 2}, {0, 2, 5}, {0, 2, 12}}},
    {7, {{0}, {0}, {0}, {0, 2}, {0, 2}, {0, 2, 5}, {0, 2, 12}}},
    {8, {{0, 2}, {2, 4}, {2, 12}, {0, 2}, {2}, {0, 2, 5}, {0, 2, 12}}},
};

// Preset 0 clamps to the first row, since the default mix routes as preset 1 does. Pass nothing
// above 8: the clamp would give row 8, while default_volume treats such numbers as preset 1.
const Routing& routingOf(int cardType, int preset)
{
    // Card types other than 3 and 4 share the first table.
    const Routing* table = cardType == 3 ? k4830 : cardType == 4 ? kZef : kBoxAnd4810;
    return table[std::clamp(preset, 1, 8) - 1];
}

// What else the factory mix gives, by card type and preset.
int mainBus(int cardType) { return cardType == 3 ? 5 : cardType == 2 ? 12 : cardType == 4 ? 2 : 13; }
// The bus that submix view shows after a factory load. On card type 2 it is neither the routing's
// main pair 13 nor the monitor's bus 12, but 0.
int submixBus(int cardType, int preset)
{
    // These two presets feed the second pair, so the view opens on that pair: 4 on a 4830, 0 on a
    // Zef, 12 elsewhere.
    if (preset == 6 || preset == 7)
        return cardType == 3 ? 4 : cardType == 4 ? 0 : 12;
    return cardType == 3 ? 5 : cardType == 2 ? 0 : cardType == 4 ? 2 : 13;
}

class FactoryRouting : public MixFixture {};

} // namespace

TEST_F(FactoryRouting, FadersPansMutesAndBusesOfEveryCardAndPreset)
{
    for (int cardType = 0; cardType <= 4; cardType++) {
        openMixer(cardType);
        // The presets load one after another into the same mixer, so each must also undo the last:
        // preset 5 has to clear the input mutes that preset 4 set.
        for (int preset = 0; preset <= 8; preset++) {
            SCOPED_TRACE(testing::Message() << "card type " << cardType << ", preset " << preset);
            // Preset 0 is the default mix that a card without a default file gets.
            ASSERT_EQ(mixer->OpenFile(preset == 0 ? 9 : preset, true), 1);
            EXPECT_EQ(mixer->currentPreset, preset);
            // The default mix is remembered under the number it was opened with, 9, while
            // currentPreset is 0 for it.
            EXPECT_EQ(mixer->loadDefaults, preset == 0 ? 9 : preset);
            const Routing& routing = routingOf(cardType, preset);
            for (int k = 0; k < 7; k++) {
                const slider& s = strip(kProbes[k]);
                Buses on;
                for (int b = 0; b < 14; b++) {
                    // A fader on neither value would be left out of the set below unseen, so both
                    // permitted values are checked here.
                    EXPECT_TRUE(s.pos[b] == 0 || s.pos[b] == 856) << kProbes[k] << " bus " << b;
                    if (s.pos[b] == 856)
                        on.insert(b);
                    EXPECT_EQ(s.pan[b], (kProbes[k] & 1) ? 224 : 0) << "each pair hard left and right";
                }
                EXPECT_EQ(on, routing.on[k]) << "strip " << kProbes[k];
            }
            for (int s = 52; s < 80; s++) {
                // Output strips 78 and 79 (bus 13) start at 861, and presets 6 and 7 lower 76 and
                // 77 (bus 12) too. This goes by preset alone: a 4830 gets the same, though its
                // second pair is 4.
                const bool lowered = s >= 78 || (s >= 76 && (preset == 6 || preset == 7));
                EXPECT_EQ(strip(s).pos[0], lowered ? 861 : 1096) << "output strip " << s;
                EXPECT_EQ(strip(s).pan[0], (s & 1) ? 224 : 0);
                EXPECT_EQ(strip(s).bus, 0);
            }
            // Presets 4 and 8 mute the inputs, and 8 the playbacks as well. Strips 3, 40 and 60
            // stand for inputs, playbacks and outputs.
            const bool inputsMuted = preset == 4 || preset == 8;
            EXPECT_EQ(strip(3).flags, inputsMuted ? kMuteFlag : 0);
            EXPECT_EQ(strip(40).flags, preset == 8 ? kMuteFlag : 0);
            EXPECT_EQ(strip(60).flags, 0);

            // Submix view shows the submix bus; each strip keeps its own pair.
            EXPECT_EQ(mixer->submixView, 1);
            EXPECT_EQ(mixer->submixBus, submixBus(cardType, preset));
            for (int c : {0, 17, 25, 26, 45, 51}) {
                // Inputs and playbacks each count 26 strips, two to a pair: strip 45 gives 19 / 2
                // = 9. On a 4830 pairs above 7 do not exist and fall back to the main pair 5.
                const int own = (c % 26) / 2;
                EXPECT_EQ(strip(c).bus, submixBus(cardType, preset)) << c;
                EXPECT_EQ(strip(c).otherBus, cardType == 3 && own > 7 ? 5 : own) << c;
            }

            // Monitor buttons, masters, options and windows.
            EXPECT_EQ(state(25), mainBus(cardType));
            EXPECT_EQ((std::vector<int>{state(26), state(27), state(28)}), (std::vector<int>{0, 1, 2}));
            // Button 18 is the main slot and 19 to 21 the cue slots; 22 to 24 are talkback, dim
            // and mono.
            EXPECT_EQ((std::vector<int>{state(18), state(19), state(20), state(21), state(22), state(23), state(24)}),
                      (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));
            EXPECT_EQ(mixer->monitorSlot, 0);
            EXPECT_EQ(state(0), 1);
            EXPECT_EQ(state(1), 1);
            // The preset number sits in bits 27 to 30, so preset 3 gives 0x19F40000. Bit 31, the
            // modified mark, stays clear.
            EXPECT_EQ(mixer->options, 0x01F40000u | uint32_t(preset) << 27);
            EXPECT_EQ(mixer->modified, 0);
            EXPECT_EQ((std::vector<int>{mixer->showInputs, mixer->showPlaybacks, mixer->showOutputs}),
                      (std::vector<int>{1, 1, 1}));
            EXPECT_EQ(mixer->left, 0);
            EXPECT_EQ(mixer->top, 44);
            EXPECT_EQ(mixer->matrix->left, 0);
            EXPECT_EQ(mixer->matrix->top, 44);
            // Inputs run from 0 to 25, so 26 means that no talkback input is chosen.
            EXPECT_EQ(mixer->monitor.talkbackInput, 26);
            EXPECT_EQ(mixer->monitor.talkbackLevel, 856);
        }
    }
}

TEST_F(FactoryRouting, PresetsOutsideOneToEightRouteAsPresetOne)
{
    // The full grid of 52 channel strips and 14 buses is compared, with both values of the last
    // argument.
    for (int preset : {0, 9, -3, 100}) {
        for (int c = 0; c < 52; c++) {
            for (int b = 0; b < 14; b++) {
                EXPECT_EQ(default_volume(c, b, preset, false), default_volume(c, b, 1, false));
                EXPECT_EQ(default_volume(c, b, preset, true), default_volume(c, b, 1, true));
                EXPECT_EQ(default_volume_zef(c, b, preset), default_volume_zef(c, b, 1));
            }
        }
    }
}

TEST_F(FactoryRouting, DefaultMonitorWordKeepsTheOtherBits)
{
    // The top four hex digits are the main bus and the three cue buses, and bit 10 is the main
    // slot button. The default replaces the former and sets the latter: 0x3999F3F7 keeps its low
    // half but for bit 10, so F3F7 becomes F7F7.
    struct Case {
        int cardType;
        uint32_t before, after;
    } cases[] = {
        {0, 0x00000000, 0xD0120400},
        {1, 0x00000000, 0xD0120400},
        {2, 0x00000000, 0xC0120400},
        {3, 0x00000000, 0x50120400},
        {4, 0x00000000, 0x20120400},
        {7, 0x00000000, 0xD0120400},
        // Talkback, dim, mono, slot buttons and bits 0-3 and 11-15 stay.
        {2, 0xFFFFFFFF, 0xC012FFFF},
        {0, 0x3999F3F7, 0xD012F7F7},
    };
    for (const Case& c : cases) {
        MONITOR_OPTIONS word = c.before;
        default_monitor_options(c.cardType, &word);
        EXPECT_EQ(word, c.after) << c.cardType << " " << std::hex << c.before;
    }
}

// What reaches a 4810 from preset 7 once its link is stable, worked out by
// hand: output faders 76 and 77 (bus 12) at -6 dB (factor 0.500725), the
// others at the top (factor 1).
TEST_F(FactoryRouting, Preset7OnA4810ReachesTheCard)
{
    openMixer(2);
    // The link must be stable before the load, or no gains go out to the card.
    lockLink();
    ASSERT_EQ(mixer->OpenFile(7, true), 1);
    const std::vector<int> gains = cardGains();
    // 28 output rows of 52 sources each. Bus b takes rows 2b (left) and 2b + 1 (right), so bus 12
    // is rows 24 and 25.
    ASSERT_EQ(gains.size(), 1456u);
    // Unity gain is 32768, and 32768 * 0.500725 = 16407.76 is cut to 16407.
    EXPECT_EQ(gains[24 * 52 + 0], 16407) << "input 0, hard left, on bus 12";
    EXPECT_EQ(gains[25 * 52 + 0], 0);
    EXPECT_EQ(gains[25 * 52 + 1], 16407) << "input 1, hard right";
    EXPECT_EQ(gains[24 * 52 + 24], 0) << "pair 12 stays off bus 12";
    EXPECT_EQ(gains[0 * 52 + 26], 32768) << "playback 0 on its own pair";
    EXPECT_EQ(gains[24 * 52 + 26], 16407) << "and on bus 12";
    EXPECT_EQ(gains[1 * 52 + 27], 32768);
    EXPECT_EQ(gains[24 * 52 + 50], 16407) << "playback 24, whose own pair is 12";
    // 24 inputs on bus 12, 24 playbacks on their pair and bus 12, playbacks
    // 24 and 25 on bus 12; bus 13 lies beyond the 4810's registers.
    EXPECT_EQ(std::count_if(gains.begin(), gains.end(), [](int g) { return g != 0; }), 74);
}

TEST_F(FactoryRouting, DefaultMixOnA4830ReachesTheCard)
{
    openMixer(3);
    lockLink();
    // With no default file this falls back to the built-in default mix, which routes as preset 1.
    ASSERT_EQ(mixer->OpenFile(9, false), 1);
    const std::vector<int> gains = cardGains();
    EXPECT_EQ(gains[0 * 52 + 26], 32768) << "playback 0 on its pair";
    EXPECT_EQ(gains[10 * 52 + 26], 32768) << "and on bus 5, the main pair";
    EXPECT_EQ(gains[11 * 52 + 27], 32768);
    EXPECT_EQ(gains[10 * 52 + 0], 0) << "no inputs";
    // Playbacks 0..15 (the 4830 has no more), each on its pair and bus 5,
    // pair 5 once.
    EXPECT_EQ(std::count_if(gains.begin(), gains.end(), [](int g) { return g != 0; }), 30);
}
