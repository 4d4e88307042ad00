// tidewell-surface: a Mackie Control Universal surface on JACK, for trying
// the mixer's remote without the hardware. Commands come on standard input;
// what the surface is sent is printed as it arrives.
#include "JackSurface.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using tw::surface::JackSurface;

// Set by the signal handler and by the quit command, and tested by the main loop. A handler may
// write little else than this type.
volatile std::sig_atomic_t gStop = 0;

void onSignal(int) { gStop = 1; }

const char* kUsage = R"(usage: tidewell-surface [--name NAME]
Plays a Mackie Control Universal surface on JACK: the client NAME (default
"tidewell-surface") with the MIDI ports "out" (the surface's faders, V-Pots and
buttons) and "in" (what the surface is sent). Choose "NAME out" as the MIDI
input and "NAME in" as the MIDI output in TVAX Mixer's Preferences.

Commands, one a line, on standard input:
  fader N VALUE    fader 1..8, or 9 for the master, to 0..1023
  vpot N DELTA     turn V-Pot 1..8 by -63..63 steps
  press BUTTON     BUTTON down; release BUTTON: up; click BUTTON: both
                   (BUTTON: a name from "buttons", or a note number 0..127)
  send HEX...      any bytes, as one event
  show             the LCD, fader positions, rings and lit LEDs
  buttons          the button names
  quit
What arrives is printed as "< fader 3 724", "< ring 2 6", "< led mute1 on",
"< lcd 14 "Vocals "" or the bytes in hex; the mixer's loop probe (9F 7F 5A)
is not.
)";

// Accepts only text that is a number as a whole and lies in low..high: "12x" fails at *end, and
// overflow shows in errno, which is cleared first because strtol sets it only on error. value may
// be overwritten even when the result is false.
bool number(const std::string& text, long low, long high, long& value, int base = 10)
{
    // strtol would turn empty text into 0 and leave end at the terminator, so it would pass for a
    // number.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, base);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// A number is tried before a name. The result is -1 for an unknown name and for a number out of
// range, since "128" names no button either.
int note(const std::string& name)
{
    long value = 0;
    if (number(name, 0, 127, value))
        return int(value);
    return tw::surface::buttonNote(name);
}

// Prints the state as the last poll left it and takes nothing new itself. Faders and rings that
// have not been set yet show as -1.
void show(const JackSurface& surface)
{
    const auto& state = surface.state();
    std::printf("lcd |%s|\n    |%s|\n", state.lcd[0].c_str(), state.lcd[1].c_str());
    std::printf("faders");
    for (int value : state.faders)
        std::printf(" %d", value);
    std::printf("  master-level %d\nrings", state.masterLevel);
    for (int value : state.rings)
        std::printf(" %d", value);
    std::printf("\nlit");
    for (int n = 0; n < 128; ++n)
        if (state.leds[size_t(n)] == tw::surface::Led::on || state.leds[size_t(n)] == tw::surface::Led::blinking) {
            const std::string name = tw::surface::buttonName(n);
            std::printf(" %s%s", name.empty() ? std::to_string(n).c_str() : name.c_str(),
                        state.leds[size_t(n)] == tw::surface::Led::blinking ? "(blinking)" : "");
        }
    std::printf("\n");
}

// False on quit.
bool run(JackSurface& surface, const std::string& line)
{
    std::istringstream words(line);
    std::string command, a, b;
    // Words that are not there leave a or b empty, which number and note refuse, so "fader 3" ends
    // up at the error message below.
    words >> command >> a >> b;
    long x = 0, y = 0;
    if (command.empty())
        return true;
    if (command == "quit")
        return false;
    if (command == "fader" && number(a, 1, 9, x) && number(b, 0, 1023, y)) {
        surface.fader(int(x), int(y));
    } else if (command == "vpot" && number(a, 1, 8, x) && number(b, -63, 63, y)) {
        surface.vpot(int(x), int(y));
    } else if ((command == "press" || command == "release" || command == "click") && note(a) >= 0) {
        // click passes both tests, so the button goes down and then up.
        if (command != "release")
            surface.press(note(a));
        if (command != "press")
            surface.release(note(a));
    } else if (command == "send") {
        tw::surface::Bytes bytes;
        // Reads the line again from behind the command, because a and b hold only two of the
        // words.
        std::istringstream rest(line.substr(line.find("send") + 4));
        std::string word;
        while (rest >> word) {
            // One bad word drops the whole command: nothing is sent until all the words have been
            // read as bytes.
            if (!number(word, 0, 255, x, 16)) {
                std::fprintf(stderr, "tidewell-surface: \"%s\" is not a byte in hex\n", word.c_str());
                return true;
            }
            bytes.push_back(uint8_t(x));
        }
        if (!bytes.empty())
            surface.send(bytes);
    } else if (command == "show") {
        show(surface);
    } else if (command == "buttons") {
        for (int n = 0; n < 128; ++n)
            if (!tw::surface::buttonName(n).empty())
                std::printf("%s %d\n", tw::surface::buttonName(n).c_str(), n);
    } else {
        std::fprintf(stderr, "tidewell-surface: cannot do \"%s\" (see --help)\n", line.c_str());
    }
    return true;
}

// The mixer's loop probe, Note On 127 at velocity 90 on channel 16, twice a
// second: a surface that sent it back would be a loop.
bool isLoopProbe(const tw::surface::Bytes& bytes) { return bytes == tw::surface::Bytes{0x9F, 0x7F, 0x5A}; }

// Prints and then clears the log, so that each message is printed at most once. Loop probes are
// left out of the printing only; poll has already passed them to the state.
void printArrivals(JackSurface& surface)
{
    if (surface.poll() == 0)
        return;
    for (const auto& message : surface.log())
        if (!isLoopProbe(message.bytes))
            std::printf("< %s\n", tw::surface::describe(message.bytes.data(), message.bytes.size()).c_str());
    surface.clearLog();
    // Output to a pipe is buffered in blocks, so without the flush a reader would see arrivals
    // late.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::string name = "tidewell-surface";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // --name without a value, or with an empty one, falls through to the error below.
        if (!std::strcmp(argv[i], "--name") && i + 1 < argc && argv[i + 1][0]) {
            name = argv[++i];
            continue;
        }
        std::fprintf(stderr, "tidewell-surface: unknown argument \"%s\"\n%s", argv[i], kUsage);
        return 2;
    }
    JackSurface surface(name);
    if (!surface.ok()) {
        std::fprintf(stderr, "tidewell-surface: cannot connect to a JACK server (start one first, for example "
                             "\"jackd --no-realtime -d dummy &\")\n");
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("tidewell-surface: ports \"%s\" and \"%s\"\n", surface.outName().c_str(), surface.inName().c_str());
    std::fflush(stdout);
    std::string pending;
    while (!gStop) {
        if (surface.serverGone()) {
            std::fprintf(stderr, "tidewell-surface: the JACK server went away\n");
            return 1;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // Waits for input at most 20 ms, so arrivals are printed and a lost server is noticed
        // while nobody types. A signal ends the wait early with -1, and the loop condition then
        // sees gStop.
        const int ready = ::poll(&input, 1, 20);
        // Comes before the commands are run, so that show includes what has just arrived.
        printArrivals(surface);
        // POLLHUP counts as input too: when the other end of a pipe closes, read must still run to
        // return 0 and end the loop.
        if (ready <= 0 || !(input.revents & (POLLIN | POLLHUP)))
            continue;
        char chunk[512];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0)
            break;
        // A read can end in the middle of a line, so the rest waits here: "fader 3 7" followed by
        // "24" and a newline runs as one command.
        pending.append(chunk, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!run(surface, line))
                gStop = 1;
        }
    }
    // Prints what came in after the loop's last look.
    printArrivals(surface);
    return 0;
}
