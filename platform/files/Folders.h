#pragma once
// The Folder Manager: the user's Preferences folder is the XDG config folder
// ($XDG_CONFIG_HOME, else ~/.config).
#include "files/Files.h"

enum : FSVolumeRefNum { kOnSystemDisk = -32768 };
enum : OSType { kPreferencesFolderType = 'pref' };
enum : Boolean { kDontCreateFolder = 0, kCreateFolder = 1 };

OSErr FindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSVolumeRefNum* foundVRefNum,
                 SInt32* foundDirID);
