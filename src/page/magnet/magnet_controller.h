// The magnet page's state: the server's readiness, parsing a link, the time-out, trackers and history.
#pragma once
#include "database/magnet_config_item.h"
#include "media/bt_torrent_detail.h"
#include "model/search_item.h"
#include "utils/task.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

class MagnetController : public QObject {
    Q_OBJECT
public:
    explicit MagnetController(QObject* parent = nullptr);

    bool parseEnabled() const { return _parseEnabled; }
    QString timeOutText() const;
    QString trackersText() const;
    std::optional<QString> dataFolder() const;

    // Starts the server unless it runs; not awaited by the page.
    Task<> startServer();
    // Hands the link to the server and gives the torrent for the picker; none when there is nothing to
    // show. A text that is no magnet link toasts "请输入磁力链接"; a failure "解析失败!" and its text.
    Task<std::optional<TorrentDetailResult>> parse(QString text);
    // An integer text becomes the stored time-out; any other text changes nothing.
    void setTimeOutText(const QString& text);
    // One tracker a line; blank lines dropped.
    void applyTrackers(const QString& text);

    // The history, newest first.
    std::vector<MagnetHistoryItem> history() const;
    // The history as the dialog keeps it after a deletion, newest first; stored at once.
    void setHistory(std::vector<MagnetHistoryItem> newestFirst);

    // The one-episode work and its pseudo rule that play a stream address on the video page.
    static std::shared_ptr<SearchItem> work(const QString& name, const QString& address);

    void setParseEnabled(bool enabled);

Q_SIGNALS:
    void parseEnabledChanged(bool enabled);
    // A magnet link that arrived while the page is open: it replaces the field's text.
    void linkReceived(const QString& link);

private:
    static MagnetConfigItem config();
    static void store(MagnetConfigItem config);

    bool _parseEnabled = true;
};
