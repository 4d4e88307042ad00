// Any file as a preset bundle: the reader unpacks what it holds without
// crashing, and every preset file it writes is one whole entry.
//
// Input: byte 0 odd: the input itself is the bundle. Even: bytes 1-3 give
// the bundle's length, byte 4 says which presets' entry sizes are 18688,
// and the rest of the input fills the bundle over and over.
#include "FuzzMixer.h"

#include "mixer/core/Presets.h"
#include "mixer/shell/CFile.h"

#include <cstdlib>
#include <filesystem>

namespace {

std::vector<uint8_t> bundleOf(const uint8_t* data, size_t size)
{
    if (size < 5 || (data[0] & 1))
        return std::vector<uint8_t>(data, data + size);
    const size_t length = size_t(data[1] << 16 | data[2] << 8 | data[3]) % (kBundleHeaderSize + 9 * kBundleEntrySize);
    std::vector<uint8_t> bundle = fuzzing::tiled(data + 5, size - 5, length);
    for (size_t k = 0; k < 8; k++)
        if ((data[4] >> k & 1) && 4 * k + 4 <= length) {
            bundle[4 * k] = 0;
            bundle[4 * k + 1] = 0;
            bundle[4 * k + 2] = uint8_t(kBundleEntrySize >> 8);
            bundle[4 * k + 3] = uint8_t(kBundleEntrySize);
        }
    return bundle;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MixerWindow& m = fuzzing::mixer(0);
    for (int k = 1; k <= 8; k++)
        std::filesystem::remove(fuzzing::mixFolder() + "/preset" + std::to_string(k) + "1.mix");
    const std::vector<uint8_t> bytes = bundleOf(data, size);
    fuzzing::writeMixFile("bundle.mixpresets", bytes.data(), bytes.size());
    CFile bundle;
    if (!bundle.Preferences(true, "bundle.mixpresets"))
        std::abort();
    UnpackPresets(m, bundle);
    if (bundle.refNum != 0)
        std::abort();
    for (int k = 1; k <= 8; k++) {
        const std::string preset = fuzzing::mixFolder() + "/preset" + std::to_string(k) + "1.mix";
        if (std::filesystem::exists(preset) && std::filesystem::file_size(preset) != size_t(kBundleEntrySize))
            std::abort();
    }
    for (const auto& name : m.presetNames)
        if (name[79] != 0)
            std::abort();
    return 0;
}
