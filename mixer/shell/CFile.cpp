/*
 * Turns a dialog choice or a name in the preferences folder into an open data fork, whose
 * reference number in refNum is then shared by Read, Write and Close. Both ways in first probe the
 * file by opening it for reading, may create it if that fails, and then open it again with the
 * wanted permission. A failed create is not reported by itself but shows up as a failure of that
 * last open.
 */
#include "mixer/shell/CFile.h"

#include "carbon/Navigation.h"
#include "files/Folders.h"

#include <cstdio>
#include <cstring>

namespace {

// A C string as a length-prefixed one; false when it is longer than max.
bool toPascal(const char* text, unsigned char* out, size_t max)
{
    size_t length = std::strlen(text);
    // out needs max + 1 bytes, and max may not exceed 255, since the length has to fit in the
    // first byte.
    if (length > max)
        return false;
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, text, length);
    return true;
}

// Runs the dialog; the first file of the reply's selection into spec.
bool runDialog(bool open, OSType code, FSSpec* spec)
{
    NavDialogCreationOptions options;
    if (NavGetDefaultDialogCreationOptions(&options) != noErr)
        return false;
    NavDialogRef dialog = nullptr;
    NavTypeList types{code, 0, 1, {code}};
    NavTypeList* typeList = &types;
    OSStatus status = open ? NavCreateGetFileDialog(&options, &typeList, nullptr, nullptr, nullptr, nullptr, &dialog)
                           : NavCreatePutFileDialog(&options, code, code, nullptr, nullptr, &dialog);
    if (status != noErr)
        return false;
    status = NavDialogRun(dialog);
    NavReplyRecord reply{};
    if (status == noErr)
        status = NavDialogGetReply(dialog, &reply);
    NavDialogDispose(dialog);
    // A cancelled dialog gives a reply without validRecord. A reply that was fetched has to be
    // disposed of on this path too.
    if (status != noErr || !reply.validRecord) {
        if (status == noErr)
            NavDisposeReply(&reply);
        return false;
    }
    AEKeyword keyword;
    DescType type;
    Size size = 0;
    bool chosen = AEGetNthPtr(&reply.selection, 1, typeFSS, &keyword, &type, spec, sizeof *spec, &size) == noErr;
    NavDisposeReply(&reply);
    return chosen;
}

} // namespace

CFile::CFile() : name{}, refNum(0), spec{} {}

bool CFile::FileSelect(bool open, int preset, CWindow*)
{
    const OSType code = preset ? kPresetBundleType : kMixFileType;
    // Cleared first, so that a cancelled dialog leaves no name from an earlier choice.
    name[0] = 0;
    if (!runDialog(open, code, &spec))
        return false;
    if (FSpOpenDF(&spec, fsRdPerm, &refNum) == noErr)
        FSClose(refNum);
    else
        FSpCreate(&spec, code, code, smSystemScript);
    refNum = 0;
    if (spec.name[0] < 64) {
        std::memcpy(name, spec.name + 1, spec.name[0]);
        name[spec.name[0]] = 0;
    }
    return FSpOpenDF(&spec, open ? fsRdPerm : fsWrPerm, &refNum) == noErr;
}

bool CFile::Preferences(bool read, const char* fileName)
{
    FSVolumeRefNum volume = 0;
    SInt32 folder = 0;
    if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &volume, &folder) != noErr)
        return false;
    char relative[256];
    unsigned char path[256];
    // The leading colon makes the path relative to folder. The prefix takes 14 of the 63
    // characters, so fileName may have up to 49.
    if (std::snprintf(relative, sizeof relative, ":Tidewell DSP:%s", fileName) >= int(sizeof relative) ||
        !toPascal(relative, path, 63))
        return false;
    if (HOpenDF(volume, folder, path, fsRdPerm, &refNum) == noErr) {
        FSClose(refNum);
    } else {
        refNum = 0;
        if (read)
            return false;
        // The create fails when the subfolder is missing; the folder is then made and the create
        // tried once more.
        if (HCreate(volume, folder, path, kMixFileType, kMixFileType) != noErr) {
            unsigned char folderName[32];
            toPascal(":Tidewell DSP", folderName, 31);
            SInt32 made = 0;
            if (DirCreate(volume, folder, folderName, &made) == noErr)
                HCreate(volume, folder, path, kMixFileType, kMixFileType);
        }
    }
    refNum = 0;
    return HOpenDF(volume, folder, path, read ? fsRdPerm : fsWrPerm, &refNum) == noErr;
}

bool CFile::Read(void* buffer, unsigned int count)
{
    // Goes in as the count wanted and comes back as the count done.
    SInt32 n = static_cast<SInt32>(count);
    return FSRead(refNum, &n, buffer) == noErr;
}

bool CFile::Write(const void* buffer, unsigned int count)
{
    SInt32 n = static_cast<SInt32>(count);
    return FSWrite(refNum, &n, buffer) == noErr;
}

void CFile::Close()
{
    FSClose(refNum);
    refNum = 0;
}
