#pragma once
// Run-time kinds of CF objects, so that a caller can refuse a value of the
// wrong kind (a preference that holds a string where a number was expected).
#include "corefoundation/CFBase.h"

typedef unsigned long CFTypeID;

// 0 for null and for kinds without an id.
CFTypeID CFGetTypeID(CFTypeRef object);
