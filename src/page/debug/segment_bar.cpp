#include "page/debug/segment_bar.h"

#include "widget/controls.h"
#include "widget/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>

SegmentBar::SegmentBar(const QStringList& labels, QWidget* parent) : QWidget(parent), _group(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::unit / 2);
    row->addStretch(1);
    for (int i = 0; i < labels.size(); ++i) {
        auto* chip = new Chip(labels[i], this);
        chip->setFocusPolicy(Qt::TabFocus);
        _group->addButton(chip, i);
        row->addWidget(chip);
    }
    row->addStretch(1);
    if (auto* first = _group->button(0)) first->setChecked(true);
    connect(_group, &QButtonGroup::idClicked, this, &SegmentBar::chosen);
}

int SegmentBar::current() const { return _group->checkedId(); }

void SegmentBar::setCurrent(int index) {
    const QSignalBlocker blocker(_group);
    if (auto* button = _group->button(index)) button->setChecked(true);
}
