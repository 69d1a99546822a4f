// Set-Cookie values as a site sends them: split, read, dated, and sent back.
#include "http/cookie.h"

#include "fuzz_support.h"

// Malformed text may raise only CookieFormatError; another exception would escape and end the run
// as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    std::vector<MyCookie> cookies;
    for (const QString& one : splitSetCookie(text)) {
        // Caught per cookie, so one bad value is skipped while the good ones still reach
        // cookieHeader.
        try {
            MyCookie cookie = MyCookie::fromSetCookieValue(one);
            (void)cookie.toString();
            cookies.push_back(std::move(cookie));
        } catch (const CookieFormatError&) {
        }
    }
    try {
        (void)parseCookieDate(text);
    } catch (const CookieFormatError&) {
    }
    (void)cookieHeader(cookies);
    return 0;
}
