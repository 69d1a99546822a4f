/*
 * Shows the search settings as a dialog of rows, built from one static table in which an entry
 * pairs its labels with the settings field it edits. A click opens a menu of the labels; the
 * picked index is written through GlobalSearchController, then refresh() reads the stored values
 * back into the rows. A row and its table entry share the same index, so the two lists must stay
 * in step.
 */
#include "page/search/search_option_page.h"

#include "model/site_rule.h"
#include "page/search/global_search_controller.h"
#include "widget/settings_list.h"
#include "widget/theme.h"

#include <QMenu>
#include <QVBoxLayout>

namespace {

// E(i) turns 0 to count - 1 into enumerators, so a label's position is the enumerator's integer
// value, the number that choose() stores.
template <class E>
QStringList labelsOf(int count, auto labelOf) {
    QStringList labels;
    for (int i = 0; i < count; ++i) labels << labelOf(E(i));
    return labels;
}

}  // namespace

const std::vector<SearchOptionPage::Option>& SearchOptionPage::options() {
    // Built on first use and kept for the program's life, so references into it stay valid.
    static const std::vector<Option> table{
        {QStringLiteral("搜索范围"), QStringLiteral("travel_explore"),
         labelsOf<SearchScope>(2, [](SearchScope v) { return label(v); }), &AppDataUnique::searchScope},
        {QStringLiteral("搜索类型"), QStringLiteral("category"),
         labelsOf<SearchSiteRuleType>(6, [](SearchSiteRuleType v) { return label(v); }), &AppDataUnique::sourceType},
        {QStringLiteral("结果过滤"), QStringLiteral("filter_alt"),
         labelsOf<SearchOption>(3, [](SearchOption v) { return label(v); }), &AppDataUnique::searchFilter},
        {QStringLiteral("显示类型"), QStringLiteral("view_module"),
         labelsOf<DisplayType>(8, [](DisplayType v) { return displayTypeLabel(v); }),
         &AppDataUnique::searchDisplayType},
    };
    return table;
}

SearchOptionPage::SearchOptionPage(QWidget* host) : Dialog(host, QStringLiteral("搜索设置")) {
    body()->setSpacing(0);
    for (size_t i = 0; i < options().size(); ++i) {
        auto* row = new SettingsRow(options()[i].icon, options()[i].label, this);
        connect(row, &SettingsRow::clicked, this, [this, i] { openMenu(i); });
        body()->addWidget(row);
        _rows.push_back(row);
    }
    refresh();
}

// A stored index outside the label list falls back to the first entry: with two scope labels, 1
// stays 1, while 2 or -1 gives 0.
int SearchOptionPage::current(const Option& option) {
    const std::int64_t value = GlobalSearchController::searchSetting(option.setting);
    return value >= 0 && value < option.values.size() ? int(value) : 0;
}

void SearchOptionPage::choose(const Option& option, int index) {
    GlobalSearchController::setSearchSetting(option.setting, index);
}

void SearchOptionPage::refresh() {
    for (size_t i = 0; i < _rows.size(); ++i) _rows[i]->setValueText(options()[i].values.value(current(options()[i])));
}

void SearchOptionPage::openMenu(size_t row) {
    const Option& option = options()[row];
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int chosen = current(option);
    for (int i = 0; i < option.values.size(); ++i) {
        QAction* action = menu->addAction(option.values[i]);
        action->setCheckable(true);
        action->setChecked(i == chosen);
        // Captures the indexes by value, since this runs after openMenu() has returned.
        connect(action, &QAction::triggered, this, [this, row, i] {
            choose(options()[row], i);
            refresh();
        });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("返回"));
    SettingsRow* anchor = _rows[row];
    // The right edges meet: a row 400 wide and a menu 120 wide give x = 280.
    menu->popup(anchor->mapToGlobal(QPoint(anchor->width() - menu->sizeHint().width(), anchor->height())));
}

Task<> SearchOptionPage::show(QWidget* host) {
    auto* dialog = new SearchOptionPage(host);
    co_await dialog->exec();
}
