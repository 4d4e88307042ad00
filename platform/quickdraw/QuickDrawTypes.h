#pragma once
// Basic QuickDraw types. Every pixel map of this layer holds 32-bit pixels
// 0x00RRGGBB (the top byte is ignored), whatever depth was asked for.
#include "corefoundation/CFBase.h"

typedef char* Ptr;
typedef SInt16 QDErr;
typedef SInt32 Fixed;
typedef unsigned char Str255[256];
// A length-prefixed string: the first byte counts the characters after it.
typedef const unsigned char* ConstStr255Param;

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

struct RGBColor {
    UInt16 red;
    UInt16 green;
    UInt16 blue;
};

// Pixels start at baseAddr; the pixel at bounds.left, bounds.top comes first,
// rows are rowBytes apart.
struct BitMap {
    Ptr baseAddr;
    SInt32 rowBytes;
    Rect bounds;
};
struct PixMap : BitMap {
    SInt16 pixelSize;
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;

struct Picture {
    SInt16 picSize;
    Rect picFrame;
};
typedef Picture* PicPtr;
typedef PicPtr* PicHandle;

typedef struct OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef CGrafPtr GWorldPtr;
typedef struct OpaqueGDHandle* GDHandle;
typedef struct OpaqueCTabHandle* CTabHandle;
typedef struct OpaqueRgnHandle* RgnHandle;
typedef UInt32 GWorldFlags;

// Transfer modes.
enum : SInt16 {
    srcCopy = 0,
    srcOr = 1,
};

// The classic colour constants of ForeColor and BackColor.
enum : SInt32 {
    blackColor = 33,
    whiteColor = 30,
    redColor = 205,
    greenColor = 341,
    blueColor = 409,
};
