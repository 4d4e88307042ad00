// Which strips exist for each card type and speed, where they lie, how they
// are numbered, the document size, the name tables and the interface groups.
#include "MixerFixture.h"

#include <cstring>
#include <vector>

using namespace mixertest;

namespace {

// Channel indexes of a row in one state.
std::vector<int> indexes(MixerWindow& m, int first, int end, int32_t slider::*state)
{
    // The member pointer lets one walk serve both shown and disabled. Results count from first, so
    // slider 76 in the output row, which begins at 52, comes out as 24.
    std::vector<int> out;
    for (int s = first; s < end; ++s)
        if (m.sliders[s].*state)
            out.push_back(s - first);
    return out;
}

// Both ends are included, unlike the half-open end that indexes() takes: range(0, 3) has four
// entries.
std::vector<int> range(int first, int last)
{
    std::vector<int> out;
    for (int n = first; n <= last; ++n)
        out.push_back(n);
    return out;
}

// Takes a by value and returns it, so calls can be nested on temporaries.
std::vector<int> join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// The tests share one numbering of mixer->sliders: inputs from 0, playbacks from 26, outputs from
// 52 to 79. Rows 1, 2 and 3 below mean these three.
class Layout : public MixerFixture {
protected:
    // Runs in this order because the window opens on the driver's card, and show() sizes a window
    // that must exist. extra is spliced into the card's JSON after the name, so it begins with a
    // comma.
    void card(int type, const std::string& extra = "", const std::vector<std::string>& set = {})
    {
        startCard(type, extra, set);
        makeWindow();
        show();
    }
    // The card runs at another rate; the window takes its speed and lays out.
    void changeRate(const std::string& rate)
    {
        driver->ctl({"set", "0", rate});
        // ChangeView comes last since it lays the strips out for the state that the two calls
        // before it leave in hardware.
        mixer->hardware.ReadLevelMeter(true, true, true, &mixer->levels);
        mixer->hardware.UpdateDS();
        mixer->ChangeView();
    }
    std::vector<int> shown(int row)
    {
        // The output row has 28 places and the other two 26, hence its own end of 80.
        const int first = row == 1 ? 0 : row == 2 ? 26 : 52;
        return indexes(*mixer, first, row == 3 ? 80 : first + 26, &slider::shown);
    }
    std::vector<int> disabled(int row)
    {
        const int first = row == 1 ? 0 : row == 2 ? 26 : 52;
        return indexes(*mixer, first, row == 3 ? 80 : first + 26, &slider::disabled);
    }
};

TEST_F(Layout, StripsOfEachCardTypeAndSpeed)
{
    // The first four of each eight: channels 4..7, 12..15 and 20..23 drop out above single speed,
    // which leaves twelve.
    const std::vector<int> ds = join(join(range(0, 3), range(8, 11)), range(16, 19));
    const struct {
        int type;
        const char* extra;
        std::vector<int> inputs, playbacks, outputs;
        // The width is 36 pixels for each playback and two places more. Type 1 has 18 playbacks:
        // 20 * 36 = 720. Type 3 at 192000 has 8: 10 * 36 = 360. The outputs don't set it: type 2
        // has only 26 of them and is still 1008 wide.
        int docWidth;
    } cases[] = {
        {0, "", range(0, 25), range(0, 25), range(0, 27), 1008},
        {0, R"(,"rate":96000)", join(ds, range(24, 25)), join(ds, range(24, 25)), join(ds, range(24, 27)), 576},
        {0, R"(,"rate":192000)", join(ds, range(24, 25)), join(ds, range(24, 25)), join(ds, range(24, 27)), 576},
        {1, "", join(range(0, 7), range(16, 25)), join(range(0, 7), range(16, 25)), join(range(0, 7), range(16, 27)),
         720},
        {1, R"(,"rate":96000)", join(ds, range(24, 25)), join(ds, range(24, 25)), join(ds, range(24, 27)), 576},
        {2, "", range(0, 25), range(0, 25), range(0, 25), 1008},
        {2, R"(,"rate":88200)", join(ds, range(24, 25)), join(ds, range(24, 25)), join(ds, range(24, 25)), 576},
        {3, "", range(0, 15), range(0, 15), range(0, 15), 648},
        {3, R"(,"rate":96000)", join(range(0, 3), range(8, 15)), join(range(0, 3), range(8, 15)),
         join(range(0, 3), range(8, 15)), 504},
        {3, R"(,"rate":192000)", range(8, 15), range(8, 15), range(8, 15), 360},
        {4, "", range(0, 4), join(range(0, 7), range(16, 19)), range(0, 5), 504},
        {4, R"(,"rate":96000)", {0, 1, 2, 3, 8}, ds, {0, 1, 2, 3, 8, 9}, 504},
        {4, R"(,"rate":192000)", {0, 1, 2, 3, 8}, ds, {0, 1, 2, 3, 8, 9}, 504},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + c.extra);
        card(c.type, c.extra);
        EXPECT_EQ(shown(1), c.inputs);
        EXPECT_EQ(shown(2), c.playbacks);
        EXPECT_EQ(shown(3), c.outputs);
        // A channel that the type or speed lacks is not shown; disabled is kept for channels
        // switched off by the card's status bits.
        EXPECT_TRUE(disabled(1).empty() && disabled(2).empty() && disabled(3).empty());
        EXPECT_EQ(mixer->docWidth, c.docWidth);
        EXPECT_EQ(mixer->docHeight, 714);
        // Ends this card before the next case starts another. The call that the test framework
        // makes after the last case finds both pointers empty.
        TearDown();
    }
}

TEST_F(Layout, StripsLieSideBySideAndCountTheirRow)
{
    card(1); // inputs 8..15 absent
    // Places are 36 pixels wide and count only the strips present. Type 1 has inputs 0..7 and
    // 16..25, so input 16 is the ninth strip, at place 8.
    EXPECT_EQ(strip(7).x, 7 * 36);
    EXPECT_EQ(strip(16).x, 8 * 36) << "the first strip after the gap takes the next place";
    EXPECT_EQ(strip(16).rowPosition, 8);
    EXPECT_EQ(strip(8).x, 8 * 36) << "an absent strip gets the next free place";
    EXPECT_EQ(strip(26 + 16).y, 253);
    // The matrix index also skips absent channels: 18 inputs come first, then playback 16 as the
    // ninth playback, which gives 26.
    EXPECT_EQ(strip(26 + 16).matrixIndex, 18 + 8) << "playbacks follow the 18 inputs";
    // Eight outputs before the gap and eleven from 16 to 26 make 19 before the last one.
    EXPECT_EQ(strip(52 + 27).rowPosition, 19);
    EXPECT_EQ(strip(52).y, 506);
    EXPECT_EQ(mixer->sliders[16].tip != nullptr, true) << "a shown strip has its name's help tag";
    EXPECT_EQ(mixer->sliders[8].tip, nullptr);
}

TEST_F(Layout, The4830StatusBitsDisableOrRemoveTheUpperChannels)
{
    // Bit 29 alone: inputs 12..15 stay in their places, covered.
    card(3, "", {"upper-inputs=absent"});
    // The covered strips are disabled and no longer shown, yet they keep x, rowPosition and the
    // document's width. Only the matrix numbering closes up: the first playback moves from 16 to
    // 12.
    EXPECT_EQ(shown(1), range(0, 11));
    EXPECT_EQ(disabled(1), range(12, 15));
    EXPECT_EQ(shown(2), range(0, 15));
    EXPECT_EQ(strip(15).x, 15 * 36);
    EXPECT_EQ(strip(15).rowPosition, 15);
    EXPECT_EQ(strip(26).matrixIndex, 12) << "playbacks follow the enabled inputs";
    EXPECT_EQ(mixer->docWidth, 648);
    TearDown();

    // Bit 28 alone: playbacks and outputs 12..15.
    card(3, "", {"upper-outputs=absent"});
    EXPECT_EQ(shown(1), range(0, 15));
    EXPECT_EQ(disabled(2), range(12, 15));
    EXPECT_EQ(disabled(3), range(12, 15));
    // The inputs are all enabled here, so the playbacks start at 16 again.
    EXPECT_EQ(strip(26).matrixIndex, 16);
    TearDown();

    // Both: channels 12..15 do not exist.
    card(3, "", {"upper-inputs=absent", "upper-outputs=absent"});
    EXPECT_EQ(shown(1), range(0, 11));
    EXPECT_EQ(shown(2), range(0, 11));
    EXPECT_EQ(shown(3), range(0, 11));
    // With both bits the strips are neither shown nor disabled, and the width shrinks with the
    // playbacks: (12 + 2) * 36 = 504.
    EXPECT_TRUE(disabled(1).empty() && disabled(2).empty() && disabled(3).empty());
    EXPECT_EQ(mixer->docWidth, 504);
}

TEST_F(Layout, DocumentHeightFollowsTheShownRows)
{
    card(0);
    // An input or playback row takes 253 pixels and the output row 208, so all three give 253 +
    // 253 + 208 = 714. A hidden row takes none, but its strips still get the y at which it would
    // begin: without playbacks both they and the outputs lie at 253.
    const struct {
        int inputs, playbacks, outputs;
        int height;
        int playbackY, outputY;
    } cases[] = {
        {1, 1, 1, 714, 253, 506}, {0, 1, 1, 461, 0, 253}, {1, 0, 1, 461, 253, 253},
        {1, 1, 0, 506, 253, 506}, {0, 0, 1, 208, 0, 0},   {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        mixer->showInputs = c.inputs;
        mixer->showPlaybacks = c.playbacks;
        mixer->showOutputs = c.outputs;
        // Set larger than any of the heights, so that the check below shows ChangeView cutting it
        // down to the document.
        mixer->clientHeight = 2000;
        mixer->ChangeView();
        EXPECT_EQ(mixer->docHeight, c.height) << c.inputs << c.playbacks << c.outputs;
        EXPECT_EQ(mixer->clientHeight, c.height);
        EXPECT_EQ(strip(26).y, c.playbackY);
        EXPECT_EQ(strip(52).y, c.outputY);
        EXPECT_EQ(mixer->docWidth, 1008) << "the width counts the playbacks, shown or not";
    }
}

TEST_F(Layout, NoRowShownPaintsNothing)
{
    card(2);
    mixer->showInputs = mixer->showPlaybacks = mixer->showOutputs = 0;
    mixer->ChangeView();
    // Taken after ChangeView, so only Paint() can make a difference. portImage() returns a copy; a
    // view of the port's own memory would change along with it and always compare equal.
    const QImage before = portImage();
    mixer->Paint();
    EXPECT_EQ(portImage(), before);
    EXPECT_EQ(mixer->panelRows(), 0);
}

TEST_F(Layout, AHiddenWindowIsLaidOutButNotSized)
{
    // Leaves out show(), so the window stays hidden.
    startDriver(oneCard(1));
    makeWindow();
    ASSERT_TRUE(mixer->hidden);
    // No layout gives a width of 5, so finding it again proves that ChangeView left the size
    // alone.
    mixer->docWidth = 5;
    mixer->showPlaybacks = 0;
    mixer->ChangeView();
    EXPECT_EQ(mixer->docWidth, 5);
    EXPECT_EQ(strip(52).y, 253) << "laid out for the rows shown";
    EXPECT_EQ(strip(16).x, 8 * 36);
}

TEST_F(Layout, FitWidthFollowsTheDocumentOnlyWhenTheWholeWidthWasShown)
{
    card(0); // 1008 wide, shown whole
    ASSERT_EQ(mixer->clientWidth, 1008);
    // Set here because show() turns it off again when it is done.
    mixer->fitWidth = 1;
    changeRate("rate=96000");
    EXPECT_EQ(mixer->docWidth, 576);
    EXPECT_EQ(mixer->clientWidth, 576);

    // The user made it narrower: it stays.
    mixer->clientWidth = 400;
    // Makes the window take in the new client width before the rate changes; the growth from 576
    // to 1008 then finds a window that did not show the whole document.
    mixer->UpdateWindow();
    changeRate("rate=48000");
    EXPECT_EQ(mixer->docWidth, 1008);
    EXPECT_EQ(mixer->clientWidth, 400);

    // Without fitWidth a window that showed everything keeps its width too.
    mixer->fitWidth = 0;
    mixer->clientWidth = 1008;
    mixer->UpdateWindow();
    changeRate("rate=96000");
    EXPECT_EQ(mixer->docWidth, 576);
    EXPECT_EQ(mixer->clientWidth, 576) << "a client wider than the document shrinks to it";
}

TEST_F(Layout, NameTablesByCardTypeAndPastTheirEnd)
{
    startDriver(oneCard(0));
    makeWindow();
    // A bus is a pair of outputs: for type 4 bus 2 is "Phones" and output 5, its right half,
    // "PH.R". The trailing spaces are part of the texts. Type 7 still gets names, and an index
    // outside the table, such as -1, bus 14, output 28 or input 27, gives the first analog name.
    const struct {
        int type;
        int bus;
        const char* busText;
        int output;
        const char* outputText;
        int input;
        const char* inputText;
    } cases[] = {
        {0, 12, "SPDIF ", 27, "PH.R", 24, "SPDIF Left "},   {2, 0, "A1 1+2", 9, "A2 2", 25, "SPDIF Right"},
        {7, 13, "Phones", 0, "A1 1", 26, "NONE       "},    {1, 4, "AN 5+6", 8, "AN 5", 16, "ADAT 1     "},
        {3, 8, "NONE  ", 9, "SP.R", 9, "SPDIF Right"},      {4, 2, "Phones", 5, "PH.R", 4, "Microphone "},
        {4, 14, "AN 1+2", 28, "AN 1", 27, "Analog 1   "}, {1, -1, "AN 1+2", -1, "AN 1", -1, "Analog 1   "},
    };
    for (const auto& c : cases) {
        // The lookups go by cardType alone, so one window serves for all types without a new
        // driver.
        mixer->hardware.cardType = c.type;
        EXPECT_STREQ(mixer->GetBusText(c.bus), c.busText) << c.type << " " << c.bus;
        EXPECT_STREQ(mixer->GetBusText2(c.output), c.outputText) << c.type << " " << c.output;
        EXPECT_STREQ(mixer->GetInputText(c.input), c.inputText) << c.type << " " << c.input;
    }
}

TEST_F(Layout, InterfaceGroupsByCardTypeAndSpeed)
{
    startDriver(oneCard(0));
    makeWindow();
    // The starts are places in the row, not channel numbers. Type 3 begins groups at channels 0, 8
    // and 10; at speed 1 channels 4..7 are gone, so these lie at places 0, 4 and 6. Type 9 is
    // grouped like type 0, and type 3 at speed 5 as at speed 0.
    const struct {
        int type, speed;
        std::vector<int> starts;
    } cases[] = {
        {0, 0, {0, 8, 16, 24, 26}}, {2, 2, {0, 8, 16, 24, 26}}, {9, 0, {0, 8, 16, 24, 26}},
        {0, 1, {0, 4, 8, 12, 14}},  {2, 1, {0, 4, 8, 12, 14}},  {1, 0, {0, 8, 16, 18}},
        {1, 2, {0, 8, 16, 18}},     {1, 1, {0, 8, 12, 14}},     {3, 0, {0, 8, 10}},
        {3, 5, {0, 8, 10}},         {3, 1, {0, 4, 6}},          {3, 2, {0, 2}},
        {4, 0, {0, 6}},             {4, 1, {0, 6}},
    };
    for (const auto& c : cases) {
        mixer->hardware.cardType = c.type;
        mixer->hardware.speedMode = c.speed;
        const int32_t* raster = mixer->GetRaster();
        std::vector<int> starts;
        // The raster has one entry for each of the 28 places of the longest row; any value but
        // zero begins a group.
        for (int p = 0; p < 28; ++p)
            if (raster[p])
                starts.push_back(p);
        EXPECT_EQ(starts, c.starts) << c.type << " at speed " << c.speed;
    }
}
