// The bridge to the torrent streaming server: starts the module once, hands it magnets and trackers.
#pragma once
#include "media/bt_torrent_detail.h"
#include "utils/task.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

class BTServerApi : public QObject {
    Q_OBJECT
public:
    // Made on first use; lives until the process ends.
    static BTServerApi& instance();
    ~BTServerApi() override;

    // Once per process while it succeeds: the data folder is $BTSERVER_DATA or "bt-server-data" among the
    // support files; the module is loaded and started on it, and the stored trackers are handed over.
    // A failure shows "初始化服务失败!" and the error and lets a later call try again. A call while a
    // start runs waits for it. Reports through runningChanged.
    Task<> initServer();

    bool running() const { return _bindPort != -1; }
    int bindPort() const { return _bindPort; }
    // Set once a start has got that far.
    const std::optional<QString>& dataFolder() const { return _dataFolder; }

    // Posts the link to the server and waits max(timeOut, 15) seconds; fails with "还未初始化" before a
    // start. None when the answer is no JSON object.
    Task<std::optional<TorrentDetailResult>> addMagnet(QString link);

    // Blank entries are dropped; nothing happens before the module is loaded. On success the list becomes
    // the stored tracker list.
    void addTracker(QStringList list, bool showToast = true);

    // Ends the requests still waiting, so that no waiter stays suspended; runs when the program quits.
    void abortRequests();

    // Tests shorten the least time the bridge waits for the server's answer.
    void setLeastWait(std::chrono::milliseconds wait) { _leastWait = wait; }

Q_SIGNALS:
    // True after a successful start, false after a failed one.
    void runningChanged(bool running);

private:
    explicit BTServerApi(QObject* parent = nullptr);

    bool _started = false;
    bool _starting = false;
    int _bindPort = -1;
    std::optional<QString> _dataFolder;
    void* _addTrackers = nullptr;  // the module's function, once loaded
    std::chrono::milliseconds _leastWait{15000};
    QNetworkAccessManager* _network;
};
