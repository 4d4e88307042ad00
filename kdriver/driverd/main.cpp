// tidewell-driverd: the simulated kernel driver, in the foreground until
// SIGTERM or SIGINT.
#include "kdriver/server/DriverServer.h"
#include "kdriver/wire/SocketPath.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

int usage()
{
    std::fputs("usage: tidewell-driverd [--socket PATH] [--cards FILE]\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string socketPath;
    std::string cardsFile;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if ((option == "--socket" || option == "--cards") && i + 1 < argc)
            (option == "--socket" ? socketPath : cardsFile) = argv[++i];
        else
            return usage();
    }
    std::vector<tw::kdriver::CardConfig> cards{tw::kdriver::defaultCardConfig()};
    if (!cardsFile.empty()) {
        std::ifstream file(cardsFile);
        if (!file) {
            std::fprintf(stderr, "tidewell-driverd: cannot read %s: %s\n", cardsFile.c_str(), std::strerror(errno));
            return 1;
        }
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        const auto parsed = tw::kdriver::parseCardList(text.str(), error);
        if (!parsed) {
            std::fprintf(stderr, "tidewell-driverd: %s: %s\n", cardsFile.c_str(), error.c_str());
            return 1;
        }
        cards = *parsed;
    }
    if (socketPath.empty())
        socketPath = tw::wire::defaultDriverSocketPath();

    // The signals are taken by sigwait below, on this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    tw::kdriver::DriverServer server(cards);
    std::string error;
    if (!server.start(socketPath, error)) {
        std::fprintf(stderr, "tidewell-driverd: %s\n", error.c_str());
        return 1;
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
