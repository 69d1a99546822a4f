// One running Korvi per library: a second start hands its links and files to the first and ends.
#pragma once
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` distinguishes installations; the socket is private to the user. With a library folder, the
    // program that holds the lock in it is the one that runs, and the socket belongs to that library.
    explicit SingleInstance(const QString& name, const QString& libraryFolder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        Run,         // this process holds the library and listens: it runs
        HandedOver,  // the program that holds it took the items: this process ends
        Refused,     // the holder lives but would not take them: this process ends without them
    };
    // Takes the library's lock, or hands `items` to the program that holds it and waits for its answer as
    // long as that program lives, however long it is busy or stopped. A holder that ends meanwhile leaves
    // the library to this process.
    Start claim(const QStringList& items);

    // Tries to hand `items` to a running instance. True when one took them: this process should end.
    bool handOver(const QStringList& items, int timeoutMs = 2000);
    // Becomes the running instance; later starts deliver through received().
    bool listen();

Q_SIGNALS:
    void received(const QStringList& items);

private:
    bool holdsLibrary();

    QString _socketName;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer* _server = nullptr;
};
