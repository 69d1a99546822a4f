/*
 * Turns a URL rule into an HTTP request and a response body into text. urlRuleParser picks the
 * path by JSON type: an object goes through sendOptions, a text becomes a plain GET, and null, the
 * text "null" or an object without a url get the no-request response without reaching the client.
 * Both sending paths build headers with requestHeaders and make the address absolute with urlFix;
 * only the object path percent-encodes by charset.
 */
#include "api/analyze_url.h"

#include "api/rule_value.h"
#include "api/script/js_engine.h"
#include "http/http_client.h"
#include "utils/decode_body.h"
#include "utils/gb_table.h"
#include "utils/http_texts.h"

#include <nlohmann/json.hpp>

#include <QUrl>
#include <unordered_map>

namespace AnalyzeUrl {

namespace {

const QString userAgent = QStringLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/100.0.4896.60 "
    "Safari/537.36 Edg/100.0.1185.29");

// None covers a missing name as well as an unrecognised one, and leaves text as it is.
enum class Encoding { None, Gbk, Utf8, Latin1, Ascii };

Encoding encodingOf(const std::optional<QString>& name) {
    if (!name) return Encoding::None;
    if (name->contains(QStringLiteral("gb"))) return Encoding::Gbk;
    const QString lower = name->trimmed().toLower();
    if (lower == u"utf-8" || lower == u"utf8") return Encoding::Utf8;
    if (lower == u"iso-8859-1" || lower == u"iso_8859-1" || lower == u"latin1" || lower == u"latin-1" ||
        lower == u"l1" || lower == u"iso8859-1")
        return Encoding::Latin1;
    if (lower == u"us-ascii" || lower == u"ascii") return Encoding::Ascii;
    return Encoding::None;
}

// The GBK bytes of each character, from the same table the decoder reads.
const std::unordered_map<char16_t, std::uint16_t>& gbkCodes() {
    static const auto codes = [] {
        std::unordered_map<char16_t, std::uint16_t> map;
        const char16_t* table = GbTable::codes();
        for (int lead = 0; lead < GbTable::leadCount; ++lead)
            for (int trail = 0; trail < GbTable::trailCount; ++trail) {
                const char16_t code = table[lead * GbTable::trailCount + trail];
                // Trail bytes skip 0x7f: index 0x3e gives 0x7e and 0x3f gives 0x80. Lead 0 with
                // trail 0 is therefore code 0x8140.
                const int trailByte = trail < 0x3f ? trail + 0x40 : trail + 0x41;
                // A zero entry has no character. When a character stands in the table twice,
                // emplace keeps the first code met.
                if (code) map.emplace(code, std::uint16_t(((lead + 0x81) << 8) | trailByte));
            }
        return map;
    }();
    return codes;
}

// Expects a run without ASCII, as percentEncode cuts it; the Ascii case relies on this when it
// answers "?" for every unit.
QByteArray encode(QStringView run, Encoding encoding) {
    switch (encoding) {
        case Encoding::Gbk: {
            QByteArray out;
            for (const QChar c : run) {
                const auto found = gbkCodes().find(c.unicode());
                if (found == gbkCodes().end()) {
                    out += '?';
                    continue;
                }
                out += char(found->second >> 8);
                out += char(found->second & 0xff);
            }
            return out;
        }
        case Encoding::Latin1: {
            QByteArray out;
            for (const QChar c : run) out += c.unicode() < 0x100 ? char(c.unicode()) : '?';
            return out;
        }
        case Encoding::Ascii: return QByteArray(run.size(), '?');
        default: return run.toUtf8();
    }
}

// Every run of characters outside ASCII written as its bytes in the encoding, "%" and two upper-case digits each.
QString percentEncode(const QString& text, Encoding encoding) {
    if (encoding == Encoding::None) return text;
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        // ASCII passes unchanged, so "%", "&" and "=" keep their meaning and existing escapes are
        // not escaped again. With UTF-8, "a中" gives "a%E4%B8%AD".
        if (text[i].unicode() < 0x80) {
            out += text[i++];
            continue;
        }
        // The run is encoded as a whole because a surrogate pair split in two could not be
        // converted to UTF-8.
        const qsizetype start = i;
        while (i < text.size() && text[i].unicode() >= 0x80) ++i;
        for (const char byte : encode(QStringView(text).mid(start, i - start), encoding))
            out += QStringLiteral("%%1").arg(uint(std::uint8_t(byte)), 2, 16, QChar(u'0')).toUpper();
    }
    return out;
}

HeaderList ruleHeaders(const SiteRule& site) {
    if (!site.httpHeaders || site.httpHeaders->isEmpty()) return {};
    Json parsed;
    try {
        parsed = JsonText::parse(*site.httpHeaders);
    } catch (const std::exception& error) {
        throw UrlRuleError(std::string("规则的请求头不是 JSON: ") + error.what());
    }
    return KorviJsEngine::convertHeaders(parsed);
}

// Names are compared with case, so "accept" is added beside "Accept" rather than replacing it. A
// replaced value keeps the old entry's place.
void merge(HeaderList& headers, const HeaderList& more) {
    for (const auto& [name, value] : more) {
        bool replaced = false;
        for (auto& entry : headers)
            if (entry.first == name) {
                entry.second = value;
                replaced = true;
            }
        if (!replaced) headers.append({name, value});
    }
}

std::optional<QString> optionalText(const Json& options, const char* key, const char* what) {
    const auto found = options.find(key);
    if (found == options.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw UrlRuleError(std::string(what) + " 须为文本");
    return QString::fromStdString(found->get<std::string>());
}

// Unlike optionalText, this accepts other types too: a delay given as the number 500 becomes the
// text "500".
std::optional<QString> webViewText(const Json& options, const char* key) {
    const auto found = options.find(key);
    if (found == options.end() || found->is_null()) return std::nullopt;
    return found->is_string() ? QString::fromStdString(found->get<std::string>()) : JsonText::dumpQ(*found);
}

QString hostOf(const SiteRule& site) { return site.host.value_or(QString()); }

// Both arguments are taken by value, so they live in the coroutine while it is suspended on the
// request.
Task<HttpResponse> sendOptions(Json given, SiteRule site) {
    Json options = Json::object();
    // The lookups below must use lower-case names, since "forbidRedirect" is stored as
    // "forbidredirect". When two keys differ only in case, the one visited last wins.
    for (const auto& [key, value] : given.items()) options[QString::fromStdString(key).toLower().toStdString()] = value;

    QString url;
    if (const auto found = options.find("url"); found != options.end() && !found->is_null()) {
        if (!found->is_string()) throw UrlRuleError("url 须为文本");
        url = QString::fromStdString(found->get<std::string>());
    }
    // Answered before headers and the other options are read, so mistakes in those go unreported
    // when there is nothing to request.
    if (url.isEmpty()) co_return noRequestResponse();

    HeaderList extra;
    if (const auto found = options.find("headers"); found != options.end()) {
        if (found->is_object())
            extra = KorviJsEngine::convertHeaders(*found);
        else if (found->is_string())
            extra = KorviJsEngine::convertHeaders(JsonText::parse(QString::fromStdString(found->get<std::string>())));
    }
    HeaderList headers = requestHeaders(site, extra);

    // This iterator is used again after the options["..."] reads below; those follow a contains
    // check, so they insert nothing and it stays valid.
    const auto body = options.find("body");
    QString method = QStringLiteral("GET");
    if (const auto found = options.find("method"); found != options.end() && !found->is_null())
        method = RuleValue::textOf(*found).toUpper();
    int cacheTime = -1;
    if (const auto found = options.find("cachetime"); found != options.end() && !found->is_null()) {
        if (!found->is_number_integer()) throw UrlRuleError("cachetime 须为整数");
        cacheTime = int(found->get<std::int64_t>());
    }
    const bool h2 = options.contains("h2") && !options["h2"].is_null();
    std::optional<bool> forbidRedirect;
    if (const auto found = options.find("forbidredirect"); found != options.end() && !found->is_null()) {
        if (!found->is_boolean()) throw UrlRuleError("forbidRedirect 须为布尔值");
        forbidRedirect = found->get<bool>();
    }
    std::optional<WebViewOptions> webview;
    // The four texts are read from beside "webview" in the option object, not from inside it.
    if (options.contains("webview") && !options["webview"].is_null()) {
        webview = WebViewOptions{webViewText(options, "sourceregex"), webViewText(options, "notsourceregex"),
                                 webViewText(options, "webviewjs"), webViewText(options, "webviewjsdelay")};
    }
    const Encoding encoding = encodingOf(webViewText(options, "encoding"));
    const auto responseDecode = optionalText(options, "responsedecode", "responseDecode");

    // With an encoding, an object body is dumped and escaped as text; without one it becomes a
    // JsonBody. A missing or null body leaves the default value, and only POST passes it on.
    HttpBody data;
    if (body != options.end() && !body->is_null()) {
        if (body->is_string())
            data = percentEncode(QString::fromStdString(body->get<std::string>()), encoding);
        else if (encoding != Encoding::None)
            data = percentEncode(JsonText::dumpQ(*body), encoding);
        else if (body->is_object())
            data = JsonBody{JsonText::dumpQ(*body)};
        else
            data = RuleValue::textOf(*body);
    }
    // The charset escapes must be in place before urlFix hands the address to QUrl, which encodes
    // characters outside ASCII as UTF-8.
    url = urlFix(percentEncode(url, encoding), hostOf(site));
    const bool adapter = site.switchNetworkAdapter.value_or(false);

    if (method == u"GET")
        co_return co_await HttpClient::get(
            url, std::move(headers), adapter,
            HttpClient::GetOptions{cacheTime, forbidRedirect, h2, responseDecode, std::move(webview)});
    if (method == u"POST")
        co_return co_await HttpClient::post(url, std::move(data), cacheTime, forbidRedirect, h2, std::move(headers),
                                            responseDecode, adapter, std::move(webview));
    throw UrlRuleError("不支持的请求");
}

}  // namespace

HttpResponse noRequestResponse() {
    HttpResponse response;
    response.statusCode = noRequestStatus;
    response.body = QByteArray(1, '\0');
    response.request.method = QStringLiteral("GET");
    response.request.url = QUrl();
    return response;
}

HeaderList requestHeaders(const SiteRule& site, const HeaderList& extra) {
    HeaderList headers{
        {QStringLiteral("Accept-Language"), QStringLiteral("zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6")},
        {QStringLiteral("Accept"), QStringLiteral("*/*")},
        {QStringLiteral("Connection"), QStringLiteral("keep-alive")},
    };
    merge(headers, ruleHeaders(site));
    merge(headers, extra);
    // This test ignores case and outer spaces, unlike merge, so a rule's "user-agent" also keeps
    // the default away.
    const bool named = std::any_of(headers.begin(), headers.end(),
                                   [](const auto& entry) { return entry.first.trimmed().toLower() == u"user-agent"; });
    if (!named) headers.append({QStringLiteral("User-Agent"), userAgent});
    return headers;
}

HeaderList joinedHeaders(const HeaderList& headers) {
    HeaderList out;
    for (const auto& [name, value] : headers) {
        const QString lower = name.toLower();
        // Entries "Cookie: a" and "cookie: b" come out as one "cookie" entry with the value "ab".
        auto found = std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == lower; });
        if (found == out.end())
            out.append({lower, value});
        else
            found->second += value;
    }
    return out;
}

Task<HttpResponse> urlRuleParser(Json urlRule, SiteRule site) {
    if (urlRule.is_object()) co_return co_await sendOptions(std::move(urlRule), std::move(site));
    if (urlRule.is_string()) {
        const QString text = QString::fromStdString(urlRule.get<std::string>());
        if (text.trimmed() == u"null") co_return noRequestResponse();
        HeaderList headers = requestHeaders(site);
        co_return co_await HttpClient::get(urlFix(text, hostOf(site)), std::move(headers),
                                           site.switchNetworkAdapter.value_or(false));
    }
    if (!urlRule.is_null()) throw UrlRuleError("url 只接受String和Map类型");
    co_return noRequestResponse();
}

QString decodeBody(const HttpResponse& response) {
    // A web view's body is read as UTF-8, whatever charset the headers or the rule name.
    if (response.webview) return QString::fromUtf8(response.body);
    static const DecodeBody decoder;
    // A forced charset is dressed as a content type, for example "charset=gbk", and the response's
    // own header is then not consulted.
    std::optional<QString> contentType = response.responseDecode
                                             ? std::optional(QStringLiteral("charset=") + *response.responseDecode)
                                             : response.header(u"content-type");
    return decoder.decode(response.body, contentType);
}

QString urlFix(const QString& given, const QString& givenHost) {
    QString url = given.trimmed();
    if (url.isEmpty()) return url;
    const QString host = givenHost.trimmed();
    // A scheme-relative address takes https only if the host starts with it, otherwise http. It
    // then returns at the "http" test below without being resolved.
    if (url.startsWith(u"//"))
        url = (host.startsWith(u"https") ? QStringLiteral("https:") : QStringLiteral("http:")) + url;
    if (url == u"null") return QString();
    if (url.startsWith(u"http") || url.startsWith(u"ftp")) return url;
    // The suffix is JSON, not part of the address, so it is cut off before QUrl parses the rest
    // and put back untouched. Absolute addresses have already returned with theirs in place.
    const qsizetype cut = url.indexOf(QStringLiteral(",{"));
    const QString address = cut < 0 ? url : url.left(cut);
    const QString suffix = cut < 0 ? QString() : url.mid(cut);
    const QUrl base(host);
    const QUrl reference(address);
    // An empty host gives an invalid QUrl, so without a host a relative address comes back merely
    // trimmed.
    if (!base.isValid() || !reference.isValid()) return url;
    // On a host with the path /b/c, "d" resolves to /b/d and "/d" to /d.
    const QUrl resolved = base.resolved(reference);
    if (!resolved.isValid()) return url;
    return resolved.toString() + suffix;
}

bool urlIsEmpty(const QString& url) {
    return url.isEmpty() || url == u"null" || url == u"''" || url == u"\"\"" || url == u"about:blank";
}

// "abc" becomes "0abc" and then "%0a%bc"; the digits are neither checked nor changed in case.
QString urlEncode(const QString& hex) {
    const QString even = hex.size() % 2 ? u'0' + hex : hex;
    QString out;
    for (qsizetype i = 0; i < even.size(); i += 2) out += u'%' + even.mid(i, 2);
    return out;
}

}  // namespace AnalyzeUrl

namespace APIConst {
const EcmaRegex& pagePattern() {
    // Group 1 is set only when the "$pageIndex" form matched.
    static const EcmaRegex pattern(QStringLiteral("(\\$pageIndex)|params.pageIndex"));
    return pattern;
}
const EcmaRegex& largeSpaceRegExp() {
    // A single line feed matches, a single space does not; in "a\n  b" the line feed and both
    // spaces are one match.
    static const EcmaRegex pattern(QStringLiteral("\\n+\\s*|\\s{2,}"));
    return pattern;
}
}  // namespace APIConst
