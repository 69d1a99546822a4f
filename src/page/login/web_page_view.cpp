#include "page/login/web_page_view.h"

#include "http/exception_message.h"
#include "http/web_browser.h"
#include "widget/status_view.h"

#include <QUrl>

WebPageView::WebPageView(QWidget* parent) : QStackedWidget(parent), _status(new StatusView(this)) {
    addWidget(_status);
    _status->showLoading();
}

WebPageView::~WebPageView() = default;

bool WebPageView::open(const std::optional<QString>& userAgent, const QString& url) {
    const QPointer<WebPageView> self(this);
    WebView::BrowserCallbacks callbacks;
    callbacks.loadStarted = [self] {
        if (self) Q_EMIT self->loadStarted();
    };
    callbacks.loadFinished = [self](bool) {
        if (self) Q_EMIT self->loadFinished();
    };
    callbacks.closeRequested = [self] {
        if (self) Q_EMIT self->closeRequested();
    };
    callbacks.overScrolled = [self](double dx, double dy, bool clampedX, bool clampedY) {
        if (self) Q_EMIT self->overScrolled(dx, dy, clampedX, clampedY);
    };
    callbacks.pointer = [self](bool down, QPointF position) {
        if (self) Q_EMIT self->pointer(down, position);
    };
    try {
        _page = WebBrowser::createPage(userAgent, std::move(callbacks));
    } catch (const std::exception& error) {
        _status->showError(Utils::getExceptionMessage(error), QString());
        return false;
    }
    addWidget(_page->widget());
    setCurrentWidget(_page->widget());
    _page->load(QUrl(url));
    return true;
}

bool WebPageView::load(const QString& url) {
    if (!_page) return false;
    _page->load(QUrl(url));
    return true;
}

void WebPageView::reload() {
    if (_page) _page->reload();
}
