/*
 * The test feeds a pipe to a run loop source and checks that the Qt event loop performs it, and
 * stops doing so once the source is removed.
 */
#include "CarbonTestSupport.h"
#include "corefoundation/RunLoopInternal.h"
#include "corefoundation/RunLoopSource.h"

#include <unistd.h>

TEST(RunLoopHost, MainThreadSourcesAreDeliveredByTheQtLoop)
{
    GetApplicationEventTarget(); // the application hosts the main run loop
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int performed = 0;
    // The byte must be read here, or the pipe would stay readable and the source could fire again.
    CFRunLoopSourceRef source = tw::createFdRunLoopSource(fds[0], [&] {
        char byte;
        EXPECT_EQ(read(fds[0], &byte, 1), 1);
        ++performed;
        QuitApplicationEventLoop();
    });
    CFRunLoopAddSource(CFRunLoopGetMain(), source, kCFRunLoopDefaultMode);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    RunApplicationEventLoop();
    EXPECT_EQ(performed, 1);

    // Removed before the second write, so "y" arrives unwatched.
    CFRunLoopRemoveSource(CFRunLoopGetMain(), source, kCFRunLoopDefaultMode);
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    // The byte is there already: a notifier still watching would fire now.
    drainQtEvents();
    drainQtEvents();
    EXPECT_EQ(performed, 1) << "a removed source is no longer watched";
    CFRelease(source);
    close(fds[0]);
    close(fds[1]);
}
