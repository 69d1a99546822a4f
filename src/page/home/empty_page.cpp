/*
 * Builds a fixed page whose frame holds only a notice that this kind of work is not supported.
 */
#include "page/home/empty_page.h"

#include "widget/page_frame.h"
#include "widget/status_view.h"

#include <QVBoxLayout>

EmptyPage::EmptyPage(QWidget* parent) : Page(parent) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("空"));
    auto* status = new StatusView(frame.contentWidget);
    status->showEmpty(QStringLiteral("不支持这种类型的作品"), QStringLiteral("block"));
    frame.content->addWidget(status, 1);
}
