#pragma once
// Help tags: a short text in a balloon beside a hot rectangle, until hidden
// or replaced by the next tag.
#include "carbon/CarbonTypes.h"
#include "corefoundation/CFString.h"

enum : SInt32 { kMacHelpVersion = 3 };

typedef SInt16 HMTagDisplaySide;
enum : HMTagDisplaySide { kHMDefaultSide = 0 };

typedef UInt32 HMContentType;
enum : HMContentType {
    kHMNoContent = 'none',
    kHMCFStringContent = 'cfst',
    kHMPascalStrContent = 'pstr',
};

struct HMHelpContent {
    HMContentType contentType;
    union {
        CFStringRef tagCFString;
        Str255 tagString;
    } u;
};

enum { kHMMinimumContentIndex = 0, kHMMaximumContentIndex = 1 };

struct HMHelpContentRec {
    SInt32 version;
    // Global coordinates.
    Rect absHotRect;
    HMTagDisplaySide tagSide;
    // The minimum content is what the tag shows.
    HMHelpContent content[2];
};

OSStatus HMDisplayTag(const HMHelpContentRec* inContent);
OSStatus HMHideTag();
