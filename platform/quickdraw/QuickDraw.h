#pragma once
// The QuickDraw calls of the quickdraw layer, on QImage and QPainter.
#include "quickdraw/CopyBits.h"
#include "quickdraw/Offscreen.h"
#include "quickdraw/Pictures.h"
#include "quickdraw/Ports.h"
#include "quickdraw/QuickDrawTypes.h"
#include "quickdraw/Regions.h"
#include "quickdraw/Text.h"
#include "quickdraw/TextUtils.h"
