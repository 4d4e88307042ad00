/*
 * Gives the mix-file tests a MixerWindow on a one-card ScopedDriver. SetUp installs a key-state
 * reader that answers from the static heldKeys, openMixer builds the driver and then the window on
 * it, and TearDown drops them in the opposite order. The byte helpers read and write big-endian
 * values in a Bytes buffer, and the file helpers reach the config folder of the base class. A test
 * has to call openMixer before it uses mixer or driver, which are null until then.
 */
#pragma once
// A mixer window on a card of the simulated driver, with a config folder of
// its own as the user's Preferences folder, and the keys the test holds.
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"

#include "kdriver/testing/ScopedDriver.h"

#include "ConfigFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Big-endian: the bytes 00 00 49 00 give 0x4900, which is 18688. at() throws when fewer than four
// bytes are left.
inline uint32_t wordAt(const Bytes& b, size_t at)
{
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}
inline uint16_t halfAt(const Bytes& b, size_t at) { return uint16_t(b.at(at) << 8 | b.at(at + 1)); }
inline void putWord(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.at(at + size_t(i)) = uint8_t(v >> (24 - 8 * i));
}
inline void putHalf(Bytes& b, size_t at, uint16_t v)
{
    b.at(at) = uint8_t(v >> 8);
    b.at(at + 1) = uint8_t(v);
}

class MixFixture : public ConfigFolder {
protected:
    using json = nlohmann::json;
    // Static because the reader handed to SetKeyStateReader is a plain function with no fixture to
    // ask; SetUp zeroes it so that no held key carries over into the next test.
    static int heldKeys;
    static int readKeys(int mask) { return heldKeys & mask; }

    void SetUp() override
    {
        ConfigFolder::SetUp();
        heldKeys = 0;
        SetKeyStateReader(readKeys);
        IgnorePosition = 0;
        LinkFaders = 0;
    }
    void TearDown() override
    {
        mixer.reset();
        driver.reset();
        SetKeyStateReader(nullptr);
        IgnorePosition = 0;
        // Objects handed to deleteLater would otherwise wait for an event loop; they go here,
        // before the base class tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ConfigFolder::TearDown();
    }

    // A new mixer window on a one-card driver of the type, named "Desk".
    void openMixer(int cardType, const std::string& extra = "")
    {
        // When a test opens a second mixer, the old window has to go before the driver it runs on.
        mixer.reset();
        driver.reset();
        // extra is pasted right behind the name, so it must begin with a comma to keep the JSON
        // valid.
        driver = std::make_unique<tw::testing::ScopedDriver>(R"([{"type":)" + std::to_string(cardType) +
                                                             R"(,"name":"Desk")" + extra + "}]");
        mixer = std::make_unique<MixerWindow>(0);
        ASSERT_EQ(mixer->hardware.failed, 0);
    }
    // The link found stable, so that a load re-sends everything.
    void lockLink()
    {
        for (int i = 0; i < 4; i++)
            mixer->hardware.BoxLocked();
    }
    json log() { return driver->ctl({"log", "--card", "0", "--clear"}); }
    std::vector<int> cardGains() { return driver->ctl({"gains", "--card", "0"})["gains"].get<std::vector<int>>(); }

    std::string inFolder(const std::string& name) const { return config + "/Tidewell DSP/" + name; }
    static Bytes readFile(const std::string& path)
    {
        // A file that cannot be opened gives an empty vector, just as an empty file does.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void writeFile(const std::string& path, const Bytes& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }

    slider& strip(int n) { return mixer->sliders[n]; }
    int state(int button) { return mixer->buttons[button].state; }

    std::unique_ptr<tw::testing::ScopedDriver> driver;
    std::unique_ptr<MixerWindow> mixer;
};

inline int MixFixture::heldKeys = 0;
