/*
 * Turns a termination signal into a normal quit: onSignal writes a byte to a pipe, the notifier
 * wakes the Qt loop, and drain ends the modal loops and then the application's loop.
 */
#include "carbon/SignalQuit.h"
#include "carbon/EventLoop.h"
#include "carbon/ModalLoopEnd.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tw {
namespace {

int gWriteFd = -1;

void onSignal(int)
{
    // write may change errno, which the interrupted code could be about to read.
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(gWriteFd, &byte, 1);
    errno = saved;
}

} // namespace

SignalQuit::SignalQuit(QObject* parent) : QObject(parent)
{
    int fds[2];
    // Non-blocking, so a full pipe cannot stall the handler, and drain's read loop ends once the
    // pipe is empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd_ = fds[0];
    gWriteFd = fds[1];
    auto notifier = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

SignalQuit::~SignalQuit()
{
    if (readFd_ < 0)
        return;
    // The handlers go before the pipe does; otherwise a late signal would write to a closed
    // descriptor.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    close(readFd_);
    close(gWriteFd);
    gWriteFd = -1;
}

void SignalQuit::drain()
{
    char buffer[64];
    while (read(readFd_, buffer, sizeof buffer) > 0) {
    }
    endModalLoops();
    QuitApplicationEventLoop();
}

} // namespace tw
