#pragma once
// Platform-internal: Qt's keys as the platform's virtual key codes (physical
// places on a US keyboard), character codes and modifier bits.
#include "carbon/CarbonTypes.h"

#include <QKeyEvent>

#include <optional>

namespace tw {

// 0xFF for keys without a code.
UInt32 macKeyCode(const QKeyEvent& event);
// The character the key types, as one Mac Roman byte; 0 when none.
char macCharCode(const QKeyEvent& event);
UInt32 carbonModifiers(Qt::KeyboardModifiers modifiers);

// Modifiers held now: what the window system says, unless a test holds its own.
Qt::KeyboardModifiers heldModifiers();
void holdModifiersForTesting(std::optional<Qt::KeyboardModifiers> modifiers);

} // namespace tw
