#include "page/home/empty_page.h"

#include "widget/app_bar.h"
#include "widget/status_view.h"

#include <QVBoxLayout>

EmptyPage::EmptyPage(QWidget* parent) : Page(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppBar(QStringLiteral("空"), this);
    connect(bar, &AppBar::backRequested, this, [] { Navigator::main()->back(); });
    layout->addWidget(bar);
    auto* status = new StatusView(this);
    status->showEmpty(QStringLiteral("不支持这种类型的作品"), QStringLiteral("block"));
    layout->addWidget(status, 1);
}
