#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStorageInfo>
#include <QSysInfo>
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
        QDir().mkpath(libraryFolder);
        // Every way to the library (a symbolic link, a relative path) names one folder.
        const QString canonical = QFileInfo(libraryFolder).canonicalFilePath();
        _folder = canonical.isEmpty() ? QDir(libraryFolder).absolutePath() : canonical;
        owner += _folder.toUtf8();
        _lock = std::make_unique<QLockFile>(QDir(_folder).filePath(QStringLiteral("korvi.lock")));
        _lock->setStaleLockTime(0);  // stale only once its holder is gone, however long it has been held
    }
    _socketName = name + QLatin1Char('-') +
                  QString::fromLatin1(QCryptographicHash::hash(owner, QCryptographicHash::Sha1).toHex().left(12));
#ifdef Q_OS_UNIX
    // A bare name lives in the temporary folder, which another start may see elsewhere: the library's socket
    // has a fixed place, inside the library where its path allows it.
    if (!_folder.isEmpty()) {
        const QString inside = QDir(_folder).filePath(QStringLiteral("korvi.socket"));
        _socketName = inside.toUtf8().size() < 100 ? inside : QStringLiteral("/tmp/") + _socketName;
    }
#endif
}

SingleInstance::~SingleInstance() = default;

std::unique_ptr<QLockFile> SingleInstance::takeLock() { return std::move(_lock); }

bool SingleInstance::holdsLibrary() { return _lock && (_lock->isLocked() || _lock->tryLock(0)); }

// A lock file that names another computer (a library folder copied from it), or that holds no lock at all
// (empty, or garbage) once whoever might be writing it would have finished, has no live holder here. QLockFile
// itself takes over the lock of a process of this machine that has ended.
bool SingleInstance::takeStaleLock() {
    qint64 pid = 0;
    QString host;
    QString application;
    const QString path = QDir(_folder).filePath(QStringLiteral("korvi.lock"));
    const QFileInfo file(path);
    if (!file.exists()) return false;
    bool stale = false;
    if (!_lock->getLockInfo(&pid, &host, &application))
        stale = file.lastModified().msecsTo(QDateTime::currentDateTime()) > 2000;
    else
        stale = !host.isEmpty() && host != QSysInfo::machineHostName();
    return stale && _lock->removeStaleLockFile();
}

// Why no lock can be made in the library folder, or nothing when it could be.
QString SingleInstance::whyUnusable() const {
    if (_lock->error() != QLockFile::PermissionError && _lock->error() != QLockFile::UnknownError) return {};
    const QStorageInfo storage(_folder);
    if (storage.isValid() && storage.bytesAvailable() == 0) return QStringLiteral("磁盘已满");
    QFile probe(QDir(_folder).filePath(QStringLiteral(".korvi-probe")));
    QString reason;
    if (!probe.open(QIODevice::WriteOnly) || probe.write("1", 1) != 1 || !probe.flush()) reason = probe.errorString();
    probe.close();
    probe.remove();
    return reason.isEmpty() ? QStringLiteral("无法在资料库中建立锁文件") : reason;
}

SingleInstance::Start SingleInstance::claim(const QStringList& items, std::chrono::milliseconds bound) {
    const QDeadlineTimer deadline(bound);
    const auto busy = [this] {
        _failure = QStringLiteral("资料库被另一个程序占用");
        return Start::Failed;
    };
    for (;;) {
        if (holdsLibrary()) {
            listen();
            return Start::Run;
        }
        if (_lock) {
            if (const QString why = whyUnusable(); !why.isEmpty()) {
                _failure = why;
                return Start::Failed;
            }
            if (takeStaleLock()) continue;
        }
        if (deadline.hasExpired()) return busy();
        QLocalSocket socket;
        socket.connectToServer(_socketName);
        if (!socket.waitForConnected(int(std::min<qint64>(500, std::max<qint64>(1, deadline.remainingTime()))))) {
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
            if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(200)) {
                if (!socket.read(1).isEmpty()) return Start::HandedOver;
            }
            if (socket.state() != QLocalSocket::ConnectedState) break;
            if (holdsLibrary()) {  // it ended without reading them
                listen();
                return Start::Run;
            }
            if (deadline.hasExpired()) return busy();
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
