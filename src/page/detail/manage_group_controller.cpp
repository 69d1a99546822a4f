/*
 * Joins two kinds of state: the favourite groups held by AppDataUniqueMange, which are read afresh
 * on every call, and a tick list that belongs to one instance. Changes to the groups are passed on
 * to AppDataUniqueMange and announced by groupsChanged, which reaches only listeners of this
 * instance. The tick list starts from the work's "|"-joined group text and is turned back into
 * such a text by selectedText.
 */
#include "page/detail/manage_group_controller.h"

#include "database/app_data_unique_mange.h"
#include "database/favorite_item.h"
#include "utils/toast.h"

ManageGroupController::ManageGroupController(std::optional<SearchItem> work, QObject* parent) : QObject(parent) {
    if (!work) return;
    // Empty parts and repeats are skipped: "A||B|A" gives A and B, once each.
    for (const QString& name : work->group.value_or(QString()).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (!isSelected(name)) _selectMap.emplace_back(name, true);
}

QStringList ManageGroupController::groups() const {
    const auto& model = AppDataUniqueMange::favoriteGroupModel();
    return model && model->groups ? *model->groups : QStringList();
}

std::optional<QString> ManageGroupController::current() const {
    const auto& model = AppDataUniqueMange::favoriteGroupModel();
    return model ? model->current : std::nullopt;
}

std::optional<QString> ManageGroupController::nameError(const QString& name) {
    if (name.trimmed().isEmpty()) return QStringLiteral("分组名不能为空");
    // The bar separates names in a work's group text, so a group named "a|b" would be read back as
    // two groups.
    if (name.contains(QLatin1Char('|'))) return QStringLiteral("分组名不能包含“|”");
    if (name == allLabel || name == ungroupedLabel) return QStringLiteral("分组名不能是“%1”").arg(name);
    const auto& model = AppDataUniqueMange::favoriteGroupModel();
    if (model && model->groups && model->groups->contains(name)) return QStringLiteral("分组已存在");
    return std::nullopt;
}

bool ManageGroupController::addGroup(const QString& name) {
    if (const auto error = nameError(name)) {
        Utils::toast(*error);
        return false;
    }
    // The model takes the name at once; the write follows.
    launch(AppDataUniqueMange::addFavoriteGroup(name));
    Q_EMIT groupsChanged();
    return true;
}

Task<> ManageGroupController::selectGroup(std::optional<QString> name) {
    auto write = AppDataUniqueMange::selectFavoriteGroup(std::move(name));
    // Sent between the call and the wait, so that listeners refresh without waiting for the write
    // to end.
    Q_EMIT groupsChanged();
    co_await whileAlive(this, std::move(write));
}

Task<> ManageGroupController::deleteGroup(QString name, bool keepWorks) {
    // The favourites are dealt with first; the name leaves the list only after that wait is over.
    co_await whileAlive(this, FavoriteManage::removeGroup(name, keepWorks));
    auto write = AppDataUniqueMange::deleteFavoriteGroup(name);
    Q_EMIT groupsChanged();
    co_await whileAlive(this, std::move(write));
}

bool ManageGroupController::isSelected(const QString& name) const {
    for (const auto& [entry, on] : _selectMap)
        if (entry == name) return on;
    return false;
}

void ManageGroupController::toggleSelect(const QString& name) {
    for (auto& [entry, on] : _selectMap) {
        if (entry == name) {
            // An unticked name stays in the list as false and so keeps its place: with A and B
            // ticked, unticking and reticking A still gives "A|B".
            on = !on;
            Q_EMIT selectionChanged();
            return;
        }
    }
    _selectMap.emplace_back(name, true);
    Q_EMIT selectionChanged();
}

QString ManageGroupController::selectedText() const {
    QStringList names;
    for (const auto& [entry, on] : _selectMap)
        if (on) names << entry;
    return names.join(QLatin1Char('|'));
}
