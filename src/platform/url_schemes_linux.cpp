// Linux: the program's desktop entry, naming the schemes, made their default in the user's mimeapps.list.
#include "platform/url_schemes.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString entryName = QStringLiteral("korvi.desktop");

// One argument of an Exec line, quoted as the desktop entry format asks, then escaped as its strings are.
QString execArgument(const QString& text) {
    QString quoted;
    for (const QChar c : text) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

// Sets the defaults of the schemes in the "[Default Applications]" group, a shared one only where no other
// program's entry stands first; every other line stays.
QByteArray withDefaults(const QByteArray& current, const QStringList& schemes, const QStringList& shared) {
    QStringList lines = QString::fromUtf8(current).split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QStringList keys;
    for (const QString& scheme : schemes) keys << QStringLiteral("x-scheme-handler/") + scheme;
    qsizetype group = -1, end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(u'[')) continue;
        if (group >= 0) {
            end = i;
            break;
        }
        if (line == QStringLiteral("[Default Applications]")) group = i;
    }
    if (group < 0) {
        if (!lines.isEmpty()) lines << QString();
        lines << QStringLiteral("[Default Applications]");
        group = lines.size() - 1;
        end = lines.size();
    }
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const QString& key = keys[k];
        const QString entry = key + u'=' + entryName;
        bool found = false;
        for (qsizetype i = group + 1; i < end; ++i) {
            if (lines[i].section(u'=', 0, 0).trimmed() != key) continue;
            const QString first = lines[i].section(u'=', 1).section(u';', 0, 0).trimmed();
            if (shared.contains(schemes[k]) && !first.isEmpty() && first != entryName) {
                found = true;  // the user's choice of another program stays
                continue;
            }
            lines[i] = entry;
            found = true;
        }
        if (!found) lines.insert(end++, entry);
    }
    return (lines.join(u'\n') + u'\n').toUtf8();
}

}  // namespace

namespace UrlSchemes {

bool registerHandler(const QStringList& schemes, const QString& program, const QStringList& shared) {
    QString mimeTypes;
    for (const QString& scheme : schemes) mimeTypes += QStringLiteral("x-scheme-handler/") + scheme + u';';
    // The same entry as an installed prefix holds, so that either may stand in for the other.
    QFile source(QStringLiteral(":/platform/korvi.desktop.in"));
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QString entry = QString::fromUtf8(source.readAll())
                              .replace(QStringLiteral("@KORVI_PROGRAM@"), execArgument(program))
                              .replace(QStringLiteral("@KORVI_MIME_TYPES@"), mimeTypes);
    const QString applications = Folders::standard(QStandardPaths::ApplicationsLocation);
    if (!write(QDir(applications).filePath(entryName), entry.toUtf8())) return false;

    const QString list = QDir(Folders::standard(QStandardPaths::GenericConfigLocation)).filePath(u"mimeapps.list"_qs);
    QFile current(list);
    QByteArray bytes;
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly)) return false;
        bytes = current.readAll();
    }
    return write(list, withDefaults(bytes, schemes, shared));
}

}  // namespace UrlSchemes
