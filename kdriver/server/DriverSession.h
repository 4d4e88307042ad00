#pragma once
// One client connection of the driver: a user client, a notification stream
// or a one-off query, whatever its first messages make it.
#include "kdriver/sim/Simulation.h"
#include "kdriver/wire/CallChannel.h"
#include "kdriver/wire/FrameReader.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tw::kdriver {

class DriverSession {
public:
    // ended runs on the session's thread once it has stopped serving.
    DriverSession(Simulation& simulation, int fd, std::function<void()> ended);
    ~DriverSession(); // joins the thread; shut down first
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    void start();
    // Ends the session's reads; the thread then finishes.
    void shutDown();
    bool finished() const { return finished_.load(); }
    bool subscribed() const { return subscribed_.load(); }
    // Pushes a notification without blocking; a subscriber that cannot take
    // it is dropped.
    void push(const wire::Message& message);

private:
    void serve();
    bool handle(wire::Message& request, std::vector<int>& descriptors);
    bool reply(const wire::Message& message, std::span<const int> descriptors = {});
    wire::Message call(const wire::Message& request);
    bool attachChannel(std::vector<int>& descriptors);
    // Answers channel calls until the socket has something; false when the
    // slot held nonsense.
    bool serveChannel();
    bool answerChannelCall();

    Simulation& sim_;
    int fd_;
    std::function<void()> ended_;
    std::thread thread_;
    std::mutex writeMutex_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> subscribed_{false};
    std::atomic<bool> stopping_{false};
    std::shared_ptr<UserClient> client_;
    wire::FrameReader reader_;
    std::unique_ptr<wire::CallChannel> channel_;
    uint32_t served_ = 0; // the sequence of the channel call answered last
};

} // namespace tw::kdriver
