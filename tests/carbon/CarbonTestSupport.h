/*
 * Helpers that load a window from the fixture nib, find its controls by id and reach the Qt
 * widgets behind them.
 */
#pragma once
// Windows of the fixture nib and the widgets behind controls.
#include "carbon/Carbon.h"
#include "carbon/ControlRef.h"
#include "carbon/WindowRef.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

// A failed step is recorded but does not stop the test, so the result can be null. The caller
// disposes of the window.
inline WindowRef loadFixtureWindow(const char* name)
{
    IBNibRef nib = nullptr;
    EXPECT_EQ(CreateNibReference(CFSTR("main"), &nib), noErr);
    WindowRef window = nullptr;
    CFStringRef windowName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
    if (nib) {
        EXPECT_EQ(CreateWindowFromNib(nib, windowName, &window), noErr);
    }
    CFRelease(windowName);
    DisposeNibReference(nib);
    return window;
}

inline ControlRef fixtureControl(WindowRef window, SInt32 id)
{
    ControlID controlID{'TVAX', id};
    ControlRef control = nullptr;
    EXPECT_EQ(GetControlByID(window, &controlID, &control), noErr) << "control " << id;
    return control;
}

// Null when the widget is of another class.
template <typename W> W* widgetAs(ControlRef control) { return qobject_cast<W*>(tw::widgetOf(control)); }

// Runs queued Qt work (deleteLater, queued calls) without waiting.
inline void drainQtEvents()
{
    // Sent by hand because processEvents alone leaves deferred deletes waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
