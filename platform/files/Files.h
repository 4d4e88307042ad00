#pragma once
// The File Manager on POSIX files. Folders are known by directory ids that
// FindFolder and the file dialogs hand out; the volume reference number is
// always kOnSystemDisk. A name is a Mac Roman length-prefixed string: a plain
// file name, or a relative path such as ":Tidewell DSP:default0.mix" below the
// folder; a name never leads out of its folder (no empty, "." or ".."
// components, no '/').
//
// File type and creator are not kept with a file: its extension says what it
// is (files/FileTypes.h).
#include "carbon/CarbonTypes.h"

typedef SInt16 FSVolumeRefNum;

struct FSSpec {
    FSVolumeRefNum vRefNum;
    SInt32 parID;
    // Str63: at most 63 characters.
    unsigned char name[64];
};

enum : SInt8 {
    fsCurPerm = 0,
    fsRdPerm = 1,
    fsWrPerm = 2,
    fsRdWrPerm = 3,
};

enum : SInt16 { smSystemScript = -1 };

enum : OSErr {
    dskFulErr = -34,
    ioErr = -36,
    bdNamErr = -37,
    fnOpnErr = -38,
    eofErr = -39,
    fnfErr = -43,
    dupFNErr = -48,
    tmfoErr = -42,
    rfNumErr = -51,
    nsvErr = -35,
    dirNFErr = -120,
    permErr = -54,
};

// Opens an existing file; reading and writing start at its first byte.
// Opening for writing neither truncates nor extends the file: bytes beyond
// the last one written keep their old contents. The writes reach the file
// only at FSClose, all at once; a crash before leaves the old file whole.
OSErr HOpenDF(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, SInt8 permission, SInt16* refNum);
OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum);
// Makes a new empty file; dupFNErr when the name exists.
OSErr HCreate(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param fileName, OSType creator, OSType fileType);
OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, SInt16 scriptTag);
// Makes a folder; createdDirID receives its id.
OSErr DirCreate(FSVolumeRefNum vRefNum, SInt32 parentDirID, ConstStr255Param directoryName, SInt32* createdDirID);

// *count bytes from the file's position; *count receives how many were
// read. Fewer because the file ended: eofErr, with those bytes in buffer.
OSErr FSRead(SInt16 refNum, SInt32* count, void* buffer);
// After a failed write every later one fails too, and FSClose keeps the old
// file and reports the failure.
OSErr FSWrite(SInt16 refNum, SInt32* count, const void* buffer);
OSErr FSClose(SInt16 refNum);
