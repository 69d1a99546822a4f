#include "page/login/reload_slot.h"

#include "widget/buttons.h"
#include "widget/status_view.h"

#include <QHBoxLayout>

ReloadSlot::ReloadSlot(IconButton* reload, Spinner* indicator, QWidget* parent) : QStackedWidget(parent) {
    setFixedSize(40, 40);
    auto* centre = new QWidget(this);
    auto* layout = new QHBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(indicator, 0, Qt::AlignCenter);
    addWidget(reload);
    addWidget(centre);
}
