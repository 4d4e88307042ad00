#include "mixer/core/MixerMatrix.h"

#include "mixer/core/MixerWindow.h"

namespace {

constexpr int kOffsetFromMixer = 20;
constexpr int kCellWidth = 32;
constexpr int kCellHeight = 12;

} // namespace

MixerMatrix::MixerMatrix(MixerWindow* owner) : mixer(owner)
{
    Create(kMatrixWindowKind, owner->hardware.cardName);
    left = owner->left + kOffsetFromMixer;
    top = owner->top + kOffsetFromMixer;
}

void MixerMatrix::ShowMatrix()
{
    if (!hidden) {
        SetForeground();
        return;
    }
    hidden = 0;
    Show(true);
    // A label column or row at each edge, and a cell for each shown strip.
    docWidth = 2 * kCellWidth;
    docHeight = 2 * kCellHeight;
    for (const slider& s : mixer->sliders) {
        if (!s.shown)
            continue;
        if (s.kind == 2)
            docWidth += kCellWidth;
        else
            docHeight += kCellHeight;
    }
    UpdateWindow();
    SetForeground();
}
