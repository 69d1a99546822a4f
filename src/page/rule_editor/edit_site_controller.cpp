/*
 * Keeps one working copy of a site rule and takes edits into it: the apply methods, the cookie
 * merge and the discover page operations change the copy, mark it changed and, where a view has to
 * redraw, emit a signal. `_canPop` tells whether anything is unsaved, while `_revision` counts the
 * changes. save() checks the copy, writes a snapshot of it and compares the count to learn whether
 * the snapshot is still current. The constructor fills in missing sections first, because later
 * code dereferences some of them unchecked.
 */
#include "page/rule_editor/edit_site_controller.h"

#include "database/site_rule_manage.h"
#include "utils/clock.h"
#include "utils/toast.h"

#include <QPointer>
#include <nlohmann/json.hpp>

namespace {

// A QPointer turns null by itself when its controller is destroyed, so current() cannot return a
// dangling pointer.
QPointer<EditSiteTabController>& registered() {
    static QPointer<EditSiteTabController> instance;
    return instance;
}

// Every section the forms edit, created empty where the rule lacks it; a new content section preloads.
void addMissingSections(SiteRule& rule) {
    if (!rule.searchRule) rule.searchRule = SearchRule{};
    if (!rule.recommendRule) rule.recommendRule = RecommendRule{};
    if (!rule.detailRule) rule.detailRule = DetailRule{};
    if (!rule.chapterRule) rule.chapterRule = ChapterRule{};
    if (!rule.contentRule) {
        rule.contentRule = ContentRule{};
        rule.contentRule->preLoad = true;
    }
    // discoverCount() and the page operations dereference this list without a test, so it must
    // exist even when it has no pages.
    if (!rule.discoverRules) rule.discoverRules.emplace();
    // A page that came in without a list rule gets an empty one to edit.
    for (DiscoverRule& page : *rule.discoverRules)
        if (!page.searchRule) page.searchRule = SearchRule{};
}

}  // namespace

// Moving the rule out of the optional leaves has_value() true, so `_stored` is still right
// although `_rule` is initialised first. The sections are added directly, without markChanged(),
// so a freshly opened rule can be left without a question.
EditSiteTabController::EditSiteTabController(std::optional<SiteRule> rule, QObject* parent)
    : QObject(parent),
      _rule(rule ? std::move(*rule) : SiteRule::create()),
      _stored(rule.has_value()),
      _params(std::make_shared<Json>(Json::object())) {
    addMissingSections(_rule);
    registered() = this;
}

EditSiteTabController::~EditSiteTabController() {
    // A later editor may have registered itself in the meantime; the comparison keeps the end of
    // an older one from clearing that entry.
    if (registered() == this) registered() = nullptr;
}

EditSiteTabController* EditSiteTabController::current() { return registered(); }

void EditSiteTabController::setCanPop(bool canPop) {
    if (canPop == _canPop) return;
    _canPop = canPop;
    Q_EMIT canPopChanged(canPop);
}

void EditSiteTabController::markChanged() {
    // Counts even when the copy is already marked changed: save() needs to notice a further edit,
    // which `_canPop` alone would not show.
    ++_revision;
    setCanPop(false);
}

void EditSiteTabController::checkChange(const QString& before, const QString& after) {
    // Typing a text back to its earlier value counts as another change and does not restore the
    // unchanged state.
    if (before != after) markChanged();
}

void EditSiteTabController::setCurrentIndex(int index) {
    // The page answers currentIndexChanged by setting the tab bar, which reports back here; the
    // test for an equal index ends that circle.
    if (index == _currentIndex) return;
    _currentIndex = index;
    Q_EMIT currentIndexChanged(index);
}

std::optional<int> EditSiteTabController::debugType() const {
    // With the discover tab at 2, tab 1 gives step 0, tab 3 gives step 2 and tab 6 gives step 5;
    // step 1 is never returned.
    if (_currentIndex <= 0 || _currentIndex == discoverTab) return std::nullopt;
    return _currentIndex - 1;
}

void EditSiteTabController::changed() { Q_EMIT ruleChanged(); }

void EditSiteTabController::applyEdited(Text& field, const std::optional<QString>& edited) {
    if (!edited) return;
    // An unset field compares as empty text, so an empty result marks no change, yet the field
    // then holds an empty text instead of none.
    checkChange(field.value_or(QString()), *edited);
    field = *edited;
    changed();
}

// Emits no ruleChanged, unlike applyEdited: the typed text already stands in its field, and the
// forms need not be refilled at each keystroke.
void EditSiteTabController::applyTyped(Text& field, const QString& typed) {
    checkChange(field.value_or(QString()), typed);
    field = typed;
}

void EditSiteTabController::applyLevel(const QString& typed) {
    // Compares texts, not numbers: with level 5, typing "05" marks a change although the parsed
    // level stays 5.
    checkChange(QString::number(_rule.level.value_or(0)), typed);
    _rule.level = parseLevel(typed);
    changed();
}

// The sign is taken off before the base is chosen, so " -0x10 " becomes "0x10", then "10" in base
// 16, and returns -16. "--5" and "1 2" fail the digit test and return 0; empty text and a number
// too large for 64 bits fail in toLongLong and return 0 too.
std::int64_t EditSiteTabController::parseLevel(const QString& text) {
    QString digits = text.trimmed();
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.front() == u'-';
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    }
    bool ok = false;
    // Digits only: QString's own parser would take a second sign or blanks inside.
    for (const QChar c : digits)
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))) return 0;
    const qlonglong value = digits.toLongLong(&ok, base);
    if (!ok) return 0;
    return negative ? -value : value;
}

void EditSiteTabController::applyFlag(Bool& field, bool on) {
    if (field != on) markChanged();
    field = on;
    changed();
}

void EditSiteTabController::applyChoice(Int& field, std::int64_t value) {
    if (field != value) markChanged();
    field = value;
    changed();
}

// Starts from an empty object when no headers are set. All checks come before the first write, so
// a refusal leaves the rule and its change mark alone. For example, {"Age": 1} is refused because
// its value is no text.
bool EditSiteTabController::mergeLoginCookie(const QString& cookie) {
    Json headers = Json::object();
    const QString text = _rule.httpHeaders.value_or(QString());
    if (!text.isEmpty()) {
        try {
            headers = JsonText::parse(text);
        } catch (const std::exception&) {
            // Null is no object, so text that fails to parse takes the same refusal below as JSON
            // of the wrong shape.
            headers = nullptr;
        }
        bool texts = headers.is_object();
        if (texts)
            for (const auto& [name, value] : headers.items()) texts = texts && value.is_string();
        if (!texts) {
            Utils::toast(QStringLiteral("登录Cookie未能写入请求头:请求头不是JSON对象"));
            return false;
        }
    }
    headers["Cookie"] = cookie.toStdString();  // an existing "Cookie" keeps its place
    _rule.httpHeaders = JsonText::dumpQ(headers);
    markChanged();
    changed();
    return true;
}

int EditSiteTabController::discoverCount() const { return int(_rule.discoverRules->size()); }

void EditSiteTabController::addDiscoverPage(const QString& name) {
    DiscoverRule page;
    page.name = name;
    // Read before the push, so the new page gets the position it will have: with three pages,
    // index 3.
    page.index = discoverCount();
    page.searchRule = SearchRule{};
    _rule.discoverRules->push_back(std::move(page));
    markChanged();
    Q_EMIT discoverChanged();
}

void EditSiteTabController::copyDiscoverPage(int position, const QString& name) {
    if (position < 0 || position >= discoverCount()) return;
    DiscoverRule copy = (*_rule.discoverRules)[size_t(position)].copyWith();
    copy.index = discoverCount();
    copy.name = name;
    _rule.discoverRules->push_back(std::move(copy));
    markChanged();
    Q_EMIT discoverChanged();
}

void EditSiteTabController::deleteDiscover(int position) {
    if (position < 0 || position >= discoverCount()) return;
    _rule.discoverRules->erase(_rule.discoverRules->begin() + position);
    markChanged();
    Q_EMIT discoverChanged();
}

void EditSiteTabController::moveDiscover(int from, int to) {
    const int count = discoverCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    auto& pages = *_rule.discoverRules;
    DiscoverRule moved = std::move(pages[size_t(from)]);
    pages.erase(pages.begin() + from);
    // `to` counts in the list after the removal. Moving 0 to 2 in A, B, C first leaves B, C and
    // then inserts at 2, giving B, C, A; no correction for moving down is needed.
    pages.insert(pages.begin() + to, std::move(moved));
    markChanged();
    Q_EMIT discoverChanged();
}

Task<bool> EditSiteTabController::save() {
    const std::int64_t level = _rule.level.value_or(0);
    if (level > 100000 || level < 0) {
        Utils::toast(QStringLiteral("错误!优先级最大范围为100000,最小范围为0"));
        co_return false;
    }
    if (_rule.host.value_or(QString()).isEmpty()) {
        Utils::toast(QStringLiteral("host不能为空"));
        co_return false;
    }
    if (_rule.siteName.value_or(QString()).isEmpty()) {
        Utils::toast(QStringLiteral("siteName不能为空"));
        co_return false;
    }
    if (Store::Collection<SiteRule>* rules = SiteRuleManage::collection()) {
        using namespace SiteRuleQueryFilter;
        for (const SiteRule& stored : rules->where(siteNameEqualTo(*_rule.siteName) && hostEqualTo(*_rule.host))) {
            // The rule's own stored entry matches its name and host as well; comparing ids lets it
            // be saved again.
            if (stored.siteId != _rule.siteId) {
                Utils::toast(QStringLiteral("失败!此站点已存在"));
                co_return false;
            }
        }
    }
    // The write gets its own copy, so the forms can go on editing `_rule` during the await. The
    // new time reaches `_rule` after success, so a failed save leaves the old one.
    SiteRule written = _rule;
    written.modifiedTime = Clock::nowMs();
    const quint64 revision = _revision;
    try {
        co_await whileAlive(this, SiteRuleManage::update(written));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("保存失败!") + QString::fromUtf8(error.what()));
        co_return false;
    }
    _rule.modifiedTime = written.modifiedTime;
    _stored = true;
    // Edits made while the write ran are not in it.
    if (_revision == revision) setCanPop(true);
    Utils::toast(QStringLiteral("保存成功"));
    co_return true;
}
