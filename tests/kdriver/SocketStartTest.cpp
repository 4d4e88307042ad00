// Start-up on a socket: one driver per socket however they race, and neither
// the driver nor a client uses a socket or folder that is not the user's own.
#include "kdriver/server/DriverServer.h"
#include "kdriver/wire/SocketPath.h"
#include "kdriver/wire/WireSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tw::wire::SocketTrust;

// Gives each test a new folder. mkdtemp creates it with mode 0700, which is what the server and
// client demand of a socket folder.
class SocketStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tidewell-start-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(SocketStart, OfTwoDriversStartedAtOnceOneServes)
{
    const std::string socket = (folder / "driver.sock").string();
    // One race proves little, so it is repeated. Both servers are destroyed at the end of a round,
    // which frees the socket for the next.
    for (int round = 0; round < 50; ++round) {
        tw::kdriver::DriverServer first({tw::kdriver::defaultCardConfig()});
        tw::kdriver::DriverServer second({tw::kdriver::defaultCardConfig()});
        std::atomic<int> ready{0};
        bool started[2] = {};
        std::string errors[2];
        auto race = [&](tw::kdriver::DriverServer& server, int i) {
            ++ready;
            // Each thread spins until the other is running too, so that the two starts really
            // overlap.
            while (ready.load() < 2) {
            }
            started[i] = server.start(socket, errors[i]);
        };
        std::thread a(race, std::ref(first), 0);
        std::thread b(race, std::ref(second), 1);
        a.join();
        b.join();
        // Fails both when the two servers start and when neither does.
        ASSERT_NE(started[0], started[1]) << "round " << round << ": " << errors[0] << " / " << errors[1];
        // Picks the loser's message: index 1 if the first server started, otherwise index 0.
        EXPECT_EQ(errors[started[0] ? 1 : 0], "a driver already serves " + socket);
        // The loser must not have removed or replaced the winner's socket file on its way out.
        const int fd = tw::wire::connectUnixSocket(socket);
        EXPECT_GE(fd, 0) << "round " << round << ": the one that serves is reachable";
        close(fd);
    }
}

TEST_F(SocketStart, AStaleSocketIsReplacedAndTheLockGoesWithTheDriver)
{
    const std::string socket = (folder / "driver.sock").string();
    {
        // The inner scope ends this server through its destructor alone, without a call to stop().
        tw::kdriver::DriverServer server({tw::kdriver::defaultCardConfig()});
        std::string error;
        ASSERT_TRUE(server.start(socket, error)) << error;
        // Only the owner may read or write the socket: mode 0600.
        EXPECT_EQ(fs::status(socket).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_FALSE(fs::exists(socket + ".lock"));
    // A driver that died left its socket behind.
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and the copy leaves out the last byte, so the path stays terminated.
    socket.copy(address.sun_path, sizeof(address.sun_path) - 1);
    // Binding creates the socket file and closing the descriptor does not remove it, so the path
    // exists but nobody answers there.
    ASSERT_EQ(bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(dead);
    tw::kdriver::DriverServer server({tw::kdriver::defaultCardConfig()});
    std::string error;
    EXPECT_TRUE(server.start(socket, error)) << error;
}

// A folder of the user's own but open to others is neither served nor used.
TEST_F(SocketStart, FolderOpenToOthersIsRefusedByBothSides)
{
    const fs::path open = folder / "open";
    fs::create_directory(open);
    // Set explicitly, because the umask can take bits away from a newly created folder.
    fs::permissions(open, fs::perms::all);
    const std::string socket = (open / "driver.sock").string();
    tw::kdriver::DriverServer server({tw::kdriver::defaultCardConfig()});
    std::string error;
    EXPECT_FALSE(server.start(socket, error));
    EXPECT_EQ(error, "the socket folder " + open.string() + " is open to other users (mode 0777); make it 0700 or use another");
    // The refusal comes before anything is created in the folder.
    EXPECT_FALSE(fs::exists(socket));

    // One served while the folder was closed, opened later.
    fs::permissions(open, fs::perms::owner_all);
    // The same server object can be started again after a refused start.
    ASSERT_TRUE(server.start(socket, error)) << error;
    // Mode 0750: the group can only look in, not write, and that is already enough for a refusal.
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    std::string reason;
    EXPECT_EQ(tw::wire::checkSocket(socket, reason), SocketTrust::Refused);
    // connectTrusted applies the same judgement and returns no descriptor, although a driver is
    // listening.
    EXPECT_EQ(tw::wire::connectTrusted(socket, reason), -1);
    EXPECT_NE(reason.find("is open to other users (mode 0750)"), std::string::npos) << reason;
    fs::permissions(open, fs::perms::owner_all);
    // With the mode back at 0700 the same socket is accepted, so the folder's mode alone caused
    // the refusal.
    const int fd = tw::wire::connectTrusted(socket, reason);
    EXPECT_GE(fd, 0) << reason;
    close(fd);
    server.stop();
}

TEST_F(SocketStart, WhatAClientTrusts)
{
    const std::string socket = (folder / "driver.sock").string();
    std::string reason;
    // A missing folder and a missing socket both count as Missing, which keeps "no driver here"
    // apart from "do not use this".
    EXPECT_EQ(tw::wire::checkSocket((folder / "none" / "driver.sock").string(), reason), SocketTrust::Missing);
    EXPECT_EQ(tw::wire::checkSocket(socket, reason), SocketTrust::Missing);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is checked.
    std::ofstream(socket) << "not a socket";
    EXPECT_EQ(tw::wire::checkSocket(socket, reason), SocketTrust::Refused);
    EXPECT_EQ(reason, socket + " is not a socket");
    fs::remove(socket);

    tw::kdriver::DriverServer server({tw::kdriver::defaultCardConfig()});
    std::string error;
    ASSERT_TRUE(server.start(socket, error)) << error;
    EXPECT_EQ(tw::wire::checkSocket(socket, reason), SocketTrust::Trusted) << reason;
    // Only a superuser can hand the socket or its folder to someone else.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files away";
    // 65534 differs from the user id 0 this part runs under. The folder still belongs to the user,
    // so the reason must name the socket.
    ASSERT_EQ(chown(socket.c_str(), 65534, 65534), 0);
    EXPECT_EQ(tw::wire::checkSocket(socket, reason), SocketTrust::Refused);
    EXPECT_EQ(reason, "the socket " + socket + " belongs to another user");
    // The socket is given back before the folder is given away, so each refusal has a single
    // cause.
    ASSERT_EQ(chown(socket.c_str(), 0, 0), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(tw::wire::checkSocket(socket, reason), SocketTrust::Refused);
    EXPECT_EQ(reason, "the socket folder " + folder.string() + " belongs to another user");
    ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
}

} // namespace
