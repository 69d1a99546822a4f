// One running Korvi per user: a second start hands its links and files to the first and ends.
#pragma once
#include <QObject>
#include <QStringList>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` distinguishes installations; the socket is private to the user.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Tries to hand `items` to a running instance. True when one took them: this process should end.
    bool handOver(const QStringList& items, int timeoutMs = 2000);
    // Becomes the running instance; later starts deliver through received().
    bool listen();

Q_SIGNALS:
    void received(const QStringList& items);

private:
    QString _socketName;
    QLocalServer* _server = nullptr;
};
