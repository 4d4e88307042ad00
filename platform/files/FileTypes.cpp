/*
 * Maps a four-character file type to its extension and its dialog text by a linear scan of one
 * constant table, so a further type needs just one more row there.
 */
#include "files/FileTypes.h"

namespace tw {
namespace {

struct FileType {
    OSType type;
    const char* extension;
    const char* description;
};

constexpr FileType kFileTypes[] = {
    {'orvM', "mix", "Mix files"},
    {'orvP', "mixpresets", "Preset bundles"},
};

const FileType* find(OSType fileType)
{
    for (const FileType& t : kFileTypes)
        if (t.type == fileType)
            return &t;
    return nullptr;
}

} // namespace

std::string extensionForType(OSType fileType)
{
    const FileType* t = find(fileType);
    return t ? t->extension : std::string();
}

std::string descriptionOfType(OSType fileType)
{
    const FileType* t = find(fileType);
    return t ? t->description : std::string();
}

} // namespace tw
