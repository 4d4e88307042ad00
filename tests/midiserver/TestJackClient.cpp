/*
 * Retries opening the peer for up to ten seconds, taking the lock anew for each try.
 */
#include "TestJackClient.h"

#include "JackServer.h"
#include "Polling.h"

TestJackClient::TestJackClient(const std::string& name)
{
    pollUntil([&] {
        JackLock opening(false);
        return open(name);
    }, 10'000);
}
