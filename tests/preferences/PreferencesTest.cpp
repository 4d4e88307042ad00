#include "corefoundation/CFPreferences.h"
#include "corefoundation/MainBundle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test writes into a config folder of its own, under a folder that
// does not exist yet.
class Preferences : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/preferences-XXXXXX";
        root = mkdtemp(pattern);
        config = root / "config";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        tw::setMainBundle({"tvax-test", "", "", false});
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path file() const { return config / "tvax-test.json"; }
    nlohmann::json onDisk() const
    {
        std::ifstream in(file());
        return nlohmann::json::parse(in, nullptr, false);
    }
    void writeFile(const std::string& text) const
    {
        fs::create_directories(config);
        std::ofstream(file()) << text;
    }

    static void setInt(const char* key, int value)
    {
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberIntType, &value);
        CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
        CFPreferencesSetAppValue(name, number, kCFPreferencesCurrentApplication);
        CFRelease(name);
        CFRelease(number);
    }
    // -1 when missing or not an integer, as the programs read them.
    static int readInt(const char* key)
    {
        CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
        CFPropertyListRef value = CFPreferencesCopyAppValue(name, kCFPreferencesCurrentApplication);
        CFRelease(name);
        int result = -1;
        if (value && CFGetTypeID(value) == CFNumberGetTypeID())
            CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberIntType, &result);
        if (value)
            CFRelease(value);
        return result;
    }

    fs::path root, config;
};

} // namespace

TEST_F(Preferences, ValuesAreWrittenThroughAtEverySet)
{
    setInt("Card1", 0x01004000);
    setInt("DDS", -1);
    CFPreferencesSetAppValue(CFSTR("last window"), CFSTR("Mixer (Studio)"), kCFPreferencesCurrentApplication);
    auto json = onDisk();
    EXPECT_EQ(json["Card1"], 0x01004000);
    EXPECT_EQ(json["DDS"], -1);
    EXPECT_EQ(json["last window"], "Mixer (Studio)");
    EXPECT_EQ(readInt("Card1"), 0x01004000);
    EXPECT_EQ(readInt("Missing"), -1);
    EXPECT_TRUE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
    for (auto& entry : fs::directory_iterator(config))
        EXPECT_EQ(entry.path(), file()) << "no temporary file is left";
}

TEST_F(Preferences, AnotherRunReadsWhatThisOneStored)
{
    writeFile(R"json({"Card1": 16793600, "Frequency Select": 7, "last window": "Matrix (A)"})json");
    EXPECT_EQ(readInt("Card1"), 16793600);
    EXPECT_EQ(readInt("Frequency Select"), 7);
}

TEST_F(Preferences, NullRemovesAKey)
{
    setInt("Coarse Fader", 500);
    CFPreferencesSetAppValue(CFSTR("Coarse Fader"), nullptr, kCFPreferencesCurrentApplication);
    EXPECT_EQ(readInt("Coarse Fader"), -1);
    EXPECT_FALSE(onDisk().contains("Coarse Fader"));
}

TEST_F(Preferences, CorruptOrForeignFilesReadAsEmpty)
{
    for (const char* text : {"{\"Card1\": 5", "[1, 2, 3]", "\x01\x02garbage", "", "null"}) {
        writeFile(text);
        // A new config folder path makes the store read the file afresh.
        fs::path moved = root / ("c" + std::to_string(std::hash<std::string>()(text)));
        fs::rename(config, moved);
        setenv("XDG_CONFIG_HOME", moved.c_str(), 1);
        EXPECT_EQ(readInt("Card1"), -1) << text;
        config = moved;
    }
    setInt("Card1", 3);
    EXPECT_EQ(onDisk()["Card1"], 3);
}

TEST_F(Preferences, ValuesComeBackAsTheKindTheyAre)
{
    writeFile(R"({"Card1": "0x01004000", "DDS": 1.5, "Fine Active": true, "Multiplier": [2], "Big": 99999999999})");
    EXPECT_EQ(readInt("Card1"), -1);
    CFPropertyListRef text = CFPreferencesCopyAppValue(CFSTR("Card1"), kCFPreferencesCurrentApplication);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(CFGetTypeID(text), CFStringGetTypeID());
    CFRelease(text);

    CFPropertyListRef real = CFPreferencesCopyAppValue(CFSTR("DDS"), kCFPreferencesCurrentApplication);
    ASSERT_NE(real, nullptr);
    int truncated = 0;
    EXPECT_FALSE(CFNumberGetValue(static_cast<CFNumberRef>(real), kCFNumberIntType, &truncated));
    EXPECT_EQ(truncated, 1);
    CFRelease(real);

    // Kinds the store does not keep are missing.
    EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Fine Active"), kCFPreferencesCurrentApplication), nullptr);
    EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Multiplier"), kCFPreferencesCurrentApplication), nullptr);
    // Too large for an int: the reader is told.
    CFPropertyListRef big = CFPreferencesCopyAppValue(CFSTR("Big"), kCFPreferencesCurrentApplication);
    int clipped = 0;
    EXPECT_FALSE(CFNumberGetValue(static_cast<CFNumberRef>(big), kCFNumberIntType, &clipped));
    CFRelease(big);
}

TEST_F(Preferences, EachApplicationHasItsOwnFile)
{
    CFNumberRef one = [] {
        int v = 1;
        return CFNumberCreate(nullptr, kCFNumberIntType, &v);
    }();
    CFPreferencesSetAppValue(CFSTR("Card"), one, CFSTR("other/app"));
    CFRelease(one);
    EXPECT_TRUE(fs::exists(config / "other_app.json"));
    EXPECT_EQ(readInt("Card"), -1);
}

TEST_F(Preferences, UnwritableFolderFailsTheSynchronise)
{
    fs::create_directories(root);
    std::ofstream(root / "plain-file") << "x";
    fs::path blocked = root / "plain-file" / "config";
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    setInt("Card1", 1);
    EXPECT_FALSE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
    // The value set stays readable in this run.
    EXPECT_EQ(readInt("Card1"), 1);
}

TEST_F(Preferences, WithoutAnyConfigFolderNothingIsStored)
{
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string saved = home ? home : "";
    unsetenv("HOME");
    setInt("Card1", 1);
    EXPECT_EQ(readInt("Card1"), -1);
    EXPECT_FALSE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
    if (home)
        setenv("HOME", saved.c_str(), 1);
}
