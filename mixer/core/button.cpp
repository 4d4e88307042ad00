#include "mixer/core/button.h"

#include "mixer/core/MixerWindow.h"

void button::init(int buttonIndex, MixerWindow* window)
{
    index = buttonIndex;
    mixer = window;
    if (index <= 1) {
        kind = 1;
    } else if (index <= 5 || (index >= kTalkbackButton && index <= kMonoButton)) {
        kind = 2;
    } else if (index <= 13) {
        kind = 3;
        groupFirst = 6;
        groupLast = 13;
    } else if (index == 14) {
        kind = 4;
    } else if (index <= 17) {
        kind = 5;
        state = index == kFirstCardButton + mixer->card ? 1 : 0;
    } else if (index <= 21) {
        kind = 3;
        groupFirst = kMainMixSlotButton;
        groupLast = 21;
        state = index == kMainMixSlotButton ? 1 : 0;
    } else {
        kind = 6;
        state = index - kMainBusButton;
    }
}

void button::set_mute_state()
{
    bool muteMaster = false, soloMaster = false, anyMuted = false, anySoloed = false;
    mixer->sliders[0].get_mute_state(muteMaster, soloMaster, anyMuted, anySoloed);
    set_button(!muteMaster ? 0 : anyMuted ? 1 : 2);
}

void button::set_solo_state()
{
    bool muteMaster = false, soloMaster = false, anyMuted = false, anySoloed = false;
    mixer->sliders[0].get_mute_state(muteMaster, soloMaster, anyMuted, anySoloed);
    set_button(!soloMaster ? 0 : anySoloed ? 1 : 2);
}
