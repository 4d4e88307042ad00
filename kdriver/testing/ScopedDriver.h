#pragma once
// A simulated driver on a thread of the test process, on a socket in a fresh
// 0700 folder; TIDEWELL_DRIVER points at it while the object lives.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw::kdriver {
class DriverServer;
}

namespace tw::testing {

class ScopedDriver {
public:
    // cardsJson: a JSON list of cards as for `tidewell-driverd --cards`; empty: the default card.
    explicit ScopedDriver(const std::string& cardsJson = "");
    ~ScopedDriver();                       // stops the server, restores TIDEWELL_DRIVER
    ScopedDriver(const ScopedDriver&) = delete;
    ScopedDriver& operator=(const ScopedDriver&) = delete;
    const std::string& socketPath() const; // TIDEWELL_DRIVER is set to it while the object lives
    // The driver goes, closing every connection as a killed one would, and a
    // new one with these cards serves the same socket.
    void restart(const std::string& cardsJson = "");
    // Runs a tidewell-ctl command in-process (same code as the tool) against this driver and
    // returns its JSON output; a failing command is ADD_FAILURE()d and returns a null json.
    nlohmann::json ctl(const std::vector<std::string>& args);

private:
    std::string folder_;
    std::string socketPath_;
    std::optional<std::string> savedDriver_;
    std::unique_ptr<kdriver::DriverServer> server_;
};

} // namespace tw::testing
