#pragma once
// Platform-internal: the application behind the carbon layer. It makes the Qt
// application on first use (unless one exists), hosts the main run loop's
// sources, turns SIGTERM and SIGINT into a quit, runs the application event
// loop and keeps the process's shown or hidden state.
#include "carbon/EventDispatch.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class QEventLoop;

namespace tw {

class CarbonApplication : public QObject {
public:
    // Must first be called on the main thread.
    static CarbonApplication& instance();

    EventTargetRef target();

    void runEventLoop();
    void quitEventLoop();

    bool processVisible() const { return processVisible_; }
    // Hiding hides the visible windows; showing brings them back and sends
    // the application-shown event.
    void setProcessVisible(bool visible);
    // The user asks for the application again (a second start of it).
    void reopen();

    // Sends event to the application target on the main thread; takes a
    // reference. Safe from any thread.
    void post(EventRef event);

private:
    CarbonApplication();
    void sendApplicationShown();
    void sendApplicationEvent(UInt32 kind);

    struct ApplicationTarget : OpaqueEventTargetRef {
        EventTargetRef container() const override { return nullptr; }
        OSStatus standardHandling(EventRef event) override;
    };
    ApplicationTarget target_;
    QEventLoop* loop_ = nullptr;
    bool quitPending_ = false;
    bool processVisible_ = true;
    bool active_ = false;
    std::vector<QPointer<QWidget>> hiddenWithProcess_;
};

} // namespace tw
