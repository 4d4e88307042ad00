#include "kdriver/ctl/CtlClient.h"

#include "kdriver/sim/ControlCommands.h"
#include "kdriver/wire/SocketPath.h"
#include "kdriver/wire/FrameReader.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tw::kdriver {

CtlOutcome runCtl(const std::vector<std::string>& args)
{
    CtlOutcome outcome;
    std::string socketPath;
    size_t first = 0;
    if (!args.empty() && args[0] == "--socket") {
        if (args.size() < 2) {
            outcome.error = "--socket needs a path\n";
            return outcome;
        }
        socketPath = args[1];
        first = 2;
    }
    if (first >= args.size() || args[first] == "--help" || args[first] == "-h") {
        outcome.error = controlUsage();
        return outcome;
    }
    if (socketPath.empty())
        socketPath = wire::defaultDriverSocketPath();

    const int fd = wire::connectUnixSocket(socketPath);
    if (fd < 0) {
        outcome.error = "no driver at " + socketPath + ": " + std::strerror(errno) + "\n";
        return outcome;
    }
    wire::Message request;
    request.kind = wire::Kind::Control;
    const std::string command =
        nlohmann::json(std::vector<std::string>(args.begin() + ptrdiff_t(first), args.end())).dump();
    request.blob.assign(command.begin(), command.end());
    if (request.blob.size() + wire::kHeaderSize > wire::kMaxRequestSize) {
        close(fd);
        outcome.error = "command too long\n";
        return outcome;
    }
    const bool sent = wire::sendMessage(fd, request, {}, wire::kMaxRequestSize);
    wire::FrameReader reader;
    const wire::Received received = sent ? reader.next(fd, wire::kMaxReplySize) : wire::Received{};
    close(fd);
    if (received.status != wire::Received::Ok) {
        outcome.error = "the driver at " + socketPath + " did not answer\n";
        return outcome;
    }
    const std::string text(received.message.blob.begin(), received.message.blob.end());
    if (received.message.code != 0) {
        outcome.error = "tidewell-ctl: " + text + "\n";
        return outcome;
    }
    outcome.status = 0;
    outcome.output = text + "\n";
    return outcome;
}

} // namespace tw::kdriver
