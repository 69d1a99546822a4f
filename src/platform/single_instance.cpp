#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {
// Items travel as one length-prefixed list; nothing of them is read as an option.
QByteArray encode(const QStringList& items) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << items;
    return bytes;
}
}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& libraryFolder, QObject* parent) : QObject(parent) {
    QByteArray owner = qgetenv("USER") + qgetenv("USERNAME") + QDir::homePath().toUtf8();
    if (!libraryFolder.isEmpty()) {
        owner += QDir(libraryFolder).absolutePath().toUtf8();
        QDir().mkpath(libraryFolder);
        _lock = std::make_unique<QLockFile>(QDir(libraryFolder).filePath(QStringLiteral("korvi.lock")));
        _lock->setStaleLockTime(0);  // stale only once its holder is gone, however long it has been held
    }
    _socketName = name + QLatin1Char('-') +
                  QString::fromLatin1(QCryptographicHash::hash(owner, QCryptographicHash::Sha1).toHex().left(12));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::holdsLibrary() { return _lock && (_lock->isLocked() || _lock->tryLock(0)); }

SingleInstance::Start SingleInstance::claim(const QStringList& items) {
    for (;;) {
        if (holdsLibrary()) {
            listen();
            return Start::Run;
        }
        QLocalSocket socket;
        socket.connectToServer(_socketName);
        if (!socket.waitForConnected(500)) {
            QThread::msleep(50);  // the holder has not begun to listen yet
            continue;
        }
        const QByteArray payload = encode(items);
        QDataStream out(&socket);
        out << quint32(payload.size());
        socket.write(payload);
        // One connection, one delivery: its answer is awaited, never sent again, so that a busy holder
        // handles each link once.
        for (;;) {
            if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(500)) {
                if (!socket.read(1).isEmpty()) return Start::HandedOver;
            }
            if (socket.state() != QLocalSocket::ConnectedState) break;
            if (holdsLibrary()) {  // it ended without reading them
                listen();
                return Start::Run;
            }
        }
        if (!holdsLibrary()) return Start::Refused;  // it lives, and closed the connection unanswered
        listen();
        return Start::Run;
    }
}

bool SingleInstance::handOver(const QStringList& items, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(_socketName);
    if (!socket.waitForConnected(timeoutMs)) return false;
    const QByteArray payload = encode(items);
    QDataStream out(&socket);
    out << quint32(payload.size());
    socket.write(payload);
    if (socket.bytesToWrite() > 0) socket.waitForBytesWritten(timeoutMs);
    // The running instance answers with one byte once it has the items.
    const bool acknowledged = socket.waitForReadyRead(timeoutMs) && !socket.read(1).isEmpty();
    socket.disconnectFromServer();
    return acknowledged;
}

bool SingleInstance::listen() {
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_socketName)) {
        // A socket left behind by a process that died: nobody answers on it. With a library, only its lock's
        // holder may conclude that, since a busy program answers late.
        if (_lock && !_lock->isLocked()) return false;
        QLocalServer::removeServer(_socketName);
        if (!_server->listen(_socketName)) return false;
    }
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (socket->bytesAvailable() < 4) return;
                QDataStream in(socket);
                quint32 size = 0;
                in.startTransaction();
                in >> size;
                if (size > (1u << 20)) {  // no honest hand-over is that large
                    socket->abort();
                    return;
                }
                if (socket->bytesAvailable() < qint64(size)) {
                    in.rollbackTransaction();
                    return;
                }
                const QByteArray payload = socket->read(size);
                in.commitTransaction();
                QStringList items;
                QDataStream decode(payload);
                decode >> items;
                socket->write("1");
                socket->flush();
                if (decode.status() == QDataStream::Ok) Q_EMIT received(items);
            });
        }
    });
    return true;
}
