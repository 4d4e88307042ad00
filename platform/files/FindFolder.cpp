/*
 * Resolves the Preferences folder type to a directory id, making the folder on request; both
 * output parameters stay untouched unless the result is noErr.
 */
#include "corefoundation/UserConfigFolder.h"
#include "files/FolderIds.h"
#include "files/Folders.h"

#include <sys/stat.h>

#include <string>

OSErr FindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSVolumeRefNum* foundVRefNum,
                 SInt32* foundDirID)
{
    if (!foundVRefNum || !foundDirID || vRefNum != kOnSystemDisk)
        return paramErr;
    if (folderType != kPreferencesFolderType)
        return fnfErr;
    std::string folder = tw::userConfigFolder();
    if (folder.empty())
        return fnfErr;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        // mkdir makes just the last component, so a missing parent folder also ends in fnfErr.
        // Mode 0700 keeps the new folder to its owner.
        if (!createFolder || mkdir(folder.c_str(), 0700) != 0)
            return fnfErr;
    } else if (!S_ISDIR(info.st_mode)) {
        return dirNFErr;
    }
    *foundVRefNum = kOnSystemDisk;
    *foundDirID = tw::directoryId(folder);
    return noErr;
}
