/*
 * Sets up the Qt application and the carbon layer's application object on first use, then feeds
 * the application target with events: activation changes, the shown event and whatever post
 * queues. The constructor looks for a running copy before it installs signal handling and the run
 * loop host. A quit command that reaches standardHandling asks the application event loop to end.
 * Hiding, showing and reopening share processVisible_ and the list of windows hidden with the
 * process.
 */
#include "carbon/CarbonApplication.h"
#include "carbon/ApplicationFont.h"
#include "carbon/ApplicationInstance.h"
#include "carbon/CommandLine.h"
#include "carbon/EventLoop.h"
#include "carbon/QtRunLoopHost.h"
#include "carbon/SignalQuit.h"
#include "carbon/WindowRef.h"
#include "corefoundation/MainBundle.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdlib>
#include <string>
#include <vector>

namespace tw {
namespace {

// Qt gets the process's command line, so its own options (-platform,
// -display, -name) work, under the program's name, which also names its
// windows' class.
QApplication* makeQtApplication()
{
    // QApplication keeps referring to argc and argv for as long as it lives, so the words, the
    // pointers into them and the count are all static.
    static std::vector<std::string> words = processArguments();
    // An empty command line still needs a first word to hold the program's name.
    if (words.empty())
        words.emplace_back();
    words[0] = mainBundle().identifier;
    static std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    static int argc = int(words.size());
    return new QApplication(argc, argv.data());
}

} // namespace

CarbonApplication& CarbonApplication::instance()
{
    static CarbonApplication* app = [] {
        if (!QApplication::instance())
            makeQtApplication();
        return new CarbonApplication();
    }();
    return *app;
}

CarbonApplication::CarbonApplication() : QObject(QApplication::instance())
{
    // Windows hidden by their close box do not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    installApplicationFont();
    const MainBundle& bundle = mainBundle();
    if (bundle.singleInstance) {
        auto instance = new ApplicationInstance(ApplicationInstance::socketPathFor(QString::fromStdString(bundle.identifier)),
                                                [this] { reopen(); }, this);
        // A second start ends here, inside the constructor, so its caller never gets an instance
        // back.
        if (instance->forwardToRunning())
            std::exit(0);
        instance->listen();
    }
    new SignalQuit(this);
    auto host = new QtRunLoopHost();
    host->setParent(this);
    setRunLoopHost(host);
    active_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        bool active = state == Qt::ApplicationActive;
        // Qt has several states that are not active. A step from inactive to hidden, say, changes
        // nothing here and sends no event.
        if (active == active_)
            return;
        active_ = active;
        sendApplicationEvent(active ? kEventAppActivated : kEventAppDeactivated);
    });
}

EventTargetRef CarbonApplication::target() { return &target_; }

OSStatus CarbonApplication::ApplicationTarget::standardHandling(EventRef event)
{
    if (GetEventClass(event) != kEventClassCommand || GetEventKind(event) != kEventCommandProcess)
        return eventNotHandledErr;
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) !=
            noErr ||
        command.commandID != kHICommandQuit)
        return eventNotHandledErr;
    QuitApplicationEventLoop();
    return noErr;
}

void CarbonApplication::runEventLoop()
{
    // A quit asked for before the loop ran is used up here: this call returns at once and the next
    // one runs normally.
    if (quitPending_) {
        quitPending_ = false;
        return;
    }
    QEventLoop loop;
    // Loops can nest. Restoring the outer one afterwards lets quitEventLoop end just the innermost
    // loop each time.
    QEventLoop* outer = loop_;
    loop_ = &loop;
    // The system shows the application as its loop starts.
    QMetaObject::invokeMethod(this, [this] {
        // Queued, so it runs once the loop is turning. setProcessVisible sends the shown event
        // itself, so either branch sends it once.
        if (!processVisible_)
            setProcessVisible(true);
        else
            sendApplicationShown();
    }, Qt::QueuedConnection);
    loop.exec();
    loop_ = outer;
}

void CarbonApplication::quitEventLoop()
{
    if (loop_)
        loop_->exit();
    else
        quitPending_ = true;
}

void CarbonApplication::setProcessVisible(bool visible)
{
    if (visible == processVisible_)
        return;
    processVisible_ = visible;
    if (!visible) {
        // Windows that are already hidden are not noted, so they stay hidden when the process is
        // shown again. The QPointers turn null for windows destroyed in between.
        for (WindowRef window : allWindows())
            if (QWidget* w = widgetOf(window); w && w->isVisible()) {
                hiddenWithProcess_.emplace_back(w);
                w->hide();
            }
        return;
    }
    for (auto& w : hiddenWithProcess_)
        if (w)
            w->show();
    hiddenWithProcess_.clear();
    sendApplicationShown();
}

void CarbonApplication::reopen()
{
    if (!processVisible_) {
        setProcessVisible(true);
        return;
    }
    // With a window on screen, the first one found comes to the front and no event is sent.
    // Otherwise the shown event gives the program the chance to open one.
    for (WindowRef window : allWindows())
        if (QWidget* w = widgetOf(window); w && w->isVisible()) {
            w->raise();
            w->activateWindow();
            return;
        }
    sendApplicationShown();
}

void CarbonApplication::sendApplicationShown() { sendApplicationEvent(kEventAppShown); }

void CarbonApplication::sendApplicationEvent(UInt32 kind)
{
    EventRef event = makeEvent(kEventClassApplication, kind);
    SendEventToEventTarget(event, &target_);
    ReleaseEvent(event);
}

void CarbonApplication::post(EventRef event)
{
    // The caller may release its own reference as soon as post returns, so this one keeps the
    // event alive until the queued call has sent it.
    RetainEvent(event);
    QMetaObject::invokeMethod(this, [this, event] {
        SendEventToEventTarget(event, &target_);
        ReleaseEvent(event);
    }, Qt::QueuedConnection);
}

} // namespace tw
