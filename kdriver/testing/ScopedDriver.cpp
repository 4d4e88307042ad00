/*
 * Runs a driver server inside the test process and points TIDEWELL_DRIVER at its socket. The
 * constructor makes the folder, builds the server from the card list, starts it and then sets the
 * variable; the destructor undoes this in the order stop, restore, delete. restart() swaps the
 * server but keeps folder, path and variable, and ctl() talks to whichever server is current.
 */
#include "kdriver/testing/ScopedDriver.h"

#include "kdriver/ctl/CtlClient.h"
#include "kdriver/server/DriverServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace tw::testing {
namespace {

std::vector<kdriver::CardConfig> cardsFrom(const std::string& cardsJson)
{
    if (cardsJson.empty())
        return {kdriver::defaultCardConfig()};
    std::string error;
    const auto cards = kdriver::parseCardList(cardsJson, error);
    if (!cards)
        throw std::invalid_argument("ScopedDriver cards: " + error);
    return *cards;
}

std::string makeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tidewell-driver-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("ScopedDriver: cannot make a temporary folder");
    return pattern; // mkdtemp makes it 0700
}

} // namespace

ScopedDriver::ScopedDriver(const std::string& cardsJson)
    : folder_(makeFolder()), socketPath_(folder_ + "/driver.sock"),
      server_(std::make_unique<kdriver::DriverServer>(cardsFrom(cardsJson)))
{
    // Copied into a string because the pointer from getenv may not survive the setenv below. An
    // unset variable leaves savedDriver_ empty, and the destructor then unsets it.
    if (const char* previous = std::getenv("TIDEWELL_DRIVER"))
        savedDriver_ = previous;
    std::string error;
    if (!server_->start(socketPath_, error))
        throw std::runtime_error("ScopedDriver: " + error);
    // Comes last: when the constructor throws, no destructor runs to restore the variable.
    setenv("TIDEWELL_DRIVER", socketPath_.c_str(), 1);
}

ScopedDriver::~ScopedDriver()
{
    server_->stop();
    server_.reset();
    if (savedDriver_)
        setenv("TIDEWELL_DRIVER", savedDriver_->c_str(), 1);
    else
        unsetenv("TIDEWELL_DRIVER");
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

const std::string& ScopedDriver::socketPath() const { return socketPath_; }

void ScopedDriver::restart(const std::string& cardsJson)
{
    server_->stop();
    // The old server is stopped by now but destroyed only once the new one is built. A bad card
    // list throws here and leaves the stopped one in place.
    server_ = std::make_unique<kdriver::DriverServer>(cardsFrom(cardsJson));
    std::string error;
    if (!server_->start(socketPath_, error))
        throw std::runtime_error("ScopedDriver: " + error);
}

nlohmann::json ScopedDriver::ctl(const std::vector<std::string>& args)
{
    std::vector<std::string> line{"--socket", socketPath_};
    line.insert(line.end(), args.begin(), args.end());
    const kdriver::CtlOutcome outcome = kdriver::runCtl(line);
    if (outcome.status != 0) {
        // Marks the test failed but lets it go on, so the caller must expect a null json.
        ADD_FAILURE() << "tidewell-ctl failed: " << outcome.error;
        return nullptr;
    }
    return nlohmann::json::parse(outcome.output);
}

} // namespace tw::testing
