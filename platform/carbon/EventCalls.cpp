/*
 * Reaches the application's event target and posts events through CarbonApplication; the main
 * queue is just a static object whose address identifies it.
 */
#include "carbon/CarbonApplication.h"

EventTargetRef GetApplicationEventTarget() { return tw::CarbonApplication::instance().target(); }

struct OpaqueEventQueueRef {};

EventQueueRef GetMainEventQueue()
{
    static OpaqueEventQueueRef queue;
    return &queue;
}

OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority)
{
    if (queue != GetMainEventQueue() || !event)
        return paramErr;
    tw::CarbonApplication::instance().post(event);
    return noErr;
}
