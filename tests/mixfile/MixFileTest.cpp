// Mix files byte for byte against the layout of the file, and loads of the
// older layouts, of short, long and damaged files.
#include "MixFixture.h"

#include "mixer/core/FaderLaw.h"

#include <QWidget>

#include "carbon/WindowRef.h"

namespace {

// 64 for the header, 80 * 64 for strips, 1456 * 4 for the matrix, 80 * 80 for names and 256 for
// the monitor block.
constexpr size_t kFileSize = 17664;
constexpr size_t kStrip52 = 64;     // output strips 52..79 first
constexpr size_t kStrip0 = 1856;    // then channel strips 0..51
constexpr size_t kMatrix = 5184;
constexpr size_t kNames = 11008;
constexpr size_t kMonitor = 17408;

size_t stripAt(int s) { return s >= 52 ? kStrip52 + 64 * size_t(s - 52) : kStrip0 + 64 * size_t(s); }

// Copies the bit pattern, so that a stored float can be compared as a word without rounding or an
// aliasing cast.
uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

class MixFile : public MixFixture {
protected:
    // A mix of every kind of value the file keeps.
    void buildMix()
    {
        MixerWindow& m = *mixer;
        m.left = 120;
        m.top = 60;
        m.hPos = 16;
        m.clientWidth = 900;
        m.matrix->left = 300;
        m.matrix->top = 200;
        m.matrix->hPos = 32;
        m.matrix->vPos = 24;
        m.matrix->clientWidth = 640;
        m.matrix->clientHeight = 480;
        // Main bus 7, then the cues. 14 is one past the last bus and means that the cue has none;
        // it is stored as hex digit E.
        m.buttons[25].state = 7;
        m.buttons[26].state = 3;
        m.buttons[27].state = 14;
        m.buttons[28].state = 0;
        // Clears slots, talkback, dim and mono first, so that just the three set below are on,
        // whatever openMixer left.
        for (int b = 18; b <= 24; b++)
            m.buttons[b].state = 0;
        m.buttons[20].state = 1;
        m.buttons[22].state = 1;
        m.buttons[24].state = 1;
        m.buttons[0].state = 0;
        m.buttons[1].state = 1;
        // With each bit set, the saved word shows which ones the save replaces from live state.
        // Preset 3 clears bits 29 and 30 and the mute master bit 22, which gives 0x9FBFFFFF.
        m.options = 0xFFFFFFFF;
        m.modified = 1;
        m.currentPreset = 3;
        m.showInputs = 1;
        m.showPlaybacks = 0;
        m.showOutputs = 1;
        m.submixView = 1;
        m.submixBus = 6;
        strip(52).pos[0] = 861;
        strip(79).pos[0] = 1096;
        strip(79).flags = kRecordFlag;
        // A different value on each bus, so positions or pans stored in the wrong order would
        // show.
        for (int b = 0; b < 14; b++) {
            strip(5).pos[b] = int16_t(100 + b);
            strip(5).pan[b] = int16_t(200 - b);
        }
        strip(5).bus = 6;      // the submix bus it shows
        strip(5).otherBus = 3; // its own
        // The drag flag is bit 7, the sign bit of the flags, which is why the saved word is
        // sign-extended. Loading drops this flag and keeps the other two.
        strip(5).flags = kDragSnapshotFlag | kSoloFlag | kMuteFlag;
        // The first and last cross-points, one with the top bit set, to show that raw words are
        // stored whole.
        m.hardware.gainMatrix[0] = int32_t(0x80004000u);
        m.hardware.gainMatrix[1455] = 131071;
        std::strcpy(m.stripNames[0], "Kick");
        // The longest name that fits: 79 characters and the terminator.
        std::memset(m.stripNames[79], 'z', 79);
        m.stripNames[79][79] = 0;
        // Must come before the assignments below, which it would otherwise overwrite. The
        // listenback fields keep these defaults.
        SetMonitorDefaults(m.monitor);
        m.monitor.talkbackInput = 3;
        m.monitor.talkbackDim = 50;
        m.monitor.talkbackGain = 0.25f;
        m.monitor.panLaw = 2;
        m.monitor.talkbackLevel = 900;
        m.monitor.bankOffset = 8;
        m.monitor.reserved[0] = int32_t(0xDEADBEEFu);
    }
    // A file whose every byte is known: the saved mix.
    Bytes savedMix()
    {
        buildMix();
        // Preset 3 is also the current preset set in buildMix, so the number in the options word
        // agrees with the file.
        mixer->SaveFile(3);
        return readFile(inFolder("preset31.mix"));
    }
    std::string title() { return tw::widgetOf(mixer->window)->windowTitle().toStdString(); }
    std::string matrixTitle() { return tw::widgetOf(mixer->matrix->window)->windowTitle().toStdString(); }
};

} // namespace

TEST_F(MixFile, SavedMixLiesAtTheOffsetsOfTheFile)
{
    openMixer(2);
    const Bytes f = savedMix();
    ASSERT_EQ(f.size(), kFileSize);
    // Header.
    EXPECT_EQ(wordAt(f, 0), 0x20042209u);
    EXPECT_EQ(wordAt(f, 4), 120u);
    EXPECT_EQ(wordAt(f, 8), 60u);
    EXPECT_EQ(wordAt(f, 12), 300u);
    EXPECT_EQ(wordAt(f, 16), 200u);
    // Main bus 7, cues 3, none, 0; slot button 20 (bit 8), talkback and mono.
    EXPECT_EQ(wordAt(f, 20), 0x73E00150u);
    EXPECT_EQ(wordAt(f, 24), 16u);
    EXPECT_EQ(wordAt(f, 28), 900u);
    // The matrix window's scroll offsets and size take halfwords, unlike the mixer's own words
    // before them.
    EXPECT_EQ(halfAt(f, 32), 32);
    EXPECT_EQ(halfAt(f, 34), 24);
    EXPECT_EQ(halfAt(f, 36), 640);
    EXPECT_EQ(halfAt(f, 38), 480);
    EXPECT_EQ(wordAt(f, 40), 1u);
    EXPECT_EQ(wordAt(f, 44), 0u);
    EXPECT_EQ(wordAt(f, 48), 1u);
    EXPECT_EQ(wordAt(f, 52), 6u);
    EXPECT_EQ(wordAt(f, 56), 1u);
    // All options kept but modified (31) = 1, preset (27-30) = 3, mute
    // master (22) = 0 and solo master (21) = 1.
    EXPECT_EQ(wordAt(f, 60), 0x9FBFFFFFu);
    // Strip blocks.
    EXPECT_EQ(halfAt(f, kStrip52), 861);
    EXPECT_EQ(halfAt(f, stripAt(79)), 1096);
    EXPECT_EQ(wordAt(f, stripAt(79) + 60), 0x10u);
    // In a strip block 14 positions take bytes 0 to 27 and 14 pans bytes 28 to 55, followed by the
    // own bus at 56 and the flags at 60.
    for (int b = 0; b < 14; b++) {
        EXPECT_EQ(halfAt(f, stripAt(5) + 2 * size_t(b)), 100 + b);
        EXPECT_EQ(halfAt(f, stripAt(5) + 28 + 2 * size_t(b)), 200 - b);
    }
    EXPECT_EQ(wordAt(f, stripAt(5) + 56), 3u) << "the own bus, kept aside in submix view";
    EXPECT_EQ(wordAt(f, stripAt(5) + 60), 0xFFFFFF83u) << "flags sign-extended";
    // Matrix, names, monitor block.
    EXPECT_EQ(wordAt(f, kMatrix), 0x80004000u);
    EXPECT_EQ(wordAt(f, kMatrix + 4 * 1455), 131071u);
    // The length of 5 makes the terminator part of the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[kNames]), 5), std::string("Kick\0", 5));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[kNames + 80 * 79]), 80), std::string(79, 'z') + '\0');
    EXPECT_EQ(wordAt(f, kMonitor + 0), 3u);
    EXPECT_EQ(wordAt(f, kMonitor + 4), 50u);
    EXPECT_EQ(wordAt(f, kMonitor + 8), floatBits(0.25f));
    // Listenback input, still the default 26 for none; its level at 40 is the default 856.
    EXPECT_EQ(wordAt(f, kMonitor + 12), 26u);
    EXPECT_EQ(wordAt(f, kMonitor + 32), 2u);
    EXPECT_EQ(wordAt(f, kMonitor + 36), 900u);
    EXPECT_EQ(wordAt(f, kMonitor + 40), 856u);
    EXPECT_EQ(wordAt(f, kMonitor + 44), 8u);
    // Reserved words are carried through unchanged, so data in them survives a load and a save.
    EXPECT_EQ(wordAt(f, kMonitor + 48), 0xDEADBEEFu);
}

TEST_F(MixFile, AReloadedMixIsTheSavedOne)
{
    openMixer(2);
    const Bytes f = savedMix();
    // Something else in between.
    mixer->OpenFile(5, true);
    // Makes sure the factory load really replaced the mix, or the comparisons below would prove
    // nothing.
    ASSERT_NE(strip(5).pos[0], 100);

    ASSERT_EQ(mixer->OpenFile(3, false), 1);
    MixerWindow& m = *mixer;
    EXPECT_EQ(m.loadDefaults, 0);
    EXPECT_EQ(m.lastFile, 3);
    EXPECT_EQ(m.currentPreset, 3);
    // The modified mark is stored in bit 31, so a mix saved as modified comes back as modified.
    EXPECT_EQ(m.modified, 1);
    EXPECT_EQ(m.options, 0x9FBFFFFFu) << "all 32 bits as stored";
    EXPECT_EQ(m.left, 120);
    EXPECT_EQ(m.top, 60);
    EXPECT_EQ(m.matrix->left, 300);
    EXPECT_EQ(m.matrix->top, 200);
    EXPECT_EQ(m.matrix->hPos, 32);
    EXPECT_EQ(m.matrix->vPos, 24);
    EXPECT_EQ(m.matrix->clientWidth, 640);
    EXPECT_EQ(m.matrix->clientHeight, 480);
    EXPECT_EQ(state(25), 7);
    EXPECT_EQ(state(26), 3);
    EXPECT_EQ(state(27), 14);
    EXPECT_EQ(state(28), 0);
    EXPECT_EQ((std::vector<int>{state(18), state(19), state(20), state(21), state(22), state(23), state(24)}),
              (std::vector<int>{0, 0, 1, 0, 1, 0, 1}));
    // The slot follows from the button that is on: 20 - 18 = 2.
    EXPECT_EQ(m.monitorSlot, 2);
    EXPECT_EQ(state(0), 0);
    EXPECT_EQ(state(1), 1);
    EXPECT_EQ(m.showInputs, 1);
    EXPECT_EQ(m.showPlaybacks, 0);
    EXPECT_EQ(m.showOutputs, 1);
    EXPECT_EQ(m.submixView, 1);
    EXPECT_EQ(m.submixBus, 6);
    for (int b = 0; b < 14; b++) {
        EXPECT_EQ(strip(5).pos[b], 100 + b);
        EXPECT_EQ(strip(5).pan[b], 200 - b);
        // Neither the normalised position nor the gain is in the file; both are worked out again
        // from the position on loading.
        EXPECT_DOUBLE_EQ(strip(5).posNorm[b], (100 + b) / 1096.0);
        EXPECT_DOUBLE_EQ(strip(5).gain[b], Log2Lin((100 + b) / 1096.0));
    }
    EXPECT_EQ(strip(5).flags, kSoloFlag | kMuteFlag) << "bit 7 is not kept";
    EXPECT_EQ(strip(5).bus, 6) << "submix view shows the submix bus";
    EXPECT_EQ(strip(5).otherBus, 3);
    EXPECT_EQ(strip(52).pos[0], 861);
    EXPECT_EQ(strip(79).flags, kRecordFlag);
    EXPECT_EQ(m.hardware.gainMatrix[0], int32_t(0x80004000u));
    EXPECT_EQ(m.hardware.gainMatrix[1455], 131071);
    EXPECT_STREQ(m.stripNames[0], "Kick");
    EXPECT_EQ(std::string(m.stripNames[79]), std::string(79, 'z'));
    EXPECT_EQ(m.monitor.talkbackInput, 3);
    EXPECT_EQ(m.monitor.talkbackGain, 0.25f);
    EXPECT_EQ(m.monitor.panLaw, 2);
    EXPECT_EQ(m.monitor.reserved[0], int32_t(0xDEADBEEFu));
    // The load moves this input to the pseudo bus, with the talkback level as its position there.
    EXPECT_EQ(strip(3).bus, kPseudoBus) << "the talkback input";
    EXPECT_EQ(strip(3).pos[kPseudoBus], 900);

    // Saved again, the same bytes but for the flag that loading clears.
    Bytes expected = f;
    putWord(expected, stripAt(5) + 60, 0x03);
    // Strip 3 sits on the pseudo bus by now, and the byte comparison shows that this does not
    // reach the file: its own bus is stored as before.
    mixer->SaveFile(3);
    const Bytes again = readFile(inFolder("preset31.mix"));
    ASSERT_EQ(again.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(again[i], expected[i]) << "at " << i;
}

TEST_F(MixFile, SubmixBusIsStoredSignExtended)
{
    openMixer(2);
    // -2 is no bus; it serves to show how a negative value is widened to a word.
    mixer->submixBus = -2;
    mixer->SaveFile(1);
    EXPECT_EQ(wordAt(readFile(inFolder("preset11.mix")), 52), 0xFFFFFFFEu);
}

TEST_F(MixFile, OlderLayoutsTakeDefaultMonitorButtonsAndRecomputeTheMatrix)
{
    for (uint32_t magic : {0x19740905u, 0x20031512u}) {
        SCOPED_TRACE(magic);
        openMixer(0);
        // The older layouts end after the strips, at the offset where the matrix would begin, so
        // matrix, names and monitor block are absent.
        Bytes f(5184, 0);
        putWord(f, 0, magic);
        putWord(f, 4, 50);
        putWord(f, 8, 70);
        putWord(f, 12, 400);
        putWord(f, 16, 90);
        putHalf(f, 32, 11); // not in the older header
        // Main bus 3 and cues 9, 9, 9 give way to the defaults; slot
        // button 19 (bit 9), dim (5) and mono (4) stay.
        putWord(f, 20, 0x39990230);
        putWord(f, 40, 1);
        putWord(f, 44, 1);
        putWord(f, 56, 1);
        putWord(f, 60, 0x01F40000);
        // With the outputs at factor 0.5 and input 0 at unity gain, cross-point 0 becomes 32768 *
        // 0.5 = 16384.
        putHalf(f, stripAt(52), 856); // output rows 0 and 1 at 0 dB: factor 0.5
        putHalf(f, stripAt(53), 856);
        putHalf(f, stripAt(0), 856); // input 0 at 0 dB, hard left, on bus 0
        writeFile(inFolder("preset21.mix"), f);
        // A stale cross-point, name and pan law. The first must be overwritten by the recomputed
        // matrix, the others by the resets.
        mixer->hardware.gainMatrix[700] = 5;
        std::strcpy(mixer->stripNames[2], "gone");
        mixer->monitor.panLaw = 3;

        ASSERT_EQ(mixer->OpenFile(2, false), 1);
        EXPECT_EQ(state(25), 13) << "main monitor bus of a Lumaport";
        EXPECT_EQ((std::vector<int>{state(26), state(27), state(28)}), (std::vector<int>{0, 1, 2}));
        // The defaults add the main slot's bit 10 to the stored bit 9, so two slot buttons are on,
        // and the slot number follows the stored one, 1.
        EXPECT_EQ((std::vector<int>{state(18), state(19), state(20), state(21)}), (std::vector<int>{1, 1, 0, 0}));
        EXPECT_EQ(mixer->monitorSlot, 1);
        EXPECT_EQ((std::vector<int>{state(22), state(23), state(24)}), (std::vector<int>{0, 1, 1}));
        EXPECT_EQ(mixer->hardware.gainMatrix[0], 16384);
        // Row 1 is the right side of bus 0, which an input panned hard left does not reach.
        EXPECT_EQ(mixer->hardware.gainMatrix[52], 0);
        EXPECT_EQ(mixer->hardware.gainMatrix[700], 0);
        EXPECT_STREQ(mixer->stripNames[2], "");
        EXPECT_EQ(mixer->monitor.panLaw, 0);
        EXPECT_EQ(mixer->monitor.talkbackInput, 26);
        EXPECT_EQ(mixer->left, 50);
        EXPECT_EQ(mixer->top, 70);
        EXPECT_EQ(mixer->matrix->left, 400);
        EXPECT_EQ(mixer->matrix->top, 90);
        // The 11 at byte 32 is ignored: scroll offsets become 0 and the size the default 960 by
        // 648.
        EXPECT_EQ((std::vector<int>{mixer->matrix->hPos, mixer->matrix->vPos, mixer->matrix->clientWidth,
                                    mixer->matrix->clientHeight}),
                  (std::vector<int>{0, 0, 960, 648}));
    }
}

TEST_F(MixFile, UnknownMagicAppliesNothingButTheResets)
{
    openMixer(2);
    Bytes f = savedMix();
    // Just the magic is spoilt. The rest is a valid mix, so any of its values turning up below
    // would mean it had been applied.
    putWord(f, 0, 0x12345678);
    writeFile(inFolder("preset41.mix"), f);
    // Values unlike those in the file, so that kept state can be told from loaded state.
    strip(5).pos[0] = 300;
    mixer->hardware.gainMatrix[5] = 1234;
    mixer->left = 77;
    mixer->buttons[25].state = 4;
    mixer->submixView = 1;
    std::strcpy(mixer->stripNames[2], "gone");
    mixer->monitor.panLaw = 2;

    // A preset with an unknown magic still counts as opened: it returns 1 and sets lastFile,
    // whereas a file chosen in the dialog is refused with 0.
    EXPECT_EQ(mixer->OpenFile(4, false), 1);
    EXPECT_EQ(strip(5).pos[0], 300);
    EXPECT_EQ(mixer->hardware.gainMatrix[5], 1234);
    EXPECT_EQ(mixer->left, 77);
    EXPECT_EQ(state(25), 4);
    // Submix view, names and monitor block are reset before the magic is judged, so they change
    // even though nothing is loaded.
    EXPECT_EQ(mixer->submixView, 0);
    EXPECT_STREQ(mixer->stripNames[2], "");
    EXPECT_EQ(mixer->monitor.panLaw, 0);
    EXPECT_EQ(mixer->lastFile, 4);
}
