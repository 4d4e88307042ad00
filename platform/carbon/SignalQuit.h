#pragma once
// Platform-internal: SIGTERM and SIGINT end the application event loop as the
// Quit command does, so the program's shut-down runs. The handler only writes
// to a pipe; the Qt loop reads it.
#include <QObject>

namespace tw {

class SignalQuit : public QObject {
public:
    explicit SignalQuit(QObject* parent);
    ~SignalQuit() override;

private:
    void drain();
    int readFd_ = -1;
};

} // namespace tw
