// Which panel half takes the window's clicks, by the rows shown and the card
// type, and which rows a preset's rename needs.
#include "tests/controls/ControlsFixture.h"

#include <string>

using namespace controlstest;

class PanelDispatch : public ControlsFixture {
protected:
    void rows(int inputs, int playbacks, int outputs)
    {
        mixer->showInputs = inputs;
        mixer->showPlaybacks = playbacks;
        mixer->showOutputs = outputs;
        mixer->ChangeView();
    }
    // Clicks a toggle of the panel and tells whether it took the click.
    bool takes(int n)
    {
        const int before = mixer->buttons[n].state;
        pressButton(n);
        const bool took = mixer->buttons[n].state != before;
        if (took)
            pressButton(n);
        return took;
    }
};

TEST_F(PanelDispatch, TheHalvesAreLiveByPanelRows)
{
    const struct {
        const char* name;
        int type, inputs, playbacks, outputs;
        bool upper, lower;
    } cases[] = {
        {"Lumaport outputs only", 0, 0, 0, 1, false, false},
        {"Quadrabox outputs only", 1, 0, 0, 1, false, false},
        {"Zef inputs and outputs", 4, 1, 0, 1, true, false},
        {"4810 outputs only", 2, 0, 0, 1, true, false},
        {"4830 playbacks and outputs", 3, 0, 1, 1, true, true},
        {"Quadrabox inputs and playbacks", 1, 1, 1, 0, true, true},
        {"4810 all rows", 2, 1, 1, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.type);
        rows(c.inputs, c.playbacks, c.outputs);
        EXPECT_EQ(takes(kMuteMasterButton), c.upper);
        EXPECT_EQ(takes(kDimButton), c.lower);
        TearDown();
    }
}

TEST_F(PanelDispatch, ARenameNeedsTwoRowsWhateverTheCardType)
{
    open(0);
    rows(1, 0, 0);
    const std::string before = mixer->presetNames[3];
    mixer->RMouseDown(buttonX(9) + 2, buttonY(9) + 2); // one row: no dialog to answer
    EXPECT_EQ(mixer->presetNames[3], before);
    // Inputs and outputs: one panel row on a Lumaport, but two rows.
    rows(1, 0, 1);
    ASSERT_EQ(mixer->panelRows(), 1);
    answerEdit("Strings");
    mixer->RMouseDown(buttonX(9) + 2, buttonY(9) + 2);
    EXPECT_STREQ(mixer->presetNames[3], "Strings");
}

TEST_F(PanelDispatch, NothingReachesTheButtonsOfAHiddenWindow)
{
    open(2);
    mixer->HideWindow();
    for (int n : {kMuteMasterButton, kDimButton}) {
        const int before = mixer->buttons[n].state;
        pressButton(n);
        EXPECT_EQ(mixer->buttons[n].state, before) << n;
    }
}
