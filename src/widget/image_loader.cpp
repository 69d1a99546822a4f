#include "widget/image_loader.h"

#include "database/cache_data_item.h"
#include "http/decrypt_dispatcher.h"
#include "http/image_cache.h"
#include "http/image_decode.h"
#include "utils/clock.h"
#include "utils/json.h"

#include <QCryptographicHash>
#include <nlohmann/json.hpp>

namespace {

Qt::AspectRatioMode modeOf(ImageFit fit) {
    switch (fit) {
        case ImageFit::Cover: return Qt::KeepAspectRatioByExpanding;
        case ImageFit::Contain: return Qt::KeepAspectRatio;
        case ImageFit::Fill: return Qt::IgnoreAspectRatio;
    }
    return Qt::KeepAspectRatio;
}

// Inline pictures can be long texts; they are known by a hash of the text.
constexpr qint64 retryFailedMs = 60'000;

// The data address of a local book's picture kept in the store; throws when it is not there.
Task<QString> storedPicture(std::int64_t record) {
    const auto item = co_await CacheDataItemManage::get(record);
    // A missing record becomes an empty value, which fails the check below just as malformed
    // content does; `load` turns the exception into Failed.
    const Json content = item ? JsonText::parse(item->content) : Json();
    if (!content.is_array() || content.empty() || !content[0].is_string())
        throw std::runtime_error("本地书籍的图片不存在");
    co_return QString::fromStdString(content[0].get<std::string>());
}

// Up to 512 characters the text is its own identity; a longer one becomes "#" and 40 hex digits,
// so the hash keys stay short.
QString compact(const QString& identity) {
    if (identity.size() <= 512) return identity;
    return u"#"_qs + QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The headers count, since one URL may answer differently to other headers; the same headers in
// another order make another identity.
QString identityOf(const PhotoItem& photo) {
    QString identity = photo.url;
    for (const auto& [name, value] : photo.headers.value_or(HeaderList())) identity += u'\n' + name + u':' + value;
    return compact(identity);
}

}  // namespace

ImageLoader& ImageLoader::instance() {
    static ImageLoader* loader = new ImageLoader;  // lives as long as the process; its loads may outlast main
    return *loader;
}

// For example, address "a" at 200 by 300 with Cover gives "a", the separator, then "200x300/0". A
// box that changes size therefore asks for a new picture.
QString ImageLoader::keyOf(const QString& identity, const ImageOptions& options) {
    return identity + u'\x1f' + QString::number(options.size.width()) + u'x' + QString::number(options.size.height()) +
           u'/' + QString::number(int(options.fit));
}

// Returns nothing when a load has to be started: for a key never asked for, one dropped from the
// cache, or a failure at least 60 seconds old. An Empty result is not retried while it is kept.
std::optional<ImageState> ImageLoader::known(const QString& key, const QString& identity) {
    if (const ImageState* done = _done.object(key)) return *done;
    if (const auto unshown = _unshown.constFind(key); unshown != _unshown.constEnd()) {
        // A failed fetch is tried again once a while has passed: the network may be back.
        if (unshown->status != ImageState::Status::Failed || Clock::nowMs() - unshown->readyAtMs < retryFailedMs)
            return *unshown;
        _unshown.erase(unshown);
        return std::nullopt;
    }
    const auto pending = _pending.constFind(key);
    if (pending == _pending.constEnd()) return std::nullopt;
    // While a new size loads, the picture at the size before stands in.
    if (const auto latest = _latest.find(identity); latest != _latest.end()) {
        if (const ImageState* before = _done.object(*latest)) {
            ImageState standIn = *before;
            standIn.readyAtMs = 0;
            return standIn;
        }
        // The cache has dropped that picture, so the link to it is of no more use.
        _latest.erase(latest);
    }
    return pending->state;
}

ImageState ImageLoader::cover(const QString& address, const ImageOptions& options) {
    const QString identity = compact(address);
    const QString key = keyOf(identity, options);
    if (auto state = known(key, identity)) return *state;
    start(key, identity, std::nullopt, address, options);
    // There is a state to return even if the load ends inside `start`: `finish` has then stored
    // the result, and a fresh failure is too young to be retried.
    return *known(key, identity);
}

ImageState ImageLoader::photo(const PhotoItem& photo, const ImageOptions& options) {
    const QString identity = identityOf(photo);
    const QString key = keyOf(identity, options);
    if (auto state = known(key, identity)) return *state;
    start(key, identity, photo, QString(), options);
    return *known(key, identity);
}

void ImageLoader::start(const QString& key, const QString& identity, std::optional<PhotoItem> photo, QString address,
                        ImageOptions options) {
    // The entry must exist before the load is launched: the progress callback looks it up, and
    // `known` takes it as the sign that a load is running, which prevents a second one.
    Pending& pending = _pending[key];
    pending.lastTold.start();
    launch(load(key, identity, std::move(photo), std::move(address), std::move(options)));
}

// The parameters are taken by value because the coroutine goes on after `start` has returned, when
// references to the caller's strings could dangle.
Task<> ImageLoader::load(QString key, QString identity, std::optional<PhotoItem> photo, QString address,
                         ImageOptions options) {
    ImageState state;
    try {
        if (const auto record = CacheDataItemManage::localPictureRecord(address))
            address = co_await storedPicture(*record);
        if (!photo) photo = PhotoItem::parse(address);
    } catch (const std::exception&) {
        state.status = ImageState::Status::Failed;  // a malformed headers part shows the error picture
        state.readyAtMs = Clock::nowMs();
        finish(key, identity, std::move(state));
        co_return;
    }
    const Qt::AspectRatioMode mode = modeOf(options.fit);
    try {
        if (photo->isBase64) {
            // Set ahead of decoding, so that missing bytes, a null image and an exception all end
            // as Empty; the handler below leaves this status alone.
            state.status = ImageState::Status::Empty;
            if (photo->bytes) state.image = co_await ImageDecode::decodeInBackground(*photo->bytes, options.size, mode);
        } else {
            HeaderList headers = photo->headers.value_or(HeaderList());
            if (options.decryptId) Headers::set(headers, DecryptDispatcher::header.toString(), *options.decryptId);
            auto& manager = KorviCacheManager::instance(options.switchNetworkAdapter, photo->http2.value_or(false));
            auto progress = [this, key](qint64 received, qint64 total) {
                // Looked up anew at each call, as the entry may be gone by then. Without a usable
                // total the fraction stays unset; 512 of 2048 bytes give 0.25.
                const auto pending = _pending.find(key);
                if (pending == _pending.end() || total <= 0 || total < received) return;
                pending->state.fraction = qreal(received) / qreal(total);
                // The fraction is always stored, but views are told at most once in 50 ms, to keep
                // fast downloads from flooding them with repaints.
                if (pending->lastTold.elapsed() < 50) return;
                pending->lastTold.restart();
                Q_EMIT changed(key);
            };
            state.image = co_await manager.image(photo->url, std::move(headers), options.size, mode, progress);
        }
        if (!state.image.isNull()) state.status = ImageState::Status::Ready;
    } catch (const std::exception&) {
        // A fetch that fails shows the error placeholder; nothing is reported to the user.
        if (state.status != ImageState::Status::Empty) state.status = ImageState::Status::Failed;
    }
    state.readyAtMs = Clock::nowMs();
    finish(key, identity, std::move(state));
}

// The signal comes last in both branches: a view that asks again from its handler must find the
// result in place and the pending entry gone.
void ImageLoader::finish(const QString& key, const QString& identity, ImageState state) {
    _pending.remove(key);
    if (state.status != ImageState::Status::Ready) {
        if (_unshown.size() > 4096) _unshown.clear();
        _unshown.insert(key, std::move(state));
        Q_EMIT changed(key);
        return;
    }
    // Decoding bounds each picture to a quarter of the budget (ImageDecode::maxDecodedPixels), so that the
    // pictures on screen stay when another comes.
    const qsizetype cost = std::clamp<qsizetype>(state.image.sizeInBytes() / 1024, 1, _done.maxCost());
    _done.insert(key, new ImageState(std::move(state)), cost);
    if (_latest.size() > 4096) _latest.clear();
    _latest.insert(identity, key);
    Q_EMIT changed(key);
}
