// What the loader makes of files that are short, long or out of range, and
// of the keys and preferences around a load.
#include "MixFixture.h"

#include "carbon/WindowRef.h"
#include "mixer/core/FaderLaw.h"
#include "mixer/shell/Preferences.h"
#include "tests/shell/FileDialogAnswer.h"

#include <QWidget>

namespace {

// The blocks follow without gaps: 64 bytes of header and 28 output strips of 64 end at 1856, 52
// channel strips at 5184, 1456 matrix words at 11008, and 80 names of 80 bytes at 17408.
constexpr size_t kStrip0 = 1856;
constexpr size_t kMatrix = 5184;
constexpr size_t kNames = 11008;
constexpr size_t kMonitor = 17408;

// Output strips come first in the file although they have the highest numbers: strip 60 is the
// ninth block, at 64 + 8 * 64 = 576.
size_t stripAt(int s) { return s >= 52 ? 64 + 64 * size_t(s - 52) : kStrip0 + 64 * size_t(s); }

class MixInput : public MixFixture {
protected:
    // A current file: every strip's fader 500 on all buses, names, a
    // matrix of 7s and a monitor block with pan law 1.
    static Bytes currentFile()
    {
        // Fields not set below stay zero, among them pans, own buses, strip flags and submix view.
        // Tests that need those set them on their copy.
        Bytes f(17664, 0);
        putWord(f, 0, 0x20042209);
        putWord(f, 20, 0x0D012400); // main 0, cues 13, 0, 1; slot main
        // The words at 40, 44 and 56 show the input, playback and output rows.
        putWord(f, 40, 1);
        putWord(f, 44, 1);
        putWord(f, 56, 1);
        putWord(f, 60, 0x01F40000);
        // Client width and height of the matrix window, stored as halfwords.
        putHalf(f, 36, 960);
        putHalf(f, 38, 648);
        for (int s = 0; s < 80; s++)
            for (int b = 0; b < 14; b++)
                putHalf(f, stripAt(s) + 2 * size_t(b), 500);
        for (int i = 0; i < 1456; i++)
            putWord(f, kMatrix + 4 * size_t(i), 7);
        for (int s = 0; s < 80; s++)
            f[kNames + 80 * size_t(s)] = 'n';
        // Talkback and listenback input (26, none), pan law, then the talkback and listenback
        // levels. The pan law differs from its default of 0, so a block that was read can be told
        // from one that was reset.
        putWord(f, kMonitor + 0, 26);
        putWord(f, kMonitor + 12, 26);
        putWord(f, kMonitor + 32, 1);
        putWord(f, kMonitor + 36, 856);
        putWord(f, kMonitor + 40, 856);
        return f;
    }
    // Loads f as preset 1 of the card.
    void load(const Bytes& f)
    {
        // A failed ASSERT here ends this helper but not the test that called it. The expected 1
        // also holds for a preset file with an unknown magic.
        writeFile(inFolder("preset11.mix"), f);
        ASSERT_EQ(mixer->OpenFile(1, false), 1);
    }
    std::string title() { return tw::widgetOf(mixer->window)->windowTitle().toStdString(); }
    std::string matrixTitle() { return tw::widgetOf(mixer->matrix->window)->windowTitle().toStdString(); }
};

} // namespace

TEST_F(MixInput, ShortFilesKeepWhatTheyLack)
{
    openMixer(2);
    // Each block has its own rule when cut: missing strip data reads as zero, missing matrix words
    // leave the cross-points alone, and names or monitor block count only when complete. In the
    // monitor row the pan law at byte 32 is present in the file and still not used.
    struct Cut {
        size_t length;
        int strip52, strip0pos0, strip0pos5; // what the strips get
        int firstGain, lastGain;             // cross-points 0 and 1455
        bool names, monitor;                 // read from the file
    } cuts[] = {
        {64, 0, 0, 0, -1, -1, false, false},                  // header only: strips zero, matrix as before
        {stripAt(0) + 10, 500, 500, 0, -1, -1, false, false}, // strip 0 cut after its fifth position
        {kMatrix + 8, 500, 500, 500, 7, -1, false, false},    // the matrix cut after two words
        {kNames + 40, 500, 500, 500, 7, 7, false, false},     // names cut: cleared
        {kMonitor + 100, 500, 500, 500, 7, 7, true, false},   // monitor cut: defaults
        {17664 + 1000, 500, 500, 500, 7, 7, true, true},      // a longer file: the rest is not read
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.length);
        Bytes f = currentFile();
        // The filler matters only for the row longer than a full file, where it stands for data
        // that must be ignored.
        f.resize(cut.length, 0xEE);
        // A mark that differs from the file's 7, so an untouched cross-point can be recognised. It
        // is set again for each row because the mixer is shared.
        for (int i = 0; i < 1456; i++)
            mixer->hardware.gainMatrix[i] = -1;
        load(f);
        EXPECT_EQ(strip(0).pos[0], cut.strip0pos0);
        EXPECT_EQ(strip(0).pos[5], cut.strip0pos5);
        EXPECT_EQ(strip(52).pos[0], cut.strip52);
        EXPECT_EQ(mixer->hardware.gainMatrix[0], cut.firstGain);
        // Eight bytes hold two words, so cross-point 1 is the last one that the cut matrix still
        // fills.
        EXPECT_EQ(mixer->hardware.gainMatrix[1], cut.firstGain == 7 ? 7 : -1);
        EXPECT_EQ(mixer->hardware.gainMatrix[1455], cut.lastGain);
        EXPECT_STREQ(mixer->stripNames[4], cut.names ? "n" : "");
        EXPECT_EQ(mixer->monitor.panLaw, cut.monitor ? 1 : 0);
        // The file and the defaults both say 26, so this holds whether or not the block was read.
        EXPECT_EQ(mixer->monitor.talkbackInput, 26);
    }
}

TEST_F(MixInput, AFileCutInsideTheMagicIsUnknown)
{
    openMixer(2);
    strip(7).pos[0] = 333;
    // Words are stored high byte first, so these two bytes replace the upper half of the prepared
    // magic and give 0x20040905.
    load(Bytes{0x20, 0x04});
    EXPECT_EQ(strip(7).pos[0], 333) << "20 04 and the prepared 09 05 make no known magic";
}

TEST_F(MixInput, PositionsAndPansAreTakenWithinTheirRanges)
{
    openMixer(2);
    Bytes f = currentFile();
    // The halfwords count as unsigned: 0xFFFF is above the top and becomes 1096, where a signed
    // reading would give -1. Likewise the pan 0x8000 becomes 224. 1097 and 225 are one step past
    // the ends, and 224 is the last valid pan.
    putHalf(f, stripAt(9), 0xFFFF);
    putHalf(f, stripAt(9) + 2, 1097);
    putHalf(f, stripAt(9) + 28, 0x8000);
    putHalf(f, stripAt(9) + 30, 225);
    putHalf(f, stripAt(9) + 32, 224);
    putHalf(f, stripAt(60), 5000);
    load(f);
    EXPECT_EQ(strip(9).pos[0], 1096);
    EXPECT_EQ(strip(9).pos[1], 1096);
    EXPECT_EQ(strip(9).pan[0], 224);
    EXPECT_EQ(strip(9).pan[1], 224);
    EXPECT_EQ(strip(9).pan[2], 224);
    // The normalised position is pos / 1096 and is taken after clamping, so it cannot exceed 1.
    EXPECT_DOUBLE_EQ(strip(9).posNorm[0], 1.0);
    EXPECT_EQ(strip(60).pos[0], 1096);
}

TEST_F(MixInput, NamesWithoutTerminatorKeep79Characters)
{
    openMixer(2);
    Bytes f = currentFile();
    // Two full neighbours: if name 6 were not ended by its own last byte, it would run on into the
    // b's of name 7.
    std::memset(&f[kNames + 80 * 6], 'a', 80);
    std::memset(&f[kNames + 80 * 7], 'b', 80);
    load(f);
    EXPECT_EQ(std::string(mixer->stripNames[6]), std::string(79, 'a'));
    EXPECT_EQ(std::string(mixer->stripNames[7]), std::string(79, 'b'));
}

TEST_F(MixInput, TalkbackAndListenbackInputsOfACurrentFile)
{
    // The strip column names the input to look at, which moves to the pseudo bus with its level as
    // position there. 0x00010300 is cut to 0x0300 = 768, and 2000 is clamped to 1096. In the last
    // row no input is chosen, so strip 3 merely stays on its own bus 0.
    struct Case {
        int32_t talkInput, talkLevel, listenInput, listenLevel;
        int strip, bus, pseudoPosition;
    } cases[] = {
        {3, 0, 26, 856, 3, kPseudoBus, 856},      // a level of 0 reads as 0 dB
        {26, 856, 10, 700, 10, kPseudoBus, 700},  // listenback alike
        {4, 0x00010300, 26, 856, 4, kPseudoBus, 768}, // the low 16 bits
        {5, 2000, 26, 856, 5, kPseudoBus, 1096},  // within the fader's range
        {30, 0, -1, 0, 3, 0, 856},                // outside 0..25: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strip);
        openMixer(2);
        Bytes f = currentFile();
        putWord(f, kMonitor + 0, uint32_t(c.talkInput));
        putWord(f, kMonitor + 36, uint32_t(c.talkLevel));
        putWord(f, kMonitor + 12, uint32_t(c.listenInput));
        putWord(f, kMonitor + 40, uint32_t(c.listenLevel));
        load(f);
        EXPECT_EQ(strip(c.strip).bus, c.bus);
        EXPECT_EQ(strip(c.strip).pos[kPseudoBus], c.pseudoPosition);
    }
    // These two checks read what the last row of the table left in the mixer, so that row must
    // stay last.
    EXPECT_EQ(mixer->monitor.talkbackInput, 30) << "stored as read";
    EXPECT_EQ(mixer->monitor.talkbackLevel, 0) << "no input: the level stays";
}

TEST_F(MixInput, OwnBusAndSubmixBusWithinTheCardsBuses)
{
    // The 4830 bound comes first: above 7 gives 5, so 20 ends at 5 there but at 0 on other cards.
    // Negative values pass that bound and become 0. The submix byte is signed, so 0xFF is -1 and
    // gives 0 on a 4830, where 255 would have given 5.
    struct Case {
        int cardType;
        uint32_t ownBus, submixBus;
        int bus, submix;
    } cases[] = {
        {0, 9, 9, 9, 9},
        {3, 9, 9, 5, 5},           // a 4830 has 8 buses
        {3, 7, 7, 7, 7},
        {0, 20, 20, 0, 0},         // beyond bus 13
        {3, 20, 20, 5, 5},         // the 4830's bound comes first
        {0, 0xFFFFFFFF, 0xFF, 0, 0},
        {3, 0xFFFFFFFF, 0xFF, 0, 0},
        {4, 13, 13, 13, 13},
        {2, 13, 0x100 + 3, 13, 3}, // only the low byte of the submix bus
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cardType << " " << c.ownBus << " " << c.submixBus);
        openMixer(c.cardType);
        Bytes f = currentFile();
        putWord(f, 48, 0); // submix view off: the strip shows its own bus
        putWord(f, 52, c.submixBus);
        putWord(f, stripAt(20) + 56, c.ownBus);
        load(f);
        // With submix view off, bus holds the strip's own bus and otherBus the submix bus; the
        // view swaps the two.
        EXPECT_EQ(strip(20).bus, c.bus);
        EXPECT_EQ(strip(20).otherBus, c.submix);
        EXPECT_EQ(mixer->submixBus, c.submix);
    }
}

TEST_F(MixInput, BankOffsetIsClampedToTheBank)
{
    for (int32_t stored : {-5, 3, 1000}) {
        SCOPED_TRACE(stored);
        openMixer(4); // a Zef: 23 bank strips, offsets 0..15
        Bytes f = currentFile();
        putWord(f, kMonitor + 44, uint32_t(stored));
        load(f);
        // -5 goes to 0 and 1000 to 15, while 3 lies in range and is kept.
        EXPECT_EQ(mixer->monitor.bankOffset, stored < 0 ? 0 : stored > 15 ? 15 : stored);
    }
}

TEST_F(MixInput, IgnorePositionKeepsTheWindowsButForTheDefaultFile)
{
    openMixer(2);
    Bytes f = currentFile();
    putWord(f, 4, 500);
    putWord(f, 8, 90);
    putWord(f, 12, 600);
    writeFile(inFolder("preset11.mix"), f);
    writeFile(inFolder("default1.mix"), f);
    // Positions unlike the file's 500, 90 and 600, so that a kept one cannot be mistaken for a
    // loaded one.
    mixer->left = 10;
    mixer->top = 20;
    mixer->matrix->left = 30;
    IgnorePosition = 1;
    mixer->OpenFile(1, false);
    EXPECT_EQ(mixer->left, 10);
    EXPECT_EQ(mixer->top, 20);
    EXPECT_EQ(mixer->matrix->left, 30);
    // The same bytes, opened as the default file, do move the windows in spite of the preference.
    mixer->OpenFile(9, false);
    EXPECT_EQ(mixer->left, 500);
    EXPECT_EQ(mixer->top, 90);
    EXPECT_EQ(mixer->matrix->left, 600);
    EXPECT_EQ(mixer->clientHeight, 714);
}

TEST_F(MixInput, ControlHeldLoadsThePresetsFactoryRouting)
{
    openMixer(2);
    // Puts the faders at 500 first, so the 856 and 0 expected below must come from the factory
    // routing.
    load(currentFile());
    // Names are indexed from 0, so entry 2 belongs to preset 3.
    std::strcpy(mixer->presetNames[2], "Live");
    // The preset has a file of its own, so the defaults come from the held key and not from a
    // missing file.
    writeFile(inFolder("preset31.mix"), currentFile());
    heldKeys = kControlKey;
    ASSERT_EQ(mixer->OpenFile(3, false), 1);
    EXPECT_EQ(mixer->loadDefaults, 3);
    EXPECT_EQ(mixer->currentPreset, 3);
    EXPECT_EQ(strip(0).pos[0], 856) << "input pair 0 on its own bus in preset 3";
    EXPECT_EQ(strip(0).pos[13], 856);
    EXPECT_EQ(strip(0).pos[1], 0);
    EXPECT_EQ(title(), "TVAX Mixer (Desk) Preset 3 - Default");
    EXPECT_EQ(matrixTitle(), "TVAX Matrix (Desk) Preset 3 - Default");

    heldKeys = 0;
    mixer->OpenFile(3, false);
    // A load from a file resets loadDefaults, and the title goes back to the preset's name.
    EXPECT_EQ(mixer->loadDefaults, 0);
    EXPECT_EQ(strip(0).pos[0], 500);
    EXPECT_EQ(title(), "TVAX Mixer (Desk) Live");
}

TEST_F(MixInput, MuteMasterOnWithNoStripMutedIsKept)
{
    openMixer(2);
    mixer->buttons[0].state = 1;
    for (int s = 0; s < 52; s++)
        strip(s).flags = 0;
    // The master's state travels in the options word and is not worked out from the strips' mute
    // flags on loading.
    mixer->SaveFile(6);
    mixer->buttons[0].state = 0;
    mixer->OpenFile(6, false);
    EXPECT_EQ(state(0), 1);
}

TEST_F(MixInput, ALoadOnAStableLinkSendsEverythingOnce)
{
    openMixer(0);
    Bytes f = currentFile();
    // Outputs 1 and 25, the latter being the last with a record output.
    putWord(f, stripAt(53) + 60, kRecordFlag);
    putWord(f, stripAt(77) + 60, kRecordFlag);
    putWord(f, stripAt(78) + 60, kRecordFlag); // output 26 has no record output
    log();
    load(f);
    EXPECT_TRUE(log().empty()) << "a link not yet found stable: nothing is sent";

    lockLink();
    // Reading the log also empties it, so what locking the link wrote does not count below.
    log();
    load(f);
    const json written = log();
    int fifoGains = 0;
    std::vector<uint32_t> records;
    for (const json& entry : written) {
        ASSERT_EQ(entry["kind"], "fifo");
        uint32_t word = entry["word"];
        // The upper half of a word is its address. Addresses from 0x7E0 up are the record
        // switches; the others are counted as gains.
        if (word >> 16 >= 0x7E0)
            records.push_back(word);
        else
            ++fifoGains;
    }
    EXPECT_EQ(fifoGains, 1456);
    std::vector<uint32_t> expected;
    // 26 record words in output order, with the switch in bit 0: output 1 gives 0x07E10001 and
    // output 25 gives 0x07F90001. Outputs that are off are sent too.
    for (uint32_t k = 0; k < 26; k++)
        expected.push_back((0x7E0 + k) << 16 | (k == 1 || k == 25 ? 1 : 0));
    EXPECT_EQ(records, expected);
}

TEST_F(MixInput, TitlesNameTheLoadedFile)
{
    openMixer(2);
    mixer->OpenFile(9, false);
    EXPECT_EQ(title(), "TVAX Mixer (Desk)  ") << "the default mix";

    // The preset has a name now but no file yet, and the factory routing is not titled with that
    // name.
    std::strcpy(mixer->presetNames[1], "Evening");
    mixer->OpenFile(2, false);
    EXPECT_EQ(title(), "TVAX Mixer (Desk) Preset 2 - Default") << "no file: the factory routing";
    writeFile(inFolder("preset21.mix"), currentFile());
    mixer->OpenFile(2, false);
    EXPECT_EQ(title(), "TVAX Mixer (Desk) Evening");
    EXPECT_EQ(matrixTitle(), "TVAX Matrix (Desk) Evening");
    // Without a name a loaded file falls back to the preset's number, this time with no mark for
    // defaults.
    mixer->presetNames[1][0] = 0;
    mixer->OpenFile(2, false);
    EXPECT_EQ(title(), "TVAX Mixer (Desk) Preset 2");

    writeFile(root + "/live.mix", currentFile());
    // The answer has to be in place before OpenFile(0), which asks for the file through the
    // dialog.
    answerFileDialog(root, "live.mix");
    ASSERT_EQ(mixer->OpenFile(0, false), 1);
    EXPECT_EQ(mixer->lastFile, 0);
    EXPECT_EQ(title(), "TVAX Mixer (Desk) live.mix");
}

TEST_F(MixInput, DialogsChooseTheFileOrChangeNothing)
{
    openMixer(2);
    mixer->currentPreset = 4;
    mixer->modified = 1;
    strip(3).pos[0] = 321;
    // An empty answer stands for a cancelled dialog: OpenFile returns 0 and the mix stays.
    answerFileDialog(root, "");
    EXPECT_EQ(mixer->OpenFile(0, false), 0);
    EXPECT_EQ(mixer->currentPreset, 4);
    EXPECT_EQ(strip(3).pos[0], 321);

    answerFileDialog(root, "");
    mixer->SaveFile(0);
    EXPECT_EQ(mixer->currentPreset, 4);
    // A cancelled save must leave the mix marked as modified, since nothing was stored.
    EXPECT_EQ(mixer->modified, 1);

    // The name is given without its extension, and the save adds .mix.
    answerFileDialog(root, "evening");
    mixer->SaveFile(0);
    EXPECT_EQ(mixer->currentPreset, 0);
    EXPECT_EQ(mixer->modified, 0);
    const Bytes saved = readFile(root + "/evening.mix");
    ASSERT_EQ(saved.size(), 17664u);
    EXPECT_EQ(halfAt(saved, stripAt(3)), 321);
    // Bits 27 to 30 hold the preset. It was 4 before the save, and a file saved under a chosen
    // name belongs to none.
    EXPECT_EQ(wordAt(saved, 60) >> 27 & 0xF, 0u) << "no preset";

    strip(3).pos[0] = 0;
    mixer->currentPreset = 5;
    answerFileDialog(root, "evening.mix");
    ASSERT_EQ(mixer->OpenFile(0, false), 1);
    EXPECT_EQ(strip(3).pos[0], 321);
    EXPECT_EQ(mixer->currentPreset, 0);
    EXPECT_EQ(mixer->lastFile, 0);
}

TEST_F(MixInput, AChosenFileThatIsNoMixFileLeavesTheMixAsItWas)
{
    openMixer(2);
    // A text, an empty file, and the first three bytes of the current magic, one short of a whole
    // word.
    const Bytes kinds[] = {Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, Bytes{}, Bytes{0x20, 0x04, 0x22}};
    for (const Bytes& contents : kinds) {
        SCOPED_TRACE(contents.size());
        // Strip names, pan law and submix view are what a preset file with an unknown magic
        // resets. A file chosen in the dialog must be refused before those resets, so they get
        // values here that a reset would wipe.
        std::strcpy(mixer->stripNames[4], "Vocals");
        mixer->monitor.panLaw = 1;
        mixer->submixView = 1;
        mixer->currentPreset = 4;
        mixer->modified = 1;
        strip(3).pos[0] = 321;
        const std::string before = title();
        writeFile(root + "/notes.mix", contents);
        answerFileDialog(root, "notes.mix");
        EXPECT_EQ(mixer->OpenFile(0, false), 0);
        EXPECT_STREQ(mixer->stripNames[4], "Vocals");
        EXPECT_EQ(mixer->monitor.panLaw, 1);
        EXPECT_EQ(mixer->submixView, 1);
        EXPECT_EQ(mixer->currentPreset, 4);
        EXPECT_EQ(mixer->modified, 1);
        EXPECT_EQ(strip(3).pos[0], 321);
        EXPECT_EQ(title(), before);
        EXPECT_EQ(readFile(root + "/notes.mix"), contents);
    }
    writeFile(root + "/live.mix", currentFile());
    answerFileDialog(root, "live.mix");
    ASSERT_EQ(mixer->OpenFile(0, false), 1) << "a mix file after a refused one";
    EXPECT_EQ(strip(3).pos[0], 500);
    EXPECT_STREQ(mixer->stripNames[4], "n");
}

TEST_F(MixInput, SaveDefaultStoresTheFileAndTheTwoPreferences)
{
    openMixer(2);
    IgnorePosition = 1;
    LinkFaders = 1;
    strip(2).pos[0] = 404;
    // Writes default1.mix and also stores the two globals set above as preferences.
    mixer->SaveDefault();
    EXPECT_EQ(halfAt(readFile(inFolder("default1.mix")), stripAt(2)), 404);
    EXPECT_EQ(ReadReg("Ignore Position"), 1);
    EXPECT_EQ(ReadReg("Link Faders"), 1);
}

TEST_F(MixInput, SavingOverALongerFileKeepsItsTail)
{
    openMixer(2);
    // The save overwrites the first 17664 bytes in place and does not shorten the file. The rest
    // does no harm to a load, which stops at that length.
    Bytes longer(20000, 0xAB);
    writeFile(inFolder("preset71.mix"), longer);
    mixer->SaveFile(7);
    const Bytes f = readFile(inFolder("preset71.mix"));
    ASSERT_EQ(f.size(), 20000u);
    EXPECT_EQ(wordAt(f, 0), 0x20042209u);
    EXPECT_EQ(f[17664], 0xAB);
}
