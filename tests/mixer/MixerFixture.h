#pragma once
// A mixer window of card 0 on an in-process simulated driver, with the nib
// and pictures open as the shell opens them, on a clock that moves only when
// the test moves it (so the window's timer fires only when asked).
#include "kdriver/testing/ScopedDriver.h"
#include "corefoundation/UserConfigFolder.h"
#include "mach/HostClock.h"
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"
#include "tests/gain/BareMix.h"
#include "tests/shell/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mixertest {

constexpr uint64_t kMillisecond = 1'000'000;

// The cards of a driver: one card of the type, named "Desk".
inline std::string oneCard(int type, const std::string& extra = "")
{
    return R"([{"type":)" + std::to_string(type) + R"(,"name":"Desk")" + extra + "}]";
}

inline uint32_t pixelOf(const BitMap* bits, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(bits->baseAddr + y * bits->rowBytes)[x] & 0xFFFFFF;
}

// The picture's pixel at (x, y).
inline uint32_t picturePixel(int picture, int x, int y) { return pixelOf(*bitmap[picture], x, y); }

class MixerFixture : public testing::Test {
protected:
    static int heldKeys;
    static int readKeys(int mask) { return heldKeys & mask; }

    // The driver's cards; the window is made by makeWindow(), from the
    // factory default mix (what an earlier test saved is gone).
    void startDriver(const std::string& cards)
    {
        std::filesystem::remove_all(tw::userConfigFolder() + "/Tidewell DSP");
        tw::setHostClock(&clock);
        heldKeys = 0;
        SetKeyStateReader(readKeys);
        openShellResources();
        driver = std::make_unique<tw::testing::ScopedDriver>(cards);
    }
    // A driver of one card of the type, after the settings of set
    // ("upper-inputs=absent", ...).
    void startCard(int type, const std::string& extra = "", const std::vector<std::string>& set = {})
    {
        startDriver(oneCard(type, extra));
        if (set.empty())
            return;
        std::vector<std::string> args = {"set", "0"};
        args.insert(args.end(), set.begin(), set.end());
        driver->ctl(args);
    }
    void makeWindow()
    {
        mixer = std::make_unique<MixerWindow>(0);
        startBareMix(*mixer);
        gMixerWindow[0] = mixer.get();
        NumDevs = 1;
    }
    // Shown at a place of the screen, the whole document in view.
    void show()
    {
        mixer->left = 20;
        mixer->top = 40;
        mixer->clientWidth = 2000;
        mixer->clientHeight = 2000;
        mixer->fitWidth = 1;
        mixer->DrawWindow();
        mixer->fitWidth = 0;
        drainQtEvents();
    }
    void TearDown() override
    {
        gMixerWindow[0] = nullptr;
        NumDevs = 0;
        mixer.reset();
        driver.reset();
        drainQtEvents();
        SetKeyStateReader(nullptr);
        tw::setHostClock(nullptr);
    }

    slider& strip(int n) { return mixer->sliders[n]; }
    const BitMap* port() { return GetPortBitMapForCopyBits(GetWindowPort(mixer->window)); }
    // The pixel at a document position (nothing is scrolled in these tests).
    uint32_t pixel(int x, int y) { return pixelOf(port(), x - mixer->hPos, y - mixer->vPos); }
    // True when the w x h rectangle at document (x, y) shows the picture's
    // rectangle at (sx, sy).
    bool shows(int x, int y, int w, int h, int picture, int sx, int sy)
    {
        for (int dy = 0; dy < h; ++dy)
            for (int dx = 0; dx < w; ++dx)
                if (pixel(x + dx, y + dy) != picturePixel(picture, sx + dx, sy + dy))
                    return false;
        return true;
    }
    QImage portImage()
    {
        const BitMap* bits = port();
        const QImage view(reinterpret_cast<const uchar*>(bits->baseAddr), bits->bounds.right - bits->bounds.left,
                          bits->bounds.bottom - bits->bounds.top, bits->rowBytes, QImage::Format_RGB32);
        return view.copy();
    }
    // Steps the clock by one timer interval and runs what is due.
    int tick(int count = 1)
    {
        int fired = 0;
        for (int i = 0; i < count; ++i) {
            clock.advance(30 * kMillisecond);
            fired += tw::runDueEventLoopTimers();
        }
        return fired;
    }
    // The window's timer runs from 0.1 s after construction.
    void firstTick()
    {
        clock.advance(100 * kMillisecond);
        tw::runDueEventLoopTimers();
    }

    tw::ManualClock clock;
    std::unique_ptr<tw::testing::ScopedDriver> driver;
    std::unique_ptr<MixerWindow> mixer;
};

inline int MixerFixture::heldKeys = 0;

} // namespace mixertest
