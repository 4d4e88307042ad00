#pragma once
// Basic types and result codes shared by the toolbox calls of the carbon layer.
#include "carboncore/MacTypes.h"
#include "corefoundation/CFBase.h"
#include "quickdraw/QuickDrawTypes.h"

typedef UInt32 FourCharCode;

enum : OSStatus {
    paramErr = -50,
    memFullErr = -108,
    eventParameterNotFoundErr = -9870,
    eventNotHandledErr = -9874,
    errDataNotSupported = -30583,
    errUnknownControl = -30584,
    errEventParameterTypeMismatch = -9875,
};
