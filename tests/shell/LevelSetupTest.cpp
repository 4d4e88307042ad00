// Level Setup: its controls from the options word, each command's bits, and
// the over threshold's arrows at both ends.
#include "WindowTestSupport.h"

#include "mixer/shell/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

namespace {

// The over threshold takes four bits, 23 to 26, so the field can hold 0 to 15.
constexpr uint32_t kOverBits = 15u << 23;

// Looks the control up in the shared dialog window, so SetupWindow has to exist first. A wrong
// widget type gives null.
template <class Widget> Widget* control(long id) { return qobject_cast<Widget*>(tw::widgetOf(GetControl(SetupWindow, id))); }

// Items count from 1 as in a Mac menu, while Qt counts from 0. Changing the index from code does
// not send activated, the signal for a user's choice, so it is emitted by hand.
void choose(long id, int item)
{
    QComboBox* combo = control<QComboBox>(id);
    combo->setCurrentIndex(item - 1);
    emit combo->activated(item - 1);
}

} // namespace

class LevelSetup : public ShownWindow {
protected:
    // The nib window is made once for the whole suite and reused by every run, so a dialog must
    // load its controls from the options word each time and not rely on what the last run left.
    static void SetUpTestSuite()
    {
        openShellResources();
        SetupWindow = nibWindow("LevelSetup");
    }
    static void TearDownTestSuite()
    {
        DisposeWindow(SetupWindow);
        SetupWindow = nullptr;
    }

    // Runs the dialog on options; user acts while it runs, then the close box.
    void run(uint32_t& options, std::function<void()> user)
    {
        // Queued before Dialog is called, because that call does not return until the dialog
        // closes. The timer fires inside the dialog's own event loop, and closing the window is
        // what lets run return. Changes reach the caller through the options reference.
        QTimer::singleShot(0, [user] {
            user();
            closeWindow(SetupWindow);
        });
        window->Dialog(kLevelSetupDialog, &options);
    }
};

TEST_F(LevelSetup, ControlsShowTheOptionsWord)
{
    // Release is bits 14 and 15 plus one. Bit 20 picks number item 1 and bit 19 range item 1, with
    // item 2 when clear; bit 18 is the RMS box. So 0x01F40000 has 3 in the threshold field, 0 in
    // release, bits 20 and 18 set and bit 19 clear, which gives 3, 1, 1, 2, 1.
    const struct {
        uint32_t word;
        int over;
        const char* overText;
        int release, number, range, rms3;
    } cases[] = {
        {0x01F40000, 3, "3", 1, 1, 2, 1},           // the default word
        {(15u << 23) | (3u << 14) | (1u << 19), 15, "15", 4, 2, 1, 0},
        {(1u << 14), 1, "1", 2, 2, 2, 0},           // a stored 0 shows the lowest threshold
        {(7u << 23) | (2u << 14) | (1u << 20), 7, "7", 3, 1, 2, 0},
    };
    for (const auto& c : cases) {
        uint32_t options = c.word;
        int over = 0, release = 0, number = 0, range = 0, rms3 = 0;
        QString text;
        // The values are copied out while the dialog is open and compared after it has closed.
        run(options, [&] {
            over = GetControl32BitValue(GetControl(SetupWindow, 1007));
            text = control<QLabel>(1006)->text();
            release = GetControl32BitValue(GetControl(SetupWindow, 1012));
            number = GetControl32BitValue(GetControl(SetupWindow, 1011));
            range = GetControl32BitValue(GetControl(SetupWindow, 1010));
            rms3 = GetControl32BitValue(GetControl(SetupWindow, 1005));
        });
        EXPECT_EQ(over, c.over) << std::hex << c.word;
        EXPECT_EQ(text, c.overText) << std::hex << c.word;
        EXPECT_EQ(release, c.release) << std::hex << c.word;
        EXPECT_EQ(number, c.number) << std::hex << c.word;
        EXPECT_EQ(range, c.range) << std::hex << c.word;
        EXPECT_EQ(rms3, c.rms3) << std::hex << c.word;
        EXPECT_EQ(options, c.word) << "opening changes nothing";
    }
}

// Bits 31, 0 and the whole threshold field are set around the bits under test, so a write that
// reaches too far changes the result. Each case starts from the opposite setting, since a choice
// that is already in force would prove nothing. Release item 4 stores 3, and item 1 stores 0.
TEST_F(LevelSetup, EachChoiceRewritesOnlyItsOwnBits)
{
    const uint32_t others = 0x80000001u | kOverBits;
    const struct {
        const char* what;
        uint32_t before;
        std::function<void()> user;
        uint32_t after;
    } cases[] = {
        {"range 60 dB", others | (1u << 19), [] { choose(1010, 2); }, others},
        {"range 40 dB", others, [] { choose(1010, 1); }, others | (1u << 19)},
        {"number peak", others | (1u << 20), [] { choose(1011, 2); }, others},
        {"number RMS", others, [] { choose(1011, 1); }, others | (1u << 20)},
        {"release hold", others | (1u << 14), [] { choose(1012, 4); }, others | (3u << 14)},
        {"release first", others | (3u << 14), [] { choose(1012, 1); }, others},
        {"RMS +3 dB on", others, [] { control<QAbstractButton>(1005)->click(); }, others | (1u << 18)},
        {"RMS +3 dB off", others | (1u << 18), [] { control<QAbstractButton>(1005)->click(); }, others},
    };
    for (const auto& c : cases) {
        uint32_t options = c.before;
        run(options, c.user);
        EXPECT_EQ(options, c.after) << c.what << std::hex << " got " << options;
    }
}

TEST_F(LevelSetup, ArrowsStepTheThresholdWithinOneToFifteen)
{
    // The upper arrow lowers a scroll bar's value in Qt's terms, yet here it raises the threshold,
    // so up is the subtracting step.
    const auto up = [] { control<QScrollBar>(1007)->triggerAction(QAbstractSlider::SliderSingleStepSub); };
    const auto down = [] { control<QScrollBar>(1007)->triggerAction(QAbstractSlider::SliderSingleStepAdd); };
    const struct {
        uint32_t stored;
        bool stepUp;
        uint32_t after;
    } cases[] = {{5, true, 6}, {5, false, 4}, {1, false, 1}, {15, true, 15}, {0, true, 1}, {0, false, 1}, {14, true, 15}};
    for (const auto& c : cases) {
        // Bit 18 is set next to the threshold field as a guard, and must come through each step
        // unchanged.
        uint32_t options = (c.stored << 23) | 0x00040000;
        int shown = 0;
        QString text;
        run(options, [&] {
            c.stepUp ? up() : down();
            shown = GetControl32BitValue(GetControl(SetupWindow, 1007));
            text = control<QLabel>(1006)->text();
        });
        EXPECT_EQ((options >> 23) & 15, c.after) << c.stored << (c.stepUp ? " up" : " down");
        EXPECT_EQ(options & ~kOverBits, 0x00040000u);
        EXPECT_EQ(shown, int(c.after));
        EXPECT_EQ(text, QString::number(c.after)) << "the number follows at the end of the click";
    }
}
