/*
 * Carries out window calls on the WindowView behind a WindowRef. A null window has no view: the
 * calls that return a status then give paramErr, and moving or sizing does nothing.
 */
#include "carbon/WindowView.h"
#include "carbon/WindowRef.h"
#include "quickdraw/GrafPort.h"
#include "quickdraw/CopyBits.h"
#include "quickdraw/Ports.h"


CGrafPtr GetWindowPort(WindowRef window)
{
    tw::WindowView* view = tw::viewOf(window);
    return view ? view->port() : nullptr;
}

void SetPortWindowPort(WindowRef window) { SetPort(GetWindowPort(window)); }

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds)
{
    tw::WindowView* view = tw::viewOf(window);
    if (!view || !bounds)
        return paramErr;
    view->invalidate();
    return noErr;
}

void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean)
{
    if (tw::WindowView* view = tw::viewOf(window))
        view->moveContentTo(QPoint(hGlobal, vGlobal));
}

void SizeWindow(WindowRef window, SInt16 w, SInt16 h, Boolean)
{
    if (tw::WindowView* view = tw::viewOf(window); view && w >= 0 && h >= 0)
        view->sizeContentTo(QSize(w, h));
}

OSStatus ScrollWindowRect(WindowRef window, const Rect* rect, SInt16 dh, SInt16 dv, ScrollWindowOptions options,
                          RgnHandle exposedRgn)
{
    GrafPtr port = GetWindowPort(window);
    if (!port || !rect)
        return paramErr;
    QRect area = tw::rectOf(*rect);
    // The part of rect that still holds moved pixels afterwards. With x from 0 to 99 and dh = 10,
    // kept covers 10 to 99, is copied from 0 to 89, and columns 0 to 9 are exposed. A move by the
    // full width or more leaves kept empty: nothing is copied and the whole area is exposed.
    QRect kept = area & area.translated(dh, dv);
    if (!kept.isEmpty()) {
        Rect from = tw::rectFrom(kept.translated(-dh, -dv));
        Rect to = tw::rectFrom(kept);
        CopyBits(&port->pixMap, &port->pixMap, &from, &to, srcCopy, nullptr);
    }
    if (exposedRgn)
        tw::regionOf(exposedRgn) = QRegion(area) - QRegion(kept);
    if (options & kScrollWindowInvalidate)
        tw::viewOf(window)->invalidate();
    return noErr;
}
