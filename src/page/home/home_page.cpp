#include "page/home/home_page.h"

#include "widget/audio_view_page.h"
#include "widget/navigation.h"
#include "widget/navigator.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QStackedWidget>

void HomeTabModel::selectIndex(int index) {
    if (index == _current) return;
    _current = index;
    Q_EMIT currentIndexChanged(index);
}

HomePage::HomePage(std::vector<HomeTab> tabs, QWidget* parent)
    : QWidget(parent), _tabs(std::move(tabs)), _model(new HomeTabModel(this)), _pages(new QStackedWidget(this)) {
    new AudioViewPage(this);  // the mini player lies over the page
    connect(_model, &HomeTabModel::currentIndexChanged, this, [this](int index) {
        showTab(index);
        if (_navigation) _navigation->setCurrentIndex(index);
    });
    applyLayout(width() > wideLayoutAbove);
}

void HomePage::resizeEvent(QResizeEvent* event) {
    const bool wide = event->size().width() > wideLayoutAbove;
    if (wide != _wide || !_laidOut) applyLayout(wide);
    QWidget::resizeEvent(event);
}

void HomePage::applyLayout(bool wide) {
    _wide = wide;
    _laidOut = true;
    delete layout();
    delete _navigation;
    // The pages are made anew when the layout changes between wide and narrow.
    while (_pages->count() > 0) {
        QWidget* page = _pages->widget(0);
        _pages->removeWidget(page);
        page->deleteLater();
    }
    // A tab's page is made when it is first shown, so that a start builds only the shelf.
    std::vector<Destination> destinations;
    for (const HomeTab& tab : _tabs) {
        destinations.push_back({tab.label, tab.icon, tab.selectedIcon});
        _pages->addWidget(new QWidget);
    }
    _built.assign(_tabs.size(), false);
    QBoxLayout* box;
    if (wide) {
        _navigation = new NavigationRail(destinations, this);
        box = new QHBoxLayout(this);
        box->addWidget(_navigation);
        box->addWidget(_pages, 1);
    } else {
        _navigation = new NavigationBar(destinations, this);
        _navigation->setFixedHeight(61);
        box = new QVBoxLayout(this);
        box->addWidget(_pages, 1);
        box->addWidget(_navigation);
    }
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    _navigation->setCurrentIndex(_model->currentIndex());
    showTab(_model->currentIndex());
    connect(_navigation, &NavigationBase::destinationClicked, this, [this](int index) {
        const HomeTab& tab = _tabs[size_t(index)];
        if (!_wide && !tab.narrowRoute.isEmpty()) {
            Navigator::main()->push(tab.narrowRoute);  // the selected tab stays as it was
            return;
        }
        _model->selectIndex(index);
        // A page that names where typing goes (the search box) takes the focus as it opens.
        if (QWidget* page = _pages->currentWidget(); page && page->focusProxy()) page->setFocus(Qt::OtherFocusReason);
    });
}

void HomePage::showTab(int index) {
    const HomeTab& tab = _tabs[size_t(index)];
    // On a narrow window a tab with a route of its own keeps its stand-in: the route opens instead.
    if (!_built[size_t(index)] && (_wide || tab.narrowRoute.isEmpty())) {
        QWidget* standIn = _pages->widget(index);
        _pages->insertWidget(index, tab.build());
        _pages->removeWidget(standIn);
        delete standIn;
        _built[size_t(index)] = true;
    }
    _pages->setCurrentIndex(index);
}
