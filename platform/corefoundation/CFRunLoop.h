#pragma once
// Run loops. Each thread has one; a source wakes it when its descriptor is
// readable. On a thread whose events come from another loop (the Qt main
// thread), a RunLoopHost carries the sources instead (RunLoopHost.h).
#include "corefoundation/CFBase.h"

struct __CFRunLoop;
typedef __CFRunLoop* CFRunLoopRef;
// A CF object (CFRetain, CFRelease); what it watches is the layer's own.
struct __CFRunLoopSource : __CFType {
protected:
    __CFRunLoopSource() = default;
};
typedef __CFRunLoopSource* CFRunLoopSourceRef;

extern const CFStringRef kCFRunLoopDefaultMode;
extern const CFStringRef kCFRunLoopCommonModes;

enum : SInt32 {
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};

CFRunLoopRef CFRunLoopGetCurrent();
CFRunLoopRef CFRunLoopGetMain();
void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
// Runs until stopped or no source is left.
void CFRunLoopRun();
SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
void CFRunLoopStop(CFRunLoopRef loop);
void CFRunLoopWakeUp(CFRunLoopRef loop);
