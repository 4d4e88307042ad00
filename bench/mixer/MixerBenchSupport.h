#pragma once
// Mixer windows in a benchmark: the process gets its own runtime and config
// folders, draws offscreen, and opens the mixer's nib and pictures as the
// shell does. The folders go when the process ends.
#include "corefoundation/MainBundle.h"
#include "corefoundation/UserConfigFolder.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/main.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace tw::bench {

class MixerResources {
public:
    MixerResources()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        runtime_ = makeFolder("bench-run-XXXXXX");
        config_ = makeFolder("bench-config-XXXXXX");
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        tw::setMainBundle({"mixer-bench", TW_MIXER_RESOURCES, "Mixer Bench", false});
        if (CreateNibReference(CFSTR("main"), &nibRef) != noErr || !LoadPictures())
            std::abort();
        Str255 geneva;
        CopyCStringToPascal("Geneva", geneva);
        GetFNum(geneva, &font);
    }
    ~MixerResources()
    {
        std::filesystem::remove_all(runtime_);
        std::filesystem::remove_all(config_);
    }
    MixerResources(const MixerResources&) = delete;
    MixerResources& operator=(const MixerResources&) = delete;

private:
    static std::string makeFolder(const char* pattern)
    {
        std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + pattern;
        return mkdtemp(path.data()) ? path : std::string();
    }
    std::string runtime_;
    std::string config_;
};

// Opened once, on first use, for the whole benchmark program. Each call
// also forgets the mix files saved so far, so a new window starts from the
// factory default mix.
inline void openMixerResources()
{
    static MixerResources resources;
    std::filesystem::remove_all(tw::userConfigFolder() + "/Tidewell DSP");
}

// A shown window of one card, the whole document in view.
struct Desk {
    explicit Desk(const std::string& cards) : driver(cards)
    {
        openMixerResources();
        mixer = std::make_unique<MixerWindow>(0);
        SetMonitorDefaults(mixer->monitor);
        mixer->left = 20;
        mixer->top = 40;
        mixer->clientWidth = 2000;
        mixer->clientHeight = 2000;
        mixer->fitWidth = 1;
        mixer->DrawWindow();
        mixer->fitWidth = 0;
        QCoreApplication::processEvents();
    }
    ~Desk() { mixer->SetTimer(false); }
    tw::testing::ScopedDriver driver;
    std::unique_ptr<MixerWindow> mixer;
};

} // namespace tw::bench
