#include "carbon/QtRunLoopHost.h"

namespace tw {

void QtRunLoopHost::watch(CFRunLoopSourceRef source, int fd)
{
    unwatch(source);
    auto notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [source] { performRunLoopSource(source); });
    notifiers_[source] = notifier;
}

void QtRunLoopHost::unwatch(CFRunLoopSourceRef source)
{
    auto it = notifiers_.find(source);
    if (it == notifiers_.end())
        return;
    // The source may be removed from inside its own perform.
    it->second->setEnabled(false);
    it->second->deleteLater();
    notifiers_.erase(it);
}

} // namespace tw
