/*
 * Lets one running copy serve later ones. The copy for which First() holds listens on a local
 * socket beside the lock file; another copy calls AskToRaise, sending a caption and file paths as
 * lines ended by an empty line. The listener buffers each connection's bytes until a request is
 * complete, hands caption and files to the raise handler and answers "raised" or "no window".
 * RaiseIfCaptioned is a helper such a handler can use.
 */
#include "app/SingleInstance.h"

#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace {

constexpr int kMaxRequest = 1 << 20;  // a caption and up to a list's worth of paths

}  // namespace

TSingleInstance::TSingleInstance(const QString& mutexName, const QString& folder)
    : m_lock(mutexName.toStdString(), folder.toStdString()) {
    // The socket lies beside the lock file, named after it.
    const QString lockPath = QString::fromStdString(m_lock.Path());
    // Drops the last five characters of the lock path, so a path ending in ".lock" gives the same
    // stem with ".sock".
    m_serverName = lockPath.left(lockPath.size() - 5) + QStringLiteral(".sock");
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Listen(TRaiseHandler raise) {
    if (!First()) return false;
    m_raise = std::move(raise);
    // A socket left by a copy that crashed; we hold the lock, so it is stale.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    // Limits connections to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // Each socket deletes itself once the client disconnects.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto read = [this, socket] {
                // The request: the caption, the files one per line, an empty line.
                QByteArray& request = m_pending[socket];
                request += socket->readAll();
                // An over-long request is discarded and the connection cut without an answer.
                if (request.size() > kMaxRequest) {
                    m_pending.remove(socket);
                    socket->abort();
                    return;
                }
                // A request is complete at its empty line; a blank caption with no files arrives
                // as just "\n". Example: "Doc\n/a.txt\n\n" gives caption "Doc" and files
                // ["/a.txt"].
                if (!request.endsWith("\n\n") && request != "\n") return;
                QStringList lines = QString::fromUtf8(request).split(u'\n');
                m_pending.remove(socket);
                const QString caption = lines.value(0);
                QStringList files;
                for (int i = 1; i < lines.size(); ++i)
                    if (!lines[i].isEmpty()) files << lines[i];
                // Without a handler the answer is "no window".
                const bool raised = m_raise && m_raise(caption, files);
                socket->write(raised ? "raised\n" : "no window\n");
                socket->flush();
                socket->disconnectFromServer();
            };
            connect(socket, &QLocalSocket::readyRead, socket, read);
            // Bytes that came with the connection raise no signal of their own.
            if (socket->bytesAvailable() > 0) read();
        }
    });
    return true;
}

bool TSingleInstance::AskToRaise(const QString& caption, const QStringList& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs)) return false;
    auto line = [](QString text) {
        // Newlines inside a caption or path become spaces so each stays one request line.
        text.replace(u'\n', u' ');
        return text.toUtf8() + '\n';
    };
    QByteArray request = line(caption);
    for (const QString& file : files) request += line(file);
    request += '\n';
    socket.write(request);
    socket.flush();
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(timeoutMs)) return false;
    // Waits for a complete reply line; any timeout gives false.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine().startsWith("raised");
}

bool RaiseIfCaptioned(QWidget* window, const QString& caption) {
    // The title must match exactly.
    if (!window || window->windowTitle() != caption) return false;
    // Only the minimized flag is cleared; other window-state flags are kept.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}
