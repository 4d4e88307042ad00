/*
 * Serves a single process, numbered {0, 2}: GetCurrentProcess hands out that number, and
 * ShowHideProcess refuses any other before it changes the application's visibility.
 */
#include "carbon/Processes.h"
#include "carbon/CarbonApplication.h"

OSErr GetCurrentProcess(ProcessSerialNumber* psn)
{
    if (!psn)
        return paramErr;
    *psn = {0, kCurrentProcess};
    return noErr;
}

OSErr ShowHideProcess(const ProcessSerialNumber* psn, Boolean visible)
{
    if (!psn || psn->highLongOfPSN != 0 || psn->lowLongOfPSN != kCurrentProcess)
        return paramErr;
    tw::CarbonApplication::instance().setProcessVisible(visible);
    return noErr;
}
