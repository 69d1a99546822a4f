/*
 * Floats a button column over its host without joining the host's layout, so it has to place
 * itself: adding or clearing buttons, and a resize or layout request of the host, end in place().
 */
#include "page/rule_editor/floating_buttons.h"

#include "widget/buttons.h"

#include <QEvent>
#include <QVBoxLayout>

FloatingButtons::FloatingButtons(QWidget* host) : QWidget(host) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    host->installEventFilter(this);
    place();
}

QPushButton* FloatingButtons::addButton(const QString& text, std::function<void()> clicked) {
    QPushButton* button = makeButton(text, ButtonVariant::Tonal, this);
    connect(button, &QPushButton::clicked, this, std::move(clicked));
    layout()->addWidget(button);
    button->show();  // at once, not when the layout gets round to it
    place();
    return button;
}

void FloatingButtons::clear() {
    while (QLayoutItem* item = layout()->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so both are deleted.
        delete item->widget();
        delete item;
    }
    place();
}

bool FloatingButtons::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) place();
    return QWidget::eventFilter(watched, event);
}

void FloatingButtons::place() {
    auto* host = parentWidget();
    // The size is settled first because the position is counted from it: a column 100 wide in a
    // host 400 wide gets x = 280.
    adjustSize();
    move(host->width() - width() - 20, host->height() - height() - 80);
    raise();
}
