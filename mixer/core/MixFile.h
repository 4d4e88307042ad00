#pragma once
// The mix file: the whole mixer state of one card. 17664 bytes, big-endian:
// a 64-byte header, 80 strip blocks of 64 bytes (output strips first), the
// gain matrix, the strip names and the monitor block. Files of the older
// layout end after the strip blocks.
#include <cstdint>

constexpr int kMixFileSize = 17664;
constexpr int kMixHeaderSize = 64;
constexpr int kStripBlockSize = 64;
constexpr int kMatrixBytes = 1456 * 4;
constexpr int kStripNamesBytes = 80 * 80;
constexpr int kMonitorBytes = 256;

constexpr uint32_t kMixMagic = 0x20042209;
// The older layout, without matrix, names and monitor block.
constexpr uint32_t kOldMixMagic = 0x19740905;
constexpr uint32_t kOldMixMagic2 = 0x20031512;

// The last file loaded (lastFile) and the file OpenFile and SaveFile take:
// 0 chosen in a dialog, 1..8 a preset, 9 the default file.
constexpr int kDialogFile = 0;
constexpr int kDefaultFile = 9;

// "preset<n><card>.mix" for n 1..8 and card index + 1, "default<card>.mix"
// for any other n, in the mixer's preferences folder.
constexpr int kMixFileNameSize = 32;
void MixFileName(char (&name)[kMixFileNameSize], int n, int card);

// The monitor panel's states as the header keeps them: main monitor bus in
// bits 28-31, cue buses 1-3 in 24-27, 20-23 and 16-19, the monitor slot
// buttons in bits 10 to 7, talkback, dim and mono in 6, 5 and 4.
typedef uint32_t MONITOR_OPTIONS;

// Bits of the options word that the mix file keeps besides the meter bits.
constexpr uint32_t kModifiedOption = 1u << 31;
constexpr int kPresetOptionShift = 27;
constexpr uint32_t kPresetOptionMask = 0xFu << kPresetOptionShift;
constexpr uint32_t kMuteMasterOption = 1u << 22;
constexpr uint32_t kSoloMasterOption = 1u << 21;

// The header in host form.
struct MixHeader {
    uint32_t magic;
    int32_t mixerLeft, mixerTop;
    int32_t matrixLeft, matrixTop;
    MONITOR_OPTIONS monitorOptions;
    int32_t mixerHPos, mixerClientWidth;
    int16_t matrixHPos, matrixVPos, matrixClientWidth, matrixClientHeight;
    int32_t showInputs, showPlaybacks, submixView, submixBus, showOutputs;
    uint32_t options;
};

void EncodeMixHeader(const MixHeader& header, uint8_t* bytes);
MixHeader DecodeMixHeader(const uint8_t* bytes);
