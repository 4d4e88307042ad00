#include "mixer/core/MixerMatrix.h"

#include "mixer/core/MixerWindow.h"

namespace {
constexpr int kOffsetFromMixer = 20;
}

MixerMatrix::MixerMatrix(MixerWindow* owner) : mixer(owner)
{
    Create(kMatrixWindowKind, owner->hardware.cardName);
    left = owner->left + kOffsetFromMixer;
    top = owner->top + kOffsetFromMixer;
}
