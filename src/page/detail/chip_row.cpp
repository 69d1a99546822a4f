#include "page/detail/chip_row.h"

#include "widget/controls.h"
#include "widget/theme.h"

#include <QLabel>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), _gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : _items) {
        const QSize hint = item->sizeHint();
        const int width = std::min(hint.width(), rect.width());
        if (x > rect.x() && x + width > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + _gap;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
        x += width + _gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

ChipRow::ChipRow(const QString& label, QWidget* parent) : QWidget(parent), _label(label) {
    new FlowLayout(this, Theme::unit);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    hide();
}

void ChipRow::setEntries(const QStringList& entries) {
    while (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    setVisible(!entries.join(QString()).trimmed().isEmpty());
    if (!isVisibleTo(parentWidget())) return;
    auto* label = new QLabel(_label, this);
    label->setFont(Theme::font(TextStyle::Label));
    label->setMinimumHeight(32);
    layout()->addWidget(label);
    for (const QString& entry : entries) {
        if (entry.trimmed().isEmpty()) continue;
        auto* chip = new Chip(entry, this, false);
        chip->setToolTip(entry);
        chip->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(chip, &QAbstractButton::clicked, this, [this, entry] { Q_EMIT entryClicked(entry); });
        connect(chip, &QWidget::customContextMenuRequested, this, [this, entry] { Q_EMIT entryCopyRequested(entry); });
        layout()->addWidget(chip);
    }
    updateGeometry();
}
