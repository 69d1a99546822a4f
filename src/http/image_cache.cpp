/*
 * Serves a picture from the disk store while its entry is fresh, and otherwise fetches it, sharing
 * one transfer among callers that ask the same manager for the same address. The path runs from
 * image through fetch, which joins or starts a transfer, to download, which asks the server,
 * decodes and stores. The map of running downloads belongs to one manager, while the store is
 * common to them all. An entry is recorded only after its bytes have decoded and been written.
 */
#include "http/image_cache.h"

#include "http/image_decode.h"
#include "http/image_store.h"
#include "utils/background.h"
#include "utils/clock.h"
#include "utils/completion.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Thrown for an answer outside 200 to 299; image catches it like any other exception when a stale
// picture can stand in.
class FetchFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// When written is false the image can still be shown, but no store entry is made for it.
struct Kept {
    QImage image;
    bool written = false;
};

// Decodes and, only when that succeeds, writes the bytes to `path`; on a worker.
Kept decodeAndKeep(const QByteArray& bytes, QSize size, Qt::AspectRatioMode mode, const QString& path) {
    Kept kept{ImageDecode::decode(bytes, size, mode)};
    QSaveFile file(path);
    // QSaveFile puts the file in place only at commit, so a failed or short write leaves an
    // earlier file at this path untouched.
    kept.written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    return kept;
}

Task<QImage> decodeFile(QString path, QSize size, Qt::AspectRatioMode mode) {
    co_return co_await inBackground([path, size, mode] {
        QFile file(path);
        // A missing file raises the same exception as a damaged one, so image drops the entry and
        // fetches again.
        if (!file.open(QIODevice::ReadOnly)) throw ImageDecode::Refused("缓存图片已丢失");
        return ImageDecode::decode(file.readAll(), size, mode);
    });
}

}  // namespace

// One running transfer: the callers waiting for its result, and the progress callbacks of everyone
// interested, the starter's included.
struct KorviCacheManager::Download {
    std::vector<Completion<Fetched>> waiters;
    std::vector<Progress> listeners;
};

QString KorviCacheManager::key(bool switchNetworkAdapter, bool http2) {
    return QString::fromLatin1(switchNetworkAdapter ? "true" : "false") + u'_' +
           QString::fromLatin1(http2 ? "true" : "false");
}

KorviCacheManager& KorviCacheManager::instance(bool switchNetworkAdapter, bool http2) {
    static std::map<QString, std::unique_ptr<KorviCacheManager>> cacheInstances;
    auto& slot = cacheInstances[key(switchNetworkAdapter, http2)];
    if (!slot) slot.reset(new KorviCacheManager(switchNetworkAdapter, http2));
    return *slot;
}

Task<> KorviCacheManager::clean() {
    // The files are taken out of the store before the worker starts deleting them.
    std::vector<QString> files = ImageStore::instance().takeAllFiles();
    co_await inBackground([files = std::move(files)] {
        for (const QString& file : files) QFile::remove(file);
    });
}

Task<QImage> KorviCacheManager::image(QString url, HeaderList headers, QSize size, Qt::AspectRatioMode mode,
                                      Progress progress) {
    ImageStore& store = ImageStore::instance();
    const QString path = store.pathFor(url);
    std::optional<ImageStore::Entry> entry = store.lookup(url);
    if (entry && entry->validTill > Clock::nowMs()) {
        try {
            co_return co_await decodeFile(path, size, mode);
        } catch (const ImageDecode::Refused&) {
            ImageStore::instance().remove(url);  // a damaged file is fetched again
            // With the entry gone, the fetch below sends no entity tag, and its failure reaches
            // the caller because there is nothing older to show.
            entry.reset();
        }
    }

    std::optional<Fetched> fetched;
    try {
        // An expired entry still lends its entity tag, so the server can answer 304 instead of
        // sending the picture again.
        fetched = co_await fetch(url, std::move(headers), entry ? entry->eTag : std::nullopt, size, mode,
                                 std::move(progress));
    } catch (const std::exception&) {
        // With a stored entry the error is swallowed and fetched stays empty, which selects the
        // stale file below.
        if (!entry) throw;
    }
    if (!fetched || fetched->notModified) co_return co_await decodeFile(path, size, mode);  // stale, or still valid
    // A caller that joined a transfer begun for another size or mode cannot use its image, so it
    // decodes the shared bytes once more.
    if (fetched->size == size && fetched->mode == mode) co_return std::move(fetched->image);
    co_return co_await ImageDecode::decodeInBackground(std::move(fetched->bytes), size, mode);
}

Task<KorviCacheManager::Fetched> KorviCacheManager::fetch(QString url, HeaderList headers, std::optional<QString> eTag,
                                                          QSize size, Qt::AspectRatioMode mode, Progress progress) {
    // A joining caller's headers and entity tag are not used; the request already under way
    // decides the answer.
    if (const auto it = _downloads.find(url); it != _downloads.end()) {
        const Completion<Fetched> done;
        it->second->waiters.push_back(done);
        if (progress) it->second->listeners.push_back(std::move(progress));
        co_return co_await done;
    }
    const auto download = std::make_shared<Download>();
    if (progress) download->listeners.push_back(std::move(progress));
    // Registered before the first co_await, so a request for this address that arrives during the
    // transfer finds it and joins.
    _downloads[url] = download;
    std::optional<Fetched> result;
    std::exception_ptr error;
    try {
        result = co_await this->download(url, std::move(headers), std::move(eTag), size, mode);
    } catch (...) {
        error = std::current_exception();
    }
    // Erased on success and on failure alike, and before the waiters are told, so that a later
    // request starts afresh instead of joining a finished transfer.
    _downloads.erase(url);
    for (Completion<Fetched>& waiter : download->waiters) {
        if (error)
            waiter.fail(error);
        else
            waiter.complete(*result);
    }
    if (error) std::rethrow_exception(error);
    co_return std::move(*result);
}

Task<KorviCacheManager::Fetched> KorviCacheManager::download(QString url, HeaderList headers,
                                                             std::optional<QString> eTag, QSize size,
                                                             Qt::AspectRatioMode mode) {
    if (eTag) Headers::set(headers, u"if-none-match"_qs, *eTag);
    // The entry was placed by fetch just before this call. A weak pointer keeps the callback from
    // prolonging the download's life, and progress after its end is ignored.
    const std::weak_ptr<Download> state = _downloads[url];
    auto progress = [state](qint64 received, qint64 total) {
        if (const auto download = state.lock())
            for (const Progress& listener : download->listeners) listener(received, total);
    };
    const std::unique_ptr<FileServiceResponse> response = co_await _service.get(url, std::move(headers), progress);
    const int status = response->statusCode();
    // If the entry has vanished during the request, the 304 falls through to the status check and
    // fails there.
    if (status == 304 && eTag) {
        if (auto entry = ImageStore::instance().lookup(url)) {
            entry->validTill = response->validTill();
            ImageStore::instance().put(std::move(*entry));
            co_return Fetched{.notModified = true};
        }
    }
    if (status < 200 || status > 299) throw FetchFailed("图片请求失败: " + std::to_string(status));

    Fetched fetched;
    fetched.bytes = co_await response->content();
    fetched.size = size;
    fetched.mode = mode;
    const QString path = ImageStore::instance().pathFor(url);
    Kept kept = co_await inBackground(
        [bytes = fetched.bytes, size, mode, path] { return decodeAndKeep(bytes, size, mode, path); });
    fetched.image = std::move(kept.image);
    if (kept.written) {
        ImageStore::Entry entry;
        entry.url = url;
        entry.validTill = response->validTill();
        entry.eTag = response->eTag();
        entry.extension = response->fileExtension();
        ImageStore::instance().put(std::move(entry));
    }
    co_return fetched;
}
