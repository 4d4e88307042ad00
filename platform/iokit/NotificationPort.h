#pragma once
// A notification port: a socket on which the driver pushes publications and
// terminations, read by a run-loop source on the thread that holds it. When
// the driver goes, every armed service terminates; should a driver come back
// at the same place, its services are published to the port's matchings
// again, as a JACK client finds its server again.
#include "iokit/IOObjects.h"
#include "kdriver/wire/FrameReader.h"

#include <memory>
#include <span>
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
    // newDriver: the cards a driver that came back lists, its event count afresh.
    void published(std::span<const uint32_t> cards, uint64_t seq, bool newDriver);
    void terminated(std::optional<uint32_t> card);
    void lose();
    void reconnect();

    int fd_; // the socket, or while the driver is gone a retry timer in its place
    wire::FrameReader reader_;
    bool lost_ = false;
    bool silenced_ = false;
    std::mutex mutex_;
    std::vector<Matching> matchings_;
    std::vector<std::weak_ptr<Interest>> interests_;
};

} // namespace tw::iokit

struct IONotificationPort {
    std::shared_ptr<tw::iokit::PortCore> core;
    CFRunLoopSourceRef source = nullptr;
};
