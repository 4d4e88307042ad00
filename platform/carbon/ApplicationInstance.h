#pragma once
// Platform-internal: one running copy of a program per user session. A second
// start finds the first on its socket, asks it to come back and ends.
#include <QLocalServer>
#include <QString>

#include <functional>

namespace tw {

class ApplicationInstance : public QObject {
public:
    // reopened runs on the main thread whenever a later start knocks.
    ApplicationInstance(QString socketPath, std::function<void()> reopened, QObject* parent);

    // True when another copy answered on the socket and was told to come back.
    bool forwardToRunning();
    // Listens on the socket; false when that failed.
    bool listen();

    // $XDG_RUNTIME_DIR/tidewell-dsp/<identifier>.instance (a 0700 folder).
    static QString socketPathFor(const QString& identifier);

private:
    QString path_;
    std::function<void()> reopened_;
    QLocalServer server_;
};

} // namespace tw
