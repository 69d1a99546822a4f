/*
 * Covers cookies from header text to disk. The first tests turn Set-Cookie values into cookies and
 * back, read loosely written dates, split joined headers and order the Cookie header. The last one
 * puts parsed cookies into a jar, asks for them by address, moves an overridden clock past an
 * expiry and reopens the folder to see what persisted.
 */
#include "http/cookie.h"
#include "http/cookie_jar.h"
#include "support/scratch.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

// Quotes stay part of the value, while domain and path are lowered in case. SameSite is accepted
// but does not come back from toString.
TEST(SetCookie, Parses) {
    const MyCookie cookie = MyCookie::fromSetCookieValue(
        u"sid=\"a b\"; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Max-Age=60; Domain=.Example.COM; Path=/Books; Secure; HttpOnly; SameSite=Lax"_qs);
    EXPECT_EQ(cookie.name, u"sid"_qs);
    EXPECT_EQ(cookie.value, u"\"a b\""_qs);
    EXPECT_EQ(cookie.expires, QDateTime(QDate(2037, 10, 21), QTime(7, 28), Qt::UTC));
    EXPECT_EQ(cookie.maxAge, 60);
    EXPECT_EQ(cookie.domain, u".example.com"_qs);
    EXPECT_EQ(cookie.path, u"/books"_qs);
    EXPECT_TRUE(cookie.secure);
    EXPECT_TRUE(cookie.httpOnly);
    EXPECT_EQ(
        cookie.toString(),
        u"sid=\"a b\"; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Max-Age=60; Domain=.example.com; Path=/books; Secure; HttpOnly"_qs);
    EXPECT_EQ(MyCookie::fromSetCookieValue(u"a:b=c"_qs).name, u"a:b"_qs);

    // In order: no equals sign, an empty name, a quote inside the value, a Max-Age that is no
    // number, a date without year and time, and a time without seconds.
    for (const QString& bad : {u"novalue"_qs, u"=x"_qs, u"a=b\"c"_qs, u"a=1; Max-Age=soon"_qs,
                               u"a=1; Expires=Wed, 21 Oct"_qs, u"a=1; Expires=Wed, 21 Oct 2037 07:28 GMT"_qs})
        EXPECT_THROW(MyCookie::fromSetCookieValue(bad), CookieFormatError) << bad.toStdString();
}

TEST(SetCookie, DatesAndSplitting) {
    // Two-digit years turn at 70: 69 is read as 2069, 70 as 1970.
    EXPECT_EQ(parseCookieDate(u"Thu, 01-Jan-69 1:02:03 GMT"_qs).date().year(), 2069);
    EXPECT_EQ(parseCookieDate(u"Thu, 01 Jan 70 00:00:00 GMT"_qs).date().year(), 1970);
    // The parts of a date may come in another order, and hours may have one digit.
    EXPECT_EQ(parseCookieDate(u"1:02:03 1 Jan 2030"_qs).time(), QTime(1, 2, 3));
    EXPECT_THROW(parseCookieDate(u"32 Jan 2030 00:00:00"_qs), CookieFormatError);
    EXPECT_THROW(parseCookieDate(u"1 Jan 1600 00:00:00"_qs), CookieFormatError);
    // An unknown trailing word is ignored rather than refused.
    EXPECT_NO_THROW(parseCookieDate(u"1 Jan 2030 00:00:00 日"_qs));

    // The comma after "Wed" is followed by a day, the last one by "b=2"; only the latter starts a
    // new cookie.
    EXPECT_EQ(splitSetCookie(u"a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/, b=2"_qs),
              QStringList({u"a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/"_qs, u"b=2"_qs}));
    // Without the Path after the date, the comma in the date still does not split.
    EXPECT_EQ(splitSetCookie(u"a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT, b=2"_qs),
              QStringList({u"a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT"_qs, u"b=2"_qs}));
    // What follows this comma is no name=value pair, so it remains part of the value.
    EXPECT_EQ(splitSetCookie(u"a=x,y"_qs), QStringList(u"a=x,y"_qs));
    // The cookie without a path goes first, then the longer path before the shorter, whatever the
    // order given.
    EXPECT_EQ(
        cookieHeader({MyCookie::fromSetCookieValue(u"a=1; Path=/"_qs),
                      MyCookie::fromSetCookieValue(u"b=2; Path=/long"_qs), MyCookie::fromSetCookieValue(u"c=3"_qs)}),
        u"c=3; b=2; a=1"_qs);
}

TEST(CookieJar, KeepsExpiresAndPersists) {
    ScratchFolders folders;
    std::int64_t now = 1'800'000'000'000'000;
    const Clock::Override clock([&] { return now; });
    const QUrl page(u"https://www.site.test/books/list.html"_qs);
    const QString folder = folders.root() + u"/jar"_qs;
    {
        CookieJar jar(folder);
        // Four cases: bound to the host, the same with ten seconds to live, shared across
        // site.test, and a domain the page does not belong to.
        jar.save(page,
                 {MyCookie::fromSetCookieValue(u"host=1"_qs), MyCookie::fromSetCookieValue(u"short=1; Max-Age=10"_qs),
                  MyCookie::fromSetCookieValue(u"dom=1; Domain=.SITE.test"_qs),
                  MyCookie::fromSetCookieValue(u"foreign=1; Domain=other.test"_qs)});
        std::vector<QString> names;
        for (const auto& c : jar.load(QUrl(u"https://api.site.test/"_qs))) names.push_back(c.name);
        EXPECT_EQ(names, std::vector<QString>{u"dom"_qs});
        EXPECT_EQ(jar.hostCookies(page).size(), 2u);
        // The one left is "dom". The page /books/list.html gave the host cookies their default
        // path, /books.
        EXPECT_EQ(jar.load(QUrl(u"https://www.site.test/other"_qs)).size(), 1u);  // host cookies keep to /books
        jar.save(page, {MyCookie::fromSetCookieValue(u"host=1; Max-Age=0"_qs)});  // removes the stored one
        EXPECT_EQ(jar.hostCookies(page).size(), 1u);
    }
    now += 11'000'000;  // the Max-Age of "short" has passed
    // The first jar is gone by now, so what is found here was read back from the folder. "dom" has
    // no expiry and still survives.
    CookieJar reopened(folder);
    EXPECT_TRUE(reopened.hostCookies(page).empty());
    EXPECT_EQ(reopened.load(page).size(), 1u);
    reopened.deleteAll();
    // A new jar on the same folder shows that the deletion reached the disk and not just memory.
    EXPECT_TRUE(CookieJar(folder).load(page).empty());
}
