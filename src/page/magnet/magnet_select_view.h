// The file picker of a parsed torrent: plays a file on the video page, or only returns its stream address.
#pragma once
#include "media/bt_torrent_detail.h"
#include "media/magnet_files.h"
#include "utils/task.h"
#include "widget/navigator.h"

#include <QAbstractListModel>
#include <QMetaType>
#include <functional>
#include <optional>

Q_DECLARE_METATYPE(TorrentDetailResult)

class QListView;

class MagnetFileModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit MagnetFileModel(std::vector<MagnetFileEntry> entries, QObject* parent = nullptr)
        : QAbstractListModel(parent), _entries(std::move(entries)) {}
    const MagnetFileEntry& entry(int row) const { return _entries.at(size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_entries.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<MagnetFileEntry> _entries;
};

class MagnetSelectView : public Page {
    Q_OBJECT
public:
    // Route "/magnetSelectView": "result" (a TorrentDetailResult) and "returnMode" (bool).
    MagnetSelectView(const TorrentDetailResult& result, bool returnMode, QWidget* parent = nullptr);

    // Opens the picker in return mode: the chosen file's stream address, or none after "退出".
    static Task<std::optional<QString>> chooseStreamAddress(TorrentDetailResult result);
    // What the video page plays for a magnet content: the server started if need be, the link parsed, and
    // the stream address of the file the user picks; progress goes to `line`. Fails when none is picked.
    static Task<QString> resolveMagnet(QString link, std::function<void(const QString&)> line);

    // Back leaves only by "退出".
    bool canGoBack() override { return false; }

    MagnetFileModel* model() const { return _model; }
    QString addressOf(int row) const;
    void play(int row);

private:
    TorrentDetailResult _result;
    bool _returnMode;
    MagnetFileModel* _model;
    QListView* _list;
};
