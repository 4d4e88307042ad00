#pragma once
// Events of a window's content and of the mouse and keyboard, and the calls
// that place, size, scroll and redraw a window.
//
// A window's content starts below its menu bar, if it shows one; its port
// (GetWindowPort) is a back store of the content's size that drawing writes at
// once and that the window presents. The window is sent draw content ('wind'
// 2) when it is shown and after InvalWindowRect, bounds changed ('wind' 27,
// with the content rectangle in global coordinates) when its content moves or
// changes size, activated and deactivated ('wind' 5 and 6).
//
// Mouse events go to the window under the mouse, or to the window that got
// the mouse-down, before its controls see them; locations are global. A
// press on a control is sent as a mouse-down, and the control then tracks
// the mouse itself: its drags and its mouse-up are not sent. Keys go to the
// active window: raw key down ('keyb' 1), or raw key repeat ('keyb' 2) while
// a key is held. A handler that takes a mouse or key event keeps it from the
// window's controls.
#include "carbon/Events.h"
#include "quickdraw/QuickDrawTypes.h"

enum : UInt32 {
    kEventClassMouse = 'mous',
    kEventClassKeyboard = 'keyb',
};
enum : UInt32 {
    kEventWindowDrawContent = 2,
    kEventWindowActivated = 5,
    kEventWindowDeactivated = 6,
    kEventWindowBoundsChanged = 27,
    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventMouseMoved = 5,
    kEventMouseDragged = 6,
    kEventMouseWheelMoved = 10,
    kEventRawKeyDown = 1,
    kEventRawKeyRepeat = 2,
};

enum : OSType {
    kEventParamAttributes = 'attr',
    kEventParamCurrentBounds = 'crct',
    kEventParamMouseLocation = 'mloc',
    kEventParamMouseButton = 'mbtn',
    kEventParamKeyModifiers = 'kmod',
    kEventParamMouseWheelAxis = 'mwax',
    kEventParamMouseWheelDelta = 'mwdl',
    kEventParamKeyCode = 'kcod',
    kEventParamKeyMacCharCodes = 'kchr',
    typeUInt32 = 'magn',
    typeSInt32 = 'long',
    typeLongInteger = 'long',
    typeChar = 'TEXT',
    typeQDPoint = 'QDpt',
    typeQDRectangle = 'qdrt',
    typeMouseButton = 'mbtn',
    typeMouseWheelAxis = 'mwax',
};

// Attributes of a bounds change.
enum : UInt32 {
    kWindowBoundsChangeSizeChanged = 1u << 2,
    kWindowBoundsChangeOriginChanged = 1u << 3,
};

typedef UInt16 EventMouseButton;
enum : EventMouseButton {
    kEventMouseButtonPrimary = 1,
    kEventMouseButtonSecondary = 2,
    kEventMouseButtonTertiary = 3,
};

// The wheel's delta counts steps, positive away from the user (up, left).
typedef UInt16 EventMouseWheelAxis;
enum : EventMouseWheelAxis {
    kEventMouseWheelAxisX = 0,
    kEventMouseWheelAxisY = 1,
};

// Modifier bits of kEventParamKeyModifiers and GetCurrentKeyModifiers.
// Option is the Alt key, Command the Super key.
enum : UInt32 {
    cmdKey = 1u << 8,
    shiftKey = 1u << 9,
    alphaLock = 1u << 10,
    optionKey = 1u << 11,
    controlKey = 1u << 12,
};

CGrafPtr GetWindowPort(WindowRef window);
void SetPortWindowPort(WindowRef window);
// A draw-content event follows once the program goes back to the event loop.
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds);

// The content's top-left corner goes to global (hGlobal, vGlobal); the
// content becomes w × h. The window is neither brought to the front nor
// redrawn.
void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front);
void SizeWindow(WindowRef window, SInt16 w, SInt16 h, Boolean fUpdate);

typedef UInt32 ScrollWindowOptions;
enum : ScrollWindowOptions {
    kScrollWindowNoOptions = 0,
    kScrollWindowInvalidate = 1,
};
// Moves the port's pixels inside rect (window coordinates) by dh, dv;
// exposedRgn, when given, receives the part of rect laid bare. With
// kScrollWindowInvalidate that part is also invalidated.
OSStatus ScrollWindowRect(WindowRef window, const Rect* rect, SInt16 dh, SInt16 dv, ScrollWindowOptions options,
                          RgnHandle exposedRgn);
