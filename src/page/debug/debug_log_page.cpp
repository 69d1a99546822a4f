/*
 * Shows the debug log as a list under a segment bar that picks the kind, with an empty notice in
 * place of the list when it has no rows. A choice in the bar goes to the controller, whose signal
 * then moves the bar and updates the body. Whatever changes the row count has to be followed by
 * showState, since the stacked widget does not watch the model. A click on a row opens its text in
 * a dialog.
 */
#include "page/debug/debug_log_page.h"

#include "page/debug/debug_log_controller.h"
#include "page/debug/segment_bar.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/dialog.h"
#include "widget/page_frame.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A row: the shortened text on one line, its time below.
class DebugLogDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The same height for any row, which the list's uniform item sizes depend on; paint fits two
    // lines into it.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {320, 8 * Theme::unit}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect row = option.rect;
        // Selection wins over hover: a row that is both gets the stronger tint of 0.12.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            painter->fillRect(row, Theme::overlay(Theme::color(ColorRole::Surface), Theme::color(ColorRole::OnSurface),
                                                  option.state & QStyle::State_Selected ? 0.12 : 0.08));
        const QRect inner = row.adjusted(2 * Theme::unit, Theme::unit, -2 * Theme::unit, -Theme::unit);
        const QFont title = Theme::font(TextStyle::Body);
        const QFont time = Theme::font(TextStyle::BodySmall);
        const QFontMetrics titleMetrics(title);
        painter->setFont(title);
        painter->setPen(Theme::color(ColorRole::OnSurface));
        const QRect titleBox(inner.left(), inner.top(), inner.width(), titleMetrics.height());
        // Line breaks and runs of blanks become single spaces, as the title is drawn on one line;
        // the elision then cuts it to the row's width.
        const QString line = index.data(DebugLogModel::TitleRole).toString().simplified();
        painter->drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(line, Qt::ElideRight, inner.width()));
        painter->setFont(time);
        painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
        painter->drawText(
            QRect(inner.left(), titleBox.bottom() + Theme::unit / 2, inner.width(), QFontMetrics(time).height()),
            Qt::AlignLeft | Qt::AlignVCenter, index.data(DebugLogModel::TimeRole).toString());
        painter->restore();
    }
};

}  // namespace

DebugLogPage::DebugLogPage(QWidget* parent) : Page(parent), _controller(new DebugLogController(this)) {
    const PageFrame frame = makePageFrame(this, QString());
    _segments = new SegmentBar({QStringLiteral("log"), QStringLiteral("warn"), QStringLiteral("error")}, frame.bar);
    frame.bar->setTitleWidget(_segments);
    QPushButton* clear = makeButton(QStringLiteral("清空"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(clear);

    _body = new QStackedWidget(frame.contentWidget);
    _list = new QListView(_body);
    _list->setModel(_controller->model());
    _list->setItemDelegate(new DebugLogDelegate(_list));
    _list->setUniformItemSizes(true);
    // Without tracking, the view gets no mouse moves while no button is pressed, and the hover
    // tint would not follow the pointer.
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    _status = new StatusView(_body);
    _status->showEmpty(QStringLiteral("暂无日志"), QStringLiteral("article"));
    _body->addWidget(_list);
    _body->addWidget(_status);
    frame.content->setContentsMargins(0, 0, 0, 0);
    frame.content->addWidget(_body, 1);

    connect(_segments, &SegmentBar::chosen, _controller, &DebugLogController::setSegmentValue);
    // The bar follows the controller, not the click itself, so it also stays right when the value
    // is set from elsewhere. The new kind may have an empty list, hence showState.
    connect(_controller, &DebugLogController::segmentValueChanged, this, [this](int value) {
        _segments->setCurrent(value);
        showState();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        _controller->clear();
        showState();
    });
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { openEntry(index.row()); });
    connect(_list, &QListView::activated, this, [this](const QModelIndex& index) { openEntry(index.row()); });
    showState();
}

void DebugLogPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Entries that a step still running added meanwhile.
    _controller->model()->reload();
    // Needed after the reload: a log that was empty before may have rows now, and the notice would
    // still cover the list.
    showState();
}

void DebugLogPage::showState() {
    // The cast gives both branches a common type; the two widget classes are unrelated to each
    // other.
    _body->setCurrentWidget(_controller->model()->rowCount() ? static_cast<QWidget*>(_list) : _status);
}

void DebugLogPage::openEntry(int row) {
    const QModelIndex index = _controller->model()->index(row, 0);
    // A row outside the list gives an invalid index and opens nothing.
    if (!index.isValid()) return;
    // Text and kind are taken now, so the dialog keeps showing and copying this entry even if the
    // log is cleared or another segment is chosen.
    const QString text = index.data(DebugLogModel::TextRole).toString();
    const DebugLogKind kind = _controller->model()->kind();
    auto* dialog = new Dialog(this, index.data(DebugLogModel::TimeRole).toString());
    auto* view = new QPlainTextEdit(dialog);
    view->setReadOnly(true);
    view->setPlainText(text);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setMinimumHeight(20 * Theme::unit);
    dialog->body()->addWidget(view);
    // Warnings and errors get no copy button; their text can still be selected by mouse or
    // keyboard.
    if (kind == DebugLogKind::Log)
        dialog->addButton(QStringLiteral("复制"), ButtonVariant::Text, 0, [text] {
            QApplication::clipboard()->setText(text);
            Utils::toast(QStringLiteral("已复制到剪辑版"));
            return false;
        });
    dialog->open();
}
