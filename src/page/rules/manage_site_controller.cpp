/*
 * Keeps the rule list behind the page and carries out its actions on the store. A query fills
 * _found, sortItem() sorts and filters it into _shown, and the model reads its rows from there.
 * Changing actions write to the store and leave the list alone; the subscription made in init()
 * then repeats the last query. The selection is a separate list of ids with an on or off mark, and
 * sortItem() empties it except during a multiple deletion. Store, share and import errors end as
 * toasts, not as exceptions for the page.
 */
#include "page/rules/manage_site_controller.h"

#include "database/site_rule_manage.h"
#include "exchange/rule_import.h"
#include "exchange/rule_share.h"
#include "platform/launcher.h"
#include "utils/clock.h"
#include "utils/hash.h"
#include "utils/random.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>

namespace {

QPointer<ManageSiteController>& registered() {
    // Holds the controller constructed last; as a QPointer it does not own it.
    static QPointer<ManageSiteController> controller;
    return controller;
}

void toastError(std::exception_ptr error) { Utils::toast(QStringLiteral("错误!") + TaskErrors::describe(error)); }

// A store that the list does not wait for; the list shows the stored state after its notice.
void storeLater(SiteRule rule) {
    // The coroutine uses no controller, so a store that has begun does not depend on the page
    // staying open.
    launch([](SiteRule changed) -> Task<> {
        try {
            co_await SiteRuleManage::update(std::move(changed));
        } catch (const std::exception&) {
            toastError(std::current_exception());
        }
    }(std::move(rule)));
}

}  // namespace

QString siteManageTypeLabel(SiteManageType type) {
    switch (type) {
        case SiteManageType::all: return QStringLiteral("全部");
        case SiteManageType::manga: return QStringLiteral("漫画");
        case SiteManageType::audio: return QStringLiteral("音频");
        case SiteManageType::video: return QStringLiteral("视频");
        case SiteManageType::rss: return QStringLiteral("RSS");
        case SiteManageType::novel: return QStringLiteral("文字");
        case SiteManageType::enable: return QStringLiteral("启用");
        case SiteManageType::disable: return QStringLiteral("禁用");
    }
    return {};
}

QString toString(SiteManageType type) {
    // Indexed by the enumerator's value, so the order here must match the enum: index 3 gives
    // "SiteManageType.video".
    static const char* const names[] = {"all", "manga", "audio", "video", "rss", "novel", "enable", "disable"};
    return QStringLiteral("SiteManageType.") + QString::fromLatin1(names[int(type)]);
}

bool siteManageTypeShows(SiteManageType type, const SiteRule& rule) {
    // A rule without the field counts as enabled. The type filters want an enabled rule: a
    // disabled comic shows under "all" and "disable" but not under "manga".
    const bool enabled = rule.enable.value_or(true);
    const auto ofType = [&](std::int64_t code) { return enabled && rule.siteType == code; };
    switch (type) {
        case SiteManageType::all: return true;
        case SiteManageType::manga: return ofType(SiteType::comic);
        case SiteManageType::audio: return ofType(SiteType::audio);
        case SiteManageType::video: return ofType(SiteType::video);
        case SiteManageType::rss: return ofType(SiteType::rss);
        case SiteManageType::novel: return ofType(SiteType::novel);
        case SiteManageType::enable: return enabled;
        case SiteManageType::disable: return !enabled;
    }
    return false;
}

// ---- model ----

SiteRuleListModel::SiteRuleListModel(ManageSiteController* controller)
    : QAbstractListModel(controller), _controller(controller) {}

int SiteRuleListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(_controller->shownRules().size());
}

QVariant SiteRuleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SiteRule& rule = _controller->shownRules()[size_t(index.row())];
    switch (role) {
        case TitleRole: {
            const QString name = rule.siteName.value_or(QString());
            // An unset optional does not equal false, so only a rule switched off explicitly gets
            // the prefix.
            return rule.enable == false ? QStringLiteral("(已禁用)") + name : name;
        }
        case HostRole: return rule.host.value_or(QString());
        case EnabledRole: return rule.enable.value_or(true);
        case LockedRole: return rule.isLocked();
        case PinnedRole: return rule.topTime.has_value();
        case SelectedRole: return _controller->isSelected(rule);
        case LetterRole: return _controller->leadingOf(rule).letter;
        case BackgroundRole: return _controller->leadingOf(rule).background;
        case ForegroundRole: return _controller->leadingOf(rule).foreground;
        default: return {};
    }
}

// ---- controller ----

ManageSiteController::ManageSiteController(QObject* parent) : QObject(parent), _model(new SiteRuleListModel(this)) {
    registered() = this;
}

ManageSiteController::~ManageSiteController() {
    QObject::disconnect(_subscription);
    // A newer controller may have registered since; its entry must survive the end of this one.
    if (registered() == this) registered() = nullptr;
}

ManageSiteController* ManageSiteController::instance() { return registered(); }

void ManageSiteController::init() {
    // init() also serves as the retry after an error. Dropping the old subscription first keeps
    // one change from reloading the list twice.
    QObject::disconnect(_subscription);
    Store::Collection<SiteRule>* rules = SiteRuleManage::collection();
    if (!rules) {
        _loadError = QStringLiteral("数据库未打开");
        _loading = false;
        Q_EMIT loadingChanged(false);
        return;
    }
    _loadError.reset();
    // The callback reads _lastSearch when it runs, so a change in the store keeps the search that
    // is current then.
    _subscription = rules->watch(this, [this] { getRulesByName(_lastSearch); }, true);
    _loading = false;
    Q_EMIT loadingChanged(false);
}

bool ManageSiteController::isSelected(const SiteRule& rule) const {
    for (const auto& [id, on] : _selection)
        if (id == keyOf(rule)) return on;
    // An id without an entry counts as not selected, just like one whose mark is off.
    return false;
}

RuleLeading ManageSiteController::leadingOf(const SiteRule& rule) const {
    const auto found = _leadings.constFind(keyOf(rule));
    return found != _leadings.constEnd() ? *found : RuleLeading::defaultRuleLeading(rule);
}

void ManageSiteController::getRulesByName(std::optional<QString> text) {
    // Noted even when there is no collection yet, so the watch set up later starts from this text.
    _lastSearch = text;
    Store::Collection<SiteRule>* rules = SiteRuleManage::collection();
    if (!rules) return;
    // Trimming serves the test for blanks only; the query takes the text as typed and matches any
    // of the three fields.
    if (text && !text->trimmed().isEmpty()) {
        using namespace SiteRuleQueryFilter;
        _found = rules->where(siteNameContains(*text) || hostContains(*text) || descContains(*text));
    } else {
        _found = rules->all();
    }
    sortItem();
}

void ManageSiteController::sortItem() {
    sortRuleList(_found);
    // Marks do not outlive a new search, filter or store change. While deleteSelect() runs they
    // stay, because each removal can bring a reload through the watch.
    if (!_deleting) _selection.clear();
    std::vector<SiteRule> taken;
    for (const SiteRule& rule : _found) {
        if (!siteManageTypeShows(_filter, rule)) continue;
        // The leading is made once per key and then reused by later reloads.
        if (!_leadings.contains(keyOf(rule))) _leadings.insert(keyOf(rule), RuleLeading::defaultRuleLeading(rule));
        taken.push_back(rule);
    }
    // The model reads _shown directly, so the swap must lie between begin and end. The new list is
    // built beforehand to keep that span short.
    _model->beginResetModel();
    _shown = std::move(taken);
    _model->endResetModel();
    Q_EMIT rulesChanged();
    Q_EMIT selectionChanged();
}

void ManageSiteController::select(SiteManageType type) {
    _filter = type;
    Q_EMIT filterChanged(type);
    // A new filter needs no query, since _found still holds everything the search gave.
    sortItem();
}

void ManageSiteController::setSelection(std::vector<std::pair<QString, bool>> selection) {
    _selection = std::move(selection);
    // With no rows the last index would be row -1, so the model's signal is left out.
    if (!_shown.empty())
        Q_EMIT _model->dataChanged(_model->index(0), _model->index(int(_shown.size()) - 1),
                                   {SiteRuleListModel::SelectedRole});
    Q_EMIT selectionChanged();
}

void ManageSiteController::setSelectMode(bool on) {
    if (_selectMode == on) return;
    _selectMode = on;
    // Leaving select mode drops every mark before the mode's signal goes out.
    if (!on) setSelection({});
    Q_EMIT selectModeChanged(on);
}

// The first call adds an entry that is on; a second one turns it off but leaves it in the list.
// The selection is then not empty, which deleteSelect() and markedRules() tell from no selection
// at all.
void ManageSiteController::toogleSelect(const SiteRule& rule) {
    auto selection = _selection;
    const auto found =
        std::find_if(selection.begin(), selection.end(), [&](const auto& entry) { return entry.first == keyOf(rule); });
    if (found == selection.end())
        selection.emplace_back(keyOf(rule), true);
    else
        found->second = !found->second;
    setSelection(std::move(selection));
}

// Gives each shown rule an entry, off where it is new, and leaves present marks as they are.
// selectAll() and selectInvert() need this because they walk the entries, not the rules.
void ManageSiteController::initSelect() {
    auto selection = _selection;
    for (const SiteRule& rule : _shown) {
        const bool known = std::any_of(selection.begin(), selection.end(),
                                       [&](const auto& entry) { return entry.first == keyOf(rule); });
        if (!known) selection.emplace_back(keyOf(rule), false);
    }
    setSelection(std::move(selection));
}

void ManageSiteController::selectAll() {
    initSelect();
    auto selection = _selection;
    for (auto& entry : selection)
        if (shownById(entry.first)) entry.second = true;
    setSelection(std::move(selection));
}

// With A, B and C shown and only A marked, initSelect() adds B and C as off; the flip then leaves
// A off and B and C on.
void ManageSiteController::selectInvert() {
    initSelect();
    auto selection = _selection;
    for (auto& entry : selection) entry.second = !entry.second;
    setSelection(std::move(selection));
}

// The pointer leads into _shown and holds only until the next sortItem(). Null means that the rule
// is not in the filtered list.
const SiteRule* ManageSiteController::shownById(const QString& siteId) const {
    for (const SiteRule& rule : _shown)
        if (keyOf(rule) == siteId) return &rule;
    return nullptr;
}

Task<> ManageSiteController::deleteSelect() {
    if (_selection.empty()) {
        Utils::toast(QStringLiteral("请选择删除项目"));
        co_return;
    }
    // The record ids are gathered before the first wait, because the selection may change while
    // the removals run.
    std::vector<std::int64_t> doomed;
    for (const auto& [id, on] : _selection)
        if (on) doomed.push_back(recordIdHash(id));
    _deleting = true;
    try {
        // One removal after another; the first that throws ends the loop, and the rules after it
        // stay stored.
        for (const std::int64_t id : doomed) co_await whileAlive(this, SiteRuleManage::remove(id));
    } catch (const std::exception&) {
        toastError(std::current_exception());
    }
    _deleting = false;
    // Ends the marks that sortItem() kept during the deletion, also after a failure.
    setSelection({});
}

Task<> ManageSiteController::deleteRule(SiteRule rule) {
    try {
        co_await SiteRuleManage::remove(rule.recordId());
    } catch (const std::exception&) {
        toastError(std::current_exception());
    }
}

Task<> ManageSiteController::copyRule(SiteRule rule) {
    const std::int64_t now = Clock::nowMs();
    // The last three digits of the time tell copies apart by name: 1700000123456 gives the ending
    // "-副本456". They are not padded, so 007 becomes 7.
    const QString millis = QString::number(now % 1000);
    SiteRule copy = rule.copyWith({
        .createTime = now,
        .modifiedTime = now,
        .siteId = Random::uuidV4(),
        .siteName = rule.siteName.value_or(QString()) + QStringLiteral("-副本") + millis,
    });
    try {
        co_await SiteRuleManage::update(std::move(copy));
    } catch (const std::exception&) {
        toastError(std::current_exception());
    }
}

void ManageSiteController::toggleTop(const SiteRule& rule) {
    // topTime is both the pin and its time: reset means not pinned, and pinning again sets a new
    // time. The shown rule stays as it is until the store's notice.
    SiteRule changed = rule;
    if (changed.topTime)
        changed.topTime.reset();
    else
        changed.topTime = Clock::nowMs();
    storeLater(std::move(changed));
}

void ManageSiteController::setEnabled(const SiteRule& rule, bool enabled) {
    storeLater(rule.copyWith({.enable = enabled}));
}

Task<> ManageSiteController::deleteAll() {
    try {
        co_await SiteRuleManage::clear();
    } catch (const std::exception&) {
        toastError(std::current_exception());
    }
}

QString ManageSiteController::copyText(const SiteRule& rule) {
    Json object = Json::object();
    // The rule lies under its name, or under "空" without one. This is the shape the import dialog
    // reads, where each value of the object becomes a rule.
    object[toStd(rule.siteName.value_or(QStringLiteral("空")))] = rule.toJson();
    return JsonText::dumpQ(object);
}

// None means that nothing was ever marked, and share() then takes the whole shown list. Entries
// that are all off give an empty list instead, which is shared as such. Marked rules that the
// filter hides are left out.
std::optional<std::vector<SiteRule>> ManageSiteController::markedRules() const {
    if (_selection.empty()) return std::nullopt;
    std::vector<SiteRule> marked;
    for (const auto& [id, on] : _selection)
        if (const SiteRule* rule = shownById(id); on && rule) marked.push_back(*rule);
    return marked;
}

Task<std::optional<QString>> ManageSiteController::share(std::optional<std::vector<SiteRule>> rules, bool encrypt) {
    try {
        const QString path = co_await RuleShare::write(rules.value_or(_shown), encrypt);
        // Without a file manager the user still learns where the file lies.
        if (!Launcher::openFolder(RuleShare::folder())) Utils::toast(QStringLiteral("分享文件在: ") + path);
        co_return path;
    } catch (const std::exception&) {
        toastError(std::current_exception());
        co_return std::nullopt;
    }
}

std::optional<Json> ManageSiteController::importFromClipboard(const QString& text) {
    try {
        // Text that is no JSON gets the message of the first handler, which must stand before the
        // general one. Other failures are described by the second.
        return RuleImport::fromClipboard(text);
    } catch (const JsonText::ParseError&) {
        Utils::toast(QStringLiteral("错误!格式不正确,请确保剪辑版内容为JSON格式"));
    } catch (const std::exception&) {
        toastError(std::current_exception());
    }
    return std::nullopt;
}

Task<std::optional<Json>> ManageSiteController::importRuleWithLocal(QString path) {
    if (path.isEmpty()) {
        Utils::toast(QStringLiteral("未选择文件"));
        co_return std::nullopt;
    }
    try {
        // Awaited inside the try block, so an error raised while the file is read ends in the
        // toast below and not in the caller.
        co_return co_await RuleImport::fromFile(path);
    } catch (const std::exception&) {
        toastError(std::current_exception());
        co_return std::nullopt;
    }
}
