#include "corefoundation/RunLoopSource.h"

#include "corefoundation/RunLoopInternal.h"

namespace tw {

CFRunLoopSourceRef createFdRunLoopSource(int fd, std::function<void()> perform)
{
    return new FdRunLoopSource(fd, std::move(perform));
}

void performRunLoopSource(CFRunLoopSourceRef source)
{
    if (!source)
        return;
    CFRetain(source); // the perform may remove and release its own source
    fdSource(source)->perform();
    CFRelease(source);
}

} // namespace tw
