#pragma once
// The mixer's file object: chooses a mix file or preset bundle in the open
// and save dialogs, or opens one in the "Tidewell DSP" folder of the user's
// Preferences folder, then reads and writes it from its first byte on.
// Writing neither truncates nor extends a file. A CFile holds at most one
// open file and does not close it on destruction: its user calls Close.
#include "files/Files.h"

class CWindow;

// File types and creators of mix files and preset bundles.
constexpr OSType kMixFileType = 'orvM';
constexpr OSType kPresetBundleType = 'orvP';

class CFile {
public:
    CFile();

    // The open dialog (open true) or the save dialog for a preset bundle
    // (preset non-zero) or a mix file, leaving the chosen file open for
    // reading or writing. window is the caller's and changes nothing.
    bool FileSelect(bool open, int preset, CWindow* window);
    // fileName in the "Tidewell DSP" folder, for reading or writing; for
    // writing a missing folder and file are made first.
    bool Preferences(bool read, const char* fileName);
    // Exactly count bytes; false when the file ended first, yet the bytes
    // before its end are in buffer and the rest of it is untouched.
    bool Read(void* buffer, unsigned int count);
    bool Write(const void* buffer, unsigned int count);
    void Close();

    // The file chosen in the last dialog, as a C string; "" while none is.
    char name[256];
    SInt16 refNum;
    FSSpec spec;
};
