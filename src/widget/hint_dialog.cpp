/*
 * Builds a confirmation dialog around the caller's widget, waits for its answer and then runs the
 * callback.
 */
#include "widget/hint_dialog.h"

#include "widget/dialog.h"
#include "widget/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Utils {

Task<bool> showHintDialog(QWidget* context, QWidget* content, std::optional<QString> text,
                          std::function<void()> onConfirm, std::function<bool()> check) {
    auto* dialog = new Dialog(context, QStringLiteral("添加书签"));
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* column = new QWidget(scroll);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::unit);
    if (text) {
        auto* label = new QLabel(column);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(*text);
        label->setFont(Theme::font(TextStyle::Body));
        layout->addWidget(label);
    }
    layout->addWidget(content);
    scroll->setWidget(column);
    // Comes after setWidget, because QScrollArea switches the background fill on for the widget it
    // is given.
    column->setAutoFillBackground(false);  // the dialog's surface shows through
    scroll->viewport()->setAutoFillBackground(false);
    dialog->body()->addWidget(scroll);
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
    // An empty `check` counts as passed.
    QPushButton* confirm =
        dialog->addButton(QStringLiteral("确定"), ButtonVariant::Filled, 1, [check] { return !check || check(); });
    // The task is kept instead of awaited at once, so the confirming button can take the focus
    // before this coroutine suspends.
    Task<int> result = dialog->exec();
    confirm->setFocus();
    // Cancelling gives 0 and dismissing -1, so both are false. The dialog may be deleted from here
    // on and must not be used.
    const bool confirmed = co_await std::move(result) == 1;
    if (confirmed && onConfirm) onConfirm();
    co_return confirmed;
}

}  // namespace Utils
