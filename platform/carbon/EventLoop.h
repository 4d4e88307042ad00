#pragma once
// The application event loop and its timers. Timers run on tw::hostClock(),
// so a test that installs a ManualClock fires them without waiting.
#include "carbon/CarbonTypes.h"

typedef struct OpaqueEventLoopRef* EventLoopRef;
typedef struct OpaqueEventLoopTimerRef* EventLoopTimerRef;
typedef double EventTimerInterval;

typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef inTimer, void* inUserData);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;

constexpr EventTimerInterval kEventDurationSecond = 1.0;
constexpr EventTimerInterval kEventDurationMillisecond = kEventDurationSecond / 1000;
constexpr EventTimerInterval kEventDurationNoWait = 0.0;
constexpr EventTimerInterval kEventDurationForever = -1.0;

EventLoopRef GetMainEventLoop();
EventLoopRef GetCurrentEventLoop();

// Sends the application-shown event ('appl' 108) and runs until
// QuitApplicationEventLoop, the 'quit' command's standard handling, SIGTERM or
// SIGINT. A quit asked for while no loop runs ends the next loop at once.
void RunApplicationEventLoop();
void QuitApplicationEventLoop();

EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc);
void DisposeEventLoopTimerUPP(EventLoopTimerUPP upp);

// First call after fireDelay seconds, then every interval seconds (0: once).
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer);
// Allowed from inside the timer's own callback.
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
// The next call comes nextFire seconds from now (kEventDurationForever: never).
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire);

namespace tw {
// Platform-internal, for tests: calls every timer that is due on
// tw::hostClock(), each at most once per call; returns how many fired.
int runDueEventLoopTimers();
}
