// TVAX Mixer's shell run in-process against a simulated driver with one to
// three cards: the windows it makes and restores, the active card, and the
// default mix files its shut-down leaves.
#include "deviceif/notifier.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/shell/Preferences.h"
#include "mixer/shell/main.h"

#include "UserFolders.h"
#include "WindowTestSupport.h"
#include "carbon/Carbon.h"
#include "carbon/ControlRef.h"
#include "carbon/KeyCodes.h"
#include "corefoundation/MainBundle.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mach/HostClock.h"

#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// 30 ms in nanoseconds, the unit ManualClock advances by.
constexpr uint64_t kTick = 30'000'000;
constexpr uintmax_t kMixFileSize = 17664;

// Builds one JSON object for the driver's card list: card(0, "A") gives {"type":0,"name":"A"}. The
// name goes in unescaped, so it must not contain quotes or backslashes.
std::string card(int type, const std::string& name) { return R"({"type":)" + std::to_string(type) + R"(,"name":")" + name + "\"}"; }

// Runs the whole program inside the test process, with its own user folders and a clock that
// stands still until ticks moves it. Because the folders last for the test and not for one launch,
// settings stored by one launch are seen by the next.
class MixerLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders = std::make_unique<UserFolders>("tvax-mixer");
        tw::setMainBundle({"tvax-mixer", TW_MIXER_RESOURCES, "TVAX Mixer", false});
        tw::setHostClock(&clock);
    }
    void TearDown() override
    {
        // Done here and not in the test, so a held key is let go even when a test stops early. The
        // clock is a member, so the global pointer to it is cleared before the fixture is
        // destroyed.
        tw::holdModifiersForTesting(std::nullopt);
        tw::setHostClock(nullptr);
        folders.reset();
    }

    // Runs the program; scenario runs inside its event loop, after the
    // application-shown event, and should end with a quit.
    int launch(std::function<void()> scenario)
    {
        // Reset for every launch, since a test may start the program several times.
        ran = false;
        // Posted twice, so that it comes after the application-shown event;
        // dropped with the context when the loop never ran.
        QObject context;
        QTimer::singleShot(0, &context, [this, &context, scenario] {
            QMetaObject::invokeMethod(
                &context,
                [this, scenario] {
                    ran = true;
                    scenario();
                },
                Qt::QueuedConnection);
        });
        // Blocks until the program has quit, so the locals that the scenario captured by reference
        // stay alive for as long as it can run. The windows are gone afterwards, so their state
        // has to be read inside the scenario.
        return MixerApplicationMain();
    }

    // Runs the due timers after every step, as a live event loop would, and not once after a
    // single long jump.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.advance(kTick);
            tw::runDueEventLoopTimers();
        }
    }


    // Files are numbered from 1 while cards are indexed from 0, so card 0 saves to default1.mix.
    fs::path mixFile(int n) const { return folders->config() / "Tidewell DSP" / ("default" + std::to_string(n) + ".mix"); }
    // A missing file counts as 0 bytes, so one comparison covers both existence and size.
    uintmax_t mixFileSize(int n) const { return fs::exists(mixFile(n)) ? fs::file_size(mixFile(n)) : 0; }

    // Asks for both the window's own flag and its real visibility, so a window where the two
    // disagree counts as not shown. Null is accepted.
    static bool shown(CWindow* window) { return window && !window->hidden && IsWindowVisible(window->window); }
    static void quit() { QuitApplicationEventLoop(); }

    tw::ManualClock clock;
    std::unique_ptr<UserFolders> folders;
    bool ran = false;
};

} // namespace

// An empty card list ends the program before the event loop, with a result of 0. The scenario
// still quits, so the test would end even if a loop did start. Nothing may be left on disk or in
// the globals.
TEST_F(MixerLaunch, WithoutACardItEndsAtOnce)
{
    tw::testing::ScopedDriver driver("[]");
    EXPECT_EQ(launch([] { quit(); }), 0);
    EXPECT_FALSE(ran) << "no event loop runs";
    EXPECT_FALSE(fs::exists(folders->config() / "Tidewell DSP"));
    EXPECT_EQ(gMixerWindow[0], nullptr);
    EXPECT_EQ(nibRef, nullptr) << "everything it made is released";
    EXPECT_EQ(bitmap[0], nullptr);
}

// Every card gets a window object at launch, but only the active card's mixer is put on screen.
// Saving does not depend on that: the windows that never showed write their mix files at quit as
// well.
TEST_F(MixerLaunch, OneWindowPerCardTheActiveOneShownAndEveryMixSavedAtQuit)
{
    tw::testing::ScopedDriver driver("[" + card(0, "Studio") + "," + card(3, "Live") + "," + card(4, "Desk") + "]");
    EXPECT_EQ(launch([&] {
                  EXPECT_EQ(NumDevs, 3);
                  for (int i = 0; i < 3; ++i)
                      ASSERT_NE(gMixerWindow[i], nullptr);
                  EXPECT_STREQ(gMixerWindow[1]->hardware.cardName, "Live");
                  EXPECT_EQ(gMixerWindow[2]->hardware.cardType, 4);
                  EXPECT_EQ(gCard, 0);
                  // First launch: only the active card's mixer window.
                  EXPECT_TRUE(shown(gMixerWindow[0]));
                  EXPECT_FALSE(shown(gMixerWindow[1]));
                  EXPECT_FALSE(shown(gMixerWindow[0]->matrix.get()));
                  quit();
              }),
              0);
    EXPECT_TRUE(ran);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(mixFileSize(n), kMixFileSize) << n;
    EXPECT_EQ(ReadReg("Mixer (Studio)"), 1);
    EXPECT_EQ(ReadReg("Mixer (Live)"), 0) << "never shown, never stored";
    EXPECT_EQ(gMixerWindow[0], nullptr);
}

TEST_F(MixerLaunch, AStoredCardOutsideTheCardsSelectsTheFirst)
{
    // With two cards the valid indexes are 0 and 1. The value just past the end, one far past it
    // and a negative one all fall back to 0, and the last case shows that a valid index is kept.
    tw::testing::ScopedDriver driver("[" + card(2, "Rack") + "," + card(1, "Stage") + "]");
    struct Case {
        int stored;
        int active;
    };
    for (const Case c : {Case{2, 0}, Case{5, 0}, Case{-1, 0}, Case{1, 1}}) {
        WriteReg("Card", c.stored);
        // The previous launch stored the window it showed. Both keys are cleared so that the
        // active card alone decides what comes up.
        WriteReg("Mixer (Rack)", 0);
        WriteReg("Mixer (Stage)", 0);
        int active = -1;
        bool secondShown = false;
        EXPECT_EQ(launch([&] {
                      active = gCard;
                      secondShown = shown(gMixerWindow[1]);
                      quit();
                  }),
                  0);
        EXPECT_EQ(active, c.active) << c.stored;
        EXPECT_EQ(secondShown, c.active == 1) << "the active card's window comes up first";
    }
}

TEST_F(MixerLaunch, TheRememberedWindowsComeBack)
{
    tw::testing::ScopedDriver driver("[" + card(0, "A") + "," + card(2, "B") + "]");
    struct Case {
        const char* name;
        int mixerA, matrixA, mixerB, matrixB;
        const char* last;
        bool wantMixerA, wantMatrixA, wantMixerB, wantMatrixB;
    };
    // The window keys come first, and a matrix can return without its mixer. If no key is 1, the
    // last window's name decides, and it can pick a card other than the active one. If that names
    // no present card, the active card's mixer is shown. A key of -1 is treated like 0.
    const Case cases[] = {
        {"only a matrix key", 0, 1, 0, 0, "", false, true, false, false},
        {"both of B", 0, 0, 1, 1, "", false, false, true, true},
        {"-1 counts as not shown", -1, 0, 0, 0, "", true, false, false, false},
        {"last window of a card that is gone", 0, 0, 0, 0, "Mixer (Gone)", true, false, false, false},
        {"last window names B's matrix", 0, 0, 0, 0, "Matrix (B)", false, false, false, true},
        {"last window names B's mixer", 0, 0, 0, 0, "Mixer (B)", false, false, true, false},
    };
    for (const Case& c : cases) {
        // All the keys are written for each case, because the launch before has stored its own
        // state in the same folder.
        WriteReg("Mixer (A)", c.mixerA);
        WriteReg("Matrix (A)", c.matrixA);
        WriteReg("Mixer (B)", c.mixerB);
        WriteReg("Matrix (B)", c.matrixB);
        WriteReg("last window", c.last);
        bool seen[4] = {};
        EXPECT_EQ(launch([&] {
                      seen[0] = shown(gMixerWindow[0]);
                      seen[1] = shown(gMixerWindow[0]->matrix.get());
                      seen[2] = shown(gMixerWindow[1]);
                      seen[3] = shown(gMixerWindow[1]->matrix.get());
                      quit();
                  }),
                  0);
        EXPECT_EQ(seen[0], c.wantMixerA) << c.name;
        EXPECT_EQ(seen[1], c.wantMatrixA) << c.name;
        EXPECT_EQ(seen[2], c.wantMixerB) << c.name;
        EXPECT_EQ(seen[3], c.wantMatrixB) << c.name;
    }
}

// The name is stored only when the last visible window goes away. Hiding the mixer while the
// matrix shows leaves it empty; hiding the matrix then stores that one, and this is the window
// that showing the application brings back.
TEST_F(MixerLaunch, HidingTheLastWindowRemembersItAndShowingTheApplicationRestoresIt)
{
    tw::testing::ScopedDriver driver("[" + card(0, "A") + "]");
    EXPECT_EQ(launch([&] {
                  MixerWindow* mixer = gMixerWindow[0];
                  mixer->matrix->ShowMatrix();
                  mixer->HideWindow();
                  char last[kRegStringSize];
                  ReadReg("last window", last);
                  EXPECT_STREQ(last, "") << "the matrix still shows";
                  EXPECT_EQ(any_window_visible(), 1);
                  // Show does not set the flag, so hidden is changed first, as everywhere this
                  // call is used.
                  mixer->matrix->hidden = 1;
                  mixer->matrix->Show(false);
                  ReadReg("last window", last);
                  EXPECT_STREQ(last, "Matrix (A)");
                  EXPECT_EQ(any_window_visible(), 0);

                  ProcessSerialNumber self;
                  GetCurrentProcess(&self);
                  // Hiding and showing the process is what triggers the restore. The checks follow
                  // directly, with no turn of the event loop in between.
                  ShowHideProcess(&self, false);
                  ShowHideProcess(&self, true);
                  EXPECT_TRUE(shown(mixer->matrix.get())) << "restored from the last window";
                  EXPECT_FALSE(shown(mixer));
                  quit();
              }),
              0);
}

TEST_F(MixerLaunch, SwitchingCardsHidesTheOldWindowUnlessControlIsHeld)
{
    tw::testing::ScopedDriver driver("[" + card(0, "A") + "," + card(4, "B") + "]");
    EXPECT_EQ(launch([&] {
                  // The arguments are the old card and the new one. A switch changes gCard and the
                  // stored value together, then swaps the visible window.
                  SetCard(0, 1);
                  EXPECT_EQ(gCard, 1);
                  EXPECT_EQ(ReadReg("Card"), 1);
                  EXPECT_FALSE(shown(gMixerWindow[0]));
                  EXPECT_TRUE(shown(gMixerWindow[1]));
                  // With Control held the new card's window comes up and the old one stays, but
                  // the active card is still switched and stored. TearDown releases the key.
                  tw::holdModifiersForTesting(Qt::ControlModifier);
                  SetCard(1, 0);
                  EXPECT_TRUE(shown(gMixerWindow[0]));
                  EXPECT_TRUE(shown(gMixerWindow[1]));
                  EXPECT_EQ(ReadReg("Card"), 0);
                  quit();
              }),
              0);
}

namespace {

// A card's mixer window that keeps the commands and keys it is given.
class RecordingMixer : public MixerWindow {
public:
    using MixerWindow::MixerWindow;
    void MenuBar(int command) override { commands.push_back(command); }
    void KeyDown(char key) override { keys.push_back(key); }
    std::vector<int> commands;
    std::vector<char> keys;
};

// Takes over the event and releases it after sending. The application target is used because no
// window is named: the program itself has to choose the receiver.
void sendToApplication(EventRef event)
{
    SendEventToEventTarget(event, GetApplicationEventTarget());
    ReleaseEvent(event);
}

} // namespace

TEST_F(MixerLaunch, CommandsAndKeysGoToTheActiveCardsWindow)
{
    tw::testing::ScopedDriver driver("[" + card(0, "A") + "," + card(4, "B") + "]");
    // Makes the second card active, so code that always used the first window would be caught.
    WriteReg("Card", 1);
    EXPECT_EQ(launch([&] {
                  ASSERT_EQ(gCard, 1);
                  RecordingMixer first(0), second(1);
                  MixerWindow* made[2] = {gMixerWindow[0], gMixerWindow[1]};
                  // The recorders take the places of the real windows in the global array, where
                  // the application's handlers look up the active one.
                  gMixerWindow[0] = &first;
                  gMixerWindow[1] = &second;
                  EventRef command = nullptr;
                  CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, kEventAttributeNone, &command);
                  const HICommand inputs = {kHICommandFromMenu, 'inpu', {nullptr, 0}};
                  SetEventParameter(command, kEventParamDirectObject, typeHICommand, sizeof inputs, &inputs);
                  sendToApplication(command);
                  EventRef key = nullptr;
                  CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, kEventAttributeNone, &key);
                  const char m = 'm';
                  const UInt32 code = 46;
                  SetEventParameter(key, kEventParamKeyMacCharCodes, typeChar, 1, &m);
                  SetEventParameter(key, kEventParamKeyCode, typeUInt32, sizeof code, &code);
                  sendToApplication(key);
                  // The real windows go back before the scenario ends. The recorders are locals,
                  // and the shut-down that follows works through this array.
                  gMixerWindow[0] = made[0];
                  gMixerWindow[1] = made[1];
                  EXPECT_TRUE(first.commands.empty());
                  EXPECT_EQ(second.commands, std::vector<int>{'inpu'});
                  EXPECT_EQ(second.keys, std::vector<char>{'m'});
                  quit();
              }),
              0);
}

// The scenario never quits by itself: once the driver's removal has been noticed, a timer tick has
// to end the program, and by the normal route, so both mixes are saved, including the one of the
// card that was taken away.
TEST_F(MixerLaunch, TheDriversEndEndsItAtTheNextTickWithEveryMixSaved)
{
    tw::testing::ScopedDriver driver("[" + card(0, "A") + "," + card(2, "B") + "]");
    // Ends the loop should the tick not end it.
    QTimer fallback;
    fallback.setSingleShot(true);
    bool fellBack = false;
    QObject::connect(&fallback, &QTimer::timeout, [&] {
        fellBack = true;
        quit();
    });
    EXPECT_EQ(launch([&] {
                  driver.ctl({"remove-card", "1"});
                  // The termination arrives on the main run loop, in the driver's own time.
                  QTimer giveUp;
                  // Bounds the wait at ten seconds. The timer is also an event, so it wakes the
                  // blocking processEvents call when nothing else arrives.
                  giveUp.setSingleShot(true);
                  giveUp.start(10000);
                  while (!resetHandler->removed && giveUp.isActive())
                      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                  ASSERT_TRUE(resetHandler->removed);
                  // Four ticks are 120 ms. Three would be 90, short of the 100 ms a window timer
                  // waits before its first call.
                  ticks(4);
                  // Started last, so its five seconds cover only the way out. If it fires, the
                  // loop still ends and fellBack reports the failure.
                  fallback.start(5000);
              }),
              0);
    EXPECT_FALSE(fellBack);
    EXPECT_EQ(gMixerWindow[0], nullptr) << "shut down";
    EXPECT_EQ(mixFileSize(1), kMixFileSize);
    EXPECT_EQ(mixFileSize(2), kMixFileSize);
}

// The signal is the only thing that ends this scenario. A result of 0 and a saved mix show that it
// went through the regular shut-down and did not kill the process.
TEST_F(MixerLaunch, SigtermQuitsAsTheQuitCommandDoes)
{
    tw::testing::ScopedDriver driver("[" + card(3, "A") + "]");
    EXPECT_EQ(launch([] { std::raise(SIGTERM); }), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(gMixerWindow[0], nullptr) << "shut down";
    EXPECT_EQ(mixFileSize(1), kMixFileSize);
}

// Two windows of different cards and kinds are open together, and each step must move only the
// window that owns the bar. The steps are the usual 32 across and 12 down.
TEST_F(MixerLaunch, EachScrollBarScrollsItsOwnWindow)
{
    tw::testing::ScopedDriver driver("[" + card(0, "A") + "," + card(2, "B") + "]");
    EXPECT_EQ(launch([&] {
                  MixerWindow* second = gMixerWindow[1];
                  MixerMatrix* matrix = gMixerWindow[0]->matrix.get();
                  second->DrawWindow();
                  matrix->ShowMatrix();
                  for (CWindow* window : {static_cast<CWindow*>(second), static_cast<CWindow*>(matrix)}) {
                      // Made smaller than the document, so that both bars have somewhere to go.
                      // The new sizes take effect only with UpdateWindow, which sets the ranges.
                      window->clientWidth = 200;
                      window->clientHeight = 100;
                      window->UpdateWindow();
                  }
                  // Acts on the Qt widget as a click on the arrow would, so the path from the
                  // control to its window is part of what is tested.
                  auto step = [](ControlRef bar) {
                      qobject_cast<QScrollBar*>(tw::widgetOf(bar))->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                  };
                  step(second->hScroll);
                  EXPECT_EQ(second->hPos, 32);
                  EXPECT_EQ(gMixerWindow[0]->hPos, 0);
                  EXPECT_EQ(matrix->hPos, 0);
                  step(second->vScroll);
                  EXPECT_EQ(second->vPos, 12);
                  step(matrix->vScroll);
                  EXPECT_EQ(matrix->vPos, 12);
                  EXPECT_EQ(second->vPos, 12);
                  quit();
              }),
              0);
}

TEST_F(MixerLaunch, ThePreferencesDialogMakesItsWindowsCardTheActiveOne)
{
    tw::testing::ScopedDriver driver("[" + card(0, "A") + "," + card(4, "B") + "]");
    EXPECT_EQ(launch([&] {
                  ASSERT_EQ(gCard, 0);
                  bool modal = false;
                  // Queued first because Dialog blocks until the window closes. The flag stays
                  // false unless the Preferences window is the modal one at that moment.
                  QTimer::singleShot(0, [&modal] {
                      modal = QApplication::activeModalWidget() == tw::widgetOf(PreferencesWindow);
                      closeWindow(PreferencesWindow);
                  });
                  // Opened from the second card's window while the first card is active. The
                  // switch is for the running program only: gCard becomes 1 and the stored card
                  // stays 0, unlike with SetCard.
                  gMixerWindow[1]->Dialog(kPreferencesDialog, gMixerWindow[1]);
                  EXPECT_TRUE(modal);
                  EXPECT_EQ(gCard, 1);
                  EXPECT_EQ(ReadReg("Card"), 0) << "not stored";
                  // Closing only hides the dialog; the window itself still exists and can be
                  // asked.
                  EXPECT_FALSE(IsWindowVisible(PreferencesWindow));
                  quit();
              }),
              0);
}
