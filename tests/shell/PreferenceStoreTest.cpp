/*
 * Checks the preference calls ReadReg and WriteReg from both sides: by what they return, and by
 * the JSON file behind them. A test either writes keys and then parses the file, or puts a file in
 * place and reads keys from it. The cases cover absent keys, values of the wrong kind, files that
 * hold no JSON object, and strings that are too long or outside ASCII.
 */
#include "mixer/shell/Preferences.h"

#include "ConfigFolder.h"

#include <nlohmann/json.hpp>

namespace {

class PreferenceStore : public ConfigFolder {
protected:
    std::string file() const { return config + "/tvax-mixer.json"; }
    // Parses without exceptions: broken JSON gives a discarded value, for which is_object() is
    // false.
    nlohmann::json onDisk() const { return nlohmann::json::parse(contents(file()), nullptr, false); }
    static std::string readString(const char* key)
    {
        char buffer[kRegStringSize];
        // The buffer starts full of x, so an empty result shows that ReadReg wrote a terminator
        // even for a missing key.
        std::memset(buffer, 'x', sizeof buffer);
        ReadReg(key, buffer);
        return buffer;
    }
};

} // namespace

TEST_F(PreferenceStore, KeysNeverWrittenReadAsZeroAndEmpty)
{
    EXPECT_EQ(ReadReg("Card"), 0);
    EXPECT_EQ(ReadReg("Enable MIDI", 0), 0) << "the remote stays off after a first launch";
    EXPECT_EQ(readString("MIDI input name"), "");
    EXPECT_FALSE(std::filesystem::exists(file())) << "reading writes nothing";
}

TEST_F(PreferenceStore, EveryWriteIsOnDiskAtOnce)
{
    WriteReg("Ignore Position", 1);
    EXPECT_EQ(onDisk()["Ignore Position"], 1);
    WriteReg("Link Faders", -1);
    EXPECT_EQ(onDisk()["Link Faders"], -1);
    EXPECT_EQ(ReadReg("Link Faders"), -1) << "-1 comes back as stored; callers take it as 0";
    WriteReg("Preset 0 (Desk)", "Live");
    EXPECT_EQ(onDisk()["Preset 0 (Desk)"], "Live");
    EXPECT_EQ(readString("Preset 0 (Desk)"), "Live");
    EXPECT_EQ(ReadReg("Ignore Position"), 1);
}

// The number follows the name in parentheses without leading zeros: 31 becomes 1F, and -1 becomes
// its 32-bit pattern FFFFFFFF.
TEST_F(PreferenceStore, NumberedKeysCarryTheNumberInUpperCaseHex)
{
    struct Case {
        const char* name;
        int n;
        const char* key;
    } cases[] = {
        {"Enable MIDI", 0, "Enable MIDI (0)"},
        {"LCD Support", 0, "LCD Support (0)"},
        {"MIDI input ID", 31, "MIDI input ID (1F)"},
        {"No MIDI Out", 0xABC, "No MIDI Out (ABC)"},
        {"Deactivate MIDI", -1, "Deactivate MIDI (FFFFFFFF)"},
    };
    // Each case stores a different value, so a read that lands on another case's key fails.
    int value = 10;
    for (const Case& c : cases) {
        WriteReg(c.name, c.n, value);
        EXPECT_EQ(onDisk()[c.key], value) << c.key;
        EXPECT_EQ(ReadReg(c.name, c.n), value) << c.key;
        // The number is only part of the key: the full key without a number finds the same entry.
        EXPECT_EQ(ReadReg(c.key), value) << c.key;
        ++value;
    }
}

TEST_F(PreferenceStore, ValuesOfOtherKindsReadAsMissing)
{
    writeFile(file(), R"({"Card": 1.5, "Big": 4294967296, "Name": 7, "Number": "12", "Flag": true,
                         "List": [1], "Good": 2, "Text": "ok"})");
    EXPECT_EQ(ReadReg("Card"), 0) << "a fraction is no integer";
    EXPECT_EQ(ReadReg("Big"), 0) << "beyond 32 bits";
    EXPECT_EQ(ReadReg("Number"), 0);
    EXPECT_EQ(ReadReg("Flag"), 0);
    EXPECT_EQ(ReadReg("List"), 0);
    EXPECT_EQ(readString("Name"), "");
    EXPECT_EQ(readString("List"), "");
    EXPECT_EQ(ReadReg("Good"), 2);
    EXPECT_EQ(readString("Text"), "ok");
}

// A file that cannot be read as preferences may hold what the user cares
// for: it reads as empty and is never written over; this run keeps its values.
TEST_F(PreferenceStore, ACorruptFileReadsAsEmptyAndIsLeftAsItIs)
{
    // The first text is a cut-off object and the last is no JSON at all; the two between are valid
    // JSON, but not objects.
    for (const char* bad : {"{\"Card\": 2", "[1, 2, 3]", "\"Card\"", "\x01\x02\xff garbage"}) {
        SCOPED_TRACE(bad);
        // A fresh fixture for each text, so that the value kept from the previous round cannot
        // answer the first read.
        TearDown();
        SetUp();
        writeFile(file(), bad);
        EXPECT_EQ(ReadReg("Card"), 0);
        EXPECT_EQ(readString("last window"), "");
        WriteReg("Card", 1);
        EXPECT_EQ(contents(file()), bad);
        EXPECT_EQ(ReadReg("Card"), 1);
    }
}

TEST_F(PreferenceStore, AnEmptyFileIsMendedByTheNextWrite)
{
    // An empty file holds nothing to lose, so unlike a corrupt one it may be replaced.
    writeFile(file(), "");
    EXPECT_EQ(ReadReg("Card"), 0);
    WriteReg("Card", 1);
    ASSERT_TRUE(onDisk().is_object());
    EXPECT_EQ(onDisk()["Card"], 1);
}

TEST_F(PreferenceStore, LongStringsKeepTheirFirst79Characters)
{
    std::string longName(120, 'n');
    // Index 78 is the 79th character, the last one kept; the marker there shows a cut made one too
    // early.
    longName[78] = 'E';
    WriteReg("MIDI output name", longName.c_str());
    EXPECT_EQ(onDisk()["MIDI output name"], longName) << "stored whole";
    EXPECT_EQ(readString("MIDI output name"), longName.substr(0, 79));

    std::string exact(79, 'e');
    WriteReg("MIDI input name", exact.c_str());
    EXPECT_EQ(readString("MIDI input name"), exact);
}

TEST_F(PreferenceStore, MacRomanNamesKeepTheirBytes)
{
    // A card named "Bühne•" in Mac Roman: keys and values come back byte for byte.
    const char name[] = "Preset 1 (B\x9Fhne\xA5)";
    // In Mac Roman 0x9F is ü, 0xA7 is ß and 0xA5 is •; the file holds the same text as UTF-8.
    WriteReg(name, "Gr\x9F\xA7");
    EXPECT_EQ(onDisk()["Preset 1 (Bühne•)"], "Grüß");
    EXPECT_EQ(readString(name), "Gr\x9F\xA7");

    writeFile(file(), R"({"Text": "漢字"})");
    EXPECT_EQ(readString("Text"), "") << "no Mac Roman form";
}
