/*
 * Keeps a program to one copy by means of a local socket. Connecting is the whole message: a later
 * start connects and hangs up, and the running copy calls its callback for each connection. Try
 * forwardToRunning before listen, because listen removes whatever socket stands at the path.
 */
#include "carbon/ApplicationInstance.h"

#include <QFile>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace tw {

ApplicationInstance::ApplicationInstance(QString socketPath, std::function<void()> reopened, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), reopened_(std::move(reopened))
{
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            reopened_();
        }
    });
}

bool ApplicationInstance::forwardToRunning()
{
    QLocalSocket socket;
    socket.connectToServer(path_);
    // A socket file left behind by a process that has ended refuses the connection, so the start
    // goes on as the first copy.
    if (!socket.waitForConnected(1000))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool ApplicationInstance::listen()
{
    QLocalServer::removeServer(path_);
    return server_.listen(path_);
}

QString ApplicationInstance::socketPathFor(const QString& identifier)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder = base.startsWith('/') ? base + "/tidewell-dsp" : QString("/tmp/tidewell-dsp-%1").arg(getuid());
    mkdir(QFile::encodeName(folder).constData(), 0700);
    QString name = identifier;
    // A slash would make the name point into a further folder, so a/b becomes a_b.
    name.replace('/', '_');
    return folder + "/" + name + ".instance";
}

} // namespace tw
