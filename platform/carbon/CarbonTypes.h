#pragma once
// Basic types and result codes shared by the toolbox calls of the carbon layer.
#include "corefoundation/CFBase.h"
#include "quickdraw/QuickDrawTypes.h"

typedef SInt32 OSStatus;
typedef SInt16 OSErr;
typedef UInt32 ItemCount;
typedef UInt32 ByteCount;
typedef UInt32 FourCharCode;

enum : OSStatus {
    noErr = 0,
    paramErr = -50,
    memFullErr = -108,
    eventParameterNotFoundErr = -9870,
    eventNotHandledErr = -9874,
    errDataNotSupported = -30583,
    errUnknownControl = -30584,
    errEventParameterTypeMismatch = -9875,
};
