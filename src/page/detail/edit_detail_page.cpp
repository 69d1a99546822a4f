/*
 * Shows a work's editable fields as settings rows and lets each one be rewritten through a pushed
 * editor page. A key string ties the parts together: the row table supplies it, fieldText reads
 * the work by it and applyField writes by it. A click on a row waits for the editor's result, puts
 * it into the shared SearchItem and refreshes every row. The change is made on the object in
 * memory; storing it is not done here.
 */
#include "page/detail/edit_detail_page.h"

#include "widget/app_bar.h"
#include "widget/page_frame.h"
#include "widget/settings_list.h"

#include <QVBoxLayout>

namespace {

struct FieldRow {
    const char* label;
    const char* key;
    const char* icon;
};
// Each key must be one that fieldText and applyField compare against; with an unknown key the row
// reads as empty and an edit changes nothing.
constexpr FieldRow fieldRows[] = {
    {"名称(name)", "name", "title"},       {"详情地址(detailUrl)", "detailUrl", "link"},
    {"封面地址(cover)", "cover", "image"}, {"简介(desc)", "desc", "notes"},
    {"分类(tags)", "tags", "sell"},        {"作者(author)", "author", "person"},
};

// Blank parts are dropped, but kept parts are not trimmed: "a| |b " gives "a" and "b ".
QStringList splitBars(const QString& text) {
    QStringList kept;
    for (const QString& part : text.split(QLatin1Char('|')))
        if (!part.trimmed().isEmpty()) kept << part;
    return kept;
}

}  // namespace

EditDetailPage::EditDetailPage(std::shared_ptr<SearchItem> work, QWidget* parent)
    : Page(parent), _work(std::move(work)) {
    const PageFrame frame = makePageFrame(this, _work->name.value_or(QString()), true, true);
    _bar = frame.bar;
    auto* section = new SettingsSection(QString(), frame.contentWidget);
    for (const FieldRow& field : fieldRows) {
        const QString key = QString::fromUtf8(field.key);
        const QString label = QString::fromUtf8(field.label);
        SettingsRow* row = section->addRow(QString::fromUtf8(field.icon), label);
        connect(row, &SettingsRow::clicked, this, [this, key] { edit(key); });
        _rows.emplace_back(key, row);
    }
    frame.content->addWidget(section);
    frame.content->addStretch(1);
    showValues();
}

QString EditDetailPage::fieldText(const SearchItem& work, const QString& key) {
    if (key == u"name") return work.name.value_or(QString());
    if (key == u"detailUrl") return work.url.value_or(QString());
    if (key == u"cover") return work.cover.value_or(QString());
    if (key == u"desc") return work.description.value_or(QString());
    if (key == u"tags") return work.tags.value_or(QStringList()).join(QLatin1Char('|'));
    if (key == u"author") return work.author.value_or(QStringList()).join(QLatin1Char('|'));
    return {};
}

// An empty text is stored for the four plain fields, which leaves them set but empty. For tags and
// authors an empty text is ignored, and "a||b" stores the two entries a and b.
void EditDetailPage::applyField(SearchItem& work, const QString& key, const QString& text) {
    if (key == u"name")
        work.name = text;
    else if (key == u"detailUrl")
        work.url = text;
    else if (key == u"cover")
        work.cover = text;
    else if (key == u"desc")
        work.description = text;
    else if ((key == u"tags" || key == u"author") && !text.isEmpty())
        (key == u"tags" ? work.tags : work.author) = splitBars(text);
}

void EditDetailPage::showValues() {
    _bar->setTitle(_work->name.value_or(QString()));
    for (const auto& [key, row] : _rows) {
        const QString text = fieldText(*_work, key);
        // simplified() folds line breaks and runs of spaces, so that a long description stays on
        // one line; the tooltip keeps the full text.
        row->setValueText(text.simplified().left(40));
        row->setToolTip(text);
    }
}

// The coroutine takes the page and key as parameters, because parameters are copied into its
// frame, while lambda captures would be gone after the first suspension.
void EditDetailPage::edit(const QString& key) {
    // The full-screen field editor, which returns the edited text when "完成" is pressed.
    launch([](QPointer<EditDetailPage> page, QString key) -> Task<> {
        Navigator* navigator = Navigator::main();
        if (!navigator || !page) co_return;
        const QVariant result = co_await navigator->pushForResult(
            QStringLiteral("/manageSite/editSite/editInput"),
            {{QStringLiteral("ruleRowType"), key}, {QStringLiteral("content"), fieldText(*page->_work, key)}});
        // The page may have been closed during the wait, which leaves the QPointer null. A result
        // that holds no text changes nothing.
        if (!page || !result.canConvert<QString>() || result.isNull()) co_return;
        applyField(*page->_work, key, result.toString());
        page->showValues();
    }(this, key));
}
