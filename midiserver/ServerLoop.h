#pragma once
// The MIDI server's main loop. It hosts the run loop of the thread that
// created the driver (the device watch delivers there), so that the server
// sees each source before it runs and can keep the driver's Sends out of the
// way of what the source does.
#include "corefoundation/RunLoopSource.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class ServerLoop : public tw::RunLoopHost {
public:
    // Hosts the calling thread's run loop until destroyed.
    ServerLoop();
    ~ServerLoop() override;
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    void watch(CFRunLoopSourceRef source, int fd) override;
    void unwatch(CFRunLoopSourceRef source) override;

    // Until stopFd becomes readable: each ready source is handed to perform,
    // which must run it (tw::performRunLoopSource); idle runs about once a second.
    void run(int stopFd, const std::function<void(CFRunLoopSourceRef)>& perform, const std::function<void()>& idle);

private:
    std::vector<std::pair<CFRunLoopSourceRef, int>> watched();
    bool stillWatched(CFRunLoopSourceRef source);

    std::mutex mutex_;
    std::vector<std::pair<CFRunLoopSourceRef, int>> sources_;
    const int wakeFd_; // a change of sources from another thread
};
