#pragma once
// Platform-internal: the programs ask for "Geneva", which this system lacks;
// a Helvetica-metric sans takes its place, sized in pixels as on the
// platform's 72 dpi screens.
namespace tw {
void installApplicationFont();
}
