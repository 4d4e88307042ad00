// Which strips exist, where they lie, the document size and painting.
#include "mixer/core/MixerWindow.h"

#include "deviceif/StatusWords.h"
#include "mixer/core/MixerPictures.h"

namespace {

constexpr int kStripWidth = 36;
constexpr int kChannelRowHeight = 253;
constexpr int kOutputRowHeight = 208;
constexpr uint32_t kUpperOutputsAbsent = 0x10000000; // status bit 28
constexpr uint32_t kBoxDisconnected = 0x20000000;    // status bit 29

bool in(int n, int first, int last) { return n >= first && n <= last; }

// The channels of double speed on the Lumaport, Quadrabox and 4810.
bool doubleSpeedChannel(int index) { return in(index, 0, 3) || in(index, 8, 11) || in(index, 16, 19) || index >= 24; }

} // namespace

// Tells whether the card has this strip at the current speed. Callers pass row 1 for inputs, 2 for
// playbacks and 3 for outputs, but just the Zef case looks at it; on other cards the three rows
// share one pattern.
int MixerWindow::visible(int index, int row)
{
    const int type = hardware.cardType;
    const int speed = hardware.speedMode;
    bool exists = false;
    switch (type) {
    case kQuadrabox: exists = speed < 1 ? (index <= 7 || index >= 16) : doubleSpeedChannel(index); break;
    case k4810: exists = index <= 25 && (speed < 1 || doubleSpeedChannel(index)); break;
    case k4830:
        // Single speed has strips 0 to 15, double speed drops 4 to 7, and higher speeds keep 8 to
        // 15.
        exists = speed < 1 ? index <= 15 : speed == 1 ? (index <= 3 || in(index, 8, 15)) : in(index, 8, 15);
        // Strips 12 to 15 vanish when both bits are set. With one bit alone they still exist, and
        // MixerInit marks them disabled in the rows concerned.
        if ((hardware.statusHigh & (kUpperOutputsAbsent | kBoxDisconnected)) ==
                (kUpperOutputsAbsent | kBoxDisconnected) &&
            in(index, 12, 15))
            exists = false;
        break;
    case kZef:
        if (row == 1)
            exists = speed < 1 ? index <= 4 : (index <= 3 || index == 8);
        else if (row == 2)
            exists = speed < 1 ? (index <= 7 || in(index, 16, 19)) : (doubleSpeedChannel(index) && index <= 19);
        else
            exists = speed < 1 ? index <= 5 : (index <= 3 || in(index, 8, 9));
        break;
    default: exists = speed < 1 || doubleSpeedChannel(index); break;
    }
    return exists ? 1 : 0;
}

// Lays the strips out in three rows. A strip the card lacks still gets an offset but does not
// advance x or the counters, so the existing ones stand side by side without gaps; a disabled
// strip exists and keeps its place.
void MixerWindow::MixerInit()
{
    const bool is4830 = hardware.cardType == k4830;
    const bool inputsOff = is4830 && (hardware.statusHigh & kBoxDisconnected);
    const bool upperOff = is4830 && (hardware.statusHigh & kUpperOutputsAbsent);

    int16_t x = 0;
    int p = 0;
    int enabledInputs = 0;
    for (int index = 0; index < 26; index++) {
        const bool disabled = inputsOff && index > 11;
        const bool exists = visible(index, 1);
        sliders[index].set_offset(x, 0, exists && !disabled, p, p, exists && disabled);
        if (exists) {
            p++;
            x = static_cast<int16_t>(x + kStripWidth);
            if (!disabled)
                enabledInputs++;
        }
    }

    int16_t y = static_cast<int16_t>(showInputs ? kChannelRowHeight : 0);
    x = 0;
    p = 0;
    // Playbacks get a second number that continues after the enabled inputs. On a 4830 at single
    // speed with kBoxDisconnected alone set, inputs 12 to 15 are disabled and m starts at 12, not
    // 16.
    int m = enabledInputs;
    for (int index = 0; index < 26; index++) {
        const bool disabled = upperOff && index > 11;
        const bool exists = visible(index, 2);
        sliders[26 + index].set_offset(x, y, exists && !disabled, p, m, exists && disabled);
        if (exists) {
            p++;
            m++;
            x = static_cast<int16_t>(x + kStripWidth);
        }
    }

    // A hidden row takes no height, so the outputs start at 506, 253 or 0.
    y = static_cast<int16_t>((showInputs ? kChannelRowHeight : 0) + (showPlaybacks ? kChannelRowHeight : 0));
    x = 0;
    p = 0;
    for (int index = 0; index < 28; index++) {
        const bool disabled = upperOff && index > 11;
        const bool exists = visible(index, 3);
        sliders[kFirstOutputStrip + index].set_offset(x, y, exists && !disabled, p, p, exists && disabled);
        if (exists) {
            p++;
            x = static_cast<int16_t>(x + kStripWidth);
        }
    }

    SetMarker();
}

void MixerWindow::ResizeWindow()
{
    // The width follows the playback row even while that row is hidden; 26 strips give 936 pixels
    // plus the panel.
    int w = kPanelWidth;
    for (int index = 0; index < 26; index++)
        if (visible(index, 2))
            w += kStripWidth;
    const int h = (showInputs ? kChannelRowHeight : 0) + (showPlaybacks ? kChannelRowHeight : 0) +
                  (showOutputs ? kOutputRowHeight : 0);
    clientHeight = h;
    // This compares with the old docWidth, so it has to come before the assignment below: with
    // fitWidth set, a window that matched the old document follows the new width, while one of
    // another width is left alone.
    if (docWidth == clientWidth && fitWidth)
        clientWidth = w;
    docWidth = w;
    docHeight = h;
    UpdateWindow();
}

void MixerWindow::ChangeView()
{
    CheckMenu();
    MixerInit();
    // The strip offsets are already renewed here, so a hidden window skips sizing and painting
    // without keeping stale positions.
    if (hidden)
        return;
    ResizeWindow();
    Paint();
}

// Panel parts fill from the top whichever rows are shown, and the output row counts toward them on
// the 4810 and 4830 alone. A Zef showing just its outputs therefore has none.
int MixerWindow::panelRows()
{
    const bool outputsCount = hardware.cardType == k4810 || hardware.cardType == k4830;
    return (showInputs ? 1 : 0) + (showPlaybacks ? 1 : 0) + (showOutputs && outputsCount ? 1 : 0);
}

void MixerWindow::Paint()
{
    if (hidden)
        return;
    const int W = docWidth;
    const int type = hardware.cardType;

    forRows(false, [](slider& s) { s.paint(); });

    const int rows = panelRows();
    if (rows >= 1) {
        CopyBitMap(W - kPanelWidth, 0, kPanelWidth, kChannelRowHeight, 0, 0, kUpperPanel);
        for (int n = 0; n <= 17; n++)
            buttons[n].paint();
    }
    if (rows >= 2) {
        CopyBitMap(W - kPanelWidth, kChannelRowHeight, kPanelWidth, kChannelRowHeight, 0, 0, kLowerPanel);
        for (int n = 18; n < kButtons; n++)
            buttons[n].paint();
    }
    if (showInputs && showPlaybacks && showOutputs && (type == k4810 || type == k4830 || type == kZef))
        CopyBitMap(W - kPanelWidth, 2 * kChannelRowHeight, kPanelWidth, kOutputRowHeight, 0, 0, kDisabledCover);

    if (type == kZef) {
        // The short rows leave room left of the panel.
        if (showInputs) {
            // The playback row sets the document width with 12 strips against 5 inputs, which
            // leaves 7 * 36 = 252 pixels to cover here, and 216 beside the 6 outputs.
            for (int k = 2; k <= 4; k++)
                CopyBitMap(W - k * kPanelWidth, 0, kPanelWidth, kChannelRowHeight, 0, 0, kDisabledCover);
            CopyBitMap(W - 324, 0, kStripWidth, kChannelRowHeight, kStripWidth, 0, kDisabledCover);
        }
        if (showOutputs)
            for (int k = 2; k <= 4; k++)
                CopyBitMap(W - k * kPanelWidth, sliders[kFirstOutputStrip].y, kPanelWidth, kOutputRowHeight, 0,
                           kChannelRowHeight - kOutputRowHeight, kDisabledCover);
    }
}
