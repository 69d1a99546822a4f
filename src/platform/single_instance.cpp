#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
// Items travel as one length-prefixed list; nothing of them is read as an option.
QByteArray encode(const QStringList& items) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << items;
    return bytes;
}
}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
    const QByteArray user = qgetenv("USER") + qgetenv("USERNAME") + QDir::homePath().toUtf8();
    _socketName = name + QLatin1Char('-') +
                  QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
}

SingleInstance::~SingleInstance() = default;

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
        // A socket left behind by a process that died: nobody answers on it.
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
