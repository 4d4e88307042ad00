// What a strip draws and how it names itself: covers of disabled pairs, the
// value, bus and name fields, grey output strips, names and menu texts.
#include "MixerFixture.h"

#include "carbon/MenuRef.h"
#include "mixer/core/FaderLaw.h"
#include "mixer/core/MixerPictures.h"
#include "mixer/remote/MidiHub.h"

#include <QAction>
#include <QMenu>

#include <cstring>
#include <string>

using namespace mixertest;

// Compares what strips draw with regions of the source pictures, and checks the texts they produce
// for names, buses and the Edit menu. Each test opens a card of a given type, changes strip or
// mixer fields, calls the draw or text method and then looks at pixels or strings. Strips 0 to 25
// are inputs, 26 to 51 playbacks and 52 upwards outputs; bus b covers outputs 2b and 2b + 1, while
// 14 is a pseudo bus without outputs. Fields set directly appear on screen only after a drawing
// method has run.
class StripView : public MixerFixture {
protected:
    // The strings in set configure the simulated card, for example to take a group of inputs away.
    // The window is shown last, so the first layout already sees the card type and monitor
    // settings.
    void card(int type, const std::vector<std::string>& set = {})
    {
        startCard(type, "", set);
        makeWindow();
        SetMonitorDefaults(mixer->monitor);
        show();
    }
    // The buffer must hold kNameSize characters, the bound that the naming methods write within.
    std::string name(int n)
    {
        char text[kNameSize];
        strip(n).get_bus_text2(text);
        return text;
    }
    // Strip 0 merely lends its method, as the bus to be named is passed in. The narrowing cast
    // still lets 200 through as an out-of-range bus.
    std::string busName(int bus)
    {
        char text[kNameSize];
        strip(0).get_bus_text(static_cast<unsigned char>(bus), text);
        return text;
    }
};

TEST_F(StripView, DefaultNamesCountTheRow)
{
    card(4);
    EXPECT_EQ(name(3), "In 4");
    EXPECT_EQ(name(4), "Mic") << "the Zef's fifth input";
    // Playbacks are counted by those that exist on the card, not by index: index 16 is the
    // seventeenth slot but carries the number 9.
    EXPECT_EQ(name(26 + 16), "Out 9") << "the ninth existing playback";
    EXPECT_EQ(name(52 + 4), "PH.L");
    // The first card and window are torn down before another type is opened. On the second card
    // the fifth input has an ordinary number, so "Mic" belongs to the Zef.
    TearDown();
    card(0);
    EXPECT_EQ(name(4), "In 5");
    EXPECT_EQ(name(79), "PH.R");
}

TEST_F(StripView, UserNamesAndBusNamesJoinedFromOutputs)
{
    card(0);
    EXPECT_EQ(busName(0), "A1 1+2");
    EXPECT_EQ(busName(14), "NONE");
    // Any bus number beyond the real ones has to read like the pseudo bus and not index past the
    // output names.
    EXPECT_EQ(busName(200), "NONE");
    std::strcpy(mixer->stripNames[52 + 2], "Vox");
    // Bus 1 joins outputs 2 and 3. Two default names share their prefix, as in "A1 1+2", but once
    // one side has a user name the other is written in full.
    EXPECT_EQ(busName(1), "Vox+A1 4");
    std::strcpy(mixer->stripNames[7], "Kick");
    EXPECT_EQ(name(7), "Kick");
    // Names from a mix file need not end in their cell, and two long ones
    // do not overrun the caller's 80 characters.
    std::memset(mixer->stripNames[52 + 6], 'L', kNameSize);
    std::memset(mixer->stripNames[52 + 7], 'R', kNameSize);
    EXPECT_EQ(name(52 + 6), std::string(79, 'L'));
    // The left name already fills 79 characters and the terminator takes the last one, so neither
    // the plus sign nor the right name fits.
    EXPECT_EQ(busName(3), std::string(79, 'L'));
}

TEST_F(StripView, ADisabledPairIsCoveredOnceAndTakesNoInput)
{
    card(3, {"upper-inputs=absent"});
    ASSERT_TRUE(strip(12).disabled && strip(13).disabled);
    // One cover is 72 pixels wide, two strips of 36, and 253 high, the whole inputs row. It is
    // compared from its own left edge, so a second cover drawn from the odd strip would not match.
    EXPECT_TRUE(shows(strip(12).x, 0, 72, 253, kDisabledCover, 0, 0));
    EXPECT_TRUE(shows(strip(14).x, 0, 72, 253, kDisabledCover, 0, 0));
    EXPECT_EQ(strip(12).tip, nullptr);
    mixer->MouseDown(strip(12).x + 10, strip(12).trackY + 40);
    EXPECT_EQ(strip(12).pos[0], 0);
}

TEST_F(StripView, KnobsAndButtonsAtTheirPlaces)
{
    card(2);
    slider& s = strip(5);
    // 1096 / 8 = 137, the full travel, which puts the knob exactly at the start of the track. The
    // next check looks at its old place, 137 pixels lower.
    s.move_slider1(1096, true);
    EXPECT_TRUE(shows(s.x + 4, s.trackY, 13, 12, kFaderKnob, 0, 0));
    EXPECT_TRUE(shows(s.x + 4, s.trackY + 137, 13, 12, s.background, 4, s.trackY + 137)) << "the old knob erased";
    // The pan knob also moves one pixel for eight positions: 224 / 8 = 28, from x 3 to x 31.
    s.move_slider2(224, true);
    EXPECT_TRUE(shows(s.x + 31, 19, 2, 13, kPanKnob, 0, 0));
    EXPECT_TRUE(shows(s.x + 3, 19, 2, 13, s.background, 3, 19));
    // The master button decides which row of the button picture is used: row 0 while mutes are in
    // effect, row 13 while the strip is muted but the master is off. The field is set directly, so
    // the strip has to be redrawn to pick it up.
    mixer->buttons[kMuteMasterButton].state = 1;
    s.set_mute();
    EXPECT_TRUE(shows(s.x + 3, 3, 13, 13, kMuteButton, 0, 0));
    mixer->buttons[kMuteMasterButton].state = 0;
    s.draw_mute();
    EXPECT_TRUE(shows(s.x + 3, 3, 13, 13, kMuteButton, 0, 13)) << "muted, not in effect";
    // set_mute toggles, so this second call takes the mute away.
    s.set_mute();
    EXPECT_TRUE(shows(s.x + 3, 3, 13, 13, kChannelEven, 3, 3)) << "the unlit button of picture 0 on an odd strip too";
    s.set_solo();
    EXPECT_TRUE(shows(s.x + 20, 3, 13, 13, kSoloButton, 0, 13)) << "soloed while the master is off";
}

TEST_F(StripView, TheValueFieldShowsLevelOrPanAndTheSurfaceBank)
{
    card(0);
    slider& s = strip(2);
    s.pos[0] = 856;
    s.draw_volume(true);
    char expected[kValueTextSize];
    PosToLog(856, expected, 0);
    EXPECT_STREQ(s.valueText, expected);
    // One pixel row at the top of the field is enough to tell its background, and the value text
    // stays clear of it.
    EXPECT_TRUE(shows(s.x + 3, s.valueY, 29, 1, s.background, 3, s.valueY));
    s.pan[0] = 30;
    s.draw_volume(false);
    PanToText(30, expected);
    EXPECT_STREQ(s.valueText, expected);
    EXPECT_EQ(s.showVolume, 0);

    // In the bank of a connected surface: picture 49 with black text.
    MidiHub hub(nullptr);
    // The global points at a local object and must be cleared before the test returns, or later
    // drawing would follow a dangling pointer. The surface look needs both the marker on the strip
    // and a connected hub.
    midiHub = &hub;
    s.marker = 3;
    s.draw_volume(true);
    EXPECT_TRUE(shows(s.x + 3, s.valueY, 29, 1, s.background, 3, s.valueY)) << "not while it is not connected";
    hub.connected = 1;
    s.draw_volume(true);
    EXPECT_TRUE(shows(s.x + 3, s.valueY, 29, 1, kBankValueField, 0, 0));
    midiHub = nullptr;
    s.marker = 0;
}

TEST_F(StripView, BusFieldNamesTalkbackAndListenbackInputs)
{
    card(0);
    mixer->monitor.talkbackInput = 3;
    mixer->monitor.listenbackInput = 4;
    // Input 3 is talkback, 4 listenback and 5 an ordinary strip, all sent to the pseudo bus.
    for (int n : {3, 4, 5})
        strip(n).set_bus(14);
    EXPECT_EQ(strip(3).bus, 14);
    EXPECT_EQ(strip(5).bus, 14);
    // The bus field's text colour, antialiased: red on the pseudo bus.
    const auto textIn = [this](int n, bool red) {
        // Scans the text area of the bus field for one clearly coloured pixel. Both colours are
        // strong in red, so green separates them: below 0x20 is red text, above 0xC0 light text.
        // Blended edge pixels in between are ignored. The unmasked shift for r relies on a top
        // byte of zero.
        for (int y = 239; y < 251; ++y)
            for (int x = 1; x < 35; ++x) {
                const uint32_t p = pixel(strip(n).x + x, y);
                const int r = p >> 16, g = (p >> 8) & 0xFF;
                if (r > 0xC0 && (red ? g < 0x20 : g > 0xC0))
                    return true;
            }
        return false;
    };
    // Asking for red alone would accept a field with both colours in it, so light pixels must be
    // absent too.
    const auto redOnly = [&](int n) { return textIn(n, true) && !textIn(n, false); };
    EXPECT_TRUE(redOnly(3));
    EXPECT_TRUE(redOnly(5));
    strip(6).set_bus(2);
    EXPECT_FALSE(redOnly(6));
}

TEST_F(StripView, SubmixViewGreysTheOtherOutputs)
{
    card(2);
    mixer->submixView = 1;
    mixer->submixBus = 1;
    // Output 5 belongs to bus 5 / 2 = 2 and is grey, while output 2 belongs to bus 1, the one in
    // view.
    EXPECT_TRUE(strip(52 + 5).greyed_out());
    EXPECT_FALSE(strip(52 + 2).greyed_out());
    EXPECT_FALSE(strip(5).greyed_out()) << "channel strips are never grey";
    strip(52 + 5).paint();
    EXPECT_TRUE(shows(strip(57).x + 30, strip(57).y, 6, 208, 47, 30, 0)) << "picture 36's grey form";
    // The fader is at position 0, so its grey knob sits 137 pixels down the track.
    EXPECT_TRUE(shows(strip(57).x + 4, strip(57).y + strip(57).trackY + 137, 13, 12, 42, 0, 0));
    strip(52 + 2).paint();
    EXPECT_TRUE(shows(strip(54).x + 30, strip(54).y, 6, 208, kOutputEven, 30, 0));
}

TEST_F(StripView, NameFieldShowsSelectionAndRecordOutput)
{
    card(0);
    slider& out = strip(60);
    out.flags = kRecordFlag;
    out.draw_text();
    EXPECT_TRUE(shows(out.x + 2, out.y + out.nameY, 32, 1, kRecordName, 0, 0));
    out.flags |= kSelectedFlag;
    out.draw_text();
    EXPECT_TRUE(shows(out.x + 2, out.y + out.nameY, 32, 1, kSelectedRecordName, 0, 0));
    strip(1).flags = kRecordFlag | kSelectedFlag;
    strip(1).draw_text();
    // Drawing changes state here: draw_text removes the record flag from a channel strip before it
    // chooses the picture, which leaves the plain selected look.
    EXPECT_EQ(strip(1).flags, kSelectedFlag) << "channel strips have no record output";
    EXPECT_TRUE(shows(strip(1).x + 2, strip(1).nameY, 32, 1, kSelectedName, 0, 0));
}

TEST_F(StripView, EditMenuTextsNameTheSelectedStrip)
{
    card(0);
    ASSERT_EQ(SetMenuBarFromNib(nibRef, CFSTR("MenuBar")), noErr);
    mixer->selectedStrip = 3;
    strip(3).bus = 2;
    // Strip 3 on bus 2 feeds outputs 4 and 5, and this is its cross-point on the right one, row 5.
    // The set top bit marks it as inverted, so the menu offers to switch MS processing off.
    mixer->hardware.gainMatrix[5 * 52 + 3] = int32_t(0x80004000u);
    strip(3).copy_menu();
    EXPECT_EQ(menuBarItem('copy')->text(), "Copy In 4");
    EXPECT_EQ(menuBarItem('dele')->text(), "Delete In 4");
    EXPECT_EQ(menuBarItem('mspr')->text(), "MS Processing In 3+4 to A1 5+6 Off");
    EXPECT_TRUE(menuBarItem('mspr')->isEnabled());

    // The talkback input on the pseudo bus has no cross-point to look at.
    mixer->selectedStrip = 26 + 1;
    // By the usual rule bus 14 would mean outputs 28 and 29, but the last one is 27. The gain
    // matrix must not be indexed here, and the menu offers "On".
    strip(27).bus = 14;
    strip(27).copy_menu();
    EXPECT_EQ(menuBarItem('mspr')->text(), "MS Processing Out 1+2 to NONE On");

    // Pasting needs source and target of the same kind and not the same strip. A refused input
    // leaves the target name empty and the earlier pasteTarget of 53 untouched.
    mixer->copySource = 52;
    strip(53).paste_menu(true);
    EXPECT_EQ(menuBarItem('past')->text(), "Paste A1 1 to A1 2");
    EXPECT_TRUE(menuBarItem('past')->isEnabled());
    EXPECT_EQ(mixer->pasteTarget, 53);
    strip(4).paste_menu(true);
    EXPECT_EQ(menuBarItem('past')->text(), "Paste A1 1 to ");
    EXPECT_FALSE(menuBarItem('past')->isEnabled()) << "an output is not pasted to an input";
    EXPECT_EQ(mixer->pasteTarget, 53);
    strip(52).paste_menu(true);
    EXPECT_FALSE(menuBarItem('past')->isEnabled()) << "nor to itself";
}
