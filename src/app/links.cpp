#include "app/links.h"

#include "exchange/rule_import.h"
#include "page/novel/reader_fonts.h"
#include "page/rules/improt_rule_dialog.h"
#include "platform/url_schemes.h"
#include "utils/background.h"
#include "utils/event_bus.h"
#include "utils/toast.h"
#include "widget/navigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrlQuery>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

const QString magnetRoute = QStringLiteral("/btServerView");

// A link names its scheme; anything else, a Windows drive letter included, is a file's path.
std::optional<QUrl> asLink(const QString& item) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (!scheme.match(item).hasMatch()) return std::nullopt;
    return QUrl(item);
}

// The part of the name after its last ".", or the whole name without one.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

// The extension of a dropped path, dot included: empty unless a "." follows the name's first
// character, and cut at a "?" that follows its own first character.
QString droppedExtension(const QString& path) {
    const QString name = path.section(u'/', -1).section(u'\\', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    QString extension = dot > 0 ? name.mid(dot) : QString();
    const qsizetype query = extension.lastIndexOf(u'?');
    if (query > 0) extension.truncate(query);
    return extension.toLower();
}

}  // namespace

Links::Links(QWidget* window) : QObject(window), _window(window) {}

QStringList Links::resolvedAgainst(const QStringList& items, const QString& folder) {
    QStringList resolved;
    for (const QString& item : items) {
        // A scheme of two letters or more makes a link; one letter is a Windows drive.
        const qsizetype colon = item.indexOf(u':');
        const bool link = colon > 1 && item.first(colon).front().isLetter() &&
                          std::all_of(item.begin(), item.begin() + colon, [](QChar c) {
                              return c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.';
                          });
        resolved << (link || item.isEmpty() || !QFileInfo(item).isRelative()
                         ? item
                         : QDir::cleanPath(QDir(folder).absoluteFilePath(item)));
    }
    return resolved;
}

void Links::registerSchemes() {
    // Links of its own are always Korvi's; a torrent program the user chose keeps magnet links.
    UrlSchemes::registerHandler({QStringLiteral("korvi"), QStringLiteral("magnet")},
                                QCoreApplication::applicationFilePath(), {QStringLiteral("magnet")});
}

void Links::open(const QStringList& items) {
    for (const QString& item : items) launch(onLinks(item));
}

Task<> Links::onLinks(QString item) {
    const std::optional<QUrl> link = asLink(item);
    const QString scheme = link ? link->scheme().toLower() : QString();
    if (scheme == u"korvi") {
        if (link->path() == u"/importonline" || link->host() == u"importonline") {
            const QUrlQuery query(*link);
            if (!query.hasQueryItem(QStringLiteral("src"))) co_return;
            co_await importFromAddress(query.queryItemValue(QStringLiteral("src"), QUrl::FullyDecoded));
        }
        co_return;  // any other korvi link names no file
    }
    if (scheme == u"magnet") {
        Navigator* navigator = Navigator::main();
        if (navigator && navigator->currentRouteName() == magnetRoute)
            eventBus().fire(MagnetUpdateEvent{item});
        else if (navigator)
            navigator->push(magnetRoute, {{QStringLiteral("url"), item}});
        co_return;
    }

    // A file: its path, by a "file" link (links resolved) or as the item itself; silence when there is none.
    QString path;
    if (scheme == u"file")
        path = QFileInfo(link->toLocalFile()).canonicalFilePath();
    else if (!link)
        path = item;
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile()) co_return;
    const QString extension = extensionOf(file.fileName());
    const QString lower = extension.toLower();
    if (lower == u"txt" || lower == u"epub") {
        openBook(path, lower);
    } else if (lower == u"ttf" || lower == u"ttc" || lower == u"otf") {
        co_await copyFont(path);
    } else if (extension == u"kvz") {
        co_await importRuleFile(path);
    }
}

void Links::receiveFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        const QString extension = droppedExtension(path);
        if (extension == u".kvz" || extension == u".json") {
            launch(importRuleFile(path));
            return;  // one rule file per drop
        }
        if (extension == u".txt" || extension == u".epub") openBook(path, extension.mid(1));
        // A dropped font goes to the font folder, as a linked one does.
        if (extension == u".ttf" || extension == u".ttc" || extension == u".otf") launch(copyFont(path));
    }
}

void Links::openBook(const QString& path, const QString& extension) {
    if (Navigator* navigator = Navigator::main())
        navigator->push(QStringLiteral("/localImprotPage"),
                        {{QStringLiteral("filePath"), path}, {QStringLiteral("extensionName"), extension.toLower()}},
                        true);
}

Task<> Links::importFromAddress(QString address) {
    try {
        const std::optional<Json> value = co_await whileAlive(this, RuleImport::fromAddress(address));
        if (value && _window) ImprotRuleDialog::open(_window, *value);
    } catch (const std::exception&) {
        Utils::toast(QStringLiteral("获取链接数据失败!err:") + TaskErrors::describe(std::current_exception()));
    }
}

Task<> Links::importRuleFile(QString path) {
    try {
        const Json value = co_await whileAlive(this, RuleImport::fromFile(path));
        if (_window) ImprotRuleDialog::open(_window, value);
    } catch (const std::exception&) {
        Utils::toast(QStringLiteral("导入规则失败!") + TaskErrors::describe(std::current_exception()));
    }
}

Task<> Links::copyFont(QString path) {
    const QString target = QDir(ReaderFonts::folder()).filePath(QFileInfo(path).fileName());
    try {
        // The copy replaces a font of the same name; it yields no path when it could not be written.
        const std::optional<QString> written = co_await whileAlive(
            this, inBackground([path, target] {
                QFile source(path);
                if (!source.open(QIODevice::ReadOnly)) throw std::runtime_error(source.errorString().toStdString());
                const QByteArray bytes = source.readAll();
                QDir().mkpath(QFileInfo(target).absolutePath());
                QSaveFile file(target);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                    return std::optional<QString>();
                return std::optional<QString>(target);
            }));
        Utils::toast(written ? QStringLiteral("导入成功") : QStringLiteral("写入字体文件失败"));
    } catch (const std::exception&) {
        Utils::toast(QStringLiteral("读取字体需要存储权限"));
    }
}
