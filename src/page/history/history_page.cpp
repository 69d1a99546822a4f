/*
 * Shows the controller's works in a list, or a notice in its place when there are none. Deletions
 * and the clear button go to the controller, whose itemsChanged redraws the page through
 * showItems(). Opening a work first looks up its rule and then pushes the detail route with both.
 */
#include "page/history/history_page.h"

#include "page/history/history_controller.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/route_arguments.h"
#include "widget/status_view.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

HistoryPage::HistoryPage(QWidget* parent)
    : Page(parent), _controller(new HistoryController(this)), _model(new WorkListModel(this)) {
    new AudioViewPage(this);  // the mini player lies over the page
    const PageFrame frame = makePageFrame(this, QStringLiteral("历史"));
    QPushButton* clear = makeButton(QStringLiteral("清空"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(clear);
    connect(clear, &QAbstractButton::clicked, this, [this] { launch(_controller->clear()); });

    _list = new WorkListView(frame.contentWidget);
    _list->setModel(_model);
    _list->setDisplayType(DisplayType::list);
    _status = new StatusView(frame.contentWidget);
    frame.content->setContentsMargins(0, 0, 0, 0);
    frame.content->addWidget(_list, 1);
    frame.content->addWidget(_status, 1);

    connect(_list, &WorkListView::workActivated, this, [](std::shared_ptr<SearchItem> work) {
        // The work is a parameter, not a capture, because the coroutine's frame keeps parameters
        // while the lookup waits; the lambda object itself may be gone by then.
        launch([](std::shared_ptr<SearchItem> opened) -> Task<> {
            const auto rule = co_await HistoryController::ruleOf(*opened);
            if (!rule) {
                Utils::toast(QStringLiteral("站点不存在"));
                co_return;
            }
            if (Navigator* navigator = Navigator::main())
                navigator->push(QStringLiteral("/detail"), RouteArguments::ofWork(*rule, opened));
        }(std::move(work)));
    });
    connect(_list, &WorkListView::workDeleteRequested, this,
            [this](std::shared_ptr<SearchItem> work) { launch(_controller->remove(std::move(work))); });
    connect(_list, &WorkListView::workMenuRequested, this, [this](std::shared_ptr<SearchItem> work, const QPoint& at) {
        // popup() returns at once, so the menu must live on the heap and delete itself on closing;
        // its action holds its own copy of the work pointer.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(Icons::icon(QStringLiteral("delete"), ColorRole::Error), QStringLiteral("删除"), this,
                        [this, work] { launch(_controller->remove(work)); });
        menu->popup(at);
    });
    connect(_controller, &HistoryController::itemsChanged, this, &HistoryPage::showItems);
    // The controller may have filled its list before the connection above existed, so the first
    // display is made by hand.
    showItems();
}

void HistoryPage::showItems() {
    _model->setItems(_controller->items());
    const bool empty = _controller->items().empty();
    if (empty) _status->showEmpty(QStringLiteral("还没有阅读记录"), QStringLiteral("history"));
    // Both widgets share the same area, and exactly one of them is set visible.
    _status->setVisible(empty);
    _list->setVisible(!empty);
}
