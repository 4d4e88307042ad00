#pragma once
// A notification port: a socket on which the driver pushes publications and
// terminations, read by a run-loop source on the thread that holds it.
#include "iokit/IOObjects.h"
#include "kdriver/wire/FrameReader.h"

#include <memory>
#include <vector>

namespace tw::iokit {

struct Interest : IOObject {
    io_service_t service = 0;
    uint32_t card = 0;
    IOServiceInterestCallback callback = nullptr;
    void* refCon = nullptr;
    std::atomic<bool> armed{true}; // fires once: a terminated service stays terminated
};

class PortCore {
public:
    explicit PortCore(int fd) : fd_(fd) {}
    ~PortCore();
    PortCore(const PortCore&) = delete;
    PortCore& operator=(const PortCore&) = delete;

    wire::FrameReader& reader() { return reader_; }
    void addMatching(std::weak_ptr<Iterator> iterator, io_iterator_t handle, IOServiceMatchingCallback callback,
                     void* refCon, uint64_t seq);
    void addInterest(const std::shared_ptr<Interest>& interest);
    // The run-loop source's work: everything the driver has pushed so far.
    void deliver();
    // The port was destroyed: its source stays silent from now on.
    void silence();

private:
    struct Matching {
        std::weak_ptr<Iterator> iterator;
        io_iterator_t handle;
        IOServiceMatchingCallback callback;
        void* refCon;
        uint64_t seq; // publications up to this one were in the first listing
    };
    void published(uint32_t card, uint64_t seq);
    void terminated(std::optional<uint32_t> card);

    int fd_;
    wire::FrameReader reader_;
    std::mutex mutex_;
    std::vector<Matching> matchings_;
    std::vector<std::weak_ptr<Interest>> interests_;
};

} // namespace tw::iokit

struct IONotificationPort {
    std::shared_ptr<tw::iokit::PortCore> core;
    CFRunLoopSourceRef source = nullptr;
};
