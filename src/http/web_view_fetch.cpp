/*
 * Turns a headless page load into an HttpResponse. request() checks the options, creates a page
 * whose callbacks feed one shared Fetch, starts the load and then waits on that Fetch's
 * Completion. The answer comes from a matching resource address, from a script's text or from the
 * page's HTML, while timers end a load that brings none of them. Callbacks and timers hold only
 * weak references, because the Fetch owns both the page and the timers and a strong one would keep
 * it alive in a cycle. The web view module is loaded on first use and then kept for the life of
 * the process.
 */
#include "http/web_view_fetch.h"

#include "http/http_failure.h"
#include "http/http_settings.h"
#include "modules/web_view/web_view_interface.h"
#include "platform/modules.h"
#include "utils/completion.h"
#include "utils/http_log.h"

#include <QLibrary>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <regex>

namespace WebViewFetch {

namespace {

// Null until loadModule has succeeded; module() relies on it being set after that call.
WebView::Module* loaded = nullptr;

// An absent text means no filter, while a malformed one throws before any page is created.
std::optional<std::regex> pattern(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    try {
        return std::regex(text->toStdString(), std::regex::ECMAScript);
    } catch (const std::regex_error& error) {
        throw std::invalid_argument("正则表达式无效: " + text->toStdString());
    }
}

// The state of one fetch, shared by the page's callbacks and the timers.
struct Fetch {
    Completion<QString> result;
    int progress = 0;
    std::unique_ptr<WebView::HeadlessPage> page;
    std::optional<std::regex> source, notSource;
    std::optional<QString> script;
    int delay = 1000;
    std::vector<std::unique_ptr<QTimer>> timers;

    // Runs `work` once after `ms`. The timer stays in `timers` until the fetch ends, and clearing
    // that list cancels whatever is still pending, so `work` should hold the Fetch weakly.
    void after(int ms, std::function<void()> work) {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, std::move(work));
        timer->start(ms);
        timers.push_back(std::move(timer));
    }
    void fail(const QString& message) {
        result.fail(std::make_exception_ptr(std::runtime_error(message.toStdString())));
    }

    // regex_search finds the pattern anywhere in the address, so "\.m3u8" matches without covering
    // the whole text. The first address that passes both filters settles the fetch, and later ones
    // are ignored.
    void onResource(const QUrl& url) {
        if (result.isDone() || !source) return;
        const std::string text = url.toString().toStdString();
        if (!std::regex_search(text, *source)) return;
        if (notSource && std::regex_search(text, *notSource)) return;
        result.complete(url.toString());
    }

    // Waits `delay` after the load stop so that the page's own scripts can still change it. A
    // script takes precedence over the HTML. With a source pattern and no script nothing is read
    // here, and only onResource can deliver. The result is checked again inside the script's
    // callback, since a resource may have answered while the script ran.
    void onLoadStop(std::weak_ptr<Fetch> self) {
        after(delay, [self] {
            auto fetch = self.lock();
            if (!fetch || fetch->result.isDone()) return;
            if (fetch->script) {
                fetch->page->runScript(*fetch->script, [self](WebView::ScriptResult outcome) {
                    auto current = self.lock();
                    if (!current || current->result.isDone()) return;
                    using Kind = WebView::ScriptResult::Kind;
                    switch (outcome.kind) {
                        case Kind::Text: current->result.complete(outcome.text); break;
                        case Kind::Empty: current->fail(u"错误:webviewJs脚本执行结果为空"_qs); break;
                        case Kind::Other: current->fail(u"webviewJs错误:结果不是文本,而是 "_qs + outcome.text); break;
                        case Kind::Thrown: current->fail(u"webviewJs错误:"_qs + outcome.text); break;
                    }
                });
                return;
            }
            if (!fetch->source)
                fetch->page->html([self](QString html) {
                    if (auto current = self.lock()) current->result.complete(html);
                });
        });
    }

    // A page between 50 and 99 percent has probably shown its content and is only waiting for slow
    // parts, so it is stopped and read as it stands. Below 50, or at 100 with no answer yet, the
    // fetch fails at once.
    void onTimeout(std::weak_ptr<Fetch> self) {
        if (result.isDone()) return;
        if (progress < 50 || progress == 100) return fail(u"网络错误!加载超时"_qs);
        page->stop();
        // A load stop should follow and deliver; if none does, or it delivers nothing, the fetch still ends.
        after(delay + 2000, [self] {
            if (auto fetch = self.lock()) fetch->fail(u"网络错误!加载超时"_qs);
        });
    }
};

}  // namespace

// The library object is static so that it outlives this call, as `loaded` points to what its entry
// point returned. A failure leaves `loaded` null, and the next call tries again.
void loadModule() {
    if (loaded) return;
    static QLibrary library;
    if (!Modules::load(library, QString::fromLatin1(WebView::moduleFileName)))
        throw std::runtime_error("网页模块无法加载，程序的安装不完整");
    const auto entry = reinterpret_cast<WebView::EntryPoint>(library.resolve(WebView::entryPointName));
    if (!entry) throw std::runtime_error("网页模块无法加载: 缺少入口");
    loaded = entry();
}

WebView::Module& module() {
    loadModule();
    return *loaded;
}

Task<HttpResponse> request(QString url, HeaderList headers, WebViewOptions options, QString method,
                           std::optional<QByteArray> body) {
    auto fetch = std::make_shared<Fetch>();
    // The option is JSON text: "2500" waits 2500 ms, "900000" is cut to 600000 and "-5" becomes 0.
    // Text that is no JSON parses to a discarded value instead of throwing, so it fails the same
    // integer check as "1.5".
    if (options.webviewJsDelay) {
        const auto delay = nlohmann::json::parse(options.webviewJsDelay->toStdString(), nullptr, false);
        if (!delay.is_number_integer()) throw std::invalid_argument("type error: webviewJsDelay 必须是整数");
        fetch->delay = int(std::clamp<std::int64_t>(delay.get<std::int64_t>(), 0, 600000));
    }
    fetch->source = pattern(options.sourceRegex);
    fetch->notSource = pattern(options.notSourceRegex);
    fetch->script = options.webviewJs;

    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    // An address without a scheme is refused here too, before the module is loaded.
    if (scheme != u"http" && scheme != u"https")
        throw std::runtime_error("只支持 http 和 https 地址: " + url.toStdString());
    WebView::Module& engine = module();

    WebView::HeadlessSettings settings;
    settings.userAgent = Headers::value(headers, u"user-agent").value_or(QString::fromLatin1(defaultUserAgent));
    // Resource addresses matter only when there is a pattern to match them against.
    settings.reportResources = fetch->source.has_value();
    std::weak_ptr<Fetch> weak = fetch;
    WebView::HeadlessCallbacks callbacks;
    callbacks.loadStarted = [weak, url, method] {
        HttpLog& log = httpLog();
        if (!weak.lock() || !log.open) return;
        log.urls.push_back({{url, method}});
        log.responseHeaders.push_back({});  // the engine shows no response headers
    };
    callbacks.progress = [weak](int percent) {
        if (auto f = weak.lock()) f->progress = percent;
    };
    callbacks.resource = [weak](const QUrl& resource) {
        if (auto f = weak.lock()) f->onResource(resource);
    };
    callbacks.loadFinished = [weak](bool) {
        if (auto f = weak.lock()) f->onLoadStop(weak);
    };
    fetch->page = engine.createHeadlessPage(settings, std::move(callbacks));

    if (httpLog().open) {
        HttpLog::TextMap map;
        for (const auto& [name, value] : headers) map.emplace_back(name, value);
        httpLog().requestHeaders.push_back(std::move(map));
    }
    QList<QPair<QByteArray, QByteArray>> raw;
    for (const auto& [name, value] : headers) raw.append({name.toUtf8(), value.toUtf8()});
    fetch->page->load(address, raw, method.toUtf8(), body.value_or(QByteArray()));
    // With the default delay of 1000 this first check comes after 29000 ms. If it stops the page,
    // the grace period of delay + 2000 ends the fetch 3000 ms later at the latest.
    fetch->after(std::abs(30000 - fetch->delay), [weak] {
        if (auto f = weak.lock()) f->onTimeout(weak);
    });
    // The same total bound as every other transport, whatever delay the rule asks for.
    fetch->after(int(Http::settings().totalTimeout().count()), [weak] {
        if (auto f = weak.lock()) f->fail(u"网络错误!加载超时"_qs);
    });

    QString text;
    // Success and failure both drop the timers and the page before going on, so no engine callback
    // or time-out outlives the wait.
    try {
        text = co_await fetch->result;
    } catch (...) {
        fetch->page->stop();
        fetch->timers.clear();
        fetch->page.reset();
        throw;
    }
    fetch->timers.clear();
    fetch->page.reset();

    HttpResponse response;
    response.statusCode = 200;
    response.body = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters, and so is checked after the conversion.
    if (response.body.size() > InputLimits::largestRuleData)
        throw HttpRequestFailure::bodyTooLarge(InputLimits::largestRuleData);
    response.webview = true;
    response.request.url = address;
    response.request.method = u"get"_qs;
    response.request.headers = headers;
    response.finalUrl = address;
    co_return response;
}

}  // namespace WebViewFetch
