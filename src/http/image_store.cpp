/*
 * Keeps a map of picture entries by address in step with the files of one folder and a JSON index
 * there. A change marks the map dirty and starts a one-second timer, whose flush() rewrites the
 * whole index; destruction flushes too. Picture files are not written here: the caller writes to
 * pathFor() and then calls put(). Loading reconciles both sides, dropping entries without a file
 * and files without an entry.
 */
#include "http/image_store.h"

#include "platform/folders.h"
#include "utils/clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <nlohmann/json.hpp>
#include <set>

namespace {

constexpr char indexName[] = "index.json";

std::unique_ptr<ImageStore>& slot() {
    static std::unique_ptr<ImageStore> store;
    return store;
}

std::string utf8(const QString& text) { return text.toStdString(); }
QString text(const nlohmann::json& value) { return QString::fromStdString(value.get<std::string>()); }

}  // namespace

ImageStore& ImageStore::instance() {
    const QString folder = QDir(Folders::temporary()).filePath(u"korviImageCached"_qs);
    // The new store is built before the assignment destroys the old one, which then flushes
    // pending changes into its own folder. References from earlier calls dangle after that.
    if (!slot() || slot()->folder() != folder) slot() = std::make_unique<ImageStore>(folder);
    return *slot();
}

ImageStore::ImageStore(QString folder) : _folder(std::move(folder)) {
    _save.setSingleShot(true);
    _save.setInterval(1000);
    QObject::connect(&_save, &QTimer::timeout, &_save, [this] { flush(); });
    load();
}

ImageStore::~ImageStore() { flush(); }

QString ImageStore::pathFor(const QString& url) const {
    // Forty hex digits are 160 bits of the hash. With another naming rule, load() would find no
    // file for the stored entries and delete both.
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex().left(40);
    return QDir(_folder).filePath(QString::fromLatin1(hash));
}

void ImageStore::load() {
    Folders::ensurePrivate(_folder);
    const QDir dir(_folder);
    QFile index(dir.filePath(QString::fromLatin1(indexName)));
    if (index.open(QIODevice::ReadOnly)) {
        // With exceptions off, broken JSON gives a discarded value that is no array. The map then
        // stays empty, and the picture files are deleted below as unnamed.
        const auto json = nlohmann::json::parse(index.readAll().toStdString(), nullptr, false);
        if (json.is_array()) {
            for (const auto& item : json) {
                try {
                    Entry entry;
                    entry.url = text(item.at("url"));
                    entry.validTill = item.at("validTill").get<qint64>();
                    entry.touched = item.at("touched").get<qint64>();
                    if (item.contains("eTag")) entry.eTag = text(item.at("eTag"));
                    entry.extension = text(item.at("extension"));
                    _entries[entry.url] = std::move(entry);
                } catch (const nlohmann::json::exception&) {
                    // An entry of another shape is dropped with its file below.
                }
            }
        }
    }
    const qint64 now = Clock::nowMs();
    // Addresses are collected first, because remove() erases from the map being walked.
    std::vector<QString> stale;
    for (const auto& [url, entry] : _entries)
        if (now - entry.touched > maxUnusedMs || !QFile::exists(pathFor(url))) stale.push_back(url);
    for (const QString& url : stale) remove(url);
    // Files that no entry names (written before a crash, or by an older index) go too.
    std::set<QString> named;
    for (const auto& [url, entry] : _entries) named.insert(QFileInfo(pathFor(url)).fileName());
    for (const QString& name : dir.entryList(QDir::Files))
        if (name != QLatin1String(indexName) && !named.count(name)) QFile::remove(dir.filePath(name));
    if (_dirty) flush();
}

std::optional<ImageStore::Entry> ImageStore::lookup(const QString& url) {
    const auto it = _entries.find(url);
    if (it == _entries.end()) return std::nullopt;
    const qint64 now = Clock::nowMs();
    // An entry unused for exactly 30 days still counts. One past that, or whose file has vanished,
    // is removed and reported as a miss.
    if (now - it->second.touched > maxUnusedMs || !QFile::exists(pathFor(url))) {
        remove(url);
        return std::nullopt;
    }
    it->second.touched = now;
    changed();
    return it->second;
}

void ImageStore::put(Entry entry) {
    entry.touched = Clock::nowMs();
    _entries[entry.url] = std::move(entry);
    while (int(_entries.size()) > maxEntries) {
        auto oldest = _entries.begin();
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it->second.touched < oldest->second.touched) oldest = it;
        // The key is copied because remove() still needs the address after erasing the entry that
        // owns it.
        remove(QString(oldest->first));
    }
    changed();
}

void ImageStore::remove(const QString& url) {
    if (!_entries.erase(url)) return;
    QFile::remove(pathFor(url));
    changed();
}

std::vector<QString> ImageStore::takeAllFiles() {
    std::vector<QString> files;
    files.reserve(_entries.size());
    // Paths are gathered before the map is cleared. The index is then written at once, so a file
    // the caller fails to delete is unnamed and goes at the next load().
    for (const auto& [url, entry] : _entries) files.push_back(pathFor(url));
    _entries.clear();
    changed();
    flush();
    return files;
}

void ImageStore::changed() {
    _dirty = true;
    // A running timer is not restarted, so steady changes cannot keep postponing the write.
    if (!_save.isActive()) _save.start();
}

void ImageStore::flush() {
    _save.stop();
    if (!_dirty) return;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [url, entry] : _entries) {
        nlohmann::json item{{"url", utf8(url)},
                            {"validTill", entry.validTill},
                            {"touched", entry.touched},
                            {"extension", utf8(entry.extension)}};
        if (entry.eTag) item["eTag"] = utf8(*entry.eTag);
        list.push_back(std::move(item));
    }
    // QSaveFile replaces the old index only on commit, so a failed write leaves that one whole.
    // _dirty then stays set, and a later change or the destructor tries again.
    QSaveFile file(QDir(_folder).filePath(QString::fromLatin1(indexName)));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QByteArray::fromStdString(list.dump()));
    if (file.commit()) _dirty = false;
}
