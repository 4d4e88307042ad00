// One program holding many idle connections cannot keep the others out.
#include "kdriver/server/DriverServer.h"
#include "kdriver/wire/FrameReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tw::wire::Kind;

// Whether a listing comes back on a fresh connection.
bool answered(const std::string& socket)
{
    const int fd = tw::wire::connectUnixSocket(socket);
    tw::wire::Message request;
    request.kind = Kind::ListServices;
    tw::wire::FrameReader reader;
    const bool ok = fd >= 0 && tw::wire::sendMessage(fd, request, {}, tw::wire::kMaxRequestSize) &&
                    reader.next(fd, tw::wire::kMaxReplySize).status == tw::wire::Received::Ok;
    if (fd >= 0)
        close(fd);
    return ok;
}

TEST(SessionLimit, OneProcessIsHeldToItsShareAndOthersStillGetIn)
{
    std::string pattern = (fs::temp_directory_path() / "tidewell-limit-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const std::string socket = pattern + "/driver.sock";
    tw::kdriver::DriverServer server({tw::kdriver::defaultCardConfig()});
    std::string error;
    ASSERT_TRUE(server.start(socket, error)) << error;

    // Idle connections, each known to be served.
    std::vector<int> held;
    // Far more than the limit, so the loop is meant to end at the break. Without a limit it would
    // hold 600 and fail the count below.
    for (int i = 0; i < 600; ++i) {
        const int fd = tw::wire::connectUnixSocket(socket);
        ASSERT_GE(fd, 0);
        tw::wire::Message request;
        request.kind = Kind::ListServices;
        tw::wire::FrameReader reader;
        // A connection over the limit still connects; the refusal shows as a failed send or a
        // missing reply.
        if (!tw::wire::sendMessage(fd, request, {}, tw::wire::kMaxRequestSize) ||
            reader.next(fd, tw::wire::kMaxReplySize).status != tw::wire::Received::Ok) {
            close(fd);
            break;
        }
        held.push_back(fd);
    }
    EXPECT_EQ(held.size(), 128u); // a connection to each of 64 cards, and as many again

    // The child has a process id of its own, so its connection counts against another share. It
    // also inherits copies of all the held descriptors.
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    // _exit skips the child's destructors and exit handlers, which would otherwise act on its copy
    // of the server and test state.
    if (other == 0)
        _exit(answered(socket) ? 0 : 1);
    int status = 0;
    // The child must be gone before a held connection is closed below, because its inherited copy
    // would keep that connection open.
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another program was kept out";

    close(held.back());
    held.pop_back();
    bool again = false;
    // The server notices the closed connection on its own threads, so keep asking for about five
    // seconds.
    for (int i = 0; i < 1000 && !again; ++i) {
        again = answered(socket);
        if (!again)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(again) << "a freed place is given again";
    for (int fd : held)
        close(fd);
    server.stop();
    fs::remove_all(pattern);
}

} // namespace
