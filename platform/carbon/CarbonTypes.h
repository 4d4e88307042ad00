#pragma once
// Basic types and result codes shared by the toolbox calls of the carbon layer.
#include "corefoundation/CFBase.h"

typedef SInt32 OSStatus;
typedef SInt16 OSErr;
typedef UInt32 ItemCount;
typedef UInt32 ByteCount;
typedef UInt32 FourCharCode;

struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};

struct Point {
    SInt16 v;
    SInt16 h;
};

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
