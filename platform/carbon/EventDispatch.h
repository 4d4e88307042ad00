#pragma once
// Platform-internal: events, targets and the walk of an event from its target
// through the containers to the standard handling.
#include "carbon/Events.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

struct OpaqueEventRef {
    OpaqueEventRef(UInt32 c, UInt32 k) : eventClass(c), eventKind(k) {}
    struct Parameter {
        EventParamType type;
        std::vector<unsigned char> bytes;
    };
    UInt32 eventClass;
    UInt32 eventKind;
    std::atomic<int> references{1};
    std::map<EventParamName, Parameter> parameters;
};

struct OpaqueEventHandlerRef {
    EventTargetRef target;
    EventHandlerUPP proc;
    std::vector<EventTypeSpec> types;
    void* userData;
    bool removed = false;
    bool handles(UInt32 eventClass, UInt32 eventKind) const;
};

struct OpaqueEventTargetRef {
    virtual ~OpaqueEventTargetRef();
    // Where an event goes on when this target's handlers did not take it.
    virtual EventTargetRef container() const = 0;
    // What the platform does with an event that no handler took.
    virtual OSStatus standardHandling(EventRef event) { return eventNotHandledErr; }

    // Newest last.
    std::vector<std::shared_ptr<OpaqueEventHandlerRef>> handlers;
};

namespace tw {

// An event with a direct object parameter, ready to send; release it.
EventRef makeEvent(UInt32 eventClass, UInt32 eventKind);
// Sends a command event from a control or a menu item to target.
OSStatus sendCommand(EventTargetRef target, UInt32 commandID, UInt32 attributes, MenuRef menu = nullptr,
                     MenuItemIndex item = 0);

} // namespace tw
