/*
 * Carries out one tidewell-ctl command line and returns its outcome as text and status, printing
 * nothing itself. Help and version are answered locally; any other command goes to the driver as a
 * JSON array of strings in one Control message, and one reply is read back. The connection serves
 * that single exchange and is closed before the reply is examined.
 */
#include "kdriver/ctl/CtlClient.h"

#include "kdriver/sim/ControlCommands.h"
#include "kdriver/wire/FrameReader.h"
#include "kdriver/wire/SocketPath.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tw::kdriver {
namespace {

// Leaves status at the default of CtlOutcome; only success sets it to 0.
CtlOutcome failure(const std::string& message)
{
    CtlOutcome outcome;
    outcome.error = "tidewell-ctl: " + message + "\n";
    return outcome;
}

CtlOutcome success(std::string output)
{
    CtlOutcome outcome;
    outcome.status = 0;
    outcome.output = std::move(output);
    return outcome;
}

// Arguments travel as JSON strings, which must be UTF-8.
bool isUtf8(const std::string& text)
{
    // Building the JSON value does not check the text; dump() does, and throws type_error on
    // invalid UTF-8.
    try {
        nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

std::string noDriver(const std::string& socketPath, int error)
{
    return "no driver at " + socketPath + ": " + std::strerror(error) +
           "\n  start one with: tidewell-driverd --socket " + socketPath +
           " &\n  (or start tvax-settings or tvax-mixer, which start one when none is running)";
}

} // namespace

CtlOutcome runCtl(const std::vector<std::string>& args)
{
    std::string socketPath;
    // Index of the command word: 0, or 2 once --socket and its path are skipped.
    size_t first = 0;
    if (!args.empty() && args[0] == "--socket") {
        if (args.size() < 2 || args[1].empty())
            return failure("--socket needs a path");
        socketPath = args[1];
        first = 2;
    }
    if (first >= args.size()) {
        CtlOutcome outcome = failure("missing a command");
        outcome.error += controlUsage();
        return outcome;
    }
    const std::string& command = args[first];
    if (command == "--help" || command == "-h" || command == "help")
        return success(controlUsage());
    if (command == "--version")
        return success("tidewell-ctl " TW_VERSION "\n");
    // Done before connecting, as the dump() of the request would otherwise throw. The number
    // reported counts from 1 and includes --socket and its path, so in "--socket p x" the x is
    // argument 3.
    for (size_t i = first; i < args.size(); ++i)
        if (!isUtf8(args[i]))
            return failure("argument " + std::to_string(i + 1) + " is not UTF-8 text");
    if (socketPath.empty())
        socketPath = wire::defaultDriverSocketPath();

    std::string refused;
    const int fd = wire::connectTrusted(socketPath, refused);
    // A text in refused means the socket was turned down for that reason; when it is empty, errno
    // tells why connecting failed.
    if (fd < 0)
        return failure(refused.empty() ? noDriver(socketPath, errno) : "refusing to use " + socketPath + ": " + refused);
    wire::Message request;
    request.kind = wire::Kind::Control;
    const std::string line =
        nlohmann::json(std::vector<std::string>(args.begin() + ptrdiff_t(first), args.end())).dump();
    request.blob.assign(line.begin(), line.end());
    // The limit covers the whole frame, so the header's size counts along with the JSON text.
    if (request.blob.size() + wire::kHeaderSize > wire::kMaxRequestSize) {
        close(fd);
        return failure("command too long");
    }
    const bool sent = wire::sendMessage(fd, request, {}, wire::kMaxRequestSize);
    wire::FrameReader reader;
    const wire::Received received = sent ? reader.next(fd, wire::kMaxReplySize) : wire::Received{};
    close(fd);
    if (received.status != wire::Received::Ok)
        return failure("the driver at " + socketPath + " did not answer");
    const std::string text(received.message.blob.begin(), received.message.blob.end());
    // With a non-zero code the blob is the driver's error text, which gets the usual prefix
    // instead of going to output.
    if (received.message.code != 0)
        return failure(text);
    return success(text + "\n");
}

} // namespace tw::kdriver
