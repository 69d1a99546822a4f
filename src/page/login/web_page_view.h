// A web page in place of a screen's content: a spinner until the page exists, an error state when
// the web view cannot be had. The login page and the browser dialog show their sites in it.
#pragma once
#include <QPointF>
#include <QStackedWidget>
#include <memory>
#include <optional>

namespace WebView {
class BrowserPage;
}
class StatusView;

class WebPageView : public QStackedWidget {
    Q_OBJECT
public:
    explicit WebPageView(QWidget* parent = nullptr);
    ~WebPageView() override;

    // Makes the page with the user agent (none or empty: the engine's own) and loads `url`. Without
    // a web view the error is shown and false returned.
    bool open(const std::optional<QString>& userAgent, const QString& url);
    void reload();
    // Loads another address in the page that open() made; false when there is none.
    bool load(const QString& url);

Q_SIGNALS:
    void loadStarted();
    void loadFinished();
    void closeRequested();
    // Scrolled past an edge (positive offsets: past the end); clamped: the page stood at that edge.
    void overScrolled(double dx, double dy, bool clampedX, bool clampedY);
    // A pointer went down or up on the page, in this view's coordinates.
    void pointer(bool down, QPointF position);

private:
    StatusView* _status;
    std::unique_ptr<WebView::BrowserPage> _page;
};
