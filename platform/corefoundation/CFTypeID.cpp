/*
 * Derives an object's kind id from its dynamic type, so the objects store no id and a new kind
 * needs its own test in CFGetTypeID.
 */
#include "corefoundation/CFTypeID.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"

namespace {
enum : CFTypeID { kStringTypeID = 7, kNumberTypeID = 22 };
}

CFTypeID CFStringGetTypeID() { return kStringTypeID; }

CFTypeID CFNumberGetTypeID() { return kNumberTypeID; }

CFTypeID CFGetTypeID(CFTypeRef object)
{
    if (dynamic_cast<const __CFString*>(object))
        return kStringTypeID;
    if (dynamic_cast<const __CFNumber*>(object))
        return kNumberTypeID;
    return 0;
}
