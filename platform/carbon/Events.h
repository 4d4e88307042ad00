#pragma once
// Events: a class, a kind and typed parameters. Handlers are installed on the
// application, a window or a control; an event sent to a control goes on to
// the controls that embed it, then its window, then the application. Each
// handler answers noErr or eventNotHandledErr; an event that no handler took
// goes on to the standard handling (a command of a control after its hit, the
// window's close box disposes of the window, 'quit' ends the event loop).
// The application target is sent activated and deactivated ('appl' 1 and 2)
// when the application comes to the front and leaves it.
#include "carbon/CarbonTypes.h"

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventQueueRef* EventQueueRef;
typedef struct OpaqueWindowPtr* WindowRef;
typedef struct OpaqueControlRef* ControlRef;
typedef struct OpaqueMenuRef* MenuRef;
typedef UInt16 MenuItemIndex;
typedef SInt16 ControlPartCode;

typedef OSType EventParamName;
typedef OSType EventParamType;
typedef double EventTime;
typedef UInt32 EventAttributes;
typedef SInt16 EventPriority;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData);
typedef EventHandlerProcPtr EventHandlerUPP;

struct EventTypeSpec {
    UInt32 eventClass;
    UInt32 eventKind;
};

// Event classes and kinds.
enum : UInt32 {
    kEventClassCommand = 'cmds',
    kEventClassControl = 'cntl',
    kEventClassApplication = 'appl',
    kEventClassWindow = 'wind',
};
enum : UInt32 {
    kEventCommandProcess = 1,
    kEventControlHit = 1,
    kEventAppActivated = 1,
    kEventAppDeactivated = 2,
    kEventAppShown = 108,
    kEventWindowClose = 72,
};

// Parameter names and types.
enum : OSType {
    kEventParamDirectObject = '----',
    kEventParamControlPart = 'cprt',
    typeWildCard = '****',
    typeHICommand = 'hcmd',
    typeControlRef = 'ctrl',
    typeWindowRef = 'wind',
    typeControlPartCode = 'cprt',
};

// The direct object of a command event.
struct HICommand {
    UInt32 attributes;
    UInt32 commandID;
    struct {
        MenuRef menuRef;
        MenuItemIndex menuItemIndex;
    } menu;
};

enum : UInt32 {
    kHICommandFromMenu = 1u << 0,
    kHICommandFromControl = 1u << 1,
    kHICommandFromWindow = 1u << 2,
};
enum : UInt32 { kHICommandQuit = 'quit' };

enum : EventAttributes { kEventAttributeNone = 0 };
enum : EventPriority { kEventPriorityLow = 0, kEventPriorityStandard = 1, kEventPriorityHigh = 2 };

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc);
void DisposeEventHandlerUPP(EventHandlerUPP upp);

EventTargetRef GetApplicationEventTarget();
EventTargetRef GetWindowEventTarget(WindowRef window);
EventTargetRef GetControlEventTarget(ControlRef control);

// The handler is called for every event of the list that reaches target;
// handlers installed later are called first.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handlerRef);

inline OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, ItemCount numTypes, const EventTypeSpec* list,
                                               void* userData, EventHandlerRef* outRef)
{
    return InstallEventHandler(GetApplicationEventTarget(), handler, numTypes, list, userData, outRef);
}
inline OSStatus InstallWindowEventHandler(WindowRef window, EventHandlerUPP handler, ItemCount numTypes,
                                          const EventTypeSpec* list, void* userData, EventHandlerRef* outRef)
{
    return InstallEventHandler(GetWindowEventTarget(window), handler, numTypes, list, userData, outRef);
}
inline OSStatus InstallControlEventHandler(ControlRef control, EventHandlerUPP handler, ItemCount numTypes,
                                           const EventTypeSpec* list, void* userData, EventHandlerRef* outRef)
{
    return InstallEventHandler(GetControlEventTarget(control), handler, numTypes, list, userData, outRef);
}

OSStatus CreateEvent(CFAllocatorRef allocator, UInt32 eventClass, UInt32 eventKind, EventTime when,
                     EventAttributes flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);

UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);

// Copies at most bufferSize bytes of the parameter; actualType and actualSize
// may be null. desiredType must be the parameter's type or typeWildCard.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* actualType, ByteCount bufferSize, ByteCount* actualSize, void* outData);
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data);

// Runs the handlers of target and its containers, then the standard handling.
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
// From inside a handler: runs the handlers after it, then the standard handling.
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);

// The main event queue; posting is allowed from any thread. The queue keeps a
// reference to the event and sends it to the application target on the main
// thread while an event loop runs.
EventQueueRef GetMainEventQueue();
OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority);
