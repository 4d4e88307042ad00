// The tvax-mixer program on an X server of its own against a tidewell-driverd
// of its own, clicked with the X pointer: a strip's mute button and the mute
// master change the card's gains, a matrix cell click writes one
// cross-point, and after quitting the next launch has it all back. A right
// click on a strip's name renames it in the name dialog, which holds the
// other windows' clicks back while it runs.
#include "XProgramTest.h"

#include <QRegularExpression>

#include <fstream>

namespace {

using nlohmann::json;

// The factory mix of a 4810 puts both windows' content at (0, 44); the panel
// lies at the right of the 1008 pixel document.
constexpr int kContentTop = 44;
constexpr int kMuteX = 3 + 6, kMuteY = kContentTop + 3 + 6;          // input 1's mute button
constexpr int kMasterX = 1008 - 72 + 6 + 15, kMasterY = kContentTop + 19 + 5; // the mute master
constexpr int kCellX = 32 + 16, kCellY = kContentTop + 12 + 6;        // input 1 on output 1
constexpr int kInput1OnOutput1 = 0;
constexpr size_t kAllGainWrites = 1352; // 26 outputs by 52 channels
constexpr int kNameX = 2 + 8, kNameY = kContentTop + 229 + 6;        // input 1's name field

class ControlsProgram : public XProgramTest {
protected:
    ControlsProgram() : XProgramTest("tvax-mixer-controls") {}

    void launch()
    {
        program.setProcessEnvironment(environment);
        program.start(TW_MIXER_PROGRAM, {});
        ASSERT_TRUE(eventually([&] { return windowOf("TVAX Mixer (Rack)") && windowOf("TVAX Matrix (Rack)"); }))
            << program.readAllStandardError().toStdString();
        // Once the card's link is seen, every gain is sent again: clicks are
        // told by their own writes only after that.
        size_t written = 0;
        ASSERT_TRUE(eventually([&] {
            written += registerWrites().size();
            return written >= kAllGainWrites;
        })) << written << " register writes";
    }
    void quit()
    {
        program.terminate(); // as the Quit command: the shut-down runs
        ASSERT_TRUE(program.waitForFinished(10000));
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
    // The X window whose title starts with name, 0 while none is shown.
    qulonglong windowOf(const char* name)
    {
        QString id;
        if (!xdotool({"search", "--onlyvisible", "--name", QString("^") + QRegularExpression::escape(name)}, &id))
            return 0;
        return id.split('\n').first().toULongLong();
    }
    void raise(const char* name) { ASSERT_TRUE(xdotool({"windowraise", QString::number(windowOf(name))})); }
    void clickAt(int x, int y, int button = 1)
    {
        ASSERT_TRUE(xdotool({"mousemove", QString::number(x), QString::number(y), "click", QString::number(button)}));
    }
    json gains() { return ctl({"gains", "--card", "0"})["gains"]; }
    int gain(int crossPoint)
    {
        const json all = gains();
        return all.is_array() ? all[crossPoint].get<int>() : -1;
    }
    // The register writes since the last call.
    json registerWrites()
    {
        json out = json::array();
        for (const json& entry : ctl({"log", "--clear"}))
            if (entry["kind"] == "register" && entry["address"].get<int>() >= 0x400)
                out.push_back(entry);
        return out;
    }
};

TEST_F(ControlsProgram, ClicksReachTheCardAndTheNextLaunchHasThemBack)
{
    startDriver(R"([{"type":2,"name":"Rack"}])");
    // Both windows of the card were shown when the program last ended.
    std::ofstream(folders->config() / "tvax-mixer.json") << R"json({"Mixer (Rack)": 1, "Matrix (Rack)": 1})json";
    launch();
    ASSERT_EQ(gain(kInput1OnOutput1), 0);
    registerWrites();

    raise("TVAX Matrix (Rack)");
    clickAt(kCellX, kCellY);
    ASSERT_TRUE(eventually([&] { return gain(kInput1OnOutput1) > 0; })) << "the cell switched the cross-point on";
    const int on = gain(kInput1OnOutput1);
    const json cell = registerWrites();
    ASSERT_EQ(cell.size(), 1u) << cell.dump() << ": one cross-point";
    EXPECT_EQ(cell[0]["address"], 0x400) << "the pair of input 1 and 2 on output 1";

    raise("TVAX Mixer (Rack)");
    clickAt(kMuteX, kMuteY);
    ASSERT_TRUE(eventually([&] { return gain(kInput1OnOutput1) == 0; })) << "muted under the mute master";
    clickAt(kMasterX, kMasterY);
    ASSERT_TRUE(eventually([&] { return gain(kInput1OnOutput1) == on; })) << "the master off: heard again";
    const json before = gains();

    quit();
    // A fresh card: all it will have comes from the mixer's saved mix.
    stop(driver);
    startDriver(R"([{"type":2,"name":"Rack"}])");
    ASSERT_EQ(gain(kInput1OnOutput1), 0);
    launch();
    EXPECT_TRUE(eventually([&] { return gains() == before; })) << "the card has the mix of the last run";
    // The mute of input 1 is back: the master on again silences it.
    raise("TVAX Mixer (Rack)");
    clickAt(kMasterX, kMasterY);
    EXPECT_TRUE(eventually([&] { return gain(kInput1OnOutput1) == 0; }));
    quit();
}

TEST_F(ControlsProgram, ARightClickOnANameRenamesTheStripInADialogThatHoldsTheWindowsBack)
{
    startDriver(R"([{"type":2,"name":"Rack"}])");
    std::ofstream(folders->config() / "tvax-mixer.json") << R"json({"Mixer (Rack)": 1, "Matrix (Rack)": 1})json";
    launch();
    raise("TVAX Matrix (Rack)");
    clickAt(kCellX, kCellY);
    ASSERT_TRUE(eventually([&] { return gain(kInput1OnOutput1) > 0; }));
    const int on = gain(kInput1OnOutput1);
    raise("TVAX Mixer (Rack)");
    clickAt(kMuteX, kMuteY);
    ASSERT_TRUE(eventually([&] { return gain(kInput1OnOutput1) == 0; }));
    registerWrites();

    clickAt(kNameX, kNameY, 3);
    ASSERT_TRUE(eventually([&] { return windowOf("Name") != 0; })) << "a right click on the name opens the dialog";
    clickAt(kMasterX, kMasterY); // beside the dialog, on the mixer window
    ASSERT_TRUE(xdotool({"type", "Kick"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(eventually([&] { return windowOf("Name") == 0; })) << "Return ends the dialog";
    EXPECT_EQ(registerWrites(), json::array()) << "the mute master took no click while the dialog ran";
    // A click soon after the one the dialog held back is no double click.
    clickAt(kMasterX, kMasterY);
    EXPECT_TRUE(eventually([&] { return gain(kInput1OnOutput1) == on; })) << "after it, the master takes clicks";

    quit();
    std::ifstream saved(folders->config() / "Tidewell DSP" / "default1.mix", std::ios::binary);
    const std::string mix((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(mix.find(std::string("Kick\0", 5)), std::string::npos) << "input 1 is named Kick";
}

} // namespace
