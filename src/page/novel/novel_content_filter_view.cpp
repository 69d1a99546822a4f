/*
 * Shows the stored filters as a list, or a hint when there are none, and lets the user change
 * them. Changes go to the controller's static functions with a copy of the record, not into the
 * model. The list is refilled in reload, which runs once at construction and again on each
 * filtersChanged. Adding and editing share one dialog coroutine, edit, which has to allow for the
 * page being closed while it waits.
 */
#include "page/novel/novel_content_filter_view.h"

#include "page/novel/content_filter_controller.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/dialog.h"
#include "widget/page_frame.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// The swap has to lie between the two reset calls, as views drop their indexes, selection
// included, on a reset.
void FilterListModel::setFilters(std::vector<NovelContentFilter> filters) {
    beginResetModel();
    _filters = std::move(filters);
    endResetModel();
}

int FilterListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_filters.size()); }

// A filter without an enable value counts as on. A pinned, switched-off filter "foo" with no
// replacement reads "📌 foo  →  （删除）  · 已停用".
QVariant FilterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const NovelContentFilter& filter = _filters[size_t(index.row())];
    const bool on = filter.enable.value_or(true);
    switch (role) {
        case Qt::DisplayRole: {
            QString text = filter.src.value_or(QString()) + QStringLiteral("  →  ") +
                           (filter.to.value_or(QString()).isEmpty() ? QStringLiteral("（删除）") : *filter.to);
            if (filter.topTime) text.prepend(QStringLiteral("📌 "));
            if (!on) text += QStringLiteral("  · 已停用");
            // The dialog checks only what is saved through it, so a stored expression is compiled
            // again here and marked when it is invalid.
            if (!QRegularExpression(filter.src.value_or(QString())).isValid()) text += QStringLiteral("  · 表达式无效");
            return text;
        }
        case Qt::ForegroundRole: return Theme::color(on ? ColorRole::OnSurface : ColorRole::Outline);
        case Qt::ToolTipRole: return filter.src.value_or(QString());
        default: return {};
    }
}

NovelContentFilterView::NovelContentFilterView(std::optional<QString> filter, QWidget* parent)
    : Page(parent),
      _controller(new ContentFilterController(this)),
      _model(new FilterListModel(this)),
      _list(new QListView(this)),
      _empty(new StatusView(this)),
      _body(new QStackedWidget(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("内容过滤"));
    IconButton* add = frame.bar->addAction(QStringLiteral("add"), QStringLiteral("添加过滤"));
    connect(add, &QAbstractButton::clicked, this, [this] { launch(edit(std::nullopt)); });
    _list->setModel(_model);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setUniformItemSizes(true);
    _list->setSpacing(4);
    _list->viewport()->setAutoFillBackground(false);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, which is why both indexAt and mapToGlobal work on
    // the viewport. A click on empty space finds no valid index and opens no menu.
    connect(_list, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = _list->indexAt(at);
        if (index.isValid()) openRowMenu(index.row(), _list->viewport()->mapToGlobal(at));
    });
    connect(_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { launch(edit(_model->filter(index.row()))); });
    _empty->showEmpty(QStringLiteral("还没有过滤规则\n过滤规则会把正文中匹配的文字替换掉"),
                      QStringLiteral("filter_alt"), QStringLiteral("添加过滤"));
    connect(_empty, &StatusView::actionTriggered, this, [this] { launch(edit(std::nullopt)); });
    _body->addWidget(_empty);
    _body->addWidget(_list);
    frame.content->addWidget(_body, 1);
    connect(_controller, &ContentFilterController::filtersChanged, this, &NovelContentFilterView::reload);
    // The controller was built before the connection above, so the first fill cannot wait for its
    // signal.
    reload();
    // A text handed over from the reader opens the editor at once.
    if (filter && !filter->isEmpty())
        QTimer::singleShot(0, this, [this, text = *filter] { launch(edit(std::nullopt, text)); });
}

void NovelContentFilterView::reload() {
    _model->setFilters(_controller->filters());
    _body->setCurrentWidget(_model->rowCount() ? static_cast<QWidget*>(_list) : _empty);
}

void NovelContentFilterView::openRowMenu(int row, const QPoint& at) {
    // A copy, because popup returns at once and the model may be refilled while the menu is open;
    // the row number could then mean another filter.
    const NovelContentFilter filter = _model->filter(row);
    auto* menu = new QMenu(this);
    // The page is the menu's parent, so without this every menu opened would stay in memory until
    // the page goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("编辑")), &QAction::triggered, this,
            [this, filter] { launch(edit(filter)); });
    connect(menu->addAction(filter.topTime ? QStringLiteral("取消置顶") : QStringLiteral("置顶")), &QAction::triggered,
            this, [filter] { launch(ContentFilterController::togglePinned(filter)); });
    connect(menu->addAction(filter.enable.value_or(true) ? QStringLiteral("停用") : QStringLiteral("启用")),
            &QAction::triggered, this, [filter] { launch(ContentFilterController::toggleEnabled(filter)); });
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [filter] { launch(ContentFilterController::remove(filter)); });
    menu->popup(at);
}

// Without `old` the dialog adds a new filter, with it the record is edited. The page can be
// destroyed while the dialog is open, hence the guarded pointer that is tested after the wait.
Task<> NovelContentFilterView::edit(std::optional<NovelContentFilter> old, QString prefill) {
    const QPointer<NovelContentFilterView> self(this);
    auto* dialog = new Dialog(this, old ? QStringLiteral("编辑过滤") : QStringLiteral("添加过滤"));
    auto* source = new QLineEdit(dialog);
    source->setPlaceholderText(QStringLiteral("要替换的文字（正则表达式）"));
    // Prefilled text is meant literally, so it is escaped: "a.b" becomes "a\.b" and does not match
    // "axb". A stored source is already an expression, and escaping it again would change what it
    // matches.
    source->setText(old ? old->src.value_or(QString()) : QRegularExpression::escape(prefill));
    auto* target = new QLineEdit(dialog);
    target->setPlaceholderText(QStringLiteral("替换为（留空即删除）"));
    if (old) target->setText(old->to.value_or(QString()));
    auto* problem = new QLabel(dialog);
    // Plain text keeps a reason that contains "<" from being read as markup.
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    QPalette palette = problem->palette();
    palette.setColor(QPalette::WindowText, Theme::color(ColorRole::Error));
    problem->setPalette(palette);
    problem->hide();
    dialog->body()->addWidget(source);
    dialog->body()->addWidget(target);
    dialog->body()->addWidget(problem);
    constexpr int save = 1;
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, Dialog::dismissed);
    // The text is checked at the moment of saving; a bad expression shows its reason in the label
    // and makes the callback return false.
    dialog->addButton(QStringLiteral("保存"), ButtonVariant::Filled, save, [source, problem] {
        const std::optional<QString> why = ContentFilterController::problemOf(source->text());
        problem->setText(why.value_or(QString()));
        problem->setVisible(why.has_value());
        return !why;
    });
    QString src, to;
    // The fields belong to the dialog, so their text is copied while it reports its end, not read
    // from them after the wait.
    connect(dialog, &Dialog::finished, dialog, [&, source, target](int) {
        src = source->text();
        to = target->text();
    });
    source->setFocus();
    // The wait comes first and the page is tested after it; a dismissed dialog or a vanished page
    // stores nothing.
    if (co_await dialog->exec() != save || !self) co_return;
    if (old)
        co_await ContentFilterController::edit(*old, src, to);
    else
        co_await ContentFilterController::add(src, to);
}
