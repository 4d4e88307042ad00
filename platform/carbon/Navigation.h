#pragma once
// Navigation Services: the open and save file dialogs, application-modal.
// A file type with a known extension (files/FileTypes.h) filters the open
// dialog and names the file in the save dialog; other types show all files.
// The reply's selection holds the chosen file as an FSSpec (for
// the save dialog: the folder chosen and the name typed).
#include "carbon/AEDataModel.h"
#include "carbon/Events.h"
#include "corefoundation/CFString.h"

typedef struct OpaqueNavDialogRef* NavDialogRef;
typedef struct OpaqueNavEventUPP* NavEventUPP;
typedef struct OpaqueNavPreviewUPP* NavPreviewUPP;
typedef struct OpaqueNavObjectFilterUPP* NavObjectFilterUPP;
typedef UInt32 NavDialogOptionFlags;
typedef UInt32 WindowModality;

enum : UInt16 { kNavDialogCreationOptionsVersion = 0, kNavReplyRecordVersion = 2 };
enum : OSStatus { userCanceledErr = -128 };

struct NavDialogCreationOptions {
    UInt16 version;
    NavDialogOptionFlags optionFlags;
    Point location;
    CFStringRef clientName;
    CFStringRef windowTitle;
    // Save dialog: the name it proposes.
    CFStringRef saveFileName;
    CFStringRef message;
    WindowModality modality;
    WindowRef parentWindow;
};

struct NavTypeList {
    OSType componentSignature;
    SInt16 reserved;
    SInt16 osTypeCount;
    OSType osType[1];
};
// A pointer to a pointer to a list (such as one on the stack) will do.
typedef NavTypeList** NavTypeListHandle;

struct NavReplyRecord {
    UInt16 version;
    // False when the user cancelled.
    Boolean validRecord;
    // The chosen file exists and is to be replaced (save dialog).
    Boolean replacing;
    AEDescList selection;
    CFStringRef saveFileName;
};

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions);
OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
                                NavEventUPP inEventProc, NavPreviewUPP inPreviewProc,
                                NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType, OSType inFileCreator,
                                NavEventUPP inEventProc, void* inClientData, NavDialogRef* outDialog);
// Returns when the user has chosen or cancelled.
OSStatus NavDialogRun(NavDialogRef inDialog);
// The reply of the last run; dispose of it with NavDisposeReply.
OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply);
OSStatus NavDisposeReply(NavReplyRecord* inReply);
void NavDialogDispose(NavDialogRef inDialog);
