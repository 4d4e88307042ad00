#pragma once
// The result type and the counts that every toolbox layer shares, so that the
// system's code can include any of the layers side by side.
#include <cstdint>

typedef int32_t OSStatus;
typedef int16_t OSErr;
typedef uint32_t ItemCount;
typedef uint32_t ByteCount;
typedef uint8_t Byte;

constexpr OSStatus noErr = 0;
