#include "page/favorite/favorite_controller.h"

#include "api/api_from_rule.h"
#include "database/app_data_unique_mange.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/site_rule_manage.h"
#include "exchange/backup.h"
#include "http/exception_message.h"
#include "page/detail/detail_controller.h"
#include "utils/clock.h"
#include "utils/completion.h"
#include "utils/debug_log.h"
#include "utils/stable_sort.h"
#include "utils/toast.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/work_list_model.h"

#include <QTimer>
#include <nlohmann/json.hpp>

namespace {

std::int64_t recordIdOf(const SearchItem& work) { return FavoriteItem{work}.recordId(); }

DisplayType displayTypeOf(Int index) {
    // A layout index out of range shows the list.
    const auto value = index.value_or(0);
    return value >= 0 && value < std::int64_t(displayTypeNames.size()) ? DisplayType(value) : DisplayType::list;
}

Int AppDataUnique::* memberOf(FavoriteController::LayoutSetting setting) {
    return setting == FavoriteController::LayoutSetting::DisplayType ? &AppDataUnique::favoriteDisplayType
                                                                     : &AppDataUnique::favoriteOrder;
}

// The chapters an update check found, and the marks that come with them.
void takeChapters(SearchItem& work, const SearchItem& updated) {
    work.mutableChapters() = updated.chapterList();
    work.lastChapter = updated.lastChapter;
    work.chaptersCount = updated.chaptersCount;
    work.updateFlag = true;
    work.updateTime = updated.updateTime;
}

}  // namespace

FavoriteController::FavoriteController(QObject* parent) : QObject(parent) {
    sortItems();
    reloadLayout();
    FavoriteManage::collection().watch(
        this,
        [this] {
            if (_ownWrites > 0) {
                ++_changesSeen;  // the batch's own change: its works are shown already
                return;
            }
            reload();
        },
        true);
    // The daily backup starts with the shelf; it does nothing unless it is on and none was made today.
    launch(Backup::backup(true));
}

std::optional<QString> FavoriteController::currentGroup() {
    const auto& model = AppDataUniqueMange::favoriteGroupModel();
    return model ? model->current : std::nullopt;
}

QStringList FavoriteController::groups() {
    const auto& model = AppDataUniqueMange::favoriteGroupModel();
    return model && model->groups ? *model->groups : QStringList();
}

std::int64_t FavoriteController::layoutSetting(LayoutSetting setting) {
    const auto& record = AppDataUniqueMange::appDataUnique();
    return record ? ((*record).*memberOf(setting)).value_or(0) : 0;
}

void FavoriteController::setLayoutSetting(LayoutSetting setting, std::int64_t code) {
    const auto& record = AppDataUniqueMange::appDataUnique();
    if (!record) return;
    AppDataUnique changed = *record;
    changed.*memberOf(setting) = code;
    launch(discardResult(AppDataUniqueMange::update(std::move(changed))));
}

QString FavoriteController::titleOf(const std::optional<QString>& current) {
    if (!current) return QStringLiteral("所有收藏");
    if (current->isEmpty()) return QStringLiteral("未分组");
    return QStringLiteral("分组::") + *current;
}

bool FavoriteController::shows(const std::optional<QString>& current, const Text& group) {
    if (!current) return true;
    if (current->isEmpty()) return !group || group->isEmpty();
    return group && group->split(u'|').contains(*current);
}

void FavoriteController::sortWorks(std::vector<std::shared_ptr<SearchItem>>& works, std::int64_t order) {
    const auto key = [order](const SearchItem& work) -> std::int64_t {
        switch (order) {
            case 0: return work.lastReadTime.value_or(0);
            case 1: return work.updateTime.value_or(0);
            case 2: return work.createTime.value_or(0);
            default: return 0;
        }
    };
    stableSort(works, [&](const auto& a, const auto& b) { return key(*a) > key(*b); });
}

void FavoriteController::reload() {
    if (_isMoving) return;
    _all.clear();
    for (FavoriteItem& favorite : FavoriteManage::list())
        if (favorite.searchItem) _all.push_back(std::make_shared<SearchItem>(std::move(*favorite.searchItem)));
    sortItems();
    Q_EMIT displayTypeChanged();
}

void FavoriteController::selectGroup(Text group) {
    launch(AppDataUniqueMange::selectFavoriteGroup(std::move(group)));  // changes the model at once
    sortItems();
}

void FavoriteController::sortItems() {
    const auto& record = AppDataUniqueMange::appDataUnique();
    sortWorks(_all, record ? record->favoriteOrder.value_or(0) : 0);
    const std::optional<QString> current = currentGroup();
    _groupName = titleOf(current);
    _works.clear();
    for (const auto& work : _all)
        if (shows(current, work->group)) _works.push_back(work);
    if (!_editMode) _selected.clear();
    Q_EMIT worksChanged();
    Q_EMIT groupNameChanged();
}

void FavoriteController::reloadLayout() {
    const auto& record = AppDataUniqueMange::appDataUnique();
    _displayType = displayTypeOf(record ? record->favoriteDisplayType : std::nullopt);
    sortItems();
    Q_EMIT displayTypeChanged();
}

Task<> FavoriteController::updateFavorites() {
    // A snapshot: reloads during the walk refill the shown list, which the walk does not follow.
    const std::vector<std::shared_ptr<SearchItem>> snapshot = _works;
    const QPointer<FavoriteController> self(this);
    for (const auto& work : snapshot) {
        if (!work->enableUpdate.value_or(true) || work->siteId == CacheDataItemManage::localBook) continue;
        Completion<bool> finished;
        launch([](FavoriteController* shelf, std::shared_ptr<SearchItem> item, Completion<bool> done) -> Task<> {
            co_await shelf->updateOne(std::move(item));
            done.complete(true);
        }(this, work, finished));
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [finished, work]() mutable {
            Utils::toast(work->name.value_or(QString()) + QStringLiteral(" 章节更新超时"));
            finished.complete(false);
        });
        timer.start(_updateTimeoutMs);
        co_await finished;
        if (!self) co_return;
    }
    launch(flushUpdates());  // the walk's last updates are shown now; a late one still comes with its batch
}

Task<> FavoriteController::updateOne(std::shared_ptr<SearchItem> work) {
    try {
        co_await updateFavoriteItem(work);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        Utils::toast(u'[' + work->name.value_or(QString()) + QStringLiteral("]更新章节失败!"));
        debugLog().addError(QStringLiteral("error:") + Utils::getExceptionMessage(error));
    }
}

Task<> FavoriteController::updateFavoriteItem(std::shared_ptr<SearchItem> work) {
    const std::optional<SiteRule> rule = co_await whileAlive(this, SiteRuleManage::findSiteRuleWithId(work->siteId));
    if (!rule) co_return;
    const ChaptersResult result = co_await whileAlive(this, APIFromRule(*rule).chapter(work->toJsonParse()));
    if (!result.data || result.data->empty()) throw std::runtime_error("获取章节为空");
    // Only a longer list counts as an update. The stored record may have changed meanwhile (read, moved, or
    // removed): the chapter fields are merged into what is stored now, never a stale copy written back.
    const std::optional<FavoriteItem> stored = FavoriteManage::isFavorite(*work);
    SearchItem current = stored && stored->searchItem ? *stored->searchItem : *work;
    if (result.data->size() <= current.chapterList().size()) co_return;
    current.mutableChapters() = *result.data;
    current.lastChapter = result.data->back().name;
    current.chaptersCount = std::int64_t(result.data->size());
    current.updateFlag = true;
    current.updateTime = Clock::nowMs();
    *work = current;
    if (stored) queueUpdate(std::move(current));
}

void FavoriteController::queueUpdate(SearchItem work) {
    _pendingUpdates.push_back(std::move(work));
    constexpr std::size_t batch = 50;
    if (_pendingUpdates.size() >= batch) {
        launch(flushUpdates());
    } else if (!_flushQueued) {
        _flushQueued = true;  // what is left of a walk is stored soon after, also after the walk has ended
        QTimer::singleShot(_flushDelayMs, this, [this] {
            _flushQueued = false;
            launch(flushUpdates());
        });
    }
}

Task<> FavoriteController::flushUpdates() {
    if (_pendingUpdates.empty()) co_return;
    // Shared with the write, which may outlive this frame when the shelf closes meanwhile.
    const auto batch = std::make_shared<const std::vector<SearchItem>>(std::exchange(_pendingUpdates, {}));
    // Inside the write each favourite as stored now takes the new chapters, so that a position read meanwhile
    // is kept; a work that left the shelf is not brought back.
    const QPointer<FavoriteController> self(this);
    ++_ownWrites;
    const int seenBefore = _changesSeen;
    // What the write took, by place in the batch; a favourite removed or already longer meanwhile is left.
    std::vector<bool> taken;
    try {
        taken = co_await DataBaseUtils::require().write([batch](Store::WriteTransaction& tx) {
            std::vector<bool> changed(batch->size(), false);
            for (std::size_t i = 0; i < batch->size(); ++i) {
                const SearchItem& updated = (*batch)[i];
                FavoriteManage::modify(tx, updated, [&](SearchItem& stored) {
                    if (updated.chapterList().size() <= stored.chapterList().size()) return;
                    takeChapters(stored, updated);
                    changed[i] = true;
                });
            }
            return changed;
        });
    } catch (...) {
        if (self) --_ownWrites;
        throw;
    }
    if (!self) co_return;
    --_ownWrites;
    // Another change that came meanwhile is read in full; the batch alone only moves the shown works. These
    // take the batch by address, not by object: a reload during the walk put fresh copies on the shelf, whose
    // chapters, read from the store when first touched, may already be the new ones.
    if (_changesSeen - seenBefore > 1) {
        reload();
        co_return;
    }
    for (const auto& shown : _all)
        for (std::size_t i = 0; i < batch->size(); ++i) {
            const SearchItem& updated = (*batch)[i];
            if (taken[i] && shown->url == updated.url && shown->siteId == updated.siteId &&
                shown->siteType == updated.siteType)
                takeChapters(*shown, updated);
        }
    sortItems();
}

Task<std::optional<SiteRule>> FavoriteController::ruleOf(SearchItem work) const {
    if (work.siteId == CacheDataItemManage::localBook)
        co_return SiteRuleManage::getLocalRule(work.siteType.value_or(SiteType::novel));
    co_return co_await SiteRuleManage::findSiteRuleWithId(work.siteId);
}

Task<> FavoriteController::onOpenContent(std::shared_ptr<SearchItem> work) {
    const std::optional<SiteRule> rule = co_await whileAlive(this, ruleOf(*work));
    if (!rule) co_return co_await changeSourceOf(work);
    co_await DetailController::openContent(*rule, work);
}

Task<> FavoriteController::onOpenDetail(std::shared_ptr<SearchItem> work) {
    const std::optional<SiteRule> rule = co_await whileAlive(this, ruleOf(*work));
    if (!rule) co_return co_await changeSourceOf(work);
    if (Navigator* navigator = Navigator::main())
        navigator->push(QStringLiteral("/detail"), RouteArguments::ofWork(*rule, work), true);
}

Task<> FavoriteController::changeSourceOf(std::shared_ptr<SearchItem> work) {
    const auto chosen = co_await whileAlive(this, DetailController::pickSource(work));
    if (!chosen) {
        Utils::toast(QStringLiteral("「") + work->siteName.value_or(QString()) + QStringLiteral("」规则不存在"));
        co_return;
    }
    // The new source's chapters load first; the two records are swapped in one write, or nothing changes.
    try {
        SearchItem switched = co_await whileAlive(this, DetailController::switchSource(*work, *chosen));
        *work = std::move(switched);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("换源失败!") + Utils::getExceptionMessage(error));
    }
}

bool FavoriteController::isSelected(const SearchItem& work) const { return _selected.contains(recordIdOf(work)); }

void FavoriteController::toogleSelect(const SearchItem& work) {
    const std::int64_t id = recordIdOf(work);
    if (!_selected.remove(id)) _selected.insert(id);
    Q_EMIT editModeChanged();
}

void FavoriteController::reverseSelect() {
    for (const auto& work : _works) {
        const std::int64_t id = recordIdOf(*work);
        if (!_selected.remove(id)) _selected.insert(id);
    }
    Q_EMIT editModeChanged();
}

void FavoriteController::toggleEditMode() {
    _editMode = !_editMode;
    _selected.clear();
    Q_EMIT editModeChanged();
}

Task<> FavoriteController::deleteSelect() {
    const QSet<std::int64_t> selected = std::exchange(_selected, {});
    Q_EMIT editModeChanged();
    co_await whileAlive(this, FavoriteManage::collection().database()->write([selected](Store::WriteTransaction& tx) {
        for (const std::int64_t id : selected) tx.remove<FavoriteItem>(id);
    }));
}

Task<> FavoriteController::moveSelect(QString name) {
    if (name != u"none") {
        std::vector<SearchItem> moved;
        for (const auto& work : _all) {
            if (!_selected.contains(recordIdOf(*work))) continue;
            SearchItem item = *work;
            item.group = name;  // replaces every group the work had
            moved.push_back(std::move(item));
        }
        _isMoving = true;
        try {
            co_await whileAlive(this, FavoriteManage::updateAll(std::move(moved)));
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
            _isMoving = false;
            throw;
        }
        _isMoving = false;
    }
    _selected.clear();
    reload();
}

Task<> FavoriteController::clearFavorite() {
    _selected.clear();
    co_await whileAlive(this, FavoriteManage::clear());
    co_await whileAlive(this, CacheDataItemManage::clearLocal());
    Utils::toast(QStringLiteral("清理完成"));
}

Task<> FavoriteController::showManageGroup() {
    _selected.clear();
    _editMode = false;
    Q_EMIT editModeChanged();
    if (Navigator* navigator = Navigator::main())
        co_await whileAlive(this, navigator->pushForResult(QStringLiteral("/manageGroup")));
    sortItems();
}
