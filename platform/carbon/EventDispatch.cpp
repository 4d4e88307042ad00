/*
 * Carries an event through the handlers of a target and its containers, then to the standard
 * handling. A send first takes a snapshot of the matching handlers into a call record on the
 * stack, and runFrom walks that record. A handler that passes the event on re-enters the same
 * record, so both levels share one position and one flag for the standard handling. Events are
 * reference counted; handlers are shared between their target's list and the snapshots of sends in
 * progress.
 */
#include "carbon/EventDispatch.h"

#include <algorithm>
#include <cstring>

struct OpaqueEventHandlerCallRef {
    EventRef event;
    std::vector<EventTargetRef> chain;
    std::vector<std::shared_ptr<OpaqueEventHandlerRef>> handlers;
    size_t next = 0;
    bool standardDone = false;
};

bool OpaqueEventHandlerRef::handles(UInt32 eventClass, UInt32 eventKind) const
{
    return std::any_of(types.begin(), types.end(),
                       [&](const EventTypeSpec& t) { return t.eventClass == eventClass && t.eventKind == eventKind; });
}

// A send in progress may still hold these handlers in its snapshot; the flag makes runFrom skip
// them once their target is gone.
OpaqueEventTargetRef::~OpaqueEventTargetRef()
{
    for (auto& h : handlers)
        h->removed = true;
}

namespace {

// Handlers run until one takes the event; when none does, the standard
// handling of the targets runs, innermost first, once per send.
OSStatus runFrom(OpaqueEventHandlerCallRef& call)
{
    while (call.next < call.handlers.size()) {
        // The position moves on before the call, so a handler that calls CallNextEventHandler
        // resumes after itself. With handlers A and B, A's nested call runs B; when A then returns
        // eventNotHandledErr, next is already 2 and B is not run again.
        auto handler = call.handlers[call.next++];
        if (handler->removed)
            continue;
        OSStatus result = handler->proc(&call, call.event, handler->userData);
        if (result != eventNotHandledErr)
            return result;
    }
    if (call.standardDone)
        return eventNotHandledErr;
    // Set before the loop, so an outer runFrom does not repeat the standard handling after a
    // nested call has been through it.
    call.standardDone = true;
    for (EventTargetRef target : call.chain) {
        OSStatus result = target->standardHandling(call.event);
        if (result != eventNotHandledErr)
            return result;
    }
    return eventNotHandledErr;
}

} // namespace

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }

void DisposeEventHandlerUPP(EventHandlerUPP) {}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef)
{
    // A count of zero is accepted, even with a null list; such a handler matches no event.
    if (!target || !handler || (numTypes && !list))
        return paramErr;
    auto ref = std::make_shared<OpaqueEventHandlerRef>();
    ref->target = target;
    ref->proc = handler;
    ref->types.assign(list, list + numTypes);
    ref->userData = userData;
    target->handlers.push_back(ref);
    // The caller gets a plain pointer; ownership stays with the target's list.
    if (outRef)
        *outRef = ref.get();
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handlerRef)
{
    if (!handlerRef || handlerRef->removed)
        return paramErr;
    // Erasing from the list does not reach the snapshot of a running send, so the flag is what
    // stops a later call there.
    handlerRef->removed = true;
    auto& list = handlerRef->target->handlers;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& h) { return h.get() == handlerRef; }), list.end());
    return noErr;
}

OSStatus CreateEvent(CFAllocatorRef, UInt32 eventClass, UInt32 eventKind, EventTime, EventAttributes,
                     EventRef* outEvent)
{
    if (!outEvent)
        return paramErr;
    *outEvent = new OpaqueEventRef(eventClass, eventKind);
    return noErr;
}

EventRef RetainEvent(EventRef event)
{
    if (event)
        event->references.fetch_add(1);
    return event;
}

void ReleaseEvent(EventRef event)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (event && event->references.fetch_sub(1) == 1)
        delete event;
}

UInt32 GetEventClass(EventRef event) { return event ? event->eventClass : 0; }

UInt32 GetEventKind(EventRef event) { return event ? event->eventKind : 0; }

OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* actualType, ByteCount bufferSize, ByteCount* actualSize, void* outData)
{
    if (!event)
        return paramErr;
    auto it = event->parameters.find(name);
    if (it == event->parameters.end())
        return eventParameterNotFoundErr;
    const auto& p = it->second;
    // Checked before any output is written, so a mismatch leaves the caller's variables untouched.
    if (desiredType != typeWildCard && desiredType != p.type)
        return errEventParameterTypeMismatch;
    if (actualType)
        *actualType = p.type;
    // Reports the full size, not the number of bytes copied: an 8-byte parameter read into a
    // 4-byte buffer copies 4 and reports 8.
    if (actualSize)
        *actualSize = ByteCount(p.bytes.size());
    if (outData)
        std::memcpy(outData, p.bytes.data(), std::min<size_t>(bufferSize, p.bytes.size()));
    return noErr;
}

OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data)
{
    if (!event || (size && !data))
        return paramErr;
    auto bytes = static_cast<const unsigned char*>(data);
    // Copies the bytes and replaces an earlier parameter of the same name, its type included.
    event->parameters[name] = {type, std::vector<unsigned char>(bytes, bytes + size)};
    return noErr;
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target)
{
    if (!event || !target)
        return paramErr;
    // Keeps the event alive through the walk even if a handler releases the caller's reference.
    RetainEvent(event);
    OpaqueEventHandlerCallRef call;
    call.event = event;
    // Order is innermost target first and newest handler first within each. If a control has A and
    // then B installed, and its window has C, the order is B, A, C. Handlers installed during the
    // send do not join it.
    for (EventTargetRef t = target; t; t = t->container()) {
        call.chain.push_back(t);
        for (auto it = t->handlers.rbegin(); it != t->handlers.rend(); ++it)
            if ((*it)->handles(event->eventClass, event->eventKind))
                call.handlers.push_back(*it);
    }
    OSStatus result = runFrom(call);
    ReleaseEvent(event);
    return result;
}

OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef)
{
    // The event comes from the call record; the event argument is ignored.
    return callRef ? runFrom(*callRef) : paramErr;
}

namespace tw {

EventRef makeEvent(UInt32 eventClass, UInt32 eventKind) { return new OpaqueEventRef(eventClass, eventKind); }

OSStatus sendCommand(EventTargetRef target, UInt32 commandID, UInt32 attributes, MenuRef menu, MenuItemIndex item)
{
    HICommand command{};
    command.attributes = attributes;
    command.commandID = commandID;
    command.menu.menuRef = menu;
    command.menu.menuItemIndex = item;
    EventRef event = makeEvent(kEventClassCommand, kEventCommandProcess);
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    OSStatus result = SendEventToEventTarget(event, target);
    // Drops the creation reference, also when the send failed; a handler that wants the event
    // longer must retain it.
    ReleaseEvent(event);
    return result;
}

} // namespace tw
