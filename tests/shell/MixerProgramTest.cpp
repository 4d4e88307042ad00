// The tvax-mixer program itself, on an X server of its own, against a
// tidewell-driverd of its own: it shows its window, a fader dragged with the
// X pointer reaches the card, and SIGTERM or a removed card end it with the
// default mix files saved.
#include "XProgramTest.h"

#include <filesystem>

namespace {

using nlohmann::json;

constexpr uintmax_t kMixFileSize = 17664;
// The factory mix of a 4810 puts the mixer window's content at (0, 44) and
// shows the first bus, where input 1's fader starts at the bottom: its knob's
// middle lies 196 pixels down the strip, 10 across.
constexpr int kKnobX = 10;
constexpr int kKnobY = 44 + 196;
// Input 1 on output 1.
constexpr int kInput1OnOutput1 = 0;

class Program : public XProgramTest {
protected:
    Program() : XProgramTest("tvax-mixer-program") {}

    void startMixer()
    {
        program.setProcessEnvironment(environment);
        program.start(TW_MIXER_PROGRAM, {});
    }

    std::filesystem::path mixFile(int n) const
    {
        return folders->config() / "Tidewell DSP" / ("default" + std::to_string(n) + ".mix");
    }
    uintmax_t mixFileSize(int n) const { return std::filesystem::exists(mixFile(n)) ? std::filesystem::file_size(mixFile(n)) : 0; }

    int gain(int crossPoint)
    {
        const json answer = ctl({"gains", "--card", "0"});
        return answer.is_object() ? answer["gains"][crossPoint].get<int>() : -1;
    }
};

TEST_F(Program, AFaderDraggedWithThePointerReachesTheCardAndSigtermSavesTheMix)
{
    startDriver(R"([{"type":2,"name":"Rack"}])");
    startMixer();
    QString names;
    ASSERT_TRUE(eventually([&] {
        return xdotool({"search", "--onlyvisible", "--name", "TVAX Mixer", "getwindowname", "%@"}, &names);
    })) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(names.contains("TVAX Mixer (Rack)")) << names.toStdString();
    ASSERT_EQ(gain(kInput1OnOutput1), 0) << "the fader starts at the bottom";

    ASSERT_TRUE(ctl({"log", "--clear"}).is_array());
    ASSERT_TRUE(xdotool({"mousemove", QString::number(kKnobX), QString::number(kKnobY), "mousedown", "1"}));
    for (int y = kKnobY - 10; y >= kKnobY - 130; y -= 10)
        ASSERT_TRUE(xdotool({"mousemove", QString::number(kKnobX), QString::number(y)}));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(eventually([&] { return gain(kInput1OnOutput1) > 0; })) << "the card's gain follows the fader";
    bool registers = false;
    for (const json& entry : ctl({"log"}))
        registers = registers || (entry["kind"] == "register" && entry["address"].get<int>() >= 0x400);
    EXPECT_TRUE(registers) << "a 4810 takes gains as register pairs";

    program.terminate(); // SIGTERM: the program's shut-down runs
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(mixFileSize(1), kMixFileSize);
}

TEST_F(Program, WithoutACardItEndsAtOnce)
{
    startDriver("[]");
    startMixer();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(folders->config() / "Tidewell DSP"));
}

TEST_F(Program, ARemovedCardEndsItWithEveryMixSaved)
{
    startDriver(R"([{"type":0,"name":"Studio"},{"type":4,"name":"Desk"}])");
    startMixer();
    ASSERT_TRUE(eventually([&] { return xdotool({"search", "--onlyvisible", "--name", "TVAX Mixer"}); }));
    ctl({"remove-card", "1"});
    ASSERT_TRUE(program.waitForFinished(3000)) << "a removed card ends the mixer within a second";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(mixFileSize(1), kMixFileSize);
    EXPECT_EQ(mixFileSize(2), kMixFileSize);
}

} // namespace
