/*
 * Keeps one reader callback for the process and reduces its answer to 0 or 1.
 */
#include "mixer/core/KeyState.h"

namespace {
KeyStateReader gKeyStateReader = nullptr;
}

int GetKey(int mask) { return gKeyStateReader && gKeyStateReader(mask) ? 1 : 0; }

void SetKeyStateReader(KeyStateReader reader) { gKeyStateReader = reader; }
