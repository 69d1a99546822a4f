#include "page/magnet/magnet_controller.h"

#include "database/app_data_unique_mange.h"
#include "http/exception_message.h"
#include "media/bt_server_api.h"
#include "utils/clock.h"
#include "utils/event_bus.h"
#include "utils/stable_sort.h"
#include "utils/toast.h"

MagnetController::MagnetController(QObject* parent) : QObject(parent) {
    eventBus().listen<MagnetUpdateEvent>(this,
                                         [this](const MagnetUpdateEvent& event) { Q_EMIT linkReceived(event.url); });
    connect(&BTServerApi::instance(), &BTServerApi::runningChanged, this, &MagnetController::setParseEnabled);
}

MagnetConfigItem MagnetController::config() {
    return MagnetConfigLive::isSet() ? MagnetConfigLive::get() : MagnetConfigItem::defaultConfig();
}

void MagnetController::store(MagnetConfigItem config) {
    MagnetConfigLive::set(config);
    if (AppDataUniqueMange::appDataUnique()) AppDataUniqueMange::setMagnetConfig(std::move(config));
}

void MagnetController::setParseEnabled(bool enabled) {
    if (_parseEnabled == enabled) return;
    _parseEnabled = enabled;
    Q_EMIT parseEnabledChanged(enabled);
}

QString MagnetController::timeOutText() const { return QString::number(config().timeOut.value_or(30)); }

QString MagnetController::trackersText() const { return config().trackers.value_or(QStringList()).join(u'\n'); }

std::optional<QString> MagnetController::dataFolder() const { return BTServerApi::instance().dataFolder(); }

Task<> MagnetController::startServer() { co_await whileAlive(this, BTServerApi::instance().initServer()); }

Task<std::optional<TorrentDetailResult>> MagnetController::parse(QString text) {
    if (!_parseEnabled) co_return std::nullopt;
    const QString link = text.trimmed();
    if (!link.startsWith(u"magnet:")) {
        Utils::toast(QStringLiteral("请输入磁力链接"));
        co_return std::nullopt;
    }
    setParseEnabled(false);
    MagnetConfigItem current = config();
    std::vector<MagnetHistoryItem> history = current.history.value_or(std::vector<MagnetHistoryItem>());
    const MagnetHistoryItem item{.value = link, .time = Clock::nowMs()};
    if (std::find(history.begin(), history.end(), item) == history.end()) history.push_back(item);
    current.history = std::move(history);
    store(current);

    std::optional<QString> failure;
    std::optional<TorrentDetailResult> result;
    try {
        result = co_await whileAlive(this, BTServerApi::instance().addMagnet(link));
        if (!result) failure = QStringLiteral("解析结果为空");
    } catch (const std::exception& error) {
        failure = Utils::getExceptionMessage(error);
    }
    setParseEnabled(true);
    if (failure) {
        Utils::toast(QStringLiteral("解析失败!") + *failure);
        co_return std::nullopt;
    }
    co_return result;
}

void MagnetController::setTimeOutText(const QString& text) {
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (!ok) return;
    store(config().copyWith(seconds));
}

void MagnetController::applyTrackers(const QString& text) {
    QStringList list;
    for (QString line : text.split(u'\n')) {
        const qsizetype cr = line.indexOf(u'\r');
        if (cr >= 0) line.remove(cr, 1);
        if (!line.trimmed().isEmpty()) list << line;
    }
    BTServerApi::instance().addTracker(list);
}

std::vector<MagnetHistoryItem> MagnetController::history() const {
    std::vector<MagnetHistoryItem> list = config().history.value_or(std::vector<MagnetHistoryItem>());
    stableSort(list, [](const MagnetHistoryItem& a, const MagnetHistoryItem& b) {
        return a.time.value_or(0) > b.time.value_or(0);
    });
    return list;
}

void MagnetController::setHistory(std::vector<MagnetHistoryItem> newestFirst) {
    MagnetConfigItem current = config();
    current.history = std::move(newestFirst);
    store(current);
}

std::shared_ptr<SearchItem> MagnetController::work(const QString& name, const QString& address) {
    ChapterItem chapter;
    chapter.name = name;
    chapter.url = address;
    SearchItem fields;
    fields.url = address;
    fields.siteName = QStringLiteral("磁力解析");
    fields.siteId = QStringLiteral("magnet");
    fields.siteType = 2;
    fields.enableUpdate = false;
    fields.name = name;
    fields.durChapter = QString();
    fields.durChapterIndex = 0;
    fields.durContentIndex = 0;
    fields.chaptersCount = 1;
    fields.chapters = std::vector<ChapterItem>{chapter};
    return std::make_shared<SearchItem>(SearchItem::create(std::move(fields)));
}
