// The web view behind an interface: what the program asks of the module that holds Qt WebEngine.
//
// The module is loaded on first use, so that the program starts without WebEngine. Only plain
// virtual calls and callbacks cross: no signal, no Qt meta-object is shared between the two.
#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

class QWidget;

namespace WebView {

struct HeadlessSettings {
    QString userAgent;
    bool reportResources = false;  // every resource the page requests goes to `resource`
};

// Called on the event loop; none is called once the page is destroyed.
struct HeadlessCallbacks {
    std::function<void()> loadStarted;
    std::function<void(int percent)> progress;
    std::function<void(bool ok)> loadFinished;
    std::function<void(const QUrl& url)> resource;
};

// What a script gave: a text, no value (null or undefined), another kind of value, or an exception.
struct ScriptResult {
    enum class Kind { Text, Empty, Other, Thrown };
    Kind kind = Kind::Empty;
    QString text;  // the text, the other value's type, or the exception's message
};

class HeadlessPage {
public:
    virtual ~HeadlessPage() = default;
    // Only http, https, data and about are loaded, for the page and for everything it requests.
    virtual void load(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& method,
                      const QByteArray& body) = 0;
    virtual void runScript(const QString& script, std::function<void(ScriptResult)> done) = 0;
    virtual void html(std::function<void(QString)> done) = 0;
    virtual void stop() = 0;
};

// A page that the user sees and uses. Every visible page shares one persistent profile per storage
// folder: its cookies stay for the pages that come later.
struct BrowserSettings {
    QString storageFolder;  // cookies and cache of the shared profile
    QString userAgent;      // empty: the engine's own
};

// Called on the event loop; none is called once the page is destroyed.
struct BrowserCallbacks {
    std::function<void()> loadStarted;
    std::function<void(bool ok)> loadFinished;
    std::function<void()> closeRequested;  // the page's script asked to close its window
    // The reader scrolled past an edge: the offset that found no room, per axis (positive: past the
    // end), and for each axis whether the page stood at that edge.
    std::function<void(double dx, double dy, bool clampedX, bool clampedY)> overScrolled;
    // A pointer went down or up on the page, in the view's coordinates.
    std::function<void(bool down, QPointF position)> pointer;
};

struct Cookie {
    QByteArray name;
    QByteArray value;
};

class BrowserPage {
public:
    virtual ~BrowserPage() = default;
    // The view; the caller lays it out. It goes with the page (or earlier with its parent).
    virtual QWidget* widget() = 0;
    // Only http, https, data and about are loaded, for the page and for everything it requests.
    virtual void load(const QUrl& url) = 0;
    virtual void reload() = 0;
};

class Module {
public:
    virtual ~Module() = default;
    virtual std::unique_ptr<HeadlessPage> createHeadlessPage(const HeadlessSettings& settings,
                                                             HeadlessCallbacks callbacks) = 0;
    // Needs a QApplication.
    virtual std::unique_ptr<BrowserPage> createBrowserPage(const BrowserSettings& settings,
                                                           BrowserCallbacks callbacks) = 0;
    // The cookies of the shared profile that a request to `url` would send, longest path first.
    virtual void cookies(const QString& storageFolder, const QUrl& url, std::function<void(QList<Cookie>)> done) = 0;
};

inline constexpr char moduleFileName[] = "korvi_web_view";
inline constexpr char entryPointName[] = "korvi_web_view_module";
using EntryPoint = Module* (*)();

}  // namespace WebView
