// Mix files: choosing, loading and saving the whole mixer state of a card,
// and the window titles that name the loaded file.
#include "mixer/core/MixFile.h"

#include "deviceif/StatusWords.h"
#include "mixer/core/BigEndian.h"
#include "mixer/core/FaderLaw.h"
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerMatrix.h"
#include "mixer/core/MixerWindow.h"
#include "mixer/core/Presets.h"
#include "mixer/shell/Preferences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The parts must add up to the whole: 64 + 80 * 64 + 5824 + 6400 + 256 = 17664. A part that grows
// without the others would shift every block behind it, since the file is read and written in
// sequence without offsets.
static_assert(kMixHeaderSize + kStrips * kStripBlockSize + kMatrixBytes + kStripNamesBytes + kMonitorBytes ==
              kMixFileSize);
// The names go to and from the file as one raw block, so the array has to match the file's size
// exactly.
static_assert(sizeof(MixerWindow::stripNames) == kStripNamesBytes);
// EncodeMonitor and DecodeMonitor copy the record as 64 words, so a field added to it changes the
// file layout and must fail here.
static_assert(sizeof(MONITOR_SETTINGS) == kMonitorBytes);

// Writes each field at its fixed offset, so the layout of the struct in memory never reaches the
// file. DecodeMixHeader uses the same offsets, and the two have to change together.
void EncodeMixHeader(const MixHeader& h, uint8_t* p)
{
    PutWord(p + 0, h.magic);
    PutWord(p + 4, uint32_t(h.mixerLeft));
    PutWord(p + 8, uint32_t(h.mixerTop));
    PutWord(p + 12, uint32_t(h.matrixLeft));
    PutWord(p + 16, uint32_t(h.matrixTop));
    PutWord(p + 20, h.monitorOptions);
    PutWord(p + 24, uint32_t(h.mixerHPos));
    PutWord(p + 28, uint32_t(h.mixerClientWidth));
    // The four matrix fields are the only halves; they fill bytes 32 to 39 between the word
    // fields.
    PutHalf(p + 32, uint16_t(h.matrixHPos));
    PutHalf(p + 34, uint16_t(h.matrixVPos));
    PutHalf(p + 36, uint16_t(h.matrixClientWidth));
    PutHalf(p + 38, uint16_t(h.matrixClientHeight));
    PutWord(p + 40, uint32_t(h.showInputs));
    PutWord(p + 44, uint32_t(h.showPlaybacks));
    PutWord(p + 48, uint32_t(h.submixView));
    PutWord(p + 52, uint32_t(h.submixBus));
    PutWord(p + 56, uint32_t(h.showOutputs));
    PutWord(p + 60, h.options);
}

// Takes the bytes as they are, with no check of magic or ranges. _OpenFile tests the magic, and
// LoadMix and slider::open narrow the values that need it.
MixHeader DecodeMixHeader(const uint8_t* p)
{
    MixHeader h;
    h.magic = GetWord(p + 0);
    h.mixerLeft = int32_t(GetWord(p + 4));
    h.mixerTop = int32_t(GetWord(p + 8));
    h.matrixLeft = int32_t(GetWord(p + 12));
    h.matrixTop = int32_t(GetWord(p + 16));
    h.monitorOptions = GetWord(p + 20);
    h.mixerHPos = int32_t(GetWord(p + 24));
    h.mixerClientWidth = int32_t(GetWord(p + 28));
    // The cast to int16_t restores the sign, so a stored 0xFFFF is read as -1.
    h.matrixHPos = int16_t(GetHalf(p + 32));
    h.matrixVPos = int16_t(GetHalf(p + 34));
    h.matrixClientWidth = int16_t(GetHalf(p + 36));
    h.matrixClientHeight = int16_t(GetHalf(p + 38));
    h.showInputs = int32_t(GetWord(p + 40));
    h.showPlaybacks = int32_t(GetWord(p + 44));
    h.submixView = int32_t(GetWord(p + 48));
    h.submixBus = int32_t(GetWord(p + 52));
    h.showOutputs = int32_t(GetWord(p + 56));
    h.options = GetWord(p + 60);
    return h;
}

namespace {

// Geometry of a load without a file, and the client height every load gives.
constexpr int kDefaultTop = 44;
constexpr int kDefaultMixerWidth = 1080;
constexpr int kDefaultMatrixWidth = 960;
constexpr int kDefaultMatrixHeight = 648;
constexpr int kLoadedMixerHeight = 714;

// Collects the panel state from the buttons, the reverse of UnpackMonitorOptions. A bus state is
// cut to 4 bits so that it can't spill into its neighbour's field.
MONITOR_OPTIONS PackMonitorOptions(const button* b)
{
    MONITOR_OPTIONS word = (uint32_t(b[kMainBusButton].state) & 0xF) << 28 |
                           (uint32_t(b[kCue1Button].state) & 0xF) << 24 |
                           (uint32_t(b[kCue2Button].state) & 0xF) << 20 |
                           (uint32_t(b[kCue3Button].state) & 0xF) << 16;
    // Slot button k goes to bit 10 - k: the first to bit 10, the fourth to bit 7.
    for (int k = 0; k < 4; k++)
        if (b[kMainMixSlotButton + k].state)
            word |= 1u << (10 - k);
    // The three buttons from kTalkbackButton on follow in bits 6, 5 and 4.
    for (int k = 0; k < 3; k++)
        if (b[kTalkbackButton + k].state)
            word |= 1u << (6 - k);
    return word;
}

// Sets the button states and derives monitorSlot from them. With 0x51230500 the buses become 5, 1,
// 2 and 3, and bits 10 and 8 light slot buttons 0 and 2.
void UnpackMonitorOptions(MixerWindow& w, MONITOR_OPTIONS word)
{
    w.buttons[kMainBusButton].state = int(word >> 28);
    w.buttons[kCue1Button].state = int(word >> 24 & 0xF);
    w.buttons[kCue2Button].state = int(word >> 20 & 0xF);
    w.buttons[kCue3Button].state = int(word >> 16 & 0xF);
    // Stays 0 when no slot bit is set; with several set, the highest k wins, which is 2 in the
    // example above.
    w.monitorSlot = 0;
    for (int k = 0; k < 4; k++) {
        w.buttons[kMainMixSlotButton + k].state = int(word >> (10 - k) & 1);
        if (w.buttons[kMainMixSlotButton + k].state)
            w.monitorSlot = k;
    }
    for (int k = 0; k < 3; k++)
        w.buttons[kTalkbackButton + k].state = int(word >> (6 - k) & 1);
}

// The monitor block is the record's 32-bit fields in file order.
constexpr int kMonitorWords = kMonitorBytes / 4;

// Turns the record into words first, so that PutWord can fix the byte order of each field. This
// works only while every field is 32 bits wide.
void EncodeMonitor(const MONITOR_SETTINGS& monitor, uint8_t* p)
{
    uint32_t words[kMonitorWords];
    std::memcpy(words, &monitor, sizeof words);
    for (int i = 0; i < kMonitorWords; i++)
        PutWord(p + 4 * i, words[i]);
}

void DecodeMonitor(const uint8_t* p, MONITOR_SETTINGS& monitor)
{
    uint32_t words[kMonitorWords];
    for (int i = 0; i < kMonitorWords; i++)
        words[i] = GetWord(p + 4 * i);
    std::memcpy(&monitor, words, sizeof words);
}

// A talkback or listenback input of a loaded file shows its level on the
// pseudo bus; an input outside 0..25 is none.
void PlaceMicrophone(MixerWindow& w, int32_t input, int32_t& level)
{
    // Leaves both the strip and the level alone when no input is assigned.
    if (input < 0 || input > 25)
        return;
    // The level is a reference into the monitor settings, so the replacement for 0 is kept there
    // and is saved with the next file.
    if (level == 0)
        level = ndb;
    slider& strip = w.sliders[input];
    // Only the low 16 bits count, read as signed: 0xFFFF becomes -1 and is clamped to 0.
    strip.pos[kPseudoBus] = std::clamp<int16_t>(int16_t(level & 0xFFFF), 0, kFaderTop);
    strip.bus = kPseudoBus;
}

// Everything of a w.file with a known magic (steps past the header read).
void LoadMix(MixerWindow& w, int n, const MixHeader& h)
{
    // Tells the newest layout from the two older ones, which have no matrix, names or monitor
    // block to read.
    const bool current = h.magic == kMixMagic;
    // With IgnorePosition set, presets and dialog files leave the windows where they are; the
    // default file still places them.
    if (!(IgnorePosition && n != kDefaultFile)) {
        w.left = h.mixerLeft;
        w.top = h.mixerTop;
        w.hPos = h.mixerHPos;
        w.clientWidth = h.mixerClientWidth;
        // The header holds no mixer height, so every load that places the windows sets this one.
        w.clientHeight = kLoadedMixerHeight;
        w.matrix->left = h.matrixLeft;
        w.matrix->top = h.matrixTop;
        // Scroll position and size of the matrix window are taken from the current layout only;
        // older files get the defaults.
        w.matrix->hPos = current ? h.matrixHPos : 0;
        w.matrix->vPos = current ? h.matrixVPos : 0;
        w.matrix->clientWidth = current ? h.matrixClientWidth : kDefaultMatrixWidth;
        w.matrix->clientHeight = current ? h.matrixClientHeight : kDefaultMatrixHeight;
    }
    MONITOR_OPTIONS monitorOptions = h.monitorOptions;
    if (!current)
        default_monitor_options(w.hardware.cardType, &monitorOptions);
    w.showInputs = h.showInputs != 0;
    w.showPlaybacks = h.showPlaybacks != 0;
    w.showOutputs = h.showOutputs != 0;
    // Keeps the low byte as a signed number, so 255 becomes -1, which slider::open then turns into
    // bus 0. Both submix fields must be set before the strips are opened, because open() assigns
    // its buses by them.
    w.submixBus = int8_t(h.submixBus & 0xFF);
    w.submixView = h.submixView != 0;

    // The preset number sits in bits 27 to 30: 0x18000000 gives 3. A preset being loaded overrides
    // it, and a stored 9 to 15 leaves currentPreset unchanged.
    const int stored = int(h.options >> kPresetOptionShift & 0xF);
    if (n >= 1 && n <= kPresets)
        w.currentPreset = n;
    else if (stored <= kPresets)
        w.currentPreset = stored;
    w.modified = (h.options & kModifiedOption) ? 1 : 0;
    w.buttons[kMuteMasterButton].state = (h.options & kMuteMasterOption) ? 1 : 0;
    w.buttons[kSoloMasterButton].state = (h.options & kSoloMasterOption) ? 1 : 0;
    UnpackMonitorOptions(w, monitorOptions);
    // The word is kept whole. _SaveFile later masks out the modified, preset, mute and solo bits
    // and fills them from the live state.
    w.options = h.options;
    if (!current)
        std::memset(w.hardware.gainMatrix, 0, sizeof w.hardware.gainMatrix);

    w.writeMode = kWriteNone; // nothing reaches the card until all is in place
    // Output strips come first in the file, and each open() reads the next block, so these two
    // loops can't be swapped.
    for (int s = kFirstOutputStrip; s < kStrips; s++)
        w.sliders[s].open();
    for (int s = 0; s < kChannelStrips; s++)
        w.sliders[s].open();

    if (current) {
        // What a short w.file lacks keeps its previous value.
        uint8_t matrixBytes[kMatrixBytes];
        // Filled with the present gains first, so that decoding gives them back wherever Read
        // delivers nothing.
        for (int i = 0; i < kCrossPoints; i++)
            PutWord(matrixBytes + 4 * i, uint32_t(w.hardware.gainMatrix[i]));
        w.file.Read(matrixBytes, sizeof matrixBytes);
        for (int i = 0; i < kCrossPoints; i++)
            w.hardware.gainMatrix[i] = int32_t(GetWord(matrixBytes + 4 * i));

        // Names are all or nothing: a block that can't be read whole clears them all.
        if (!w.file.Read(w.stripNames, sizeof w.stripNames))
            std::memset(w.stripNames, 0, sizeof w.stripNames);
        // Ends each name inside its own field, whatever the file held there.
        for (auto& name : w.stripNames)
            name[kNameSize - 1] = 0;

        uint8_t monitorBytes[kMonitorBytes];
        if (w.file.Read(monitorBytes, sizeof monitorBytes)) {
            DecodeMonitor(monitorBytes, w.monitor);
            // Has to follow the strips' open(), which would overwrite the position and bus set
            // here.
            PlaceMicrophone(w, w.monitor.talkbackInput, w.monitor.talkbackLevel);
            PlaceMicrophone(w, w.monitor.listenbackInput, w.monitor.listenbackLevel);
        } else {
            SetMonitorDefaults(w.monitor);
        }
    }

    for (int s = 0; s < kChannelStrips; s++) {
        slider& strip = w.sliders[s];
        // Comes before the cells are drawn, because DrawValue chooses its picture by the mute
        // state.
        strip.set_mute_state();
        for (int b = 0; b < kBuses; b++) {
            // A current file brought its gains along, so the cells are only redrawn. An older one
            // has no gains, and set_volume is called for each bus instead.
            if (current)
                strip.UpdateMatrix(static_cast<char>(b));
            else
                strip.set_volume(b, false);
        }
    }
    // Sends the whole mix at once if the box is locked. Otherwise nothing is sent here, and Timer
    // sends it when the lock comes.
    if (w.hardware.BoxLocked()) {
        w.writeMode = kWriteForce;
        w.UpdateAll();
        for (int k = 0; k < 26; k++)
            w.hardware.RecordOutput(k, (w.sliders[kFirstOutputStrip + k].flags & kRecordFlag) ? 1 : 0);
    }
    w.writeMode = kWriteNormal;
}

// The three accepted layouts. _OpenFile skips LoadMix for any other value.
bool IsMixMagic(uint32_t magic) { return magic == kMixMagic || magic == kOldMixMagic || magic == kOldMixMagic2; }

// A chosen file that is no mix file is refused before it touches the mix:
// loading it would clear the strip names and monitor settings, take nothing
// from it, and the default file saved at quit would keep that loss.
bool ChosenFileIsMix(CFile& file)
{
    // Only the first four bytes are needed to tell a mix file.
    uint8_t magic[4] = {};
    const bool whole = file.Read(magic, sizeof magic);
    file.Close();
    // A file shorter than the magic is refused too; it stays closed.
    if (!whole || !IsMixMagic(GetWord(magic))) {
        std::fprintf(stderr, "tvax-mixer: %s is not a mix file; the mix is left as it was\n", file.name);
        return false;
    }
    // Opened afresh so that _OpenFile starts reading at the first byte again, not behind the
    // magic.
    return FSpOpenDF(&file.spec, fsRdPerm, &file.refNum) == noErr;
}

} // namespace

// Preset 3 of card 0 gives "preset31.mix", and the default file of card 1 gives "default2.mix".
void MixFileName(char (&name)[kMixFileNameSize], int n, int card)
{
    if (n >= 1 && n <= kPresets)
        std::snprintf(name, sizeof name, "preset%d%d.mix", n, card + 1);
    else
        std::snprintf(name, sizeof name, "default%d.mix", card + 1);
}

// Decides where the mix comes from and leaves the loading to _OpenFile. Returns 0 only when the
// dialog gives no usable file, before any strip or setting is changed. loadDefaults carries the
// decision: 0 means that the file is open, anything else that there is none to read.
int MixerWindow::OpenFile(int n, bool defaults)
{
    loadDefaults = 0;
    if (n != kDialogFile) {
        // Holding Control while a preset or the default mix loads brings the factory state.
        if (GetKey(kControlKey))
            defaults = true;
        char name[kMixFileNameSize];
        MixFileName(name, n, card);
        // When defaults are wanted the file isn't even opened. The value is the preset number or
        // 9, so it can't be mistaken for 0.
        if (defaults || !file.Preferences(true, name))
            loadDefaults = n >= 1 && n <= kPresets ? n : kDefaultFile;
    } else {
        if (!file.FileSelect(true, 0, this) || !ChosenFileIsMix(file))
            return 0;
        loadDefaults = 0;
        // Cleared only once the file is accepted. LoadMix then takes both values from the header,
        // except for a stored preset number above 8, where the 0 stays.
        currentPreset = 0;
        modified = 0;
    }
    return _OpenFile(n);
}

// Prepares a complete header, lays the file's bytes over it and passes the result to LoadMix, so
// that loads with and without a file take the same path. It expects loadDefaults to be set and,
// when that is 0, the file to be open at its start.
int MixerWindow::_OpenFile(int n)
{
    const int D = loadDefaults;
    MixHeader prepared{};
    // The older magic keeps LoadMix from reading matrix, names and monitor block when there is no
    // file.
    prepared.magic = kOldMixMagic;
    prepared.mixerTop = kDefaultTop;
    prepared.matrixTop = kDefaultTop;
    default_monitor_options(hardware.cardType, &prepared.monitorOptions);
    prepared.mixerClientWidth = kDefaultMixerWidth;
    prepared.matrixClientWidth = kDefaultMatrixWidth;
    prepared.matrixClientHeight = kDefaultMatrixHeight;
    prepared.showInputs = prepared.showPlaybacks = prepared.showOutputs = 1;
    prepared.submixView = 1;
    // D = 3 puts 3 into bits 27 to 30; the default mix, D = 9, stores 0 for no preset.
    prepared.options = uint32_t(D >= 1 && D <= kPresets ? D : 0) << kPresetOptionShift | kDefaultOptions;
    submixView = 0;
    // Names and monitor settings are reset first because older layouts and loads without a file
    // bring none.
    SetMonitorDefaults(monitor);
    std::memset(stripNames, 0, sizeof stripNames);

    uint8_t bytes[kMixHeaderSize];
    // Encoded so that the file's bytes can replace the prepared ones directly, before anything is
    // decoded.
    EncodeMixHeader(prepared, bytes);
    if (D == 0)
        file.Read(bytes, sizeof bytes); // what a short file lacks keeps the prepared value
    const MixHeader h = DecodeMixHeader(bytes);
    if (IsMixMagic(h.magic))
        LoadMix(*this, n, h);

    // There is an open file only when D is 0.
    if (D == 0)
        file.Close();
    // The offset may come straight from the file, so it is brought into the range up to
    // MaxIndex().
    if (monitor.bankOffset < 0)
        monitor.bankOffset = 0;
    if (monitor.bankOffset > MaxIndex())
        monitor.bankOffset = MaxIndex();
    // Set before SetWindowTitle, which tests it.
    lastFile = n;
    SetWindowTitle();
    ChangeView();
    if (!matrix->hidden)
        matrix->UpdateWindow();
    init_controller();
    return 1;
}

// Opens the target for writing and hands over to _SaveFile. If that fails or the dialog is
// cancelled, nothing is written and no state changes.
void MixerWindow::SaveFile(int n)
{
    if (n != kDialogFile) {
        char name[kMixFileNameSize];
        MixFileName(name, n, card);
        if (!file.Preferences(false, name))
            return;
    } else {
        if (!file.FileSelect(false, 0, this))
            return;
        // Cleared before the write, so that a file chosen in the dialog carries neither a preset
        // number nor the modified mark.
        modified = 0;
        currentPreset = 0;
    }
    _SaveFile();
}

// Writes the current layout in the order LoadMix reads it: header, output strips, channel strips,
// gains, names, monitor. The file must be open for writing and is closed at the end.
void MixerWindow::_SaveFile()
{
    MixHeader h;
    h.magic = kMixMagic;
    h.mixerLeft = left;
    h.mixerTop = top;
    h.matrixLeft = matrix->left;
    h.matrixTop = matrix->top;
    h.monitorOptions = PackMonitorOptions(buttons);
    h.mixerHPos = hPos;
    h.mixerClientWidth = clientWidth;
    h.matrixHPos = int16_t(matrix->hPos);
    h.matrixVPos = int16_t(matrix->vPos);
    h.matrixClientWidth = int16_t(matrix->clientWidth);
    h.matrixClientHeight = int16_t(matrix->clientHeight);
    h.showInputs = showInputs;
    h.showPlaybacks = showPlaybacks;
    h.submixView = submixView;
    h.submixBus = submixBus;
    h.showOutputs = showOutputs;
    // The four live items replace their old bits in the options word, while the other bits pass
    // through. A modified preset 3 adds 0x80000000 and 0x18000000.
    h.options = (options & ~(kModifiedOption | kPresetOptionMask | kMuteMasterOption | kSoloMasterOption)) |
                (modified ? kModifiedOption : 0) | (uint32_t(currentPreset) & 0xF) << kPresetOptionShift |
                (buttons[kMuteMasterButton].state ? kMuteMasterOption : 0) |
                (buttons[kSoloMasterButton].state ? kSoloMasterOption : 0);
    uint8_t bytes[kMixHeaderSize];
    EncodeMixHeader(h, bytes);
    file.Write(bytes, sizeof bytes);
    for (int s = kFirstOutputStrip; s < kStrips; s++)
        sliders[s].save();
    for (int s = 0; s < kChannelStrips; s++)
        sliders[s].save();

    uint8_t matrixBytes[kMatrixBytes];
    for (int i = 0; i < kCrossPoints; i++)
        PutWord(matrixBytes + 4 * i, uint32_t(hardware.gainMatrix[i]));
    file.Write(matrixBytes, sizeof matrixBytes);
    // Names are plain bytes and need no change of byte order.
    file.Write(stripNames, sizeof stripNames);
    uint8_t monitorBytes[kMonitorBytes];
    EncodeMonitor(monitor, monitorBytes);
    file.Write(monitorBytes, sizeof monitorBytes);
    file.Close();
}

// Keeps the current mix as the one the next start loads. The two preferences are written even if
// the file could not be opened.
void MixerWindow::SaveDefault()
{
    SaveFile(kDefaultFile);
    WriteReg("Ignore Position", IgnorePosition);
    WriteReg("Link Faders", LinkFaders);
}

// Names the source of the mix in both titles: the preset's own name or number, the name of a file
// from the dialog, or a blank for the default mix.
void MixerWindow::SetWindowTitle()
{
    // As large as file.name, so the longest file name still fits.
    char part[sizeof file.name];
    if (currentPreset >= 1 && currentPreset <= kPresets) {
        const char* own = presetNames[currentPreset - 1];
        // A preset loaded from defaults shows its number and " - Default" even if it has a name of
        // its own.
        if (own[0] && loadDefaults == 0)
            std::snprintf(part, sizeof part, "%.79s", own);
        else
            std::snprintf(part, sizeof part, "Preset %d%s", currentPreset, loadDefaults ? " - Default" : "");
    } else if (loadDefaults == 0 && lastFile != kDefaultFile) {
        std::snprintf(part, sizeof part, "%s", file.name);
    } else {
        std::snprintf(part, sizeof part, " ");
    }
    // The fixed text takes 15 characters, which the 20 extra bytes cover; the buffer serves both
    // titles.
    char title[sizeof part + kCardNameSize + 20];
    std::snprintf(title, sizeof title, "TVAX Mixer (%s) %s", hardware.cardName, part);
    SetTitle(title);
    std::snprintf(title, sizeof title, "TVAX Matrix (%s) %s", hardware.cardName, part);
    matrix->SetTitle(title);
}

// Takes the next block of the file, so each call moves the file on by one strip. With loadDefaults
// set it reads nothing and gets its bus from factory_routing.
void slider::open()
{
    MixerWindow& w = *mixer;
    uint8_t block[kStripBlockSize] = {};
    if (w.loadDefaults == 0)
        w.file.Read(block, sizeof block); // a missing block reads as zeros
    flags = 0;
    // An output strip has a single fader, kept in entry 0.
    const int buses = kind == 2 ? 1 : kBuses;
    int32_t ownBus;
    if (w.loadDefaults == 0) {
        // Stored positions and pans are taken within the ranges the rest of
        // the mixer expects.
        for (int b = 0; b < buses; b++) {
            // Halves are read as unsigned, so a stored 0xFFFF counts as 65535 and ends at
            // kFaderTop.
            pos[b] = int16_t(std::min<int>(GetHalf(block + 2 * b), kFaderTop));
            pan[b] = int16_t(std::min<int>(GetHalf(block + 28 + 2 * b), kPanRight));
        }
        // Byte 63 is the low byte of the flags word at offset 60. The drag snapshot mark belongs
        // to a drag in progress and is not taken over.
        flags = block[63] & ~kDragSnapshotFlag;
        ownBus = int32_t(GetWord(block + 56));
    } else {
        ownBus = factory_routing();
    }
    // The file holds positions only; the normalized position and the gain are derived again here.
    for (int b = 0; b < buses; b++) {
        posNorm[b] = pos[b] / double(kFaderTop);
        gain[b] = Log2Lin(posNorm[b]);
    }

    // This card type gets buses 0 to 7 only; a higher one falls back to 5.
    if (w.hardware.cardType == k4830) {
        if (ownBus > 7)
            ownBus = 5;
        if (w.submixBus > 7)
            w.submixBus = 5;
    }
    // The unsigned compare catches negative numbers as well: -1 becomes a huge value and gives bus
    // 0.
    if (uint32_t(ownBus) > 13)
        ownBus = 0;
    if (w.submixBus < 0 || w.submixBus > 13)
        w.submixBus = 0;

    if (kind == 2) {
        bus = otherBus = 0;
    } else if (!w.submixView) {
        // bus is the one the strip shows now and otherBus the one of the other view. Submix view
        // swaps the two, as SetBusMode does when the view changes.
        bus = uint8_t(ownBus);
        otherBus = uint8_t(w.submixBus);
    } else {
        bus = uint8_t(w.submixBus);
        otherBus = uint8_t(ownBus);
    }
}

// Writes one block in the layout open() reads. Output strips also write all entries, although
// open() takes only the first from them.
void slider::save()
{
    uint8_t block[kStripBlockSize];
    for (int b = 0; b < kBuses; b++) {
        PutHalf(block + 2 * b, uint16_t(pos[b]));
        PutHalf(block + 28 + 2 * b, uint16_t(pan[b]));
    }
    // Stores the strip's own bus whichever view is on, because open() expects that one.
    PutWord(block + 56, mixer->submixView ? otherBus : bus);
    // The flags are widened with their sign, so 0x80 is stored as 0xFFFFFF80; open() looks at the
    // last byte only.
    PutWord(block + 60, uint32_t(int32_t(int8_t(flags))));
    mixer->file.Write(block, sizeof block);
}
