// Answers rule questions through the program's own engine, one JSON object per line on stdin:
//   {"op": "getString" | "getStringList" | "getElements", "content": text, "rule": text}
//   {"op": "jsonPath", "document": value, "path": text}
//   {"op": "search", "siteRule": object, "keyWord": text, "page": n}
//   {"op": "detail" | "chapter" | "content", "siteRule": object, "query": object}
//   {"op": "localBook", "path": file} -> {"name": text, "chapters": [{"name": text, "text": text}]}: a TXT or
//     EPUB file (by its extension) as the import stores it, each chapter's paragraphs joined by line feeds
//   {"op": "backup", "automatic": bool} -> {"messages": [text, ...], "file": path or null}: a backup as the
//     program makes it, by hand or the automatic one of a start, with its messages and the day's file
//   {"op": "restore", "archive": path} -> {"messages": [text, ...]}: a restore of the file, as the backup page
//     makes it
//   {"op": "library"} -> {store name: [record, ...], ...}: every record of every store, as JSON, secrets left out
// With --folders the probe works on the program's own folders (its library, cache and documents with the
// backups) as the environment sets them, and holds the library's lock meanwhile; otherwise on scratch ones.
// Each answer is one line, {"value": ..., "ms": n, "pauseMs": n} or {"error": "...", "ms": n, "pauseMs": n}, where
// "pauseMs" is the event loop's longest pause while the line ran, with "errors": [text, ...] when
// the rule's evaluation logged failures (a rule step that fails gives an empty value and logs why).
// Requests go through the program's own response cache and cookie jar, in the temporary folder, so
// a cache time works across lines as it does in the program. The probe waits longer for an answer than
// any of the program's bounds (a script's 30 s, a request's time-outs), so that a stuck rule is reported
// with the program's own failure, and the engine of that rule answers the next line afresh. Rules with
// "webview" options load their pages in the web view, on the offscreen platform unless another is set.
#include "api/analyzer_manager.h"
#include "api/api_from_rule.h"
#include "api/api_rule_host.h"
#include "api/json_path.h"
#include "api/script/js_engine_pool.h"
#include "companion/rust_lib.h"
#include "database/app_data_unique.h"
#include "database/book_mark_data_item.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/novel_content_filter.h"
#include "database/search_history_item.h"
#include "exchange/backup.h"
#include "exchange/local_book.h"
#include "http/http_client.h"
#include "model/field_json.h"
#include "page/backup/backup_controller.h"
#include "platform/folders.h"
#include "platform/freed_memory.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "utils/debug_log.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTimer>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Longer than any bound of the program, so that its own failure is what the probe reports.
constexpr int answerWaitMs = 10 * 60 * 1000;

QString textOf(const Json& request, const char* key) {
    const auto found = request.find(key);
    if (found == request.end() || !found->is_string()) throw std::runtime_error(std::string(key) + " 须为文本");
    return QString::fromStdString(found->get<std::string>());
}

// An answer's value, written where the answer goes: the long lists of a rule item by item, so that a page of
// a million hits never stands as one tree or one text beside its works.
using ValueWriter = std::function<void(std::ostream&)>;

template <class Item, class ToJson>
ValueWriter listWriter(std::optional<std::vector<Item>> items, ToJson toJson) {
    if (!items) return [](std::ostream& out) { out << "null"; };
    return [items = std::make_shared<const std::vector<Item>>(std::move(*items)), toJson](std::ostream& out) {
        out << '[';
        for (std::size_t i = 0; i < items->size(); ++i) out << (i ? "," : "") << JsonText::dump(toJson((*items)[i]));
        out << ']';
    };
}

Json texts(const QStringList& list) {
    Json out = Json::array();
    for (const QString& text : list) out.push_back(text.toStdString());
    return out;
}

SiteRule probeSite() {
    SiteRule site;
    site.siteId = QStringLiteral("probe");
    site.siteName = QStringLiteral("probe");
    site.host = QStringLiteral("http://localhost");
    return site;
}

Json messagesOf(const ToastSpy& toasts) { return texts(toasts.messages); }

Json backupOp(const Json& request) {
    const ToastSpy toasts;
    runTask(Backup::backup(request.value("automatic", false)), answerWaitMs);
    const QString file = Backup::fileOf(QDate::currentDate());
    return {{"messages", messagesOf(toasts)}, {"file", QFile::exists(file) ? Json(file.toStdString()) : Json()}};
}

Json restoreOp(const Json& request) {
    const ToastSpy toasts;
    BackupController controller;
    runTask(controller.restore(textOf(request, "archive")), answerWaitMs);
    return {{"messages", messagesOf(toasts)}};
}

template <Record T>
Json recordsOf(const Store::Database& database) {
    Json out = Json::array();
    for (const T& record : database.collection<T>().all()) {
        Json object = FieldJson::write(record, FieldJson::Drop::Nothing);
        forEachField<T>([&](const auto& entry) {
            if constexpr (requires { entry.flags; })
                if (entry.flags & Secret) object.erase(std::string(entry.name));
        });
        out.push_back(std::move(object));
    }
    return out;
}

Json libraryOp() {
    const Store::Database& database = DataBaseUtils::require();
    return {{"SiteRule", recordsOf<SiteRule>(database)},
            {"FavoriteItem", recordsOf<FavoriteItem>(database)},
            {"HistoryItem", recordsOf<HistoryItem>(database)},
            {"SearchHistoryItem", recordsOf<SearchHistoryItem>(database)},
            {"AppDataUnique", recordsOf<AppDataUnique>(database)},
            {"CacheDataItem", recordsOf<CacheDataItem>(database)},
            {"BookMarkDataItem", recordsOf<BookMarkDataItem>(database)},
            {"NovelContentFilter", recordsOf<NovelContentFilter>(database)}};
}

// The program's own folders, and its library's lock, held while the probe runs; or scratch folders.
struct ProbeFolders {
    std::unique_ptr<ScratchFolders> scratch;
    std::unique_ptr<QLockFile> lock;
};

ProbeFolders probeFolders(bool own) {
    ProbeFolders folders;
    if (!own) {
        folders.scratch = std::make_unique<ScratchFolders>();
        return folders;
    }
    QDir().mkpath(Folders::applicationSupport());
    folders.lock = std::make_unique<QLockFile>(QDir(Folders::applicationSupport()).filePath(u"korvi.lock"_qs));
    folders.lock->setStaleLockTime(0);
    if (!folders.lock->tryLock(0)) throw std::runtime_error("资料库被另一个程序占用");
    return folders;
}

Json treeAnswer(const Json& request) {
    const std::string op = request.value("op", "");
    if (op == "backup") return backupOp(request);
    if (op == "restore") return restoreOp(request);
    if (op == "library") return libraryOp();
    if (op == "getString" || op == "getStringList" || op == "getElements") {
        const SiteRule site = probeSite();
        const JsSession session = JsEnginePool::instance().getEngine(site);
        AnalyzerManager manager(Json(textOf(request, "content").toStdString()), &session, &site);
        const QString rule = textOf(request, "rule");
        if (op == "getString")
            return runTask(manager.getString(rule, QStringLiteral("probe")), answerWaitMs).toStdString();
        if (op == "getStringList")
            return texts(runTask(manager.getStringList(rule, QStringLiteral("probe")), answerWaitMs));
        return runTask(manager.getElements(rule), answerWaitMs);
    }
    if (op == "jsonPath") {
        const Json document = request.value("document", Json());
        Json out = Json::array();
        for (const Json* node : JsonPath(textOf(request, "path").toStdString()).select(document)) out.push_back(*node);
        return out;
    }
    if (op == "localBook") {
        const QString path = textOf(request, "path");
        const LocalBook book =
            path.endsWith(u".epub", Qt::CaseInsensitive) ? LocalBooks::parseEpub(path) : LocalBooks::parseText(path);
        Json chapters = Json::array();
        const auto& list = book.work.chapterList();
        for (size_t i = 0; i < list.size() && i < book.bodies.size(); ++i)
            chapters.push_back({{"name", list[i].name.value_or(QString()).toStdString()},
                                {"text", LocalBooks::paragraphsOf(book.bodies[i]).join(u'\n').toStdString()}});
        return {{"name", book.work.name.value_or(QString()).toStdString()}, {"chapters", std::move(chapters)}};
    }
    const APIFromRule api(SiteRule::fromJson(request.value("siteRule", Json::object())));
    const Json query = request.value("query", Json::object());
    if (op == "detail") {
        const auto result = runTask(api.detail(query), answerWaitMs);
        return result.data ? result.data->toJson() : Json();
    }
    if (op == "content") {
        const auto result = runTask(api.content(query), answerWaitMs);
        return result.data ? texts(*result.data) : Json();
    }
    throw std::runtime_error("未知的 op: " + op);
}

ValueWriter answer(const Json& request) {
    const std::string op = request.value("op", "");
    if (op == "search" || op == "chapter") {
        const APIFromRule api(SiteRule::fromJson(request.value("siteRule", Json::object())));
        if (op == "search") {
            auto result = runTask(api.search(textOf(request, "keyWord"), request.value("page", 1)), answerWaitMs);
            return listWriter(std::move(result.data), [](const SearchItem& item) { return item.toJson(); });
        }
        auto result = runTask(api.chapter(request.value("query", Json::object())), answerWaitMs);
        return listWriter(std::move(result.data), [](const ChapterItem& chapter) { return chapter.toJson(false); });
    }
    return [dumped = JsonText::dump(treeAnswer(request))](std::ostream& out) { out << dumped; };
}

// The event loop's longest pause while it lives: a timer of a few milliseconds that notes its late turns.
class PauseMeter {
public:
    PauseMeter() {
        _since.start();
        QObject::connect(&_timer, &QTimer::timeout, [this] { _longest = std::max(_longest, _since.restart()); });
        _timer.start(tick);
    }
    qint64 longestMs() const { return std::max<qint64>(0, std::max(_longest, _since.elapsed()) - tick); }

private:
    static constexpr int tick = 2;
    QTimer _timer;
    QElapsedTimer _since;
    qint64 _longest = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web view needs a shared GL context without a window system.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    FreedMemory::boundLargeBlocks();  // the allocator as the program sets it
    QApplication app(argc, argv);
    ProbeFolders folders;
    try {
        folders = probeFolders(QApplication::arguments().contains(u"--folders"_qs));
        runTask(DataBaseUtils::init());
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    RuleHost::install(std::make_unique<ApiRuleHost>());
    runTask(HttpClient::initcacheStore());
    try {
        runTask(RustLib::instance().init());
    } catch (const std::exception& error) {
        std::cerr << "companion library: " << error.what() << '\n';
    }
    debugLog().open = true;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        debugLog().clear();
        QElapsedTimer timer;
        timer.start();
        const PauseMeter pauses;
        ValueWriter value;
        Json out = Json::object();
        try {
            value = answer(JsonText::parse(QByteArrayView(line.data(), qsizetype(line.size()))));
        } catch (const std::exception& error) {
            out["error"] = error.what();
        }
        out["ms"] = timer.elapsed();
        out["pauseMs"] = pauses.longestMs();
        if (!debugLog().errors.empty()) {
            Json errors = Json::array();
            for (const LogContent& entry : debugLog().errors) errors.push_back(entry.text.toStdString());
            out["errors"] = std::move(errors);
        }
        // The value, already text, goes first, as {"value": ..., "ms": ...}.
        const std::string rest = JsonText::dump(out);
        if (value) {
            std::cout << R"({"value":)";
            value(std::cout);
            std::cout << ',' << std::string_view(rest).substr(1);
        } else {
            std::cout << rest;
        }
        std::cout << '\n' << std::flush;
    }
    JsEnginePool::instance().closeAll();
    DataBaseUtils::setDatabase(nullptr);
    return 0;
}
