#pragma once
// Controls of a window, found by their id. A nib control carries its id as
// the dynamic properties controlSignature ("TVAX") and controlId, and the
// command it sends when the user changes it as the property command.
//
// Values: a checkbox is 0 or 1; a popup is its 1-based item number (0: no
// item shown); a slider or scroll bar its position; a tab control the 1-based
// index of its selected tab. Setting a value clamps it to minimum..maximum and
// sends no event.
//
// When the user changes a control, it receives the control-hit event ('cntl'
// 1); unless a handler takes that event, a control with a command then sends
// the command event ('cmds' 1) to itself, which goes on to its window and the
// application. A tab control sends the hit also when its shown tab is chosen
// again. A slider or scroll bar calls its action procedure at every move while
// the user drags or steps it, and sends its hit and command when the user lets
// go.
#include "carbon/Events.h"
#include "corefoundation/CFString.h"

struct ControlID {
    OSType signature;
    SInt32 id;
};

typedef void (*ControlActionProcPtr)(ControlRef theControl, ControlPartCode partCode);
typedef ControlActionProcPtr ControlActionUPP;

// Part codes passed to action procedures.
enum : ControlPartCode {
    kControlNoPart = 0,
    kControlEntireControl = 0,
    kControlUpButtonPart = 20,
    kControlDownButtonPart = 21,
    kControlPageUpPart = 22,
    kControlPageDownPart = 23,
    kControlIndicatorPart = 129,
};

typedef OSType ResType;
// Control data tags.
enum : ResType {
    // A CFStringRef: the text of a static text control. Set: the control
    // keeps its own copy. Get: the caller receives a reference to release.
    kControlStaticTextCFStringTag = 'cfst',
    kControlEditTextCFStringTag = 'cfst',
    // The text as Mac Roman bytes, without a terminator. Get: actualSize
    // receives the whole length, the buffer what fits.
    kControlStaticTextTextTag = 'text',
    kControlEditTextTextTag = 'text',
    // A ControlEditTextSelectionRec: the selected characters of an edit text.
    kControlEditTextSelectionTag = 'sele',
};

struct ControlEditTextSelectionRec {
    SInt16 selStart;
    SInt16 selEnd;
};

// Finds the control of window whose id is *id, in any pane embedded in it.
OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl);
WindowRef GetControlOwner(ControlRef control);

SInt32 GetControl32BitValue(ControlRef control);
void SetControl32BitValue(ControlRef control, SInt32 value);
SInt32 GetControl32BitMinimum(ControlRef control);
void SetControl32BitMinimum(ControlRef control, SInt32 minimum);
SInt32 GetControl32BitMaximum(ControlRef control);
void SetControl32BitMaximum(ControlRef control, SInt32 maximum);

OSStatus SetControlData(ControlRef control, ControlPartCode part, ResType tagName, ByteCount size,
                        const void* data);
OSStatus GetControlData(ControlRef control, ControlPartCode part, ResType tagName, ByteCount bufferSize,
                        void* buffer, ByteCount* actualSize);

// A control answers the user only while it is both active and enabled.
OSStatus ActivateControl(ControlRef control);
OSStatus DeactivateControl(ControlRef control);
Boolean IsControlActive(ControlRef control);
OSStatus EnableControl(ControlRef control);
OSStatus DisableControl(ControlRef control);
Boolean IsControlEnabled(ControlRef control);

// draw is accepted for the platform's form; a shown control always redraws.
OSStatus SetControlVisibility(ControlRef control, Boolean visible, Boolean draw);
// True when the control itself is not hidden (its window may be).
Boolean IsControlVisible(ControlRef control);
void Draw1Control(ControlRef control);

// Moves control into container; it keeps its position in window coordinates
// (relative to the window content) and its visibility. A control embedded in
// a tab control stays put whichever tab is selected: its owner shows and hides
// the panes.
OSStatus EmbedControl(ControlRef control, ControlRef container);

// Positions are window coordinates (relative to the window content).
void MoveControl(ControlRef control, SInt16 h, SInt16 v);
void SizeControl(ControlRef control, SInt16 w, SInt16 h);
// How much of a scroll bar's range the view shows: a page step.
void SetControlViewSize(ControlRef control, SInt32 viewSize);

ControlActionUPP NewControlActionUPP(ControlActionProcPtr proc);
void DisposeControlActionUPP(ControlActionUPP upp);
void SetControlAction(ControlRef control, ControlActionUPP action);

// Tab controls.
typedef UInt16 ControlTabSize;
typedef UInt16 ControlTabDirection;
enum : ControlTabSize { kControlTabSizeLarge = 0, kControlTabSizeSmall = 1 };
enum : ControlTabDirection { kControlTabDirectionNorth = 0 };

struct ControlButtonContentInfo;
struct ControlTabEntry {
    ControlButtonContentInfo* icon; // not shown; pass null
    CFStringRef name;
    Boolean enabled;
};

// bounds are window coordinates (relative to the window content); the tab
// control copies the names. Its value is 1, the first tab.
OSStatus CreateTabsControl(WindowRef window, const Rect* bounds, ControlTabSize size, ControlTabDirection direction,
                           UInt16 numTabs, const ControlTabEntry* tabArray, ControlRef* outControl);
