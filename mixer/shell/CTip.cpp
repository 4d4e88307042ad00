/*
 * Counts the timer ticks that find the mouse inside a rectangle and shows or hides a Help Manager
 * tag to match. hoverTicks holds the state: from kTipDelayTicks up, the tag counts as shown.
 */
#include "mixer/shell/CTip.h"

#include "carbon/HelpTags.h"
#include "quickdraw/TextUtils.h"

#include <cstdio>

CTip::CTip(CWindow*, int x_, int y_, int width_, int height_, const char* text_)
    : x(x_), y(y_), width(width_), height(height_), text{}
{
    std::snprintf(text, sizeof text, "%s", text_);
}

CTip::~CTip() { TipOff(); }

void CTip::TipOn()
{
    HMHelpContentRec content = {};
    content.version = kMacHelpVersion;
    // Document to global: x 100 in a window at left 50, scrolled by 30, gives 120.
    const SInt16 hotLeft = SInt16(left + x - hPos);
    const SInt16 hotTop = SInt16(top + y - vPos);
    content.absHotRect = Rect{hotTop, hotLeft, SInt16(hotTop + height), SInt16(hotLeft + width)};
    content.tagSide = kHMDefaultSide;
    for (HMHelpContent& c : content.content) {
        c.contentType = kHMPascalStrContent;
        CopyCStringToPascal(text, c.u.tagString);
    }
    HMDisplayTag(&content);
}

void CTip::TipOff()
{
    // HMHideTag hides whatever tag is up, so a tip that shows none must not call it.
    if (hoverTicks >= kTipDelayTicks)
        HMHideTag();
}

void CTip::UpdateText(const char* newText)
{
    std::snprintf(text, sizeof text, "%s", newText);
    if (hoverTicks >= kTipDelayTicks) {
        TipOff();
        TipOn();
    }
}

void CTip::Timer(int mouseX, int mouseY, int left_, int top_, int hPos_, int vPos_)
{
    const bool inside = x <= mouseX && mouseX <= x + width && y <= mouseY && mouseY <= y + height;
    if (!inside) {
        // TipOff tests hoverTicks, so the reset has to come after it.
        TipOff();
        hoverTicks = 0;
        return;
    }
    if (++hoverTicks != kTipDelayTicks)
        return;
    left = left_;
    top = top_;
    hPos = hPos_;
    vPos = vPos_;
    TipOn();
}
