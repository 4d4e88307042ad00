#pragma once
// Platform-internal: how the layers make run-loop sources and how another
// event loop hosts them. Not for the system's code.
#include "corefoundation/CFRunLoop.h"

#include <functional>

namespace tw {

// A source that calls perform on its run loop's thread whenever fd is readable.
// The source does not own fd. Released with CFRelease.
CFRunLoopSourceRef createFdRunLoopSource(int fd, std::function<void()> perform);

// An event loop that carries the sources of one thread's run loop (the Qt
// main loop): it watches their descriptors and calls perform itself.
class RunLoopHost {
public:
    virtual ~RunLoopHost() = default;
    virtual void watch(CFRunLoopSourceRef source, int fd) = 0;
    virtual void unwatch(CFRunLoopSourceRef source) = 0;
};

// Installs a host for the calling thread's run loop; sources already added
// move to it. nullptr removes it.
void setRunLoopHost(RunLoopHost* host);

// Called by a host when the source's descriptor became readable.
void performRunLoopSource(CFRunLoopSourceRef source);

} // namespace tw
