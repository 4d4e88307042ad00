#pragma once
// Platform-internal: the Qt main loop carries the main thread's run-loop
// sources (IOKit notification ports), one socket notifier per source.
#include "corefoundation/RunLoopSource.h"

#include <QObject>
#include <QSocketNotifier>

#include <map>

namespace tw {

class QtRunLoopHost : public QObject, public RunLoopHost {
public:
    void watch(CFRunLoopSourceRef source, int fd) override;
    void unwatch(CFRunLoopSourceRef source) override;

private:
    std::map<CFRunLoopSourceRef, QSocketNotifier*> notifiers_;
};

} // namespace tw
