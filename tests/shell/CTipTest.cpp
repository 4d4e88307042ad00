// Help tags: the hover count over three ticks, where the balloon's hot
// rectangle lies on the screen, new texts and the tag's end.
#include "WindowTestSupport.h"

#include "carbon/HelpTag.h"
#include "mixer/shell/CTip.h"

namespace {

// The window's content corner and scroll position as the timer passes them.
constexpr int kLeft = 100, kTop = 80, kHPos = 64, kVPos = 12;

// The mouse is given in document coordinates; the corner and scroll position serve to place the
// tag on the screen.
void tick(CTip& tip, int mouseX, int mouseY) { tip.Timer(mouseX, mouseY, kLeft, kTop, kHPos, kVPos); }

} // namespace

class HelpTags : public testing::Test {
protected:
    void SetUp() override
    {
        openShellResources();
        // The shown tag is shared by all tips, so one left over from an earlier test would falsify
        // the first check.
        HMHideTag();
    }
    void TearDown() override { HMHideTag(); }
    // A strip's name field: 32 x 12 at document (136, 241).
    CTip tip{nullptr, 136, 241, 32, 12, "Overhead Left"};
};

TEST_F(HelpTags, ShownOnTheThirdTickInsideWithBothEdgesInside)
{
    for (int i = 0; i < 2; ++i) {
        // This is the far corner, 136 + 32 and 241 + 12, and it counts as inside.
        tick(tip, 168, 253);
        EXPECT_FALSE(tw::shownHelpTag().visible) << i;
    }
    tick(tip, 168, 253);
    tw::ShownHelpTag shown = tw::shownHelpTag();
    ASSERT_TRUE(shown.visible);
    EXPECT_EQ(shown.text, "Overhead Left");
    // On the screen the field starts at 100 + 136 - 64 = 172 and 80 + 241 - 12 = 309.
    EXPECT_EQ(shown.hotRect, QRect(kLeft + 136 - kHPos, kTop + 241 - kVPos, 32, 12));
    for (int i = 0; i < 20; ++i)
        tick(tip, 168, 253);
    EXPECT_TRUE(tw::shownHelpTag().visible) << "the same last position keeps it";
    EXPECT_EQ(tip.hoverTicks, 23);
    // One pixel past the right edge hides the tag at once and sets the count of 23 back to 0.
    tick(tip, 169, 253);
    EXPECT_FALSE(tw::shownHelpTag().visible);
    EXPECT_EQ(tip.hoverTicks, 0);
}

TEST_F(HelpTags, AnOutsideTickStartsTheCountAgain)
{
    tick(tip, 136, 241);
    tick(tip, 140, 245);
    // One pixel left of the field wipes out the two ticks before it, so the two that follow are
    // still one short of a tag.
    tick(tip, 135, 245);
    tick(tip, 136, 241);
    tick(tip, 136, 241);
    EXPECT_FALSE(tw::shownHelpTag().visible);
    EXPECT_EQ(tip.hoverTicks, 2);
    // One pixel above the top edge, then one below the bottom edge at 253.
    tick(tip, 150, 240);
    tick(tip, 150, 254);
    EXPECT_EQ(tip.hoverTicks, 0);
}

TEST_F(HelpTags, ANewTextReplacesAShownTagAtOnceAndAWaitingTipOnlyKeepsIt)
{
    // A new text does not bring the tag forward: three ticks inside are still needed afterwards.
    tip.UpdateText("Kick");
    EXPECT_FALSE(tw::shownHelpTag().visible);
    for (int i = 0; i < 3; ++i)
        tick(tip, 140, 245);
    EXPECT_EQ(tw::shownHelpTag().text, "Kick");
    tip.UpdateText("Kick In");
    tw::ShownHelpTag shown = tw::shownHelpTag();
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.text, "Kick In");
    EXPECT_EQ(shown.hotRect.topLeft(), QPoint(kLeft + 136 - kHPos, kTop + 241 - kVPos));
    char longName[120];
    std::memset(longName, 'x', sizeof longName - 1);
    longName[sizeof longName - 1] = 0;
    tip.UpdateText(longName);
    // Of 119 characters the first 79 are kept, with the terminator behind them.
    EXPECT_EQ(std::strlen(tip.text), 79u);
}

TEST_F(HelpTags, DeletingAShownTipTakesItsTagDown)
{
    auto shown = std::make_unique<CTip>(nullptr, 0, 0, 13, 13, "Preset 1");
    for (int i = 0; i < 3; ++i)
        shown->Timer(5, 5, 0, 0, 0, 0);
    ASSERT_TRUE(tw::shownHelpTag().visible);
    // The tag must not outlive its tip, since no later tick would come to hide it.
    shown.reset();
    EXPECT_FALSE(tw::shownHelpTag().visible);
}
