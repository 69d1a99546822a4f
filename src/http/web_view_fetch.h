// Fetches a page by loading it in a headless web view: its HTML, a script's result, or a resource address.
#pragma once
#include "http/http_types.h"
#include "utils/task.h"

namespace WebView {
class Module;
}

struct WebViewOptions {
    std::optional<QString> sourceRegex;     // the first resource whose address matches is the answer
    std::optional<QString> notSourceRegex;  // unless it matches this too
    std::optional<QString> webviewJs;       // run after each load stop; its text is the answer
    // Milliseconds after each load stop, as the rule's JSON text; 1000 when absent. Anything but an
    // integer fails the fetch.
    std::optional<QString> webviewJsDelay;
};

namespace WebViewFetch {

inline constexpr char defaultUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/100.0.4896.60 "
    "Safari/537.36 Edg/100.0.1185.29";

// Answers status 200 with the text as body and no headers (the engine shows none). Only http and
// https pages load. Fails with "网络错误!加载超时" when nothing came in time.
Task<HttpResponse> request(QString url, HeaderList headers, WebViewOptions options, QString method = u"GET"_qs,
                           std::optional<QByteArray> body = std::nullopt);

// Loads the web view module now, if not yet; throws when it is missing.
void loadModule();
// The loaded module, loading it first; throws when it is missing.
WebView::Module& module();

}  // namespace WebViewFetch
