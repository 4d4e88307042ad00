// tidewell-driverd: the simulated kernel driver, in the foreground until
// SIGTERM or SIGINT, or until it has had no client for --exit-idle seconds.
#include "kdriver/server/DriverServer.h"
#include "kdriver/wire/SocketPath.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Printed to stderr after a usage error, and to stdout ahead of kDetails for --help.
constexpr const char* kSynopsis =
    "usage: tidewell-driverd [--socket PATH] [--cards FILE] [--exit-idle SECONDS]\n"
    "       tidewell-driverd --help | --version\n";
// Starts with an empty line because --help prints it straight after kSynopsis.
constexpr const char* kDetails =
    "\n"
    "Simulates the Tidewell DSP kernel driver and its cards on a Unix socket.\n"
    "  --socket PATH        where to serve (default $TIDEWELL_DRIVER, else\n"
    "                       $XDG_RUNTIME_DIR/tidewell-dsp/driver.sock); its folder\n"
    "                       must be yours and closed to others\n"
    "  --cards FILE         the cards, a JSON list (default: one Lumaport)\n"
    "  --exit-idle SECONDS  end once no client has been connected for that long\n"
    "                       (a driver started by a program uses 30)\n"
    "\n"
    "Each card in FILE is an object; only \"type\" is required:\n"
    "  \"type\"      0 Lumaport, 1 Quadrabox, 2 4810, 3 4830, 4 Zef\n"
    "  \"name\"      the card name, at most 31 characters of Mac Roman (default: the\n"
    "              type's name)\n"
    "  \"revision\"  firmware revision, -32768..32767 (default 60, 120 for a 4810,\n"
    "              160 for a 4830)\n"
    "  \"model\"     model bits of the version word, 0..3: 1 Quadrabox, 2 Zef\n"
    "              (default: the type's)\n"
    "  \"rate\"      sample rate in Hz: 32000 44100 48000 64000 88200 96000 128000\n"
    "              176400 192000 (default 48000)\n"
    "  \"link\"      \"up\" or \"down\": the link to the card (default \"up\")\n"
    "  \"box\"       \"connected\" or \"disconnected\": the I/O box of a box card\n"
    "              (default \"connected\")\n"
    "  \"lock\"      the digital inputs that are locked, a list of adat1 adat2 adat3\n"
    "              spdif wc tc (default none)\n"
    "  \"sync\"      the inputs that are also in sync, same names (default none)\n"
    "  \"signals\"   test signals: {\"in0\": \"sine:-6\", \"play3\": \"noise:-20\"}, keys\n"
    "              in<K> or play<K> (K 0..25), values sine|noise|silence:<dBFS>\n"
    "              (default silence)\n"
    "Example: [{\"type\":3,\"name\":\"Studio\",\"rate\":96000},{\"type\":0,\"lock\":[\"wc\"]}]\n";

// For failures that come after the command line was accepted. The return value is the exit status,
// so main can report and leave in one statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "tidewell-driverd: %s\n", message.c_str());
    return 1;
}

// Like fail, but for a mistake in the command line itself, so the synopsis follows the message.
// Both end with status 1.
int badUsage(const std::string& message)
{
    std::fprintf(stderr, "tidewell-driverd: %s\n%s", message.c_str(), kSynopsis);
    return 1;
}

// What the command line asked for. An absent socketPath means the default path, an empty cardsFile
// the default card, and an absent exitIdleSeconds no idle limit. That last one differs from 0,
// which ends the daemon at the first look that finds no client.
struct Options {
    std::optional<std::string> socketPath;
    std::string cardsFile;
    std::optional<uint32_t> exitIdleSeconds;
};

// Reads the whole file into memory before parsing. On failure it returns nothing, with a message
// in error that names the file.
std::optional<std::vector<tw::kdriver::CardConfig>> readCards(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    auto cards = tw::kdriver::parseCardList(text.str(), error);
    // The parser sees only the text, so the path is put in front of its message here.
    if (!cards)
        error = path + ": " + error;
    return cards;
}

// Waits for SIGTERM or SIGINT, or for the server to have been idle too long.
void waitForTheEnd(const sigset_t& stopSignals, tw::kdriver::DriverServer& server,
                   std::optional<uint32_t> exitIdleSeconds)
{
    // A 64-bit type keeps the product with the 32-bit seconds from overflowing: even 4294967295
    // seconds is about 4.3e18 ns, below the limit of about 1.8e19.
    constexpr uint64_t kSecond = 1'000'000'000;
    for (;;) {
        // Without a limit there is nothing to look at between signals, so the thread blocks in
        // sigwait and tries again only if that call fails.
        if (!exitIdleSeconds) {
            int signal = 0;
            if (sigwait(&stopSignals, &signal) == 0)
                return;
            continue;
        }
        // Looking once a second is plenty for an idle daemon.
        const timespec second{1, 0};
        // A timeout or an interrupted wait gives -1 and falls through to the idle check.
        if (sigtimedwait(&stopSignals, nullptr, &second) > 0)
            return;
        const std::optional<uint64_t> idle = server.idleNanos();
        // Nothing in idle means a client is connected now. With --exit-idle 30 the daemon ends at
        // the first look at or after 30,000,000,000 ns, so up to about a second late. A client
        // that came and went between two looks still counts, because its leaving restarts the idle
        // time.
        if (idle && *idle >= *exitIdleSeconds * kSecond)
            return;
    }
}

} // namespace

// Options are handled from left to right: --help and --version act as soon as they are reached, an
// earlier mistake is reported first, and a repeated option keeps its last value.
int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kSynopsis, stdout);
            std::fputs(kDetails, stdout);
            return 0;
        }
        if (option == "--version") {
            std::puts("tidewell-driverd " TW_VERSION);
            return 0;
        }
        if (option != "--socket" && option != "--cards" && option != "--exit-idle")
            return badUsage("unknown option \"" + option + "\"");
        if (i + 1 >= argc)
            return badUsage(option + " needs a value");
        // The next argument is taken as the value whatever it looks like, so "--socket --cards"
        // serves at a path named --cards.
        const std::string value = argv[++i];
        if (option == "--socket") {
            if (value.empty())
                return badUsage("--socket needs a path");
            options.socketPath = value;
        } else if (option == "--cards") {
            options.cardsFile = value;
        } else {
            uint32_t seconds = 0;
            // The whole value must be a number that fits 32 bits: "30" is taken, "30s" leaves a
            // rest, and "-1" and "4294967296" give an error.
            const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (value.empty() || error != std::errc() || rest != value.data() + value.size())
                return badUsage("--exit-idle needs a number of seconds");
            options.exitIdleSeconds = seconds;
        }
    }
    // A list read from --cards replaces this one as a whole; the default card is not added to it.
    std::vector<tw::kdriver::CardConfig> cards{tw::kdriver::defaultCardConfig()};
    if (!options.cardsFile.empty()) {
        std::string error;
        const auto parsed = readCards(options.cardsFile, error);
        if (!parsed)
            return fail(error);
        cards = *parsed;
    }
    const std::string socketPath = options.socketPath ? *options.socketPath : tw::wire::defaultDriverSocketPath();

    // The signals are taken by sigwait below, on this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must come before the server starts its threads: they inherit this mask. A thread with the
    // signals unblocked could receive SIGTERM and end the process without server.stop, leaving the
    // socket file behind.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a client that has gone then fails with an error for its own session instead of
    // killing the daemon.
    std::signal(SIGPIPE, SIG_IGN);

    tw::kdriver::DriverServer server(cards);
    std::string error;
    if (!server.start(socketPath, error))
        return fail(error);
    waitForTheEnd(stopSignals, server, options.exitIdleSeconds);
    // The server's destructor would stop it too; after this call that second stop finds nothing to
    // do.
    server.stop();
    return 0;
}
