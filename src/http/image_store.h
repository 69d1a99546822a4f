// The pictures of the image cache on disk, with their index: at most 200, each dropped after 30 days unused.
#pragma once
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ImageStore {
public:
    static constexpr int maxEntries = 200;
    static constexpr qint64 maxUnusedMs = qint64(30) * 24 * 3600 * 1000;

    struct Entry {
        QString url;
        qint64 validTill = 0;  // milliseconds since the epoch
        qint64 touched = 0;    // last use, milliseconds since the epoch
        std::optional<QString> eTag;
        QString extension;  // told by the response; no file is named by it
    };

    // The store in the temporary folder's "korviImageCached"; a new one when that folder has moved.
    static ImageStore& instance();

    explicit ImageStore(QString folder);
    ~ImageStore();
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    const QString& folder() const { return _folder; }
    // Where the picture of an address lies: a name made of the address's hash alone.
    QString pathFor(const QString& url) const;

    // The entry of an address, marked as used now.
    std::optional<Entry> lookup(const QString& url);
    // Records a picture whose file has been written; the least recently used beyond the bound go.
    void put(Entry entry);
    void remove(const QString& url);
    // Forgets every entry and hands back their files, for the caller to delete off the event loop.
    std::vector<QString> takeAllFiles();
    int size() const { return int(_entries.size()); }

    // Writes the index now rather than after the short delay that gathers changes.
    void flush();

private:
    void load();
    void changed();

    QString _folder;
    std::map<QString, Entry> _entries;
    QTimer _save;
    bool _dirty = false;
};
