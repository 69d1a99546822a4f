// Pictures for views that hold no widget per picture: asked for at the size shown, told when they are ready.
#pragma once
#include "http/photo_item.h"
#include "utils/task.h"

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <optional>

// How a picture fills its box: cropped to cover it, whole inside it, or stretched to it.
enum class ImageFit { Cover, Contain, Fill };

struct ImageOptions {
    QSize size;  // device pixels of the box the picture is shown in
    ImageFit fit = ImageFit::Cover;
    bool switchNetworkAdapter = false;
    std::optional<QString> decryptId;  // the screen's decryptor; sent as "x-decrypt-id", which never leaves
};

struct ImageState {
    enum class Status {
        Loading,
        Ready,
        Failed,  // the error placeholder: no fetch, no picture, or a malformed address
        Empty,   // the empty placeholder: inline bytes that are missing or no picture
    };
    Status status = Status::Loading;
    QImage image;
    std::optional<qreal> fraction;  // what has arrived, when the response told its size
    qint64 readyAtMs = 0;           // when the picture came; 0 for one shown at once, without a fade
};

class ImageLoader : public QObject {
    Q_OBJECT
public:
    static ImageLoader& instance();

    // The state of an image address (inline or fetched), loading it on first ask.
    ImageState cover(const QString& address, const ImageOptions& options);
    // The same for an address already parsed.
    ImageState photo(const PhotoItem& photo, const ImageOptions& options);

Q_SIGNALS:
    // A picture came, failed or made progress; views that show `key` repaint.
    void changed(const QString& key);

private:
    ImageLoader() = default;
    static QString keyOf(const QString& identity, const ImageOptions& options);
    std::optional<ImageState> known(const QString& key, const QString& identity);
    void start(const QString& key, const QString& identity, std::optional<PhotoItem> photo, QString address,
               ImageOptions options);
    Task<> load(QString key, QString identity, std::optional<PhotoItem> photo, QString address, ImageOptions options);
    void finish(const QString& key, const QString& identity, ImageState state);

    struct Pending {
        ImageState state;
        QElapsedTimer lastTold;
    };
    QHash<QString, Pending> _pending;
    QCache<QString, ImageState> _done{qsizetype(96) * 1024};  // the pictures; cost in KiB of pixels
    // Failures and empty pictures, kept apart so that no large picture crowds them out into loading again.
    QHash<QString, ImageState> _unshown;
    QHash<QString, QString> _latest;  // identity → key of its last picture, shown while a new size loads
};
