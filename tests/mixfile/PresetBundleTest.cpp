// Preset bundles: the eight preset files of a card with their names, packed
// into one file and unpacked again.
#include "MixFixture.h"

#include "mixer/core/Presets.h"
#include "mixer/shell/CTip.h"
#include "mixer/shell/Preferences.h"
#include "tests/shell/FileDialogAnswer.h"

namespace {

// Eight 4-byte sizes and eight 80-byte names: 32 + 640 = 672.
constexpr size_t kHeader = 672;
constexpr size_t kEntry = 18688;

class PresetBundle : public MixFixture {
protected:
    void SetUp() override
    {
        MixFixture::SetUp();
        openMixer(2);
    }
    // A preset file of the card whose bytes tell it apart.
    Bytes presetFile(int k, size_t length = 17664)
    {
        // k * 31 shifts the whole pattern, so preset 2 begins 62, 63, 64. The period of 251 is no
        // divisor of 256, so data moved by a round number of bytes does not match by chance.
        Bytes f(length);
        for (size_t i = 0; i < length; i++)
            f[i] = uint8_t(k * 31 + i % 251);
        writeFile(inFolder("preset" + std::to_string(k) + "1.mix"), f);
        return f;
    }
    // Sizes that are not given stay 0. The entries are appended as they come and are not checked
    // against the sizes, so a test can build a bundle whose header and contents disagree.
    Bytes bundle(const std::vector<uint32_t>& sizes, const std::vector<Bytes>& entries)
    {
        Bytes b(kHeader, 0);
        for (size_t k = 0; k < sizes.size(); k++)
            putWord(b, 4 * k, sizes[k]);
        for (int k = 0; k < 8; k++)
            std::snprintf(reinterpret_cast<char*>(&b[32 + 80 * size_t(k)]), 80, "Name %d", k + 1);
        for (const Bytes& e : entries)
            b.insert(b.end(), e.begin(), e.end());
        return b;
    }
    // Takes the way of the menu command: the bundle is written to the test's root folder and the
    // file dialog is answered with it before OpenPresets runs.
    void unpack(const Bytes& b)
    {
        writeFile(root + "/set.mixpresets", b);
        answerFileDialog(root, "set.mixpresets");
        mixer->OpenPresets();
    }
    static Bytes entry(uint8_t fill) { return Bytes(kEntry, fill); }
    bool presetExists(int k) const { return std::filesystem::exists(inFolder("preset" + std::to_string(k) + "1.mix")); }
    static std::string stringPreference(const char* key)
    {
        char value[kRegStringSize];
        ReadReg(key, value);
        return value;
    }
};

} // namespace

// Two presets have files, so the bundle is 672 + 2 * 18688 = 38048 bytes. A preset without a file
// has size 0 in the header and takes no room behind it.
TEST_F(PresetBundle, PresetsTwoAndFiveMakeABundleOf38048Bytes)
{
    const Bytes two = presetFile(2);
    const Bytes five = presetFile(5, 20000); // longer than an entry: its first 18688 bytes
    std::strcpy(mixer->presetNames[1], "Evening");
    // The longest name that fits its 80-byte field. memset leaves the 80th byte alone, and the
    // check below expects a zero there.
    std::memset(mixer->presetNames[7], 'x', 79);
    QStringList filters;
    answerFileDialog(root, "set", &filters);
    mixer->SavePresets();
    EXPECT_EQ(filters, QStringList{"Preset bundles (*.mixpresets)"});

    const Bytes b = readFile(root + "/set.mixpresets");
    ASSERT_EQ(b.size(), 38048u);
    const uint32_t sizes[8] = {0, 18688, 0, 0, 18688, 0, 0, 0};
    for (size_t k = 0; k < 8; k++)
        EXPECT_EQ(wordAt(b, 4 * k), sizes[k]) << k;
    // The length of 8 takes in the terminator behind the seven letters; without it the string
    // would end at the zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[32 + 80]), 8), std::string("Evening\0", 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[32 + 80 * 7]), 80), std::string(79, 'x') + '\0');
    // Preset 2: 17664 file bytes and 1024 zeros; then preset 5.
    EXPECT_TRUE(std::equal(two.begin(), two.end(), b.begin() + kHeader));
    EXPECT_TRUE(std::all_of(b.begin() + kHeader + 17664, b.begin() + kHeader + kEntry, [](uint8_t v) { return v == 0; }));
    // The range is that of the bundle, so the comparison stops after 18688 bytes although five
    // holds 20000.
    EXPECT_TRUE(std::equal(b.begin() + kHeader + kEntry, b.end(), five.begin()));
}

// A file of 0 bytes counts as no preset, while one of 10 bytes still gets a full entry. The
// cancelled dialog at the end must leave the earlier bundle as it was.
TEST_F(PresetBundle, EmptyPresetFilesAndCancelledDialogsAreLeftOut)
{
    writeFile(inFolder("preset31.mix"), Bytes{});
    presetFile(8, 10);
    answerFileDialog(root, "set");
    mixer->SavePresets();
    const Bytes b = readFile(root + "/set.mixpresets");
    ASSERT_EQ(b.size(), kHeader + kEntry);
    EXPECT_EQ(wordAt(b, 4 * 2), 0u) << "an empty file";
    EXPECT_EQ(wordAt(b, 4 * 7), 18688u);

    answerFileDialog(root, "");
    mixer->SavePresets();
    EXPECT_EQ(readFile(root + "/set.mixpresets"), b);
}

// All eight names reach the window, but a name goes to the preferences only with its preset. Files
// count presets from 1 and preference keys from 0, so preset21.mix belongs to "Preset 1 (Desk)".
TEST_F(PresetBundle, UnpackingWritesThePresetsAndTheirNames)
{
    auto tip = std::make_unique<CTip>(mixer.get(), 0, 0, 13, 13, "old");
    mixer->buttons[10].tip = tip.get(); // preset 5's button
    unpack(bundle({0, 18688, 0, 0, 18688, 0, 0, 0}, {entry(2), entry(5)}));

    EXPECT_EQ(readFile(inFolder("preset21.mix")), entry(2));
    EXPECT_EQ(readFile(inFolder("preset51.mix")), entry(5));
    for (int k : {1, 3, 4, 6, 7, 8})
        EXPECT_FALSE(presetExists(k)) << k;
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(std::string(mixer->presetNames[k]), "Name " + std::to_string(k + 1));
    EXPECT_EQ(stringPreference("Preset 1 (Desk)"), "Name 2");
    EXPECT_EQ(stringPreference("Preset 4 (Desk)"), "Name 5");
    EXPECT_EQ(stringPreference("Preset 0 (Desk)"), "") << "only the unpacked presets' names are stored";
    EXPECT_STREQ(tip->text, "Name 5");
    // The tip is deleted when the test body ends, but the window lives until TearDown, so the
    // button must not keep the pointer.
    mixer->buttons[10].tip = nullptr;
}

TEST_F(PresetBundle, ABundleThatEndsEarlyUnpacksWhatComesBeforeTheGap)
{
    Bytes b = bundle({18688, 18688, 18688}, {entry(1), entry(2), entry(3)});
    // Presets 1 and 2 are whole; of the third entry 100 bytes are left.
    b.resize(kHeader + 2 * kEntry + 100);
    // An older preset 3 is put in place first, to show that a cut entry does not overwrite it.
    presetFile(3);
    const Bytes oldThree = readFile(inFolder("preset31.mix"));
    unpack(b);
    EXPECT_EQ(readFile(inFolder("preset11.mix")), entry(1));
    EXPECT_EQ(readFile(inFolder("preset21.mix")), entry(2));
    EXPECT_EQ(readFile(inFolder("preset31.mix")), oldThree);
    EXPECT_EQ(stringPreference("Preset 2 (Desk)"), "");
}

// A size other than 18688 also means that no bytes are stored for that preset. The reader must not
// move forward by 17664 or 0xFFFFFFFF, or it would miss the one entry, which is preset 3's.
TEST_F(PresetBundle, OtherEntrySizesMeanThePresetIsNotInTheBundle)
{
    unpack(bundle({17664, 0xFFFFFFFF, 18688}, {entry(3)}));
    EXPECT_FALSE(presetExists(1));
    EXPECT_FALSE(presetExists(2));
    EXPECT_EQ(readFile(inFolder("preset31.mix")), entry(3)) << "the first entry belongs to preset 3";
}

TEST_F(PresetBundle, AShortHeaderChangesNothing)
{
    std::strcpy(mixer->presetNames[0], "Mine");
    Bytes b = bundle({18688}, {entry(1)});
    // One byte less than the header needs, so not even the names may be taken over.
    b.resize(671);
    unpack(b);
    EXPECT_STREQ(mixer->presetNames[0], "Mine");
    EXPECT_FALSE(presetExists(1));

    answerFileDialog(root, "");
    mixer->OpenPresets();
    EXPECT_STREQ(mixer->presetNames[0], "Mine");
}

TEST_F(PresetBundle, NamesWithoutTerminatorKeep79Characters)
{
    Bytes b = bundle({}, {});
    // Fills the whole field of preset 4, leaving no zero to end the name; the reader has to put
    // one in the last byte.
    std::memset(&b[32 + 80 * 3], 'q', 80);
    unpack(b);
    EXPECT_EQ(std::string(mixer->presetNames[3]), std::string(79, 'q'));
}

// The round trip: save, pack, delete the file, unpack, load. The unpacked file is a whole entry of
// 18688 bytes, and OpenFile has to accept it at that length.
TEST_F(PresetBundle, AnUnpackedPresetLoadsAsAMix)
{
    strip(4).pos[0] = 777;
    mixer->SaveFile(6);
    answerFileDialog(root, "set");
    mixer->SavePresets();
    std::filesystem::remove(inFolder("preset61.mix"));
    answerFileDialog(root, "set.mixpresets");
    mixer->OpenPresets();
    EXPECT_EQ(readFile(inFolder("preset61.mix")).size(), kEntry);
    // Cleared so that the 777 below can come from nowhere but the loaded file.
    strip(4).pos[0] = 0;
    mixer->OpenFile(6, false);
    EXPECT_EQ(strip(4).pos[0], 777);
}
