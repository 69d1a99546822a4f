/*
 * Keeps the current settings record and the favourite-group model in memory and writes changes
 * back to the store. initialization() has to run first, because the setters and group operations
 * work on what it loaded. Single settings are changed in memory and written by a launched task,
 * while group operations rewrite the record's group text from the model and wait for the write
 * through update(). Each write stores the whole record, not one field.
 */
#include "database/app_data_unique_mange.h"

#include "database/data_base.h"
#include "model/field_json.h"
#include "utils/toast.h"

namespace {

// The record is taken by value, so the task owns its copy and later changes to the current record
// don't reach a write already started.
Task<> put(AppDataUnique record) { co_await AppDataUniqueMange::collection().put(std::move(record)); }

// Loads the stored record and the group model; any failure ends it quietly with what was set so far.
void load(std::optional<AppDataUnique>& current, std::optional<FavoriteGroupModel>& model) {
    try {
        // The record is assigned before its group text is parsed, so a text that does not read
        // still leaves the record loaded and only the model unset.
        current = AppDataUniqueMange::collection().get(AppDataUnique::fixedRecordId);
        const QString text = current ? current->favoriteDisplayGroup.value_or(QString()) : QString();
        model = FavoriteGroupModel::fromJson(JsonText::parse(text));
    } catch (const std::exception&) {
    }
}

}  // namespace

Store::Collection<AppDataUnique>& AppDataUniqueMange::collection() {
    return DataBaseUtils::require().collection<AppDataUnique>();
}

void AppDataUniqueMange::initialization() {
    // Cleared first, so that a failed load cannot leave values from before.
    _appDataUnique.reset();
    _favoriteGroupModel.reset();
    load(_appDataUnique, _favoriteGroupModel);
    try {
        // Covers a load that failed before setting the model; an empty object stands in, and the
        // group list is then made present.
        if (!_favoriteGroupModel) _favoriteGroupModel = FavoriteGroupModel::fromJson(Json::object());
        if (!_favoriteGroupModel->groups) _favoriteGroupModel->groups = QStringList{};
        const bool stored = _appDataUnique && _appDataUnique->magnetConfig;
        MagnetConfigLive::set(stored ? _appDataUnique->magnetConfig->copyWith()
                                     : MagnetConfigItem::defaultConfig().copyWith());
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("初始app数据错误!") + QString::fromUtf8(error.what()));
    }
}

Task<std::int64_t> AppDataUniqueMange::update(AppDataUnique next) {
    // Copied here and moved only in the next statement, as both memory and store need it. A put
    // that throws leaves the new record current.
    _appDataUnique = next;
    co_return co_await collection().put(std::move(next));
}

void AppDataUniqueMange::adopt(AppDataUnique next) {
    try {
        // Built in a local and assigned only when complete, so an exception cannot leave the model
        // half changed. The record is adopted either way.
        FavoriteGroupModel model =
            FavoriteGroupModel::fromJson(JsonText::parse(next.favoriteDisplayGroup.value_or(QString())));
        if (!model.groups) model.groups = QStringList{};
        _favoriteGroupModel = std::move(model);
    } catch (const std::exception&) {
        // a list that does not read leaves the one in use
    }
    _appDataUnique = std::move(next);
}

// The reference points into the shared optional, so a change made through it changes the current
// record itself.
AppDataUnique& AppDataUniqueMange::record() {
    if (!_appDataUnique) throw Store::StoreError("设置记录尚未载入");
    return *_appDataUnique;
}

FavoriteGroupModel& AppDataUniqueMange::groupModel() {
    if (!_favoriteGroupModel) throw Store::StoreError("收藏分组尚未载入");
    return *_favoriteGroupModel;
}

// Writes the current record as it is now; a failure is reported, since nobody waits for it.
void AppDataUniqueMange::storeCurrent() { launch(put(record())); }

template <class V>
void AppDataUniqueMange::setCompared(std::optional<V> AppDataUnique::* member, V value,
                                     std::optional<V> withoutRecord) {
    // Without a record only a value equal to withoutRecord returns quietly: setHttpTimeOut(15)
    // does nothing, setHttpTimeOut(20) throws from record(). With a record whose member is unset,
    // the comparison below differs, so even the default is stored.
    if (!_appDataUnique && withoutRecord == value) return;
    auto& current = record().*member;
    if (current == value) return;
    current = std::move(value);
    storeCurrent();
}

void AppDataUniqueMange::setMagnetConfig(MagnetConfigItem config) {
    record().magnetConfig = config.copyWith();
    storeCurrent();
}

void AppDataUniqueMange::setDiscoverDisplayType(std::int64_t value) {
    setCompared(&AppDataUnique::discoverDisplayType, value, Int(0));
}

// The unset Int() equals no value, so without a record this throws for every mode, 0 included.
void AppDataUniqueMange::setThemeMode(std::int64_t value) { setCompared(&AppDataUnique::themeMode, value, Int()); }

void AppDataUniqueMange::setHttpConnectTimeOut(std::int64_t seconds) {
    setCompared(&AppDataUnique::httpConnectTimeOut, seconds, Int(15));
}

void AppDataUniqueMange::setHttpTimeOut(std::int64_t seconds) {
    setCompared(&AppDataUnique::httpTimeOut, seconds, Int(15));
}

void AppDataUniqueMange::setHttpProxy(QString proxy) {
    setCompared(&AppDataUnique::httpProxy, std::move(proxy), Text(QString()));
}

void AppDataUniqueMange::setAudioRepeatMode(std::int64_t mode) {
    // Compares against the fallback too: setting 1 on a record whose mode is unset stores nothing.
    // Without a record even 1 goes on to record() and throws.
    if (audioRepeatMode() == mode && _appDataUnique) return;
    record().audioRepeatMode = mode;
    storeCurrent();
}

std::int64_t AppDataUniqueMange::audioRepeatMode() {
    const Int stored = _appDataUnique ? _appDataUnique->audioRepeatMode : Int();
    return stored.value_or(*fallbackOf(&AppDataUnique::audioRepeatMode));
}

Task<> AppDataUniqueMange::addFavoriteGroup(QString name) {
    if (name.isEmpty()) co_return;
    // Both lookups come before any change, so if either throws, record and model stay as they
    // were. A name already listed is not added twice, but the record is still written.
    AppDataUnique& current = record();
    FavoriteGroupModel& model = groupModel();
    if (!model.groups) model.groups = QStringList{};
    if (!model.groups->contains(name)) model.groups->append(name);
    current.favoriteDisplayGroup = model.toJsonText();
    co_await update(current);
}

Task<> AppDataUniqueMange::selectFavoriteGroup(Text value) {
    AppDataUnique& current = record();
    FavoriteGroupModel& model = groupModel();
    model.current = std::move(value);
    current.favoriteDisplayGroup = model.toJsonText();
    co_await update(current);
}

Task<> AppDataUniqueMange::deleteFavoriteGroup(QString name) {
    if (name.isEmpty()) co_return;
    AppDataUnique& current = record();
    FavoriteGroupModel& model = groupModel();
    // Deleting the selected group leaves the selection an empty string, not unset.
    if (model.current == name) model.current = QString();
    if (model.groups) model.groups->removeOne(name);
    current.favoriteDisplayGroup = model.toJsonText();
    co_await update(current);
}
