/*
 * Lists the files of a parsed torrent with the playable ones first, and builds the local address
 * from which one of them is streamed.
 */
#include "media/magnet_files.h"

#include "utils/stable_sort.h"

#include <QUrl>
#include <array>

namespace MagnetFiles {

bool isMedia(const QString& name) {
    static const std::array<QString, 17> suffixes = {
        QStringLiteral(".mp4"), QStringLiteral(".webm"), QStringLiteral(".ogg"),  QStringLiteral(".flv"),
        QStringLiteral(".mov"), QStringLiteral(".ts"),   QStringLiteral(".3gp"),  QStringLiteral(".avi"),
        QStringLiteral(".wmv"), QStringLiteral(".mkv"),  QStringLiteral(".mpeg"), QStringLiteral(".m4v"),
        QStringLiteral(".mvp"), QStringLiteral(".flac"), QStringLiteral(".mp3"),  QStringLiteral(".wav"),
        QStringLiteral(".m4a")};
    // The suffix runs from the last dot of the whole path, so "v1.mp4/readme" yields ".mp4/readme"
    // and does not match.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return false;
    const QStringView suffix = QStringView(name).mid(dot);
    for (const QString& media : suffixes)
        if (suffix == media) return true;
    return false;
}

std::vector<MagnetFileEntry> entries(const TorrentDetailResult& result) {
    std::vector<MagnetFileEntry> list;
    // Empty metainfo falls through to the listed names; with neither, the list stays empty.
    if (result.detail && result.detail->Files && !result.detail->Files->empty()) {
        for (const Files& file : *result.detail->Files) {
            const bool named = file.Path && !file.Path->isEmpty();
            list.push_back({named ? file.Path->join(u'/') : QStringLiteral("null"), file.Length});
        }
    } else if (result.files) {
        for (const QString& name : *result.files) list.push_back({name, result.length});
    }
    // For example b.mp4, a.txt, a.mp4 becomes a.mp4, b.mp4, a.txt. Entries of equal name keep
    // their order.
    stableSort(list, [](const MagnetFileEntry& a, const MagnetFileEntry& b) {
        const bool mediaA = isMedia(a.name), mediaB = isMedia(b.name);
        if (mediaA != mediaB) return mediaA;
        return a.name < b.name;
    });
    return list;
}

QString streamAddress(int port, const QString& infoHash, const QString& name) {
    // The slash is encoded as well: "a/b.mp4" becomes "a%2Fb.mp4". Hash and name must share one
    // arg() call, or the "%2" in that name could be taken for a place marker.
    return QStringLiteral("http://127.0.0.1:%1/getData/%2/%3")
        .arg(port)
        .arg(infoHash, QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

}  // namespace MagnetFiles
