/*
 * Writes chosen rules as a rule file into the share folder. write derives the file name from the
 * rules on the caller's side, then encodes, creates the folder and saves in the background, and
 * hands back the path. safeFileName keeps a rule's name from leading out of that folder.
 */
#include "exchange/rule_share.h"

#include "database/site_rule_manage.h"
#include "exchange/rule_file.h"
#include "platform/folders.h"
#include "utils/background.h"

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace RuleShare {

QString folder() { return QDir(Folders::documents()).filePath(QStringLiteral("shareCache")); }

QString safeFileName(const QString& name) {
    QString safe;
    for (const QChar c : name) {
        const bool forbidden = c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c);
        safe += forbidden ? QChar(u'_') : c;
    }
    // 80 UTF-16 units take at most 240 bytes in UTF-8, which leaves room for a "_" in front and
    // ".kvz" behind.
    safe.truncate(80);  // file names hold at most 255 bytes
    // Names the system would read as "here" or "above", or that trim to nothing.
    const QString trimmed = safe.trimmed();
    // all_of is true for an empty range, so blank names are caught with the dotted ones: ""
    // becomes "_" and ".." becomes "_..".
    if (std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == u'.'; })) safe.prepend(u'_');
    return safe;
}

Task<QString> write(std::vector<SiteRule> rules, bool encrypt) {
    const Json source = SiteRuleManage::sourceObject(rules);
    const QString base = rules.size() == 1 ? safeFileName(rules.front().siteName.value_or(QStringLiteral("空")))
                                           : QStringLiteral("kvSource");
    const QString path = QDir(folder()).filePath(base + QStringLiteral(".kvz"));
    co_return co_await inBackground([source, path, encrypt]() mutable {
        const QByteArray bytes = RuleFile::write(source, RuleFile::formFor(source, encrypt));
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) throw std::runtime_error("无法创建分享文件夹");
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
        // leaves an earlier file of that name as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error((u"无法写入 "_qs + path + u": "_qs + file.errorString()).toStdString());
        return path;
    });
}

}  // namespace RuleShare
