#pragma once
// The objects behind CFRunLoopRef and CFRunLoopSourceRef; shared by the run
// loop and the source factory only.
#include "corefoundation/CFRunLoop.h"
#include "corefoundation/RunLoopSource.h"

#include <functional>
#include <mutex>
#include <vector>

namespace tw {

struct FdRunLoopSource : __CFRunLoopSource {
    FdRunLoopSource(int fd, std::function<void()> perform) : fd(fd), perform(std::move(perform)) {}
    const int fd;
    const std::function<void()> perform;
};

inline FdRunLoopSource* fdSource(CFRunLoopSourceRef source) { return static_cast<FdRunLoopSource*>(source); }

} // namespace tw

struct __CFRunLoop : __CFType {
    __CFRunLoop();
    ~__CFRunLoop() override;

    std::mutex mutex;
    std::vector<CFRunLoopSourceRef> sources; // each retained while added
    tw::RunLoopHost* host = nullptr;
    bool stopRequested = false;
    int wakeFd = -1;
};
