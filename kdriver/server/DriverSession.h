#pragma once
// One client connection of the driver: a user client, a notification stream
// or a one-off query, whatever its first messages make it. Its thread never
// waits on the client's socket: what the client does not take yet stays with
// the session (one reply at a time, and the latest publication state of each
// card), so a client that stops reading stalls nobody but itself.
#include "kdriver/server/ChannelWatch.h"
#include "kdriver/sim/Simulation.h"
#include "kdriver/wire/CallChannel.h"
#include "kdriver/wire/FrameReader.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tw::kdriver {

class DriverSession {
public:
    // ended runs on the session's thread once it has stopped serving.
    DriverSession(Simulation& simulation, ChannelWatch& watch, int fd, std::function<void()> ended);
    ~DriverSession(); // joins the thread; shut down first
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    void start();
    // Ends the session; the thread then finishes.
    void shutDown();
    bool finished() const { return finished_.load(); }
    // A card was published or terminated. Never waits: a subscriber that is
    // slow to read gets the card's latest state once it reads again.
    void notify(bool published, uint32_t card, uint64_t seq);
    // Answers the channel's call if one is posted and no other thread answers
    // it. Any watcher calls it while the session is watched.
    Answered answerPosted();
    // The slot asks its client to wake the session for the next call.
    void askForWakeUp();

private:
    // What a subscriber has yet to hear of one card.
    struct CardNews {
        bool terminated = false; // since the last report
        bool published = false;  // since the last termination, and present now
        uint64_t seq = 0;
    };

    void serve();
    bool handleBuffered(std::vector<int>& descriptors);
    bool handle(wire::Message& request, std::vector<int>& descriptors);
    void queue(const wire::Message& message, std::span<const int> descriptors = {});
    bool flush();
    void collectNews();
    bool sleep(std::vector<int>& descriptors);
    bool sleepOnChannel(std::vector<int>& descriptors);
    wire::Message call(const wire::Message& request);
    wire::Message subscribe();
    bool attachChannel(std::vector<int>& descriptors);
    bool callPosted() const;
    // Answers the channel's call and watches every channel while calls come
    // quickly; false when the slot held nonsense.
    bool serveChannel();
    // Nothing when the slot held nonsense.
    Answered answerChannelCall();

    Simulation& sim_;
    ChannelWatch& watch_;
    int fd_;
    std::function<void()> ended_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> stopping_{false};
    std::shared_ptr<UserClient> client_;
    wire::FrameReader reader_;
    std::unique_ptr<wire::CallChannel> channel_;
    std::unique_ptr<wire::CallRequest> request_; // the channel call being answered
    std::atomic<wire::CallSlot*> wakeSlot_{nullptr}; // for shutDown on another thread
    std::optional<size_t> place_;         // in watch_
    std::atomic<bool> answering_{false};  // a thread answers the channel's call
    std::atomic<uint32_t> served_{0};     // the sequence of the channel call answered last
    std::atomic<bool> channelBroken_{false}; // its slot held nonsense

    // Bytes the client has not taken yet, and the descriptors that go with the first.
    std::vector<uint8_t> out_;
    size_t outStart_ = 0;
    std::vector<int> outDescriptors_;

    // Publication news, filled by any thread, sent by the session's.
    std::mutex newsMutex_;
    std::atomic<bool> subscribed_{false};
    int newsFd_ = -1; // an eventfd that wakes the session for news
    bool newsWaiting_ = false;
    std::array<CardNews, Simulation::kMaxCards> news_{};
};

} // namespace tw::kdriver
