// Any file as a card's default mix file: the loader reads it, applies what
// it may and re-sends the result, without crashing or reading out of bounds.
//
// Input: byte 0 picks a known magic (0 to 2) or the input itself as the file
// (3); bytes 1-2 give the length of the file, which the rest of the input
// fills over and over behind the magic.
#include "FuzzMixer.h"

#include "mixer/core/MixFile.h"

#include <cstdlib>

namespace {

constexpr uint32_t kMagics[] = {kMixMagic, kOldMixMagic, kOldMixMagic2};

std::vector<uint8_t> fileOf(const uint8_t* data, size_t size)
{
    if (size < 3 || (data[0] & 3) == 3)
        return std::vector<uint8_t>(data, data + size);
    const size_t length = size_t(data[1] << 8 | data[2]) % (kMixFileSize + 2000);
    std::vector<uint8_t> file = fuzzing::tiled(data + 3, size - 3, length);
    const uint32_t magic = kMagics[data[0] & 3];
    for (size_t i = 0; i < 4 && i < length; i++)
        file[i] = uint8_t(magic >> (24 - 8 * i));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int card = int(size % 3);
    MixerWindow& m = fuzzing::mixer(card);
    char name[kMixFileNameSize];
    MixFileName(name, kDefaultFile, card);
    const std::vector<uint8_t> file = fileOf(data, size);
    fuzzing::writeMixFile(name, file.data(), file.size());
    if (m.OpenFile(kDefaultFile, false) != 1 || m.loadDefaults != 0)
        std::abort();
    // What the rest of the mixer relies on after any load.
    for (const slider& s : m.sliders) {
        for (int b = 0; b <= 14; b++)
            if (s.pos[b] < 0 || s.pos[b] > 1096 || s.pan[b] < 0 || s.pan[b] > 224)
                std::abort();
        if (s.bus > 14 || s.otherBus > 13)
            std::abort();
    }
    if (m.submixBus < 0 || m.submixBus > 13 || m.monitor.bankOffset < 0 || m.writeMode != 0)
        std::abort();
    for (const auto& stripName : m.stripNames)
        if (stripName[79] != 0)
            std::abort();
    return 0;
}
