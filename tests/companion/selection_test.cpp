/*
 * Runs CSS rules, XPath rules and Chinese text conversion through RustApi on fixed HTML, RSS and
 * Atom strings and compares the exact results. Most tests go through two helpers that create a
 * parser, query it once and remove it, so one case leaves no parser behind for the next. Tests
 * that care about a handle's lifetime call RustApi themselves. The fixture readies the companion
 * before each test, because the queries need it. Malformed rules, stale handles and oversized
 * results must arrive as CompanionError, while a good rule that matches nothing gives an empty
 * list.
 */
#include "companion/rust_api.h"
#include "companion_support.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

namespace {

// The expected values below depend on the exact shape of this page. Its three li elements carry
// the classes "book", "book hot" and "ad", so class, position and sibling rules pick different
// subsets. The script, the br run and the bare text after the inner div are there for the line
// breaks and omissions that @text must show.
const QString page =
    uR"(<!DOCTYPE html><html><head><title>T</title><style>p{}</style></head><body>
<div id="list" class="books main">
  <ul>
    <li class="book"><a href="/b/1" title="x@y">第一本</a><span>作者甲</span></li>
    <li class="book hot"><a href="/b/2">第二本</a><span>作者乙</span></li>
    <li class="ad"><script>var x = 1;</script>广告</li>
  </ul>
  <p>一<br>二<br><br>三</p><div>块</div>尾
</div>
<table><tr><td>c1</td><td>c2</td></tr></table>
</body></html>)"_qs;

// The result is held by value before the parser goes, so callers may keep the strings and pass
// them back in as new markup.
QStringList css(const QString& markup, const QString& rule) {
    const int handle = RustApi::cssCreateParser(markup);
    const QStringList out = RustApi::cssGetElements(handle, rule);
    RustApi::cssRemoveParser(handle);
    return out;
}

// CSS and XPath handles come from separate create calls, so each must go back through its own
// remove call.
QStringList xpath(const QString& markup, const QString& rule) {
    const int handle = RustApi::xpathCreateParser(markup);
    const QStringList out = RustApi::xpathGetElements(handle, rule);
    RustApi::xpathRemoveParser(handle);
    return out;
}

// The first title has a bare ampersand, which XML allows here because it stands inside CDATA. The
// dc prefix is declared on the root, not on the items that use it.
const QString feed =
    uR"(<?xml version="1.0"?>
<rss xmlns:dc="http://purl.org/dc/elements/1.1/" version="2.0"><channel>
<item><title><![CDATA[第一 & 章]]></title><link>http://a/1</link><dc:creator>甲</dc:creator></item>
<item><title>二</title><link>http://a/2</link><dc:creator>乙</dc:creator></item>
</channel></rss>)"_qs;

// The default namespace puts these elements in a namespace without a prefix, yet the rules name
// plain entry, title and link and must still match.
const QString atom =
    uR"(<feed xmlns="http://www.w3.org/2005/Atom"><entry><title>A1</title>
<link href="http://a/x"/></entry></feed>)"_qs;

}  // namespace

class Selection : public ::testing::Test {
protected:
    // Runs once per test in the same process, although a second RustLib::init is an error, so the
    // helper has to tolerate repeated calls.
    void SetUp() override { ensureCompanion(); }
};

TEST_F(Selection, CssRules) {
    // The part after the last @ outside quotes names what to return: text, inner html or an
    // attribute; without it the element's own markup comes back. In a[title="x@y"]@title the
    // quoted @ must not split the rule. For li:nth-child(2n+1)@class the first and third li match,
    // giving "book" and "ad". In a comma list the one suffix serves both selectors.
    const struct {
        QString rule;
        QStringList expected;
    } cases[] = {
        {u"li.book a@text"_qs, {u"第一本"_qs, u"第二本"_qs}},
        {u"li.book > a@href"_qs, {u"/b/1"_qs, u"/b/2"_qs}},
        {u"a[title=\"x@y\"]@title"_qs, {u"x@y"_qs}},
        {u"li:not(.hot) span@text"_qs, {u"作者甲"_qs}},
        {u"li:is(.hot, .ad)@class"_qs, {u"book hot"_qs, u"ad"_qs}},
        {u"li:has(> a[href$='2']) span@text"_qs, {u"作者乙"_qs}},
        {u"li:contains(广告)@text"_qs, {u"广告"_qs}},  // script text is left out
        {u"li:nth-child(2n+1)@class"_qs, {u"book"_qs, u"ad"_qs}},
        {u"li:first-child, li:last-child@class"_qs, {u"book"_qs, u"ad"_qs}},
        {u"li + li a@text"_qs, {u"第二本"_qs}},
        {u"ul ~ p@text"_qs, {u"一\n二\n\n三"_qs}},
        {u"#list@text"_qs, {u"第一本作者甲\n第二本作者乙\n广告\n一\n二\n\n三\n块\n尾"_qs}},
        {u"li a@data-none"_qs, {}},
        {u"td@text"_qs, {u"c1"_qs, u"c2"_qs}},
        {u"span"_qs, {u"<span>作者甲</span>"_qs, u"<span>作者乙</span>"_qs}},
        {u"title@html"_qs, {u"T"_qs}},
    };
    for (const auto& c : cases) EXPECT_EQ(css(page, c.rule), c.expected) << c.rule.toStdString();
    // An unclosed bracket, a pseudo-element and an @ with no name are errors. Contrast li
    // a@data-none in the table, which is well formed and yields an empty list.
    EXPECT_THROW(css(page, u"li[class"_qs), CompanionError);
    EXPECT_THROW(css(page, u"li::before"_qs), CompanionError);
    EXPECT_THROW(css(page, u"li@"_qs), CompanionError);
}

TEST_F(Selection, SelectedElementsParseAgainForTheirFields) {
    const QStringList rows = css(page, u"tr"_qs);
    ASSERT_EQ(rows.size(), 1);
    // HTML parsing drops a tr that stands directly in body content, so finding the cells shows
    // that this fragment is not read as ordinary body content.
    EXPECT_EQ(css(rows[0], u"td@text"_qs), QStringList({u"c1"_qs, u"c2"_qs}));
    EXPECT_EQ(css(rows[0], u"tr@text"_qs), QStringList(u"c1c2"_qs));  // the top element itself matches
    const QStringList items = css(page, u"li.book"_qs);
    ASSERT_EQ(items.size(), 2);
    // A bare word can be a tag name, as "span" is in CssRules, or a field of the top element. The
    // item holds no text or class element, so these rules read the li itself.
    EXPECT_EQ(css(items[0], u"text"_qs), QStringList(u"第一本作者甲"_qs));
    EXPECT_EQ(css(items[0], u"class"_qs), QStringList(u"book"_qs));
    const QStringList link = css(page, u"li.hot a"_qs);
    EXPECT_EQ(css(link[0], u"href"_qs), QStringList(u"/b/2"_qs));  // no <href> element: the attribute
    EXPECT_EQ(css(u"<option value=\"3\">三</option>"_qs, u"option@value"_qs), QStringList(u"3"_qs));
}

// Puts the same probes to the same element strings twice, once while their page's parser exists
// and once after its removal. Any shortcut that reuses nodes of the live page must give exactly
// what a new parse of the string gives.
TEST_F(Selection, ElementsCopiedFromTheirPageMatchElementsParsedAnew) {
    // No doctype: the page is in quirks mode, where <p> keeps a <table> and a fragment does not.
    const QString tricky =
        uR"(<html><head><title>T</title></head><body>
<ul><li class="a"><a href="/1">一</a> <span>x</span></li>
<li><a href="/2"><b>二</b></a><!-- note --></li>
<li><p>段<div>块</div></p><p>前<span>中</span></p></li>
<li><pre>

first</pre><textarea>
t</textarea><listing>
l</listing></li>
<li><a href="/3">外<div><a href="/4">内</a></div></a></li>
<li><svg viewBox="0 0 1 1"><path d="M0"/><title>图</title></svg></li>
<li title="<![CDATA[x]]>" data-x='a"b'>c</li>
<li><b>1<p>2</b>3</p><i>4<div>5</i>6</div></li>
<li><table><tr><td>格</td></tr></table></li>
<li><p><table><tr><td>q</td></tr></table></p></li>
<li>&amp; &lt;tag&gt; &nbsp; "q" <script>if (a < b) x();</script><style>p{}</style></li>
<li><img src="i.png" alt="&quot;图&quot;"><br>尾<input value="v"></li>
<li><ul><li>嵌<li>套</ul><dl><dt>词<dd>义<dt>又</dl></li>
<li><h1>标<span><h2>题</h2></span></h1><form><button><p>钮</button></form></li>
<li><item><title>假</title><link>l</link></item><header>头</header><bodyish>b</bodyish></li>
<li><select><option>o</option></select><noscript>n</noscript><template><tr><td>t</td></tr></template></li>
</ul><p>末</p></body></html>)"_qs;
    // :root, :first-child and :empty are included because an element's place in the page differs
    // from its place as the top of a fragment, where a copy could easily differ from a parse.
    const QStringList probes = {u"*@outerHtml"_qs,
                                u"@text"_qs,
                                u"@outerHtml"_qs,
                                u"*@text"_qs,
                                u"*:empty@outerHtml"_qs,
                                u"*:first-child@outerHtml"_qs,
                                u":root@outerHtml"_qs,
                                u"a@href"_qs,
                                u"class"_qs,
                                u"*@title"_qs};
    // Adds eleven entries per element to one flat list: ten CSS probes, then one XPath query. The
    // failure message below relies on this order.
    const auto evaluate = [&](const QStringList& elements) {
        std::vector<QStringList> out;
        for (const QString& element : elements) {
            for (const QString& probe : probes) out.push_back(css(element, probe));
            out.push_back(xpath(element, u"//*"_qs));
        }
        return out;
    };
    // Created by hand because css() would remove the parser before the first evaluation.
    const int handle = RustApi::cssCreateParser(tricky);
    const QStringList elements = RustApi::cssGetElements(handle, u"*"_qs);
    // Without this floor, a selection that returned nothing would make two empty lists compare
    // equal and the test would prove nothing.
    ASSERT_GT(elements.size(), 60);
    const std::vector<QStringList> copied = evaluate(elements);  // the page still holds them
    // Must stay between the two evaluations; moved after the second, both would run with the page
    // still present.
    RustApi::cssRemoveParser(handle);
    const std::vector<QStringList> parsed = evaluate(elements);
    ASSERT_EQ(copied.size(), parsed.size());
    // The index is turned back into element and probe by division by eleven. Entry 25 is element 2
    // (25 / 11) and probe 3 (25 % 11), "*@text"; a remainder of 10 is the XPath query.
    for (size_t i = 0; i < copied.size(); ++i)
        EXPECT_EQ(copied[i].join(u'|').toStdString(), parsed[i].join(u'|').toStdString())
            << elements[qsizetype(i / (probes.size() + 1))].toStdString() << " "
            << (i % (probes.size() + 1) < size_t(probes.size())
                    ? probes[qsizetype(i % (probes.size() + 1))].toStdString()
                    : "xpath");
}

TEST_F(Selection, FeedsAreXml) {
    EXPECT_EQ(css(feed, u"item title@text"_qs), QStringList({u"第一 & 章"_qs, u"二"_qs}));
    // In HTML a link element is void and holds no text, so these addresses can be read only if the
    // feed is parsed as XML.
    EXPECT_EQ(css(feed, u"item link@text"_qs), QStringList({u"http://a/1"_qs, u"http://a/2"_qs}));
    EXPECT_EQ(css(feed, u"dc|creator@text"_qs), QStringList({u"甲"_qs, u"乙"_qs}));
    const QStringList items = css(feed, u"item"_qs);
    ASSERT_EQ(items.size(), 2);
    // The unprefixed name matches dc:creator as well, and the prefix still resolves in an item cut
    // away from the root that declares it.
    EXPECT_EQ(css(items[0], u"creator@text"_qs), QStringList(u"甲"_qs));
    EXPECT_EQ(xpath(items[1], u"//dc:creator/text()"_qs), QStringList(u"乙"_qs));
    EXPECT_EQ(css(atom, u"entry link@href"_qs), QStringList(u"http://a/x"_qs));
}

TEST_F(Selection, XPathRules) {
    // Results are strings whatever the expression yields: a node set gives one per node, an
    // element its markup, a count "3", a comparison "true". @class='book' compares the whole
    // attribute, so "book hot" is left out here, although li.book matches it in CSS.
    const struct {
        QString markup;
        QString rule;
        QStringList expected;
    } cases[] = {
        {page, u"//li[@class='book']/a/text()"_qs, {u"第一本"_qs}},
        {page, u"//li/a/@href"_qs, {u"/b/1"_qs, u"/b/2"_qs}},
        {page, u"//li[2]/span"_qs, {u"<span>作者乙</span>"_qs}},
        {page, u"count(//li)"_qs, {u"3"_qs}},
        {page, u"count(//li) > 2"_qs, {u"true"_qs}},
        {page, u"string(//title)"_qs, {u"T"_qs}},
        {page, u"//td/text()"_qs, {u"c1"_qs, u"c2"_qs}},
        {feed, u"//item/title/text()"_qs, {u"第一 & 章"_qs, u"二"_qs}},
        {feed, u"//item/link/text()"_qs, {u"http://a/1"_qs, u"http://a/2"_qs}},
        {atom, u"//entry/title/text()"_qs, {u"A1"_qs}},
        {u"<li>x</li>"_qs, u"//li/text()"_qs, {u"x"_qs}},
    };
    for (const auto& c : cases) EXPECT_EQ(xpath(c.markup, c.rule), c.expected) << c.rule.toStdString();
    EXPECT_THROW(xpath(page, u"//li["_qs), CompanionError);
}

TEST_F(Selection, StaleAndBadHandlesFail) {
    const int handle = RustApi::cssCreateParser(page);
    RustApi::cssRemoveParser(handle);
    // A removed handle must be refused by a query and by a second removal alike.
    EXPECT_THROW(RustApi::cssGetElements(handle, u"li"_qs), CompanionError);
    EXPECT_THROW(RustApi::cssRemoveParser(handle), CompanionError);
    EXPECT_THROW(RustApi::xpathGetElements(-5, u"//li"_qs), CompanionError);
    // Arguments cut short reach the library as an error, not a crash.
    EXPECT_THROW(RustLib::instance().callSync(
                     Companion::Function::cssGetElements, [handle](Companion::Writer& w) { w.i32(handle); },
                     [](Companion::Reader&) {}),
                 CompanionError);
    // The cast sends a raw function number in place of a named one; the answer must be an error
    // that the caller can catch.
    EXPECT_THROW(RustLib::instance().callSync(
                     Companion::Function(99), [](Companion::Writer&) {}, [](Companion::Reader&) {}),
                 CompanionError);
}

// Markup made to crash the parser, nest without end or expand entities: each reading ends with a small result.
TEST_F(Selection, HostileMarkupEndsWithSmallResults) {
    // No particular result is asserted. An abort in the parser would end the whole test process
    // instead of failing one case.
    const QString gumboAbort = u"<table><svg><title><![CDATA[y]]>x"_qs;
    EXPECT_NO_THROW(css(gumboAbort, u"title@text"_qs));
    EXPECT_NO_THROW(xpath(gumboAbort, u"//title"_qs));

    QString nested;
    for (int i = 0; i < 100000; ++i) nested += u"<div>"_qs;
    // None of the 100000 div tags is closed, so each lies inside the one before, and the depth is
    // refused with an error.
    EXPECT_THROW(css(nested, u"div"_qs), CompanionError);
    EXPECT_THROW(xpath(nested, u"//div"_qs), CompanionError);
    QString paragraphs;
    for (int i = 0; i < 100000; ++i) paragraphs += u"<p>x"_qs;  // each closes the one before: no nesting
    // The same number of elements side by side must all come back, which shows that the refusal
    // above concerns depth and not the count.
    EXPECT_EQ(css(paragraphs, u"p"_qs).size(), 100000);
    // Within the depth bound, but each element's markup holds all those inside it: half a gigabyte of
    // markup from 300 KB stops at the selection's bound.
    QString deep;
    // Each level takes 111 characters once closed. Element markup spans 3000 + 2999 + ... + 1 =
    // 4,501,500 levels in total, about 500 million characters.
    for (int i = 0; i < 3000; ++i) deep += u"<div>"_qs + QString(100, u'x');
    EXPECT_THROW(css(deep, u"div"_qs), CompanionError);
    EXPECT_THROW(xpath(deep, u"//div"_qs), CompanionError);
    EXPECT_THROW(css(deep, u"div@text"_qs), CompanionError);  // texts nest the same way

    // Each entity repeats the one before ten times, so lol9 stands for 100 million copies of
    // "lol", or 300 million characters. The last entity points at a local file.
    const QString laughs =
        uR"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">
<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
<!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
<!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">
<!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">
<!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">
<!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">
<!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">
<!ENTITY file SYSTEM "file:///etc/passwd">]><rss><item>&lol9;&file;</item></rss>)"_qs;
    for (const QString& rule : {u"item@text"_qs}) {
        // An empty list passes too: the checks limit what may come out and do not settle how the
        // entities are dropped.
        const QStringList out = css(laughs, rule);
        for (const QString& text : out) EXPECT_LT(text.size(), 1000);
        for (const QString& text : out) EXPECT_FALSE(text.contains(u"root:"));
    }
    for (const QString& text : xpath(laughs, u"string(//item)"_qs)) {
        EXPECT_LT(text.size(), 1000);
        // "root:" normally begins that file, so its presence would show that the external entity
        // had been read.
        EXPECT_FALSE(text.contains(u"root:"));
    }
}

TEST_F(Selection, ChineseConversion) {
    // The type names the target script. 字 is the same in both scripts and must pass through
    // unchanged.
    EXPECT_EQ(RustApi::convText(u"漢字與書"_qs, RustApi::ConvType::zhCn), u"汉字与书"_qs);
    EXPECT_EQ(RustApi::convText(u"汉字与书"_qs, RustApi::ConvType::zhTw), u"漢字與書"_qs);
}
