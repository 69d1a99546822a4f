// URL rules (an address text or an option object) turned into requests, bodies into text, addresses made absolute.
#pragma once
#include "api/ecma_regex.h"
#include "http/http_types.h"
#include "model/site_rule.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QString>
#include <stdexcept>

// A URL rule that cannot be sent; the message is the text the user sees.
class UrlRuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace AnalyzeUrl {

// The status of a request that was not made: a null rule, the text "null", an option object without "url".
inline constexpr int noRequestStatus = 322;

// Sends the rule's request, or answers the no-request response. Throws UrlRuleError for a rule it cannot read;
// transport failures are the HTTP client's.
Task<HttpResponse> urlRuleParser(Json urlRule, SiteRule site);

// Status 322, an empty GET request, a body of one zero byte.
HttpResponse noRequestResponse();

// The body as text: by the forced charset, the content type, or what the body declares.
QString decodeBody(const HttpResponse& response);

// `url` made absolute against `host`; a ",{headers}" suffix of an image address is kept. Never fails.
QString urlFix(const QString& url, const QString& host);

// The empty text, "null", "''", "\"\"" and "about:blank".
bool urlIsEmpty(const QString& url);

// Hexadecimal digits as "%" pairs, a leading "0" added to an odd count.
QString urlEncode(const QString& hex);

// The default request headers, the rule's own, then `extra`; a later name replaces the same name exactly;
// a User-Agent is added last unless one is present.
HeaderList requestHeaders(const SiteRule& site, const HeaderList& extra = {});

// Each name once, in order of first appearance, its values joined with no separator.
HeaderList joinedHeaders(const HeaderList& headers);

}  // namespace AnalyzeUrl

namespace APIConst {
// "(\$pageIndex)|params.pageIndex": an address that pages by itself.
const EcmaRegex& pagePattern();
// Line feeds with the white space after them, or runs of two or more white-space characters.
const EcmaRegex& largeSpaceRegExp();
}  // namespace APIConst
