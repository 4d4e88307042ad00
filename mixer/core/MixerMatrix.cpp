#include "mixer/core/MixerMatrix.h"

MixerMatrix::MixerMatrix(MixerWindow* owner) : mixer(owner) {}
