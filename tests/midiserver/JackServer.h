#pragma once
// A JACK server of the test's own on the dummy backend, under a name no other
// test uses; JACK_DEFAULT_SERVER names it while the object lives.
#include <string>

#include <sys/types.h>

// JACK keeps one metadata store per user, which a server deletes as it shuts
// down; a server starting or a client opening at that moment fails. Starts
// and opens hold this lock shared, shut-downs exclusive, across processes.
class JackLock {
public:
    explicit JackLock(bool exclusive);
    ~JackLock();
    JackLock(const JackLock&) = delete;
    JackLock& operator=(const JackLock&) = delete;

private:
    int fd_ = -1;
};

class JackServer {
public:
    JackServer();
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    static bool installed();
    // False when the server did not come up.
    bool running() const { return running_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    pid_t pid_ = -1;
    bool running_ = false;
};

// Skips the test when jackd is missing; fails it when it does not start.
#define REQUIRE_JACK_SERVER(server)                                                                     \
    do {                                                                                                \
        if (!JackServer::installed())                                                                   \
            GTEST_SKIP() << "jackd is not installed";                                                   \
        ASSERT_TRUE((server).running()) << "jackd " << (server).name() << " did not start";             \
    } while (0)
