// The driver's side of its socket and call channel: framing, decoding, and
// what a decoded call or control command does to the simulation.
#include "kdriver/sim/ControlCommands.h"
#include "kdriver/sim/Simulation.h"
#include "kdriver/wire/CallChannel.h"
#include "kdriver/wire/WireMessage.h"

#include <algorithm>
#include <cstring>

namespace {

tw::kdriver::Simulation& simulation()
{
    static tw::kdriver::Simulation sim({tw::kdriver::defaultCardConfig()});
    return sim;
}

std::shared_ptr<tw::kdriver::UserClient>& client()
{
    int32_t result = 0;
    static std::shared_ptr<tw::kdriver::UserClient> open = simulation().open(0, result);
    return open;
}

void dispatch(const tw::wire::Message& message)
{
    if (message.kind == tw::wire::Kind::Call) {
        simulation().call(*client(), message.code, message.scalars, message.blob, message.arg);
        return;
    }
    if (message.kind != tw::wire::Kind::Control)
        return;
    const nlohmann::json list = nlohmann::json::parse(message.blob.begin(), message.blob.end(), nullptr, false);
    if (!list.is_array())
        return;
    std::vector<std::string> args;
    for (const nlohmann::json& arg : list)
        if (arg.is_string())
            args.push_back(arg.get<std::string>());
    // Cards added at every run would only grow the state.
    if (!args.empty() && args[0] != "add-card")
        tw::kdriver::runControlCommand(simulation(), args);
}

// The same bytes as a call and a reply in the slot, read by the driver and by the client.
void readSlot(const uint8_t* data, size_t size)
{
    static tw::wire::CallData call;
    static tw::wire::ReplyData answer;
    static tw::wire::CallRequest request;
    std::memset(&call, 0, sizeof(call));
    std::memcpy(&call, data, std::min(size, sizeof(call)));
    std::memset(&answer, 0, sizeof(answer));
    std::memcpy(&answer, data, std::min(size, sizeof(answer)));
    if (tw::wire::readCallRequest(call, request))
        simulation().call(*client(), request.selector, request.scalarSpan(), request.inputSpan(),
                          request.outputCapacity);
    static uint64_t scalars[tw::wire::kMaxScalars];
    static uint8_t output[tw::wire::kMaxCallStructure];
    uint32_t scalarCount = 0;
    size_t outputSize = 0;
    tw::wire::readCallReply(answer, scalars, scalarCount, output, outputSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 4) {
        const std::optional<uint32_t> frame =
            tw::wire::frameSize(std::span<const uint8_t, 4>(data, 4), tw::wire::kMaxRequestSize);
        if (frame && *frame <= size) {
            if (const std::optional<tw::wire::Message> message =
                    tw::wire::decode(std::span<const uint8_t>(data, *frame), tw::wire::kMaxRequestSize))
                dispatch(*message);
        }
    }
    tw::wire::decode(std::span<const uint8_t>(data, size), tw::wire::kMaxRequestSize);
    readSlot(data, size);
    return 0;
}
