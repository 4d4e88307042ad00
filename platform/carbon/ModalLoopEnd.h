#pragma once
// Platform-internal: a signal that ends the application ends its modal
// loops, dialogs and pop-up menus first, so that the shut-down can run.
namespace tw {
void endModalLoops();
}
