// One running Korvi per library: a second start hands its links and files to the first and ends.
#pragma once
#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` distinguishes installations; the socket is private to the user. With a library folder, the
    // program that holds the lock in it is the one that runs, and the socket belongs to that library: every
    // start on it finds the same one, whatever its temporary folder or the path it reaches the library by.
    explicit SingleInstance(const QString& name, const QString& libraryFolder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        Run,         // this process holds the library and listens: it runs
        HandedOver,  // the program that holds it took the items: this process ends
        Refused,     // the holder lives but would not take them: this process ends without them
        Failed,      // the library cannot be had within the bound: failure() says why
    };
    // Takes the library's lock, or hands `items` to the program that holds it and waits for its answer, within
    // `bound` in all. A lock whose holder is no live program on this machine (one that ended, one of another
    // computer, a file that holds no lock) is stale and taken over; a holder that ends meanwhile leaves the
    // library to this process.
    Start claim(const QStringList& items, std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Why the last claim failed: "资料库被另一个程序占用", "磁盘已满" or the system's reason.
    QString failure() const { return _failure; }
    // The lock, for the caller to release last, once the library is closed; this instance stops holding it.
    std::unique_ptr<QLockFile> takeLock();

    // Tries to hand `items` to a running instance. True when one took them: this process should end.
    bool handOver(const QStringList& items, int timeoutMs = 2000);
    // Becomes the running instance; later starts deliver through received().
    bool listen();

Q_SIGNALS:
    void received(const QStringList& items);

private:
    bool holdsLibrary();
    bool takeStaleLock();
    QString whyUnusable() const;

    QString _socketName;
    QString _folder;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer* _server = nullptr;
    QString _failure;
};
