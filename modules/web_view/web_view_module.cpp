// Qt WebEngine behind the web view interface.
#include "web_view_interface.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QOpenGLContext>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <map>
#include <memory>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Qt's own setter of the context that every GL context shares with; it has no public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// The one list of schemes that both kinds of page go by: their load calls ask it, Page asks it for
// each navigation and Interceptor for each request. A file address gives false, and so does an
// empty one, whose scheme is empty. Blob addresses pass too, which pages make for their own data.
bool allowedScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"data" || scheme == u"about" || scheme == u"blob";
}

// Before the engine starts: no GPU, and no sandbox where Chromium cannot have one (as root).
void prepareEngine() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Flags already in the environment are kept and the new one is appended; trimming removes the
    // leading space when there were none. A flag that is already present is not added twice.
    if (!flags.contains("--disable-gpu")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
    // Set only when empty, so a backend chosen from outside stays in force.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
#ifdef Q_OS_UNIX
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

// The engine needs the shared context that the program leaves out at start (it costs memory that
// most sessions never use); without it the first page crashes where a window system runs. It is
// made once, when the module is first used.
void ensureShareContext() {
    // A context that already exists is kept, since others may share with it.
    if (QOpenGLContext::globalShareContext()) return;
    // The application object becomes the parent and deletes the context when it goes, so it has to
    // exist by now.
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

// Sees the requests of the profile it is set on: it blocks by scheme, puts the Referer on the main
// request and reports the rest of the traffic. With referer and resource left empty, as in
// SharedProfile, only the blocking remains.
class Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    std::function<void(const QUrl&)> resource;
    QByteArray referer;
    // The address that load was given. Requests for other addresses keep the Referer the engine
    // chooses, so images and scripts of the page are not touched.
    QUrl mainUrl;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!allowedScheme(info.requestUrl())) {
            info.block(true);  // a page never reads a local file
            return;
        }
        if (!referer.isEmpty() && info.requestUrl() == mainUrl &&
            info.navigationType() != QWebEngineUrlRequestInfo::NavigationTypeOther) {
            // Chromium accepts a cross-origin Referer only as an origin.
            const QUrl ref(QString::fromUtf8(referer));
            // With a referer of path /x?q=1 on host a, a main address on host a gets it whole,
            // while one on host b gets just the scheme and host followed by a slash. An unstated
            // port compares as -1, so a port written out on one side only counts as another
            // origin.
            const bool sameOrigin =
                ref.scheme() == mainUrl.scheme() && ref.host() == mainUrl.host() && ref.port() == mainUrl.port();
            info.setHttpHeader(
                "Referer",
                sameOrigin
                    ? referer
                    : ref.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString().toUtf8() +
                          "/");
        }
        // Reached only by requests that were let through; a blocked address is not reported.
        if (resource) resource(info.requestUrl());
    }
};

// Adds two things to the engine's page: the scheme check on navigations, and a private channel
// from an injected script to the program, carried by console lines that begin with consoleTag.
class Page : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    // Console lines that start with the tag go here instead of the log.
    QString consoleTag;
    std::function<void(const QString&)> tagged;

protected:
    // Returning false drops the navigation, whether a link, a script or a redirect asked for it.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return allowedScheme(url); }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
        // Every text starts with an empty tag, so without the first test a page with no tag set
        // would treat all its console lines as reports. The tag is cut off before the rest is
        // passed on; lines without it end here.
        if (!consoleTag.isEmpty() && message.startsWith(consoleTag) && tagged) tagged(message.mid(consoleTag.size()));
    }
};

// A tag that a page cannot guess.
QByteArray randomTag() {
    // Sixteen bytes, filled as four 32-bit numbers from the system's generator, give 32
    // hexadecimal digits.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return bytes.toHex();
}

// Reports scrolling past the edges and pointer presses through tagged console lines. It runs in a
// world of its own, so the page's scripts can neither see the tag nor stop the listeners.
QString gestureScript(const QString& tag) {
    // An axis is reported only when the movement points at an edge where the page already stands.
    // The offsets of a wheel are its deltas, while keys send just 1 or -1 as a direction. Rounding
    // up allows for fractional positions: 1199.5 scrolled plus a height of 800 gives 2000, the end
    // of a page 2000 high. A page shorter than its window stands at both edges, so each vertical
    // turn of the wheel is reported. The field k tells the kinds apart: o for past the edge, d for
    // down, u for up.
    return QStringLiteral(R"JS((function () {
  const tag = %1;
  const send = (o) => console.info(tag + JSON.stringify(o));
  const box = () => document.scrollingElement || document.documentElement;
  const atBottom = () => Math.ceil(window.scrollY + window.innerHeight) >= box().scrollHeight;
  const atTop = () => window.scrollY <= 0;
  const atRight = () => Math.ceil(window.scrollX + window.innerWidth) >= box().scrollWidth;
  const atLeft = () => window.scrollX <= 0;
  const report = (dx, dy) => {
    const cx = dx > 0 ? atRight() : dx < 0 ? atLeft() : false;
    const cy = dy > 0 ? atBottom() : dy < 0 ? atTop() : false;
    if (cx || cy) send({k: 'o', dx: dx, dy: dy, cx: cx, cy: cy});
  };
  window.addEventListener('wheel', (e) => report(e.deltaX, e.deltaY), {capture: true, passive: true});
  const keys = {ArrowDown: 1, PageDown: 1, End: 1, ' ': 1, ArrowUp: -1, PageUp: -1, Home: -1};
  window.addEventListener('keydown', (e) => { if (keys[e.key]) report(0, keys[e.key]); }, true);
  window.addEventListener('pointerdown', (e) => send({k: 'd', x: e.clientX, y: e.clientY}), true);
  window.addEventListener('pointerup', (e) => send({k: 'u', x: e.clientX, y: e.clientY}), true);
})();)JS")
        .arg(u'"' + tag + u'"');  // the tag is letters, digits and a colon
}

// Loads pages without a view, each object with a profile, interceptor and page of its own, so
// cookies and the Referer are not shared between fetches. The object holds the lasting reference
// to the callbacks, while each connection and pending answer has a weak one; dropping the former
// silences them all at once.
class Headless : public WebView::HeadlessPage {
public:
    Headless(const WebView::HeadlessSettings& settings, WebView::HeadlessCallbacks callbacks)
        : _callbacks(std::make_shared<WebView::HeadlessCallbacks>(std::move(callbacks))) {
        _profile = std::make_unique<QWebEngineProfile>();  // off the record: nothing kept between fetches
        _profile->setHttpUserAgent(settings.userAgent);
        _interceptor = std::make_unique<Interceptor>();
        if (settings.reportResources) {
            // Weak, because the queued report may run after this object is gone; it then finds
            // nothing and does nothing.
            std::weak_ptr<WebView::HeadlessCallbacks> weak = _callbacks;
            _interceptor->resource = [weak](const QUrl& url) {
                // Interception may run off the event loop; the report goes to it.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [weak, url] {
                        if (auto callbacks = weak.lock(); callbacks && callbacks->resource) callbacks->resource(url);
                    },
                    Qt::QueuedConnection);
            };
        }
        // Set before the page exists, so that its first request already passes through the
        // interceptor.
        _profile->setUrlRequestInterceptor(_interceptor.get());
        _page = std::make_unique<Page>(_profile.get());
        // Nobody can click in a page without a view, so media has to be able to start by itself.
        _page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        _page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        _page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        _page->setVisible(true);  // a hidden page gets no animation frames
        std::weak_ptr<WebView::HeadlessCallbacks> weak = _callbacks;
        QObject::connect(_page.get(), &QWebEnginePage::loadStarted, [weak] {
            // The locked copy keeps the functions alive during the call, even if the callback
            // destroys this object. The other connections do the same.
            if (auto c = weak.lock(); c && c->loadStarted) c->loadStarted();
        });
        QObject::connect(_page.get(), &QWebEnginePage::loadProgress, [weak](int percent) {
            if (auto c = weak.lock(); c && c->progress) c->progress(percent);
        });
        QObject::connect(_page.get(), &QWebEnginePage::loadFinished, [weak](bool ok) {
            if (auto c = weak.lock(); c && c->loadFinished) c->loadFinished(ok);
        });
    }

    ~Headless() override {
        _callbacks.reset();  // callbacks that fire while the page goes find nothing
        // The page has to go before the profile it was built on, and the profile before the
        // interceptor it points to. Left to the members' own order, the interceptor would be freed
        // ahead of the profile.
        _page.reset();
        _profile.reset();
    }

    void load(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& method,
              const QByteArray& body) override {
        if (!allowedScheme(url)) return;
        QWebEngineHttpRequest request(
            url, method.toUpper() == "POST" ? QWebEngineHttpRequest::Post : QWebEngineHttpRequest::Get);
        for (const auto& [name, value] : headers) {
            const QByteArray lower = name.toLower();
            if (lower == "referer") {
                // Handed to the interceptor, which sets it on the request itself and shortens it
                // for another origin.
                _interceptor->referer = value;
                _interceptor->mainUrl = url;
            } else if (lower != "user-agent") {
                request.setHeader(name, value);
            }
        }
        if (!body.isEmpty()) request.setPostData(body);
        _page->load(request);
    }

    void runScript(const QString& script, std::function<void(WebView::ScriptResult)> done) override {
        // null, undefined and a throw all come back as an invalid value; the wrapper tells them apart.
        const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact));
        // Calling eval indirectly runs the script in the global scope, so its var declarations are
        // still there for the next script. A result of 42 comes back as kind other with the text
        // "number"; a thrown error comes back as its message.
        const QString wrapped =
            u"(function(){try{var v=(0,eval)(%1[0]);"
            u"if(v===null||v===undefined)return {k:'empty'};"
            u"if(typeof v==='string')return {k:'text',v:v};"
            u"return {k:'other',v:typeof v};}catch(e){return {k:'thrown',v:String(e)};}})()"_qs.arg(literal);
        std::weak_ptr<WebView::HeadlessCallbacks> weak = _callbacks;
        _page->runJavaScript(wrapped, [weak, done](const QVariant& value) {
            // Once the page is being destroyed, the answer is dropped and done is not called.
            if (!weak.lock()) return;
            const QVariantMap map = value.toMap();
            const QString kind = map.value(u"k"_qs).toString();
            WebView::ScriptResult result;
            result.text = map.value(u"v"_qs).toString();
            result.kind = kind == u"text"    ? WebView::ScriptResult::Kind::Text
                          : kind == u"empty" ? WebView::ScriptResult::Kind::Empty
                          : kind == u"other" ? WebView::ScriptResult::Kind::Other
                                             : WebView::ScriptResult::Kind::Thrown;
            // No kind means that the wrapper itself gave no answer. It counts as Thrown, and this
            // text takes the place of the missing message.
            if (kind.isEmpty()) result.text = u"脚本没有运行"_qs;
            done(result);
        });
    }

    void html(std::function<void(QString)> done) override {
        std::weak_ptr<WebView::HeadlessCallbacks> weak = _callbacks;
        _page->toHtml([weak, done](const QString& text) {
            // As in runScript, an answer that arrives after destruction has begun is dropped.
            if (weak.lock()) done(text);
        });
    }

    void stop() override { _page->triggerAction(QWebEnginePage::Stop); }

private:
    std::shared_ptr<WebView::HeadlessCallbacks> _callbacks;
    std::unique_ptr<QWebEngineProfile> _profile;
    std::unique_ptr<Interceptor> _interceptor;
    std::unique_ptr<Page> _page;
};

// What the engine's cookie store holds, mirrored as it reports it: the store itself cannot be asked.
class CookieMirror : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::deleteCookie;
    using QNetworkCookieJar::insertCookie;
};

// The persistent profile of the visible pages of one storage folder, kept until the application ends.
struct SharedProfile {
    // Owned, though a plain pointer: releaseProfiles deletes it while the interceptor and the
    // mirror beside it still exist.
    QWebEngineProfile* profile = nullptr;
    Interceptor interceptor;
    CookieMirror cookies;
    // The engine's default agent, read before a page changes it, so that an empty setting can
    // bring it back.
    QString engineUserAgent;
};

// Held through pointers because the entries contain QObjects, which cannot be moved, and because
// signal handlers and timers keep their addresses.
std::map<QString, std::unique_ptr<SharedProfile>>& sharedProfiles() {
    static std::map<QString, std::unique_ptr<SharedProfile>> profiles;
    return profiles;
}

// Runs before the engine's own clean-up, which was registered earlier: deleting a profile writes its cookies.
void releaseProfiles() {
    // All profiles are deleted before the map is cleared, since each still refers to the
    // interceptor in its own entry.
    for (auto& [folder, shared] : sharedProfiles()) delete shared->profile;
    sharedProfiles().clear();
}

// Returns the folder's profile and creates it on the first request. Folders are compared as text,
// so two spellings of one path would count as two.
SharedProfile& sharedProfile(const QString& folder) {
    auto& profiles = sharedProfiles();
    if (auto found = profiles.find(folder); found != profiles.end()) return *found->second;
    // Taken before the new entry goes in, so the clean-up routine is registered with the first
    // profile only.
    const bool first = profiles.empty();
    auto shared = std::make_unique<SharedProfile>();
    // A profile with a name is kept on disk. The name is made of the first 16 hexadecimal digits
    // of the folder's hash, so the same folder gets the same name in each run, without path
    // characters in it.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    shared->profile = new QWebEngineProfile(QStringLiteral("korvi-") + name);
    shared->profile->setPersistentStoragePath(folder);
    shared->profile->setCachePath(folder + QStringLiteral("/cache"));
    shared->profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    shared->profile->setUrlRequestInterceptor(&shared->interceptor);
    shared->engineUserAgent = shared->profile->httpUserAgent();
    QWebEngineCookieStore* store = shared->profile->cookieStore();
    CookieMirror* mirror = &shared->cookies;
    // Connected before loadAllCookies below, which reports the stored cookies through this same
    // signal; connecting later could miss them. The store is the context object, so the connection
    // ends with it.
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store,
                     [mirror](const QNetworkCookie& cookie) { mirror->insertCookie(cookie); });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store,
                     [mirror](const QNetworkCookie& cookie) { mirror->deleteCookie(cookie); });
    store->loadAllCookies();
    if (first) qAddPostRoutine(releaseProfiles);
    return *profiles.emplace(folder, std::move(shared)).first->second;
}

// Pairs a widget, which the caller may place under a parent, with the shared profile of its
// folder. The parent may delete the view first, so the view is held by a pointer that then turns
// null, and the methods check it. The page is a child of the view and goes with it.
class Visible : public WebView::BrowserPage {
public:
    Visible(const WebView::BrowserSettings& settings, WebView::BrowserCallbacks callbacks)
        : _callbacks(std::make_shared<WebView::BrowserCallbacks>(std::move(callbacks))) {
        SharedProfile& shared = sharedProfile(settings.storageFolder);
        // The agent belongs to the profile: the page opened last decides it for every visible page.
        shared.profile->setHttpUserAgent(settings.userAgent.isEmpty() ? shared.engineUserAgent : settings.userAgent);
        _view = new QWebEngineView;
        auto* page = new Page(shared.profile, _view);
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        _view->setPage(page);
        std::weak_ptr<WebView::BrowserCallbacks> weak = _callbacks;
        QObject::connect(page, &QWebEnginePage::loadStarted, [weak] {
            if (auto c = weak.lock(); c && c->loadStarted) c->loadStarted();
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, [weak](bool ok) {
            if (auto c = weak.lock(); c && c->loadFinished) c->loadFinished(ok);
        });
        QObject::connect(page, &QWebEnginePage::windowCloseRequested, [weak] {
            if (auto c = weak.lock(); c && c->closeRequested) c->closeRequested();
        });
        // Done before a first load can happen, so the script is in place for the first document.
        installGestures(page);
    }

    ~Visible() override {
        // Dropped first, so that signals sent while the view is deleted find no callbacks.
        _callbacks.reset();
        // Does nothing when a parent has already deleted the view.
        delete _view.data();
    }

    QWidget* widget() override { return _view; }

    void load(const QUrl& url) override {
        if (_view && allowedScheme(url)) _view->load(url);
    }

    void reload() override {
        if (_view) _view->reload();
    }

private:
    void installGestures(Page* page) {
        // With neither callback set there is no one to report to, so no script is put into the
        // page.
        if (!_callbacks->overScrolled && !_callbacks->pointer) return;
        page->consoleTag = QStringLiteral("korvi:") + QString::fromLatin1(randomTag());
        std::weak_ptr<WebView::BrowserCallbacks> weak = _callbacks;
        page->tagged = [weak](const QString& text) {
            auto c = weak.lock();
            if (!c) return;
            // Text that is no JSON object gives an empty one, whose kind matches none of the cases
            // below.
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString kind = o.value(u"k").toString();
            if (kind == u"o" && c->overScrolled) {
                c->overScrolled(o.value(u"dx").toDouble(), o.value(u"dy").toDouble(), o.value(u"cx").toBool(),
                                o.value(u"cy").toBool());
            } else if ((kind == u"d" || kind == u"u") && c->pointer) {
                c->pointer(kind == u"d", QPointF(o.value(u"x").toDouble(), o.value(u"y").toDouble()));
            }
        };
        QWebEngineScript script;
        script.setName(QStringLiteral("korvi-gestures"));
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        // Scroll edges and pointer positions inside a subframe would be relative to that frame and
        // not to the view, so only the main frame reports.
        script.setRunsOnSubFrames(false);
        script.setSourceCode(gestureScript(page->consoleTag));
        page->scripts().insert(script);
    }

    std::shared_ptr<WebView::BrowserCallbacks> _callbacks;
    QPointer<QWebEngineView> _view;
};

class EngineModule : public WebView::Module {
public:
    // Both steps must come before the first profile starts the engine, which reads the environment
    // then. Pages and profiles are made through this object, so its constructor is early enough.
    EngineModule() {
        prepareEngine();
        ensureShareContext();
    }
    std::unique_ptr<WebView::HeadlessPage> createHeadlessPage(const WebView::HeadlessSettings& settings,
                                                              WebView::HeadlessCallbacks callbacks) override {
        return std::make_unique<Headless>(settings, std::move(callbacks));
    }

    std::unique_ptr<WebView::BrowserPage> createBrowserPage(const WebView::BrowserSettings& settings,
                                                            WebView::BrowserCallbacks callbacks) override {
        return std::make_unique<Visible>(settings, std::move(callbacks));
    }

    void cookies(const QString& storageFolder, const QUrl& url,
                 std::function<void(QList<WebView::Cookie>)> done) override {
        // Opens the profile when no page has done so yet, which also starts the loading of its
        // stored cookies.
        SharedProfile& shared = sharedProfile(storageFolder);
        // Reports of the store that are already queued arrive first.
        QTimer::singleShot(0, shared.profile, [&shared, url, done = std::move(done)] {
            QList<WebView::Cookie> found;
            // The jar does the matching by domain, path and secure flag, and puts longer paths
            // first.
            for (const QNetworkCookie& cookie : shared.cookies.cookiesForUrl(url))
                found.append({cookie.name(), cookie.value()});
            done(found);
        });
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) WebView::Module* korvi_web_view_module() {
    // Built on the first call and the same object from then on. The module keeps ownership, so the
    // caller must not delete the pointer; the application object has to exist before the first
    // call.
    static EngineModule module;
    return &module;
}
