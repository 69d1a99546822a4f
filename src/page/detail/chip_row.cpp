/*
 * Shows a label and clickable chips, rebuilt from scratch by each setEntries call; a chip reports
 * its own text through the row's signals.
 */
#include "page/detail/chip_row.h"

#include "widget/controls.h"
#include "widget/flow_layout.h"
#include "widget/theme.h"

#include <QLabel>

ChipRow::ChipRow(const QString& label, QWidget* parent) : QWidget(parent), _label(label) {
    new FlowLayout(this, Theme::unit);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    hide();
}

void ChipRow::setEntries(const QStringList& entries) {
    // takeAt hands over the layout item, which does not own its widget, so both are deleted here.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    setVisible(!entries.join(QString()).trimmed().isEmpty());
    // Asks relative to the parent: isVisible() would be false as long as the page itself is not
    // shown.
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
