#pragma once
// The keyboard as it is now, not as the last event saw it.
#include "carbon/WindowEvents.h"

// 128 keys by virtual key code: code k is bit k mod 8 (least significant
// first) of byte k div 8. Only the modifier keys are known here: Command 55,
// Shift 56, Option 58, Control 59.
// Bytes, so that no word order gets in the way.
typedef UInt8 KeyMap[16];

void GetKeys(KeyMap theKeys);
// The modifier bits (cmdKey, shiftKey, optionKey, controlKey).
UInt32 GetCurrentKeyModifiers();
