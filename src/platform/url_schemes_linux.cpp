// Linux: the program's desktop entry, naming the schemes, made their default in the user's mimeapps.list;
// a shared scheme only where the desktop's own lookup of default programs finds no other.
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

// The folders of a system list in the environment ($XDG_CONFIG_DIRS, $XDG_DATA_DIRS), or its default.
QStringList systemFolders(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    return (value.isEmpty() ? fallback : value).split(u':', Qt::SkipEmptyParts);
}

// The lists of default programs in the order the desktop reads them: the user's configuration, the
// system's, the user's data, the system's; in each folder the current desktops' own lists first.
QStringList listsInOrder() {
    QStringList folders{Folders::standard(QStandardPaths::GenericConfigLocation)};
    folders << systemFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    folders << Folders::standard(QStandardPaths::ApplicationsLocation);
    for (const QString& data : systemFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders << QDir(data).filePath(u"applications"_qs);
    QStringList desktops;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << desktop.toLower();
    QStringList lists;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops) lists << QDir(folder).filePath(desktop + u"-mimeapps.list"_qs);
        lists << QDir(folder).filePath(u"mimeapps.list"_qs);
    }
    return lists;
}

// The program the desktop opens `type` with: the first entry named for it in the "[Default Applications]"
// group of the first list that names one; empty where none does. An entry counts even where its file is not
// found, since a program may install it where this process does not look.
QString effectiveDefault(const QString& type) {
    for (const QString& list : listsInOrder()) {
        QFile file(list);
        if (!file.open(QIODevice::ReadOnly)) continue;
        bool inGroup = false;
        for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QString line = raw.trimmed();
            if (line.startsWith(u'[')) inGroup = line == QStringLiteral("[Default Applications]");
            if (!inGroup || line.section(u'=', 0, 0).trimmed() != type) continue;
            for (const QString& id : line.section(u'=', 1).split(u';', Qt::SkipEmptyParts))
                if (!id.trimmed().isEmpty()) return id.trimmed();
        }
    }
    return {};
}

// Makes `entryName` the default of `types` in the "[Default Applications]" group; every other line stays.
QByteArray withDefaults(const QByteArray& current, const QStringList& types) {
    QStringList lines = QString::fromUtf8(current).split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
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
    for (const QString& type : types) {
        const QString entry = type + u'=' + entryName;
        bool found = false;
        for (qsizetype i = group + 1; i < end; ++i) {
            if (lines[i].section(u'=', 0, 0).trimmed() != type) continue;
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

    // A shared scheme is taken only where the desktop would open it with no other program.
    QStringList types;
    for (const QString& scheme : schemes) {
        const QString type = QStringLiteral("x-scheme-handler/") + scheme;
        const QString current = shared.contains(scheme) ? effectiveDefault(type) : QString();
        if (current.isEmpty() || current == entryName) types << type;
    }
    const QString list = QDir(Folders::standard(QStandardPaths::GenericConfigLocation)).filePath(u"mimeapps.list"_qs);
    QFile current(list);
    QByteArray bytes;
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly)) return false;
        bytes = current.readAll();
    }
    return write(list, withDefaults(bytes, types));
}

}  // namespace UrlSchemes
