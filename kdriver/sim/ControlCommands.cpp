/*
 * Runs one text command against the simulation and returns JSON or an error message.
 * runControlCommand() builds a Command over the argument words; run() takes the first as the
 * command name, and its handler takes the rest from left to right through next() and the typed
 * readers built on it. Any wrong word throws CommandError, which runControlCommand() turns into
 * the result's error. Handlers that change the simulation read and check all their words first, so
 * a command refused for its wording leaves the simulation as it was.
 */
#include "kdriver/sim/ControlCommands.h"

#include "deviceif/DriverInterface.h"
#include "deviceif/StatusWords.h"

#include <charconv>
#include <optional>

namespace tw::kdriver {
namespace {

// Carries the text meant for the user from any depth of the parsing. It does not derive from
// std::exception, so a handler for that type would miss it.
class CommandError {
public:
    explicit CommandError(std::string message) : message(std::move(message)) {}
    std::string message;
};

// The whole text must be digits of the base: "12x", "-1", " 5" and "" give nothing, and so does a
// number too big for 64 bits. A "0x" prefix is not understood even in base 16; midiIn() strips it
// first.
std::optional<uint64_t> parseNumber(const std::string& text, int base = 10)
{
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || rest != end)
        return std::nullopt;
    return value;
}

bool isBoxCard(int type) { return type == kLumaport || type == kQuadrabox || type == kZef; }
bool is4830(int type) { return type == k4830; }

class Command {
public:
    Command(Simulation& simulation, const std::vector<std::string>& args) : sim_(simulation), args_(args) {}

    nlohmann::json run()
    {
        // An empty argument list fails here with "missing a command".
        const std::string name = next("a command");
        if (name == "cards")
            return done(sim_.cardsJson());
        if (name == "log")
            return log();
        if (name == "gains")
            return gains();
        if (name == "add-card")
            return addCard();
        if (name == "remove-card" || name == "restore-card")
            return present(name == "restore-card");
        if (name == "set")
            return set();
        if (name == "fail")
            return fail();
        if (name == "fifo-full")
            return fifoFull();
        if (name == "midi-in")
            return midiIn();
        if (name == "midi-out")
            return midiOut();
        throw CommandError("unknown command \"" + name + "\"");
    }

private:
    // what names the expected word for the "missing ..." message. The reference points into args_,
    // so it stays good after later calls.
    const std::string& next(const char* what)
    {
        if (pos_ >= args_.size())
            throw CommandError(std::string("missing ") + what);
        return args_[pos_++];
    }
    bool more() const { return pos_ < args_.size(); }
    // Passes output through if no words are left over. The argument is evaluated before the check,
    // so commands that change something call done({}) first and act afterwards; commands that only
    // read can wrap their result in it.
    nlohmann::json done(nlohmann::json output)
    {
        if (more())
            throw CommandError("unexpected argument \"" + args_[pos_] + "\"");
        return output;
    }

    // high is the largest value allowed, and what appears in both the missing and the bad message.
    uint64_t number(const char* what, uint64_t high)
    {
        const std::string& text = next(what);
        const std::optional<uint64_t> value = parseNumber(text);
        if (!value || *value > high)
            throw CommandError(std::string("bad ") + what + " \"" + text + "\"");
        return *value;
    }
    uint32_t card()
    {
        const std::string& text = next("a card index");
        const std::optional<uint64_t> value = parseNumber(text);
        // The 32-bit limit is tested before the cast; without it 4294967296 would wrap to 0 and
        // address card 0.
        if (!value || *value > UINT32_MAX || !sim_.hasCard(uint32_t(*value)))
            throw CommandError("no card " + text);
        return uint32_t(*value);
    }
    uint32_t port()
    {
        return uint32_t(number("MIDI port", kMidiPorts - 1));
    }

    nlohmann::json log()
    {
        std::optional<uint32_t> only;
        bool clear = false;
        // The loop uses up every word, so done() is not needed. Options come in any order and a
        // repeated --card replaces the earlier one. Clearing waits for the call after the loop, so
        // an unknown option clears nothing.
        while (more()) {
            const std::string& option = next("an option");
            if (option == "--card")
                only = card();
            else if (option == "--clear")
                clear = true;
            else
                throw CommandError("unknown option \"" + option + "\"");
        }
        return sim_.log(only, clear);
    }

    nlohmann::json gains()
    {
        // The text passed to next() is only the label for a missing word; a different word there
        // gets the message below.
        if (next("--card") != "--card")
            throw CommandError("gains needs --card N");
        const uint32_t index = card();
        return done(sim_.gains(index));
    }

    nlohmann::json addCard()
    {
        // Parsing does not throw; a discarded value is told apart below, so that broken JSON and a
        // wrong card field get different messages.
        const nlohmann::json parsed = nlohmann::json::parse(next("a card as JSON"), nullptr, false);
        std::string error;
        const std::optional<CardConfig> config =
            parsed.is_discarded() ? std::nullopt : parseCardConfig(parsed, error);
        if (!config)
            throw CommandError(parsed.is_discarded() ? "the card is not valid JSON" : error);
        // Checked before the card is added, so a stray extra word does not leave a new card
        // behind.
        done({});
        const std::optional<uint32_t> index = sim_.addCard(*config);
        if (!index)
            throw CommandError("the driver holds at most " + std::to_string(Simulation::kMaxCards) + " cards");
        return {{"index", *index}};
    }

    nlohmann::json present(bool present)
    {
        const uint32_t index = card();
        done({});
        sim_.setPresent(index, present);
        return {{"index", index}, {"present", present}};
    }

    nlohmann::json set()
    {
        const uint32_t index = card();
        if (!more())
            throw CommandError("set needs key=value");
        // Each key=value becomes a function that makes the change later. In "rate=48000
        // rate=50000" the second word throws while the list is being built, so the first is not
        // applied either. If one key comes twice with good values, they are applied in order and
        // the last one stands.
        std::vector<std::function<void(SimCard&)>> changes;
        while (more())
            changes.push_back(setting(sim_.cardType(index), next("key=value")));
        // All or nothing: every setting is checked before the card changes.
        sim_.changeCard(index, [&](SimCard& card) {
            for (const auto& change : changes)
                change(card);
        });
        return sim_.cardJson(index);
    }

    // Checks one pair against the card's type and returns the change to apply. The returned
    // functions outlive this call, so they capture plain values and never key, value or pair.
    std::function<void(SimCard&)> setting(int type, const std::string& pair)
    {
        // The first '=' splits the pair: "signal.in0=sine:-6" gives key "signal.in0" and value
        // "sine:-6". Any further '=' belongs to the value.
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            throw CommandError("expected key=value, got \"" + pair + "\"");
        const std::string key = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        // This and notOnThisType refer to locals, which is fine because they are called only
        // before setting() returns.
        auto bad = [&] { return CommandError("bad value for " + key + ": \"" + value + "\""); };
        if (key == "rate") {
            const std::optional<uint64_t> hz = parseNumber(value);
            if (!hz || !isSupportedRate(*hz))
                throw bad();
            return [hz = uint32_t(*hz)](SimCard& card) { card.surroundings().rate = hz; };
        }
        // Keys with two values: the first sets the flag, the second clears it.
        auto notOnThisType = [&] { return CommandError(std::string("a ") + cardTypeName(type) + " has no " + key); };
        // One row per two-valued key: the words for on and off, the Surroundings member they set
        // and the test for card types that have it. Another such key needs only a row here and a
        // line in controlUsage().
        struct Switch {
            const char* key;
            const char* yes;
            const char* no;
            bool Surroundings::*flag;
            bool (*hasIt)(int type);
        };
        static constexpr Switch kSwitches[] = {
            {"link", "up", "down", &Surroundings::linkUp, [](int) { return true; }},
            {"box", "connected", "disconnected", &Surroundings::boxConnected, isBoxCard},
            {"upper-inputs", "present", "absent", &Surroundings::upperInputsPresent, is4830},
            {"upper-outputs", "present", "absent", &Surroundings::upperOutputsPresent, is4830},
        };
        for (const Switch& s : kSwitches) {
            if (key != s.key)
                continue;
            // The type is tested before the value, so "box=maybe" on a 4810 reports that the card
            // has no box, not that the value is bad.
            if (!s.hasIt(type))
                throw notOnThisType();
            if (value != s.yes && value != s.no)
                throw bad();
            return [flag = s.flag, on = value == s.yes](SimCard& card) { card.surroundings().*flag = on; };
        }
        if (key.starts_with("lock.") || key.starts_with("sync.")) {
            // Both prefixes are five characters long, so one substr() serves them: "sync.wc"
            // leaves "wc".
            const std::optional<DigitalInput> input = digitalInputNamed(key.substr(5));
            if (!input)
                throw CommandError("unknown input in " + key);
            if (is4830(type) && (*input == kAdat2 || *input == kAdat3))
                throw notOnThisType();
            if (value != "0" && value != "1")
                throw bad();
            // The key begins with "lock." or "sync." here, so its first letter is enough to tell
            // them apart.
            const bool isLock = key[0] == 'l';
            const bool on = value == "1";
            return [isLock, on, in = *input](SimCard& card) {
                (isLock ? card.surroundings().lock : card.surroundings().sync)[size_t(in)] = on;
            };
        }
        if (key.starts_with("signal.")) {
            // Seven is the length of "signal.": "signal.play3" leaves "play3".
            const std::optional<size_t> slot = signalSlotNamed(key.substr(7));
            if (!slot)
                throw CommandError("no channel in " + key);
            const std::optional<TestSignal> signal = parseTestSignal(value);
            if (!signal)
                throw bad();
            return [slot = *slot, s = *signal](SimCard& card) { card.setSignal(slot, s); };
        }
        if (key == "midi-take") {
            const std::optional<uint64_t> take = parseNumber(value);
            if (!take || *take > 64)
                throw bad();
            return [take = int(*take)](SimCard& card) { card.midiTake = take; };
        }
        throw CommandError("unknown key \"" + key + "\"");
    }

    nlohmann::json fail()
    {
        const uint32_t index = card();
        const auto selector = uint32_t(number("selector", UINT32_MAX));
        // Without a count one call fails. The limit of 1000000 also keeps the cast to int in
        // range.
        const int count = more() ? int(number("count", 1000000)) : 1;
        done({});
        // The count replaces an earlier one for the same selector and does not add to it: after a
        // count of 3, a new 1 leaves 1, and 0 is accepted too.
        sim_.changeCard(index, [&](SimCard& c) { c.failures[selector] = count; });
        return {{"card", index}, {"selector", selector}, {"count", count}};
    }

    nlohmann::json fifoFull()
    {
        const uint32_t index = card();
        // Unlike in fail(), the count is required. It also replaces what was left of an earlier
        // one.
        const int count = int(number("count", 1000000));
        done({});
        sim_.changeCard(index, [&](SimCard& c) { c.fifoFull = count; });
        return {{"card", index}, {"count", count}};
    }

    nlohmann::json midiIn()
    {
        const uint32_t index = card();
        const uint32_t midiPort = port();
        std::vector<uint8_t> bytes;
        while (more()) {
            std::string text = next("a byte");
            // Bytes are read as hex with or without the prefix: "90" and "0x90" both give 144.
            if (text.starts_with("0x") || text.starts_with("0X"))
                text = text.substr(2);
            // Two hex digits reach at most 255, so the cast to a byte loses nothing. Longer text
            // such as "100" or "0x012" is refused, and so is a bare "0x", which leaves nothing to
            // parse.
            const std::optional<uint64_t> byte = text.size() <= 2 ? parseNumber(text, 16) : std::nullopt;
            // The message takes the word from args_ because text may have lost its prefix.
            if (!byte)
                throw CommandError("bad byte \"" + args_[pos_ - 1] + "\" (hex expected)");
            bytes.push_back(uint8_t(*byte));
        }
        if (bytes.empty())
            throw CommandError("midi-in needs bytes");
        // Both size checks come before the call, so bytes are handed over in one piece or not at
        // all.
        if (bytes.size() > 4096)
            throw CommandError("at most 4096 bytes at once");
        return {{"queued", sim_.midiIn(index, midiPort, bytes)}};
    }

    nlohmann::json midiOut()
    {
        const uint32_t index = card();
        const uint32_t midiPort = port();
        bool clear = false;
        if (more()) {
            if (next("--clear") != "--clear")
                throw CommandError("unknown option \"" + args_[pos_ - 1] + "\"");
            clear = true;
        }
        // Refuses further words before the call below, which may clear the port's bytes.
        done({});
        return {{"card", index}, {"port", midiPort}, {"bytes", sim_.midiOut(index, midiPort, clear)}};
    }

    Simulation& sim_;
    // A reference to the caller's list, which must outlive the Command. runControlCommand() uses
    // its Command within one expression, so that holds.
    const std::vector<std::string>& args_;
    // The next word to read; after a next(), args_[pos_ - 1] is the word just read, as the error
    // messages use it.
    size_t pos_ = 0;
};

} // namespace

// ok is set only once run() has returned. CommandError alone becomes an error result; other
// exceptions go on to the caller.
ControlResult runControlCommand(Simulation& simulation, const std::vector<std::string>& args)
{
    ControlResult result;
    try {
        result.output = Command(simulation, args).run();
        result.ok = true;
    } catch (const CommandError& error) {
        result.error = error.message;
    }
    return result;
}

// The limits here are written out by hand: the rates repeat isSupportedRate() and 0..64 repeats
// the midi-take check, so a change there needs one here.
const char* controlUsage()
{
    return "usage: tidewell-ctl [--socket PATH] COMMAND\n"
           "       tidewell-ctl help | --help | --version\n"
           "\n"
           "Inspects and steers the simulated driver tidewell-driverd (at --socket, else\n"
           "$TIDEWELL_DRIVER, else $XDG_RUNTIME_DIR/tidewell-dsp/driver.sock); JSON out.\n"
           "commands:\n"
           "  cards                     every card: type, name, revision, rate, link, box,\n"
           "                            lock, sync, signals, whether it is published\n"
           "  log [--card N] [--clear]  register, FIFO, settings and DDS writes\n"
           "  gains --card N            the card's gain matrix\n"
           "  add-card JSON             a card as in the driver's cards file\n"
           "  remove-card N | restore-card N\n"
           "  set N key=value ...       all or nothing; keys:\n"
           "      rate=HZ                         32000 44100 48000 64000 88200 96000\n"
           "                                      128000 176400 192000\n"
           "      link=up|down\n"
           "      box=connected|disconnected      box cards (Lumaport, Quadrabox, Zef)\n"
           "      upper-inputs=present|absent     4830: inputs 12..15\n"
           "      upper-outputs=present|absent    4830: playbacks and outputs 12..15\n"
           "      lock.IN=0|1  sync.IN=0|1        IN: adat1 adat2 adat3 spdif wc tc\n"
           "                                      (a 4830 has no adat2, adat3)\n"
           "      signal.inK=SIGNAL  signal.playK=SIGNAL\n"
           "                                      K 0..25; SIGNAL sine|noise|silence:DBFS\n"
           "      midi-take=K                     bytes the card takes per MIDI write, 0..64\n"
           "  fail N SELECTOR [COUNT]   the next COUNT calls of SELECTOR fail\n"
           "  fifo-full N COUNT         the FIFO refuses the next COUNT words\n"
           "  midi-in N PORT HEX...     bytes arriving at the card's MIDI port\n"
           "  midi-out N PORT [--clear] bytes the card has sent from its port\n";
}

} // namespace tw::kdriver
