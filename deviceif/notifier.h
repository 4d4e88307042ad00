#pragma once
// The device watch: tells its owner that a card, or the whole driver, went
// away. The form with a callback also reports a card published again after
// such a removal. Notifications arrive on the run loop of the creating thread.
#include "iokit/IOKitLib.h"

#include <cstdint>

class notifier {
public:
    // Plain form: the owner polls removed.
    notifier();
    // Callback form: callback(context) on every termination and once when a
    // card is published after one.
    notifier(void (*callback)(void*), void* context);
    ~notifier();
    notifier(const notifier&) = delete;
    notifier& operator=(const notifier&) = delete;

    static void S_MyDeviceAddedCallback(void* refcon, io_iterator_t iterator);
    void MyDeviceAddedCallback(io_service_t service);
    static void MyDeviceInterestCallback(void* refcon, io_service_t service, natural_t messageType,
                                         void* argument);

    IONotificationPortRef gNotificationPort;
    void (*callback)(void*);
    void* context;
    int32_t removed;

private:
    void StartWatching();
};
