// The Preferences dialog's surface ports over a JACK server of the test's
// own: the pop-ups list the surfaces' ports, a choice is stored by name, and
// the hub connects to it when the dialog closes.
#include "ControlsFixture.h"
#include "JackServer.h"
#include "JackSurface.h"
#include "Polling.h"
#include "PreferencesControls.h"

#include "mixer/remote/MidiHub.h"
#include "tests/remote/PortMenus.h"

#include <memory>

using namespace controlstest;

namespace {

class PreferencesPorts : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        server = std::make_unique<JackServer>();
        REQUIRE_JACK_SERVER(*server);
        JackLock opening(false);
        for (const char* name : {"pad", "desk"}) {
            surfaces.push_back(std::make_unique<tw::surface::JackSurface>(name));
            ASSERT_TRUE(surfaces.back()->ok()) << name;
        }
    }

    void TearDown() override
    {
        hub.stop();
        midiHub = nullptr;
        EnableMidi = 0;
        surfaces.clear();
        server.reset();
        ControlsFixture::TearDown();
    }

    // As at the program's start: the hub's client, no port chosen yet.
    void startHub()
    {
        open(2);
        EnableMidi = 1;
        midiHub = &hub;
        JackLock opening(false);
        hub.start();
        ASSERT_TRUE(pollUntil([] { return MIDIGetNumberOfSources() == 2 && MIDIGetNumberOfDestinations() == 2; },
                              10'000));
    }

    void run(std::function<void()> user)
    {
        mixer->monitorApplied = mixer->monitor;
        JackLock opening(false); // the close starts the hub again
        runDialog(kPreferencesDialog, mixer.get(), PreferencesWindow, user);
    }

    // Whether what the hub sends reaches the surface: markers until one does.
    bool carries(tw::surface::JackSurface& surface)
    {
        tw::surface::Bytes marker = {0xF0, 0x7D, 0x01, 0xF7};
        return pollUntil([&] {
            hub.send_sysex(marker.data(), unsigned(marker.size()));
            surface.poll();
            for (const auto& message : surface.log())
                if (message.bytes == marker)
                    return true;
            return false;
        }, 10'000);
    }

    std::unique_ptr<JackServer> server;
    std::vector<std::unique_ptr<tw::surface::JackSurface>> surfaces;
    MidiHub hub{midi_callback};
};

TEST_F(PreferencesPorts, ChosenPortsAreStoredByNameAndConnectedWhenTheDialogCloses)
{
    startHub();
    ASSERT_EQ(hub.connected, 0) << "no port stored yet";
    std::vector<std::string> inputs, outputs;
    int restartBeforeClose = -1, connectedBeforeClose = -1;
    run([&] {
        inputs = shownItems(kInputMenu);
        outputs = shownItems(kOutputMenu);
        choose(kInputMenu, 2);
        choose(kOutputMenu, 2);
        restartBeforeClose = hub.restart;
        connectedBeforeClose = hub.connected;
    });
    EXPECT_EQ(inputs, (std::vector<std::string>{"pad out", "desk out"}));
    EXPECT_EQ(outputs, (std::vector<std::string>{"pad in", "desk in", "NONE"}));
    EXPECT_EQ(restartBeforeClose, 1);
    EXPECT_EQ(connectedBeforeClose, 0) << "a port change waits for the close";
    EXPECT_EQ(ReadReg("MIDI input ID", 0), 1);
    EXPECT_EQ(preference("MIDI input name"), "desk out");
    EXPECT_EQ(ReadReg("MIDI output ID", 0), 1);
    EXPECT_EQ(ReadReg("No MIDI Out", 0), 0);
    EXPECT_EQ(preference("MIDI output name"), "desk in");
    EXPECT_EQ(hub.restart, 0);
    ASSERT_EQ(hub.connected, 1);
    EXPECT_EQ(hub.source, MIDIGetSource(1));
    EXPECT_EQ(hub.destination, MIDIGetDestination(1));
    EXPECT_TRUE(carries(*surfaces[1]));

    // Reopened, the pop-ups show the stored choice; "NONE" leaves the
    // surface without output after the close.
    int inputShown = 0, outputShown = 0;
    run([&] {
        inputShown = value(kInputMenu);
        outputShown = value(kOutputMenu);
        choose(kOutputMenu, 3);
    });
    EXPECT_EQ(inputShown, 2);
    EXPECT_EQ(outputShown, 2);
    EXPECT_EQ(ReadReg("No MIDI Out", 0), 1);
    EXPECT_EQ(hub.connected, 1);
    EXPECT_EQ(hub.destination, 0u);
}

} // namespace
