#pragma once
// The toolbox calls of the carbon layer, on Qt 6 Widgets.
#include "carbon/CarbonTypes.h"
#include "carbon/Controls.h"
#include "carbon/EventLoop.h"
#include "carbon/Events.h"
#include "carbon/Nibs.h"
#include "carbon/Processes.h"
#include "carbon/Window.h"
