// TVAX Settings run in-process against a simulated driver: what reaches the
// cards at launch, on a user's change and at quit, and how it ends.
#include "UserFolders.h"
#include "settings/ControlAccess.h"
#include "settings/SettingsApplication.h"
#include "settings/SettingsState.h"
#include "settings/SettingsTabs.h"

#include "corefoundation/CFPreferences.h"
#include "corefoundation/MainBundle.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mach/HostClock.h"
#include "carbon/Carbon.h"
#include "carbon/CarbonApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTabBar>
#include <QDeadlineTimer>
#include <QImage>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The manual clock counts nanoseconds, and this is one interval of the status poll.
constexpr uint64_t kSecond = 1'000'000'000;

// A card of the type at a firmware revision that TVAX Settings accepts,
// unless extra names another.
std::string card(int type, const std::string& name, const std::string& extra = "")
{
    // Type 3 needs 160 and type 2 needs 120, while the other types are accepted at 60.
    const int revision = type == 3 ? 160 : type == 2 ? 120 : 60;
    // extra begins with its own comma and is pasted in as it is. If it names a revision the
    // default is left out, so the key does not appear twice: card(0, "Old", R"(,"revision":50)")
    // ends in "name":"Old","revision":50}.
    const std::string fields = extra.find("revision") == std::string::npos
                                   ? R"(,"revision":)" + std::to_string(revision) + extra
                                   : extra;
    return R"({"type":)" + std::to_string(type) + R"(,"name":")" + name + '"' + fields + "}";
}

// Each test has its own preferences and runtime folders and a clock that
// only moves when told.
class SettingsLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders = std::make_unique<UserFolders>("tvax-settings");
        folder = folders->root;
        tw::setMainBundle({"tvax-settings", TW_SETTINGS_RESOURCES, "TVAX Settings", false});
        tw::setHostClock(&clock);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture, so the global pointer to it must be cleared before
        // the fixture is destroyed.
        tw::setHostClock(nullptr);
        folders.reset();
    }

    // Runs the program; scenario runs inside its event loop and should end
    // with a quit (or let the program end itself).
    int launch(std::function<void()> scenario)
    {
        // Posted twice so that it comes after the application-shown event,
        // which the loop posts as it starts.
        // A scenario stopped by a failed assertion ends the program too.
        auto run = [scenario] {
            scenario();
            if (::testing::Test::HasFatalFailure())
                QuitApplicationEventLoop();
        };
        // run is captured by value, so the queued call has its own copy after the timer's function
        // has returned.
        QTimer::singleShot(0, [run] { QMetaObject::invokeMethod(qApp, run, Qt::QueuedConnection); });
        // Returns when the program has ended, so a scenario may capture the test's local variables
        // by reference. The result is the program's exit code.
        return SettingsApplicationMain(0, nullptr);
    }

    // One second of the poll.
    void tick()
    {
        // The clock stands still between ticks, so the poll becomes due here and its work is done
        // before tick returns. A scenario can therefore check labels and log straight afterwards.
        clock.advance(kSecond);
        tw::runDueEventLoopTimers();
    }

    static void quit() { QuitApplicationEventLoop(); }

    tw::ManualClock clock;
    std::unique_ptr<UserFolders> folders;
    fs::path folder;
};

// Keeps the entries of one kind in the order the driver logged them. Without a match the result is
// an empty array and not null, so it can be compared and counted.
json kinds(const json& log, const std::string& kind)
{
    json out = json::array();
    for (const json& entry : log)
        if (entry["kind"] == kind)
            out.push_back(entry);
    return out;
}

// The log entry expected when a card's control word is written to address 16. JSON objects compare
// by key, so the order of the fields does not matter.
json registerWrite(int cardIndex, uint32_t value)
{
    return json{{"card", cardIndex}, {"kind", "register"}, {"address", 16}, {"value", value}};
}

int storedInt(const char* key)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
    CFPropertyListRef value = CFPreferencesCopyAppValue(name, kCFPreferencesCurrentApplication);
    CFRelease(name);
    // Stays as the result when the key is missing or holds something other than a number.
    // FifthCardIsNeverOpened relies on it to show that a key was not written.
    int result = -12345;
    if (value) {
        if (CFGetTypeID(value) == CFNumberGetTypeID())
            CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &result);
        // The Copy call hands over a reference that must be released, but a missing key gives
        // null, which CFRelease does not accept.
        CFRelease(value);
    }
    return result;
}

// Takes over the caller's reference to value and releases it, so pass a freshly created object and
// do not use it afterwards.
void store(const char* key, CFPropertyListRef value)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
    CFPreferencesSetAppValue(name, value, kCFPreferencesCurrentApplication);
    // Writes the value through to the stored preferences, where the next launch looks for it.
    CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
    CFRelease(name);
    CFRelease(value);
}

// Made 64 bits wide so that a test can also store values that fit no control word, such as 1 <<
// 40.
CFNumberRef number(int64_t value) { return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value); }

// The widget of a control shown on screen.
template <typename Widget>
Widget* controlWidget(int id)
{
    // The panes of other tabs keep their widgets, so visibility decides as well as the number. A
    // widget without the property reads as 0, a number no test asks for. The result is null if the
    // control is hidden or of another type.
    for (QWidget* w : QApplication::allWidgets())
        if (w->property("controlId").toInt() == id && w->isVisible())
            if (auto typed = qobject_cast<Widget*>(w))
                return typed;
    return nullptr;
}

QTabWidget* tabWidget()
{
    // A tab widget in a hidden window is passed over, so after the close box this finds nothing.
    for (QWidget* w : QApplication::allWidgets())
        if (auto tabs = qobject_cast<QTabWidget*>(w); tabs && tabs->window()->isVisible())
            return tabs;
    return nullptr;
}

// Gives an empty list when no window with tabs is on screen.
QStringList tabTitles()
{
    QStringList titles;
    if (QTabWidget* tabs = tabWidget())
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
    return titles;
}

TEST_F(SettingsLaunch, WritesWordsChangesAndStoresThem)
{
    tw::testing::ScopedDriver driver("[" + card(0, "Studio") + "," + card(3, "Live") + "]");
    json launchLog, changeLog;
    EXPECT_EQ(launch([&] {
                  // Reading the log also empties it. What comes back here was written during
                  // launch, and the next read holds the change alone.
                  launchLog = driver.ctl({"log", "--clear"});
                  // The first card, a Lumaport: its sync reference popup.
                  QComboBox* sync = controlWidget<QComboBox>(102);
                  ASSERT_NE(sync, nullptr);
                  // Combo box indexes start at 0 and the control's items at 1, hence the + 1 here
                  // and in the tests below.
                  EXPECT_EQ(sync->currentIndex() + 1, 2); // code 1 of the default word
                  sync->setFocus();
                  QTest::keyClick(sync, Qt::Key_Down); // item 3: code 2
                  changeLog = driver.ctl({"log", "--clear"});
                  quit();
              }),
              0);

    // Neither card has a stored word, so both get the default 0x01004000, in card order.
    EXPECT_EQ(kinds(launchLog, "register"), json::array({registerWrite(0, 0x01004000), registerWrite(1, 0x01004000)}));
    // DDS is off, which is sent as frequency 0, and it goes to the 4830 alone.
    EXPECT_EQ(kinds(launchLog, "dds"), json::array({json{{"card", 1}, {"kind", "dds"}, {"frequency", 0}}}));
    // The next item changes the word from 0x01004000 to 0x01014000. Card 1 gets no register write,
    // because the control belongs to the card shown.
    EXPECT_EQ(kinds(changeLog, "register"), json::array({registerWrite(0, 0x01014000)}));
    // A card command also resends the DDS frequency while a 4830 card is there.
    EXPECT_EQ(kinds(changeLog, "dds").size(), 1u);

    // Preference keys count cards from 1, while the driver's log counts them from 0.
    EXPECT_EQ(storedInt("Card1"), 0x01014000);
    EXPECT_EQ(storedInt("Card2"), 0x01004000);
    EXPECT_EQ(storedInt("DDS"), 0);

    // The next launch writes the stored words.
    store("Card2", number(int32_t(0x81004001)));
    EXPECT_EQ(launch([&] {
                  launchLog = driver.ctl({"log", "--clear"});
                  quit();
              }),
              0);
    // Card 0 starts with the word changed in the first launch. The word for card 1 was stored as a
    // negative number, and its bit pattern is what reaches the register.
    EXPECT_EQ(kinds(launchLog, "register"), json::array({registerWrite(0, 0x01014000), registerWrite(1, 0x81004001)}));
}

QString labelText(int id)
{
    QLabel* label = controlWidget<QLabel>(id);
    // A missing control yields a readable text instead of a null pointer, so the comparison fails
    // and names the control.
    return label ? label->text() : QString("<no control %1>").arg(id);
}

// A click on a tab, as the user makes it.
void chooseTab(int index)
{
    QTabWidget* tabs = tabWidget();
    // A failed assertion leaves this function only. The calling scenario goes on, and launch()
    // ends the program once the scenario returns.
    ASSERT_NE(tabs, nullptr);
    // Clicking the middle of the tab goes through the same handling as a user's click, which
    // setCurrentIndex would bypass.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

TEST_F(SettingsLaunch, TabsShowEachCardsWordAndStatus)
{
    tw::testing::ScopedDriver driver("[" + card(0, "Studio") + "," + card(2, "Rack") + "]");
    store("Card1", number(0x01004010)); // clock mode item 2
    store("Card2", number(0x01032000)); // no sync reference code
    EXPECT_EQ(launch([&] {
                  // Control numbers run in hundreds by card type: 101 is on the pane of type 0,
                  // and 301 is its counterpart for type 2.
                  EXPECT_EQ(controlWidget<QComboBox>(101)->currentIndex() + 1, 2);
                  // The status labels are filled by the poll, so a tick must come before they are
                  // read, and again after each change to the simulated card.
                  tick();
                  EXPECT_EQ(labelText(122), " Connected  ");
                  driver.ctl({"set", "0", "link=down"});
                  tick();
                  EXPECT_EQ(labelText(122), "  Detected  ");
                  // With the link down the sample rate label is blanked and does not keep the last
                  // rate.
                  EXPECT_EQ(labelText(113), "         ");

                  chooseTab(1);
                  EXPECT_EQ(gCard, 1);
                  EXPECT_EQ(controlWidget<QComboBox>(301)->currentIndex() + 1, 1);
                  EXPECT_EQ(controlWidget<QComboBox>(302)->currentIndex(), -1); // no item
                  EXPECT_FALSE(controlWidget<QComboBox>(101)); // the Lumaport pane is hidden
                  tick();
                  EXPECT_EQ(labelText(312), "Master");
                  EXPECT_EQ(labelText(313), " 48 kHz  ");

                  chooseTab(2); // About: the status poll stays on the card shown last
                  EXPECT_EQ(gCard, 1);
                  // Tabs are counted from 1 here, so the third tab, index 2 for chooseTab, is 3.
                  EXPECT_EQ(lastTabIndex, 3);
                  quit();
              }),
              0);
}

TEST_F(SettingsLaunch, UnchangedWordsRedrawNothing)
{
    tw::testing::ScopedDriver driver("[" + card(0, "Studio") + "]");
    EXPECT_EQ(launch([&] {
                  tick();
                  QLabel* rate = controlWidget<QLabel>(113);
                  ASSERT_NE(rate, nullptr);
                  EXPECT_EQ(rate->text(), " 48 kHz  ");
                  // A text the program would not write itself: if the next tick redrew the label,
                  // the sample rate would replace it.
                  rate->setText("untouched");
                  tick();
                  EXPECT_EQ(rate->text(), "untouched");
                  // A real change of the status must still be drawn, which shows that the poll was
                  // running all along.
                  driver.ctl({"set", "0", "rate=96000"});
                  tick();
                  EXPECT_EQ(rate->text(), " 96 kHz  ");
                  quit();
              }),
              0);
}

TEST_F(SettingsLaunch, CloseBoxHidesUntilTheApplicationIsShownAgain)
{
    tw::testing::ScopedDriver driver("[" + card(0, "Studio") + "]");
    EXPECT_EQ(launch([&] {
                  QWidget* window = tabWidget()->window();
                  // Closing hides the window and sets the global hide flag, but the program and
                  // its poll go on.
                  window->close();
                  EXPECT_FALSE(window->isVisible());
                  EXPECT_EQ(hide, 1);
                  // Hidden, the poll reads no status: a failing read would end it.
                  driver.ctl({"fail", "0", "3"});
                  tick();
                  // Stands for the desktop asking the running application to show itself again.
                  tw::CarbonApplication::instance().reopen();
                  EXPECT_TRUE(window->isVisible());
                  EXPECT_EQ(hide, 0);
                  tick(); // the read fails now and ends the program
              }),
              0);
}

TEST_F(SettingsLaunch, BoxLinkFollowsTheDisconnectSetting)
{
    tw::testing::ScopedDriver driver("[" + card(1, "Box") + "]");
    store("Card1", number(0x01004001)); // 'Disc' checked, the box is connected
    json firstTick, secondTick;
    EXPECT_EQ(launch([&] {
                  // Throws away what launch wrote, so that the entries read below belong to the
                  // ticks.
                  driver.ctl({"log", "--clear"});
                  tick();
                  // The setting asks for a disconnected box and the status shows a connected one,
                  // so the first tick sends one toggle. By the second tick the two agree and
                  // nothing more is sent.
                  firstTick = kinds(driver.ctl({"log", "--clear"}), "fifo");
                  tick();
                  secondTick = kinds(driver.ctl({"log", "--clear"}), "fifo");
                  quit();
              }),
              0);
    ASSERT_EQ(firstTick.size(), 1u);
    // Only the upper half of the word identifies the toggle; the lower half is left open here.
    EXPECT_EQ(firstTick[0]["word"].get<uint32_t>() >> 16, 0x05BBu);
    EXPECT_TRUE(secondTick.empty()) << secondTick;
}

TEST_F(SettingsLaunch, BoxLinkToggleWaitsOutAFullFifoForAHundredTries)
{
    tw::testing::ScopedDriver driver("[" + card(0, "Box") + "]");
    store("Card1", number(0x01004001));
    json afterFull, afterRetry;
    int delays = 0;
    EXPECT_EQ(launch([&] {
                  driver.ctl({"log", "--clear"});
                  // 130 refusals outlast the 100 tries of the first tick and leave 30 for the
                  // second, whose 31st try is accepted.
                  driver.ctl({"fifo-full", "0", "130"});
                  const int sleepsBefore = clock.sleeps();
                  tick(); // 100 refusals, a tick's wait between two: given up
                  delays = clock.sleeps() - sleepsBefore;
                  afterFull = kinds(driver.ctl({"log", "--clear"}), "fifo");
                  tick(); // 30 more, then taken
                  afterRetry = kinds(driver.ctl({"log", "--clear"}), "fifo");
                  quit();
              }),
              0);
    // There is a wait between two tries but none after the last, so 100 tries make 99 waits.
    EXPECT_EQ(delays, 99);
    EXPECT_TRUE(afterFull.empty()) << afterFull;
    EXPECT_EQ(afterRetry.size(), 1u);
}

TEST_F(SettingsLaunch, DDSTabSetsTheClockOfEvery4830)
{
    // The 4830s are cards 0 and 2 with a Lumaport between them, so the log shows whether the clock
    // goes by card type and not by position.
    tw::testing::ScopedDriver driver("[" + card(3, "A") + "," + card(0, "B") + "," + card(3, "C") + "]");
    store("Frequency Select", number(2));
    store("Card3", number(0x01004010)); // the second 4830 follows its sync reference
    json afterActive, afterCoarse;
    EXPECT_EQ(launch([&] {
                  chooseTab(3); // DDS
                  tick();
                  // The control is inactive while the 4830 that follows its sync reference has a
                  // lock. The lock is set and removed again, so the control is seen to change both
                  // ways.
                  EXPECT_TRUE(IsControlActive(GetControl(2002, gMainWindow)));
                  driver.ctl({"set", "2", "lock.adat1=1"});
                  tick();
                  EXPECT_FALSE(IsControlActive(GetControl(2002, gMainWindow)));
                  driver.ctl({"set", "2", "lock.adat1=0"});
                  tick();
                  EXPECT_TRUE(IsControlActive(GetControl(2002, gMainWindow)));
                  EXPECT_EQ(controlWidget<QComboBox>(2001)->currentIndex() + 1, 2);
                  EXPECT_EQ(labelText(2007), "48000");
                  driver.ctl({"log", "--clear"});
                  // Switching DDS on sends the selected 48000 Hz at once, to both 4830s and not to
                  // card 1.
                  QTest::mouseClick(controlWidget<QCheckBox>(2000), Qt::LeftButton);
                  afterActive = kinds(driver.ctl({"log", "--clear"}), "dds");
                  // The coarse offset has a switch of its own and must be on before the slider can
                  // change the frequency.
                  QTest::mouseClick(controlWidget<QCheckBox>(2005), Qt::LeftButton);
                  QSlider* coarse = controlWidget<QSlider>(2003);
                  coarse->setFocus();
                  QTest::keyClick(coarse, Qt::Key_PageUp); // +100: +0.4 %
                  afterCoarse = kinds(driver.ctl({"log", "--clear"}), "dds");
                  quit();
              }),
              0);
    EXPECT_EQ(afterActive, json::array({json{{"card", 0}, {"kind", "dds"}, {"frequency", 48000}},
                                         json{{"card", 2}, {"kind", "dds"}, {"frequency", 48000}}}));
    // back() needs at least one entry, so an empty log has to stop the test here.
    ASSERT_FALSE(afterCoarse.empty());
    // The log may hold more than one frequency from these steps; the last is the one in force.
    // 48000 * 1.004 is 48192.
    EXPECT_EQ(afterCoarse.back()["frequency"], 48192);
    EXPECT_EQ(storedInt("DDS"), 1);
    EXPECT_EQ(storedInt("Coarse Active"), 1);
    EXPECT_EQ(storedInt("Coarse Fader"), 100);
    EXPECT_EQ(storedInt("Frequency Select"), 2);
}

// The panes of tabList that are on screen.
std::vector<int> visiblePanes()
{
    std::vector<int> shown;
    // tabList[0] holds the number of tabs, and the pane numbers follow from index 1.
    for (int k = 1; k <= tabList[0]; ++k)
        if (controlWidget<QWidget>(tabList[k]))
            shown.push_back(tabList[k]);
    return shown;
}

// Under each tab its own pane, filled from its own card, as the window
// draws it (kept as PNG for a look).
TEST_F(SettingsLaunch, PanesDrawnOffscreen)
{
    // The folder comes from the build. It is created if needed, and an existing one is no error.
    const fs::path shots = TW_SETTINGS_SNAPSHOTS;
    fs::create_directories(shots);
    struct Set {
        std::string cards;
        std::vector<int> panes; // expected under each tab
        std::vector<int> types; // the card of each card tab; -1 for none
    } const sets[2] = {
        {"[" + card(0, "Studio") + "," + card(1, "Stage") + "," + card(2, "Rack") + "," + card(3, "Live") + "]",
         {5001, 5002, 5003, 5004, kDDSPane, kAboutPane},
         {0, 1, 2, 3}},
        {"[" + card(4, "Desk") + "," + card(0, "Old", R"(,"revision":12)") + "]", {5005, kUpdatePane, kAboutPane}, {4, -1}},
    };
    for (const Set& set : sets) {
        // Lives for one round of the loop, so the next set of cards gets a driver of its own.
        tw::testing::ScopedDriver driver(set.cards);
        EXPECT_EQ(launch([&] {
                      QTabWidget* tabs = tabWidget();
                      ASSERT_NE(tabs, nullptr);
                      ASSERT_EQ(tabs->count(), int(set.panes.size()));
                      for (int i = 0; i < tabs->count(); ++i) {
                          chooseTab(i);
                          tick();
                          const QString title = tabs->tabText(i).section(' ', 0, 0);
                          // The whole list is compared, so a second pane left visible under the
                          // chosen one would fail too.
                          EXPECT_EQ(visiblePanes(), std::vector<int>{set.panes[size_t(i)]}) << title.toStdString();
                          // types is shorter than panes: the DDS and About tabs come after the
                          // card tabs and have no card to check.
                          if (size_t(i) < set.types.size()) {
                              EXPECT_EQ(gCard, i);
                              // The model pane's own status texts, drawn from this card.
                              if (set.types[size_t(i)] >= 0) {
                                  // Each model has its rate label at 113 plus 100 times the type,
                                  // so type 3 uses 413. The -1 of the update tab skips this check.
                                  EXPECT_FALSE(labelText(113 + 100 * set.types[size_t(i)]).trimmed().isEmpty())
                                      << title.toStdString();
                              }
                          }
                          const QImage image = tabs->window()->grab().toImage();
                          // The image is measured in device pixels, so this holds at a device
                          // pixel ratio of 1.
                          EXPECT_EQ(image.size(), tabs->window()->size());
                          // A drawn pane has text and frames, not one flat colour.
                          QSet<QRgb> colours;
                          // Every seventh pixel each way, from row 40 down, is sample enough. Text
                          // and frames bring more than eight colours, a plain fill does not.
                          for (int y = 40; y < image.height(); y += 7)
                              for (int x = 0; x < image.width(); x += 7)
                                  colours.insert(image.pixel(x, y));
                          EXPECT_GT(colours.size(), 8) << title.toStdString();
                          // Joining an empty name leaves a separator at the end of the path, so
                          // the file name can simply be appended.
                          image.save(QString::fromStdString((shots / "").string()) +
                                     QString("%1-%2.png").arg(set.panes[size_t(i)]).arg(title));
                      }
                      quit();
                  }),
                  0);
    }
}

// Two cards of one type share its pane; it shows, and its controls edit,
// the word of the card whose tab was chosen last.
TEST_F(SettingsLaunch, SharedPaneFollowsTheCardChosenLast)
{
    tw::testing::ScopedDriver driver("[" + card(0, "One") + "," + card(0, "Two") + "]");
    store("Card1", number(0x01004010)); // clock mode item 2
    store("Card2", number(0x01004000)); // item 1
    json changeLog;
    EXPECT_EQ(launch([&] {
                  EXPECT_EQ(gPaneID[0], gPaneID[1]);
                  QComboBox* clock = controlWidget<QComboBox>(101);
                  ASSERT_NE(clock, nullptr);
                  EXPECT_EQ(clock->currentIndex() + 1, 2);
                  chooseTab(1);
                  // The same widget object is found again, so one pane serves both cards and its
                  // contents were redrawn for the second.
                  EXPECT_EQ(controlWidget<QComboBox>(101), clock);
                  EXPECT_EQ(clock->currentIndex() + 1, 1);
                  driver.ctl({"log", "--clear"});
                  clock->setFocus();
                  QTest::keyClick(clock, Qt::Key_Down); // item 2 on the second card
                  changeLog = driver.ctl({"log", "--clear"});
                  chooseTab(0);
                  EXPECT_EQ(clock->currentIndex() + 1, 2);
                  quit();
              }),
              0);
    // The key press changed the shared popup, but only the card whose tab was chosen last is
    // written.
    EXPECT_EQ(kinds(changeLog, "register"), json::array({registerWrite(1, 0x01004010)}));
    EXPECT_EQ(storedInt("Card1"), 0x01004010);
    // Both words end up equal in different ways: Card1 was stored like this, and Card2 got bit 4
    // from the key press.
    EXPECT_EQ(storedInt("Card2"), 0x01004010);
}

// A DDS command rewrites the word of the card shown last, a Zef too, with
// bit 24 forced on.
TEST_F(SettingsLaunch, DDSCommandRewritesTheCurrentZefsWord)
{
    tw::testing::ScopedDriver driver("[" + card(4, "Zef") + "," + card(3, "Live") + "]");
    // Bit 24 is clear in the stored word, so its presence in the log shows that the program added
    // it.
    store("Card1", number(0x00004000));
    json afterActive;
    EXPECT_EQ(launch([&] {
                  chooseTab(2); // DDS; the Zef stays the current card
                  // Launch has already written both cards, so the log is emptied to leave what the
                  // DDS command writes.
                  driver.ctl({"log", "--clear"});
                  QTest::mouseClick(controlWidget<QCheckBox>(2000), Qt::LeftButton);
                  afterActive = driver.ctl({"log", "--clear"});
                  quit();
              }),
              0);
    EXPECT_EQ(kinds(afterActive, "register"), json::array({registerWrite(0, 0x01004000)}));
    // No frequency was selected in the preferences, and the clock comes out at 44100 Hz.
    EXPECT_EQ(kinds(afterActive, "dds"), json::array({json{{"card", 1}, {"kind", "dds"}, {"frequency", 44100}}}));
}

TEST_F(SettingsLaunch, NoBoxToggleWhileTheDDSTabIsShown)
{
    tw::testing::ScopedDriver driver("[" + card(0, "Box") + "," + card(3, "Live") + "]");
    store("Card1", number(0x01004001)); // 'Disc' checked, the box connected: they differ
    json onDDS, onCard;
    EXPECT_EQ(launch([&] {
                  // The tab has to change before the first tick, because a tick with the card's
                  // own tab in front would send the toggle at once.
                  chooseTab(2); // DDS, before the first tick
                  driver.ctl({"log", "--clear"});
                  tick();
                  tick();
                  onDDS = kinds(driver.ctl({"log", "--clear"}), "fifo");
                  chooseTab(0);
                  tick();
                  onCard = kinds(driver.ctl({"log", "--clear"}), "fifo");
                  quit();
              }),
              0);
    EXPECT_TRUE(onDDS.empty()) << onDDS;
    // The difference between setting and status was not lost. The first tick back on the card's
    // tab settles it with one toggle.
    EXPECT_EQ(onCard.size(), 1u) << onCard;
}

// The 4810 and 4830 have no box: their 'Disc' bit sends no toggle, though
// the status never shows a disconnected box.
TEST_F(SettingsLaunch, NoBoxToggleOnCardsWithoutABox)
{
    tw::testing::ScopedDriver driver("[" + card(2, "Rack") + "," + card(3, "Live") + "]");
    store("Card1", number(0x01004001));
    store("Card2", number(0x01004001));
    json fifo;
    EXPECT_EQ(launch([&] {
                  driver.ctl({"log", "--clear"});
                  tick();
                  tick();
                  // The poll follows the card shown, so each card gets two ticks under its own
                  // tab.
                  chooseTab(1);
                  tick();
                  tick();
                  fifo = kinds(driver.ctl({"log", "--clear"}), "fifo");
                  quit();
              }),
              0);
    EXPECT_TRUE(fifo.empty()) << fifo;
}

TEST_F(SettingsLaunch, NoDDSWithoutA4830)
{
    tw::testing::ScopedDriver driver("[" + card(0, "Studio") + "," + card(2, "Rack") + "]");
    // DDS is stored as on, to show that the setting alone neither adds the tab nor sends a
    // frequency.
    store("DDS", number(1));
    QStringList titles;
    json log;
    EXPECT_EQ(launch([&] {
                  titles = tabTitles();
                  QComboBox* clock = controlWidget<QComboBox>(101);
                  ASSERT_NE(clock, nullptr);
                  clock->setFocus();
                  QTest::keyClick(clock, Qt::Key_Down);
                  tick();
                  // The log was not emptied before, so it holds the writes of launch as well as
                  // the change.
                  log = driver.ctl({"log", "--clear"});
                  quit();
              }),
              0);
    EXPECT_EQ(titles, (QStringList{"Lumaport (Studio)", "TVAX4810 (Rack)", "About"}));
    EXPECT_EQ(kinds(log, "register").size(), 3u); // two at launch, one for the change
    EXPECT_TRUE(kinds(log, "dds").empty()) << log;
}

TEST_F(SettingsLaunch, Bit24IsForcedOnAllBut4830)
{
    tw::testing::ScopedDriver driver("[" + card(4, "Zef") + "," + card(3, "Live") + "]");
    store("Card1", number(0));
    // A stored 0 is a valid word and is not taken for a missing one, which would give 0x01004000.
    store("Card2", number(0));
    json launchLog;
    EXPECT_EQ(launch([&] {
                  launchLog = driver.ctl({"log", "--clear"});
                  quit();
              }),
              0);
    EXPECT_EQ(kinds(launchLog, "register"), json::array({registerWrite(0, 0x01000000), registerWrite(1, 0)}));
    // The word is saved with the forced bit in it, not as it was read.
    EXPECT_EQ(storedInt("Card1"), 0x01000000);
    EXPECT_EQ(storedInt("Card2"), 0);
}

TEST_F(SettingsLaunch, BadPreferencesReadAsMissing)
{
    tw::testing::ScopedDriver driver("[" + card(1, "A") + "," + card(2, "B") + "," + card(4, "C") + "," +
                                     card(0, "D") + "]");
    // Each value is unusable in its own way: a text, -1, a number wider than 32 bits and a
    // fraction. The DDS settings get a text and a -1.
    store("Card1", CFStringCreateWithCString(nullptr, "0x1234", kCFStringEncodingASCII));
    store("Card2", number(-1));
    store("Card3", number(int64_t(1) << 40));
    double half = 2.5;
    store("Card4", CFNumberCreate(nullptr, kCFNumberDoubleType, &half));
    store("Frequency Select", CFStringCreateWithCString(nullptr, "2", kCFStringEncodingASCII));
    store("Coarse Fader", number(-1));
    json launchLog;
    EXPECT_EQ(launch([&] {
                  launchLog = driver.ctl({"log", "--clear"});
                  quit();
              }),
              0);
    // All four cards fall back to the default word; an unusable value is neither converted nor cut
    // to fit.
    EXPECT_EQ(kinds(launchLog, "register"), (json::array({registerWrite(0, 0x01004000), registerWrite(1, 0x01004000),
                                                         registerWrite(2, 0x01004000), registerWrite(3, 0x01004000)})));
    EXPECT_EQ(storedInt("Frequency Select"), 0);
    // -1 would be a possible slider position, but it reads as missing here too, so the fader
    // starts at 0.
    EXPECT_EQ(storedInt("Coarse Fader"), 0);
}

// A preferences file edited by hand may hold a word as an unsigned number.
TEST_F(SettingsLaunch, WordsWrittenUnsignedAreTheirBitPattern)
{
    tw::testing::ScopedDriver driver("[" + card(1, "A") + "," + card(3, "B") + "," + card(0, "C") + "," +
                                     card(3, "D") + "]");
    // Written past the preferences calls, as an editor would do it. The temporary stream closes at
    // the end of the statement, so the file is complete before launch.
    std::ofstream(folder / "config" / "tvax-settings.json")
        << R"({"Card1": 2164277249, "Card2": 2147483648, "Card3": 4294967295, "Card4": 4294967296})";
    json launchLog;
    EXPECT_EQ(launch([&] {
                  launchLog = driver.ctl({"log", "--clear"});
                  quit();
              }),
              0);
    // 0xFFFFFFFF is -1, which reads as missing; 2^32 fits no 32-bit word.
    EXPECT_EQ(kinds(launchLog, "register"), (json::array({registerWrite(0, 0x81004001), registerWrite(1, 0x80000000),
                                                         registerWrite(2, 0x01004000), registerWrite(3, 0x01004000)})));
    // storedInt reads a signed number, so the word with only its top bit set comes back as the
    // lowest int.
    EXPECT_EQ(storedInt("Card2"), int32_t(0x80000000));
}

TEST_F(SettingsLaunch, TabsForFourCardsWithA4830)
{
    tw::testing::ScopedDriver driver("[" + card(0, "One") + "," + card(3, "Two") + "," + card(2, "Three") + "," +
                                     card(4, "Four") + "]");
    QStringList titles;
    int paneOfSecondTab = 0;
    EXPECT_EQ(launch([&] {
                  titles = tabTitles();
                  paneOfSecondTab = gPaneID[1];
                  quit();
              }),
              0);
    // The tabs follow the order of the cards, then comes DDS because one of them is a 4830, and
    // About is last.
    EXPECT_EQ(titles, (QStringList{"Lumaport (One)", "TVAX4830 (Two)", "TVAX4810 (Three)", "Zef (Four)", "DDS",
                                   "About"}));
    // The pane goes by the type of the card and not by its tab: type 3 in the second tab has 5001
    // + 3 = 5004.
    EXPECT_EQ(paneOfSecondTab, 5004);
}

TEST_F(SettingsLaunch, FifthCardIsNeverOpened)
{
    tw::testing::ScopedDriver driver("[" + card(0, "1") + "," + card(1, "2") + "," + card(0, "3") + "," +
                                     card(1, "4") + "," + card(0, "5") + "]");
    QStringList titles;
    json launchLog;
    EXPECT_EQ(launch([&] {
                  titles = tabTitles();
                  launchLog = driver.ctl({"log", "--clear"});
                  quit();
              }),
              0);
    // Four cards take all the card tabs, so About comes straight after the fourth.
    EXPECT_EQ(titles, (QStringList{"Lumaport (1)", "Quadrabox (2)", "Lumaport (3)", "Quadrabox (4)", "About"}));
    EXPECT_EQ(kinds(launchLog, "register").size(), 4u);
    // No word was saved for the fifth card, so the key is absent and the helper's marker comes
    // back.
    EXPECT_EQ(storedInt("Card5"), -12345);
}

TEST_F(SettingsLaunch, RevisionOutsideTheAcceptedRangesShowsUpdate)
{
    // Revision 50 is refused for a type 0 card, while the second card is at an accepted one, so
    // both outcomes show side by side.
    tw::testing::ScopedDriver driver("[" + card(0, "Old", R"(,"revision":50)") + "," +
                                     card(2, "Ok", R"(,"revision":120)") + "]");
    int panes[2] = {};
    json launchLog;
    EXPECT_EQ(launch([&] {
                  panes[0] = gPaneID[0];
                  panes[1] = gPaneID[1];
                  launchLog = driver.ctl({"log", "--clear"});
                  quit();
              }),
              0);
    // The refused card gets the update pane in place of the 5001 of its type.
    EXPECT_EQ(panes[0], 5008);
    EXPECT_EQ(panes[1], 5003);
    // The update pane replaces the controls only: the refused card still gets its word at launch.
    EXPECT_EQ(kinds(launchLog, "register").size(), 2u);
}

TEST_F(SettingsLaunch, DriverGoneEndsWithWordsSaved)
{
    tw::testing::ScopedDriver driver("[" + card(1, "Box") + "]");
    store("Card1", number(0x01004011));
    EXPECT_EQ(launch([&] {
                  driver.ctl({"remove-card", "0"});
                  QDeadlineTimer deadline(10000);
                  // The removal is reported while events are processed, so the loop runs until the
                  // flag is set. The deadline uses real time, because the manual clock stands
                  // still meanwhile, and keeps a lost report from hanging the test.
                  while (!(Notifier && Notifier->removed) && !deadline.hasExpired())
                      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                  EXPECT_TRUE(Notifier && Notifier->removed);
                  tick(); // the poll sees it and ends the loop
              }),
              0);
    // The word is kept even though the card it belongs to is gone.
    EXPECT_EQ(storedInt("Card1"), 0x01004011);
}

TEST_F(SettingsLaunch, FailedStatusReadEndsWithWordsSaved)
{
    tw::testing::ScopedDriver driver("[" + card(2, "Card") + "]");
    store("Card1", number(0x01205000));
    EXPECT_EQ(launch([&] {
                  // Makes the status read of card 0 fail. The scenario does not quit, so launch()
                  // returns because the failed read ends the loop.
                  driver.ctl({"fail", "0", "3"});
                  tick();
              }),
              0);
    EXPECT_EQ(storedInt("Card1"), 0x01205000);
}

TEST_F(SettingsLaunch, SigtermEndsWithWordsSaved)
{
    tw::testing::ScopedDriver driver("[" + card(2, "Card") + "]");
    EXPECT_EQ(launch([&] {
                  // Sets 0x200 in the default word 0x01004000, so the 0x01004200 checked below is
                  // a change made just before the signal.
                  QTest::mouseClick(controlWidget<QCheckBox>(304), Qt::LeftButton); // 'Prof'
                  // The default action of SIGTERM would kill the whole test process, so getting
                  // past launch() already shows that the program handles it.
                  std::raise(SIGTERM);
              }),
              0);
    EXPECT_EQ(storedInt("Card1"), 0x01004200);
}

TEST_F(SettingsLaunch, NoCardEndsAtOnce)
{
    tw::testing::ScopedDriver driver("[]");
    // Other top-level widgets may exist already, so the count is compared with the one before and
    // not with zero.
    const auto windowsBefore = QApplication::topLevelWidgets().size();
    // Called without launch(), because with no card the program ends before an event loop could
    // run a scenario.
    EXPECT_EQ(SettingsApplicationMain(0, nullptr), 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    // With no card there is nothing to save, so not even an empty preferences file may appear.
    EXPECT_FALSE(fs::exists(folder / "config" / "tvax-settings.json"));
}

} // namespace
