// The login page and the browser dialog in the real web view, against loopback pages that set cookies.
#include "app/routes.h"
#include "http/http_settings.h"
#include "http/web_browser.h"
#include "page/login/browser_dialog.h"
#include "page/login/login_controller.h"
#include "page/login/login_page.h"
#include "page/login/web_view_dialog_controller.h"
#include "support/loopback_server.h"
#include "support/scratch.h"
#include "support/wait_until.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/navigator.h"
#include "widget/status_view.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QPushButton>
#include <QTest>
#include <mutex>

namespace {

// Serves pages that set cookies and notes the path and the agent of the requests. The handlers run
// on the server's threads while the tests ask from the main thread, so one mutex guards both
// values and they are handed out as copies.
class SitePages {
public:
    SitePages() {
        auto& routes = _server.routes();
        routes.set_keep_alive_max_count(1);  // no connection left open for the server's stop to wait on
        // One cookie comes from the response header and one from a script, so a complete result
        // needs both ways to reach the store: token=t1 and theme=dark.
        routes.Get("/login", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_header("Set-Cookie", "token=t1; Path=/");
            response.set_content(
                "<html><body><script>document.cookie='theme=dark; path=/';</script>"
                "<p>login</p></body></html>",
                "text/html");
        });
        routes.Get("/away", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            // The same server under another host name: its cookies belong to that host.
            response.set_header("Set-Cookie", "elsewhere=1; Path=/");
            response.set_content("<html><body>away</body></html>", "text/html");
        });
        routes.Get("/close", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_header("Set-Cookie", "pass=ok; Path=/");
            // The close is put off by 50 ms, which gives the load time to finish before the window
            // goes.
            response.set_content("<html><body><script>setTimeout(function(){window.close()},50)</script></body></html>",
                                 "text/html");
        });
        // The routes are all registered by now, so no request can arrive before its handler is
        // there.
        _server.start();
    }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.port()); }
    // Reaches the same server as host(), but cookies are kept by host name, so the two names act
    // as separate sites.
    QString otherHost() const { return QStringLiteral("http://localhost:%1").arg(_server.port()); }
    std::vector<std::string> requests() {
        const std::lock_guard lock(_mutex);
        return _requests;
    }
    std::string agent() {
        const std::lock_guard lock(_mutex);
        return _agent;
    }

private:
    // Paths pile up while the agent is overwritten, so agent() tells about the latest recorded
    // request only.
    void record(const httplib::Request& request) {
        const std::lock_guard lock(_mutex);
        _requests.push_back(request.path);
        _agent = request.get_header_value("User-Agent");
    }
    LoopbackServer _server;
    std::mutex _mutex;
    std::vector<std::string> _requests;
    std::string _agent;
};

// The order in which a cookie store lists its entries is not fixed, so the parts are sorted before
// they are compared: "b=2;a=1" becomes a=1, b=2. Blanks are not trimmed, so "a=1; b=2" would keep
// " b=2" and not match.
QStringList sorted(const QString& cookies) {
    QStringList items = cookies.split(u';', Qt::SkipEmptyParts);
    items.sort();
    return items;
}

// Waits for a task in the background and writes its value to the caller's slot, so a test can go
// on clicking and poll has_value() meanwhile. The task is taken by value and lives in the
// coroutine; the slot is only pointed to and has to outlive it.
Task<> keep(Task<QVariant> task, std::optional<QVariant>* out) { *out = co_await std::move(task); }
Task<> keepText(Task<QString> task, std::optional<QString>* out) { *out = co_await std::move(task); }

// Shows a window whose navigator carries the application's own routes and is the main one, so
// pages and dialogs open as they do in the program. A login then runs through openLogin(), a wait
// until the page has settled, and finish() or a click on the button, after which the slot given to
// openLogin() is filled.
class Login : public ::testing::Test {
protected:
    Login() {
        window.resize(1280, 800);
        navigator = new Navigator(&window);
        navigator->resize(window.size());
        Navigator::setMain(navigator);
        registerRoutes(*navigator);
        // This root is the one page left when a login has returned, which is what a depth() of 1
        // checks later on.
        navigator->setRoot(new QWidget, QStringLiteral("/appinit"));
        window.show();
    }
    // The main pointer is cleared first, so nothing can reach the navigator while it is being
    // deleted. Deleting it by hand also takes it out of the window's children, so the window does
    // not delete it again.
    ~Login() override {
        Navigator::setMain(nullptr);
        delete navigator;
        settleEvents();
    }

    // A login address that is only a path is joined to the host; a full address, as the test with
    // the other host sets it, is used as it stands. Null headers leave the rule's header text at
    // its default.
    SiteRule rule(const char* loginUrl, const char* headers) const {
        SiteRule rule;
        rule.host = pages.host();
        rule.loginUrl = QString::fromUtf8(loginUrl);
        if (headers) rule.httpHeaders = QString::fromUtf8(headers);
        return rule;
    }
    // Relies on the push taking place inside launch(), so that the new page is already the current
    // one on the next line. The cast gives null if another page is on top. The result stays empty
    // until the page is left.
    LoginMobilePage* openLogin(const SiteRule& siteRule, std::optional<QVariant>* result) {
        launch(keep(navigator->pushForResult(QStringLiteral("/login"),
                                             {{QStringLiteral("siteRule"), QVariant::fromValue(siteRule)}}),
                    result));
        return qobject_cast<LoginMobilePage*>(navigator->currentPage());
    }
    // Cookies reach the mirror of the engine's store a little after the page has them.
    static bool cookiesArrive(LoginMobileController* controller, const QStringList& expected) {
        return waitUntil(
            [&] {
                std::optional<QString> text;
                launch(keepText(controller->getCookies(), &text));
                waitUntil([&] { return text.has_value(); }, 2000);
                return text && sorted(*text) == expected;
            },
            20000);
    }

    ScratchFolders folders;
    SitePages pages;
    QWidget window;
    Navigator* navigator;
};

}  // namespace

TEST_F(Login, DoneReturnsTheCookiesOfTheLoginAddress) {
    std::optional<QVariant> result;
    // The agent's name is padded with blanks here and its value still reaches the server, so names
    // are matched without regard to blanks around them.
    LoginMobilePage* page = openLogin(rule("/login", R"({"Accept":"*/*"," User-Agent ":"KorviTest/1"})"), &result);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->controller()->pageUrl(), pages.host() + QStringLiteral("/login"));
    ASSERT_TRUE(waitUntil([&] { return page->controller()->settled(); }, 30000));
    EXPECT_EQ(pages.agent(), "KorviTest/1");  // the rule's agent, whatever the case of its name
    // A settled page does not yet mean readable cookies. Clicking before both have arrived could
    // return an incomplete list.
    ASSERT_TRUE(cookiesArrive(page->controller(), {QStringLiteral("theme=dark"), QStringLiteral("token=t1")}));

    // Esc and the back action leave the page open: it returns only through "完成".
    QTest::keyClick(page, Qt::Key_Escape);
    // back() gives true although the page stays: the request counts as handled even when nothing
    // is closed.
    EXPECT_TRUE(navigator->back());
    EXPECT_EQ(navigator->currentPage(), page);

    QPushButton* done = nullptr;
    for (auto* button : page->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("完成")) done = button;
    ASSERT_TRUE(done);
    done->click();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    const QString cookies = result->toString();
    // The parts are joined by a bare semicolon, which sorted() depends on too.
    EXPECT_FALSE(cookies.contains(u' '));
    EXPECT_EQ(sorted(cookies), (QStringList{QStringLiteral("theme=dark"), QStringLiteral("token=t1")}));
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(Login, CookiesOfAnotherHostAreNotPartOfTheResult) {
    std::optional<QVariant> result;
    // The page goes on to another host; the result is still for the address first loaded.
    SiteRule siteRule = rule("", nullptr);
    siteRule.loginUrl = pages.otherHost() + QStringLiteral("/away");
    LoginMobilePage* page = openLogin(siteRule, &result);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->controller()->settled(); }, 30000));
    ASSERT_TRUE(cookiesArrive(page->controller(), {QStringLiteral("elsewhere=1")}));
    Navigator::main()->close(page);
    settleEvents();

    SiteRule other = rule("/nothing-set-here", nullptr);
    page = openLogin(other, &result);
    ASSERT_TRUE(waitUntil([&] { return page->controller()->settled(); }, 30000));
    EXPECT_NE(pages.agent(), "KorviTest/1");
    page->finish();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->toString(), QString());
}

TEST_F(Login, RefreshShowsTheIndicatorAtOnce) {
    std::optional<QVariant> result;
    LoginMobilePage* page = openLogin(rule("/login", nullptr), &result);
    ASSERT_TRUE(waitUntil([&] { return page->controller()->settled(); }, 30000));
    IconButton* refresh = nullptr;
    for (auto* button : page->findChildren<IconButton*>())
        if (button->toolTip() == QStringLiteral("刷新")) refresh = button;
    ASSERT_TRUE(refresh && refresh->isVisible());
    // Counts requests for the login page alone, as other paths land in the same list.
    const auto logins = [&] {
        const auto requests = pages.requests();
        return std::count(requests.begin(), requests.end(), "/login");
    };
    const auto before = logins();
    refresh->click();
    // No events are processed between the click and these checks, so the change from button to
    // spinner has to happen within the click itself.
    EXPECT_FALSE(page->controller()->settled());
    EXPECT_FALSE(refresh->isVisible());
    bool indicator = false;
    // Looks inside the app bar only, so a spinner elsewhere on the page does not count.
    for (auto* spinner : page->findChild<AppBar*>()->findChildren<Spinner*>())
        indicator = indicator || spinner->isVisible();
    EXPECT_TRUE(indicator);
    ASSERT_TRUE(waitUntil([&] { return page->controller()->settled(); }, 30000));
    // The count was taken before the click, so a higher one shows that the page was really fetched
    // again and not just marked as loading.
    EXPECT_GT(logins(), before);
    // Ends the page so that the task writing to the local result is done before the test returns.
    page->finish();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
}

TEST_F(Login, BrowserDialogReturnsCookiesAfterThePageClosedItsWindow) {
    std::optional<QString> result;
    SiteRule site;
    site.host = pages.host();
    site.httpHeaders = QStringLiteral(R"({"User-Agent":"ScriptAgent/2"})");
    // The last argument, the text 1+1, does not show in the result: the caller still receives the
    // cookies.
    launch(keepText(WebViewDialog::run(navigator->currentPage(), site, QStringLiteral("/close"), QStringLiteral("1+1")),
                    &result));
    auto* dialog = window.findChild<WebViewDialog*>();
    ASSERT_TRUE(dialog);
    WebViewDialogController* controller = dialog->controller();
    EXPECT_EQ(controller->requestUrl(), pages.host() + QStringLiteral("/close"));
    ASSERT_TRUE(waitUntil([&] { return !controller->loading(); }, 30000));
    EXPECT_EQ(pages.agent(), "ScriptAgent/2");
    ASSERT_TRUE(waitUntil([&] { return !controller->hasWebView(); }, 10000));  // the page called window.close()
    const auto requests = pages.requests().size();
    // The web view is gone, so a reload has nothing to act on and must send no request; the count
    // taken just before proves it.
    controller->reLoad();
    settleEvents();
    EXPECT_EQ(pages.requests().size(), requests);

    QTest::keyClick(dialog, Qt::Key_Escape);
    // The point lies near the corner of the scrim, outside the dialog. Neither this click nor Esc
    // may close it.
    QTest::mouseClick(window.findChild<Scrim*>(), Qt::LeftButton, {}, QPoint(3, 3));
    settleEvents();
    EXPECT_TRUE(dialog->isVisible());
    // The web view no longer exists here, yet the query still finds pass=ok, so reading cookies
    // does not depend on a live page. The loop repeats what cookiesArrive() does, which takes the
    // login page's controller only.
    ASSERT_TRUE(waitUntil(
        [&] {
            std::optional<QString> text;
            launch(keepText(controller->getCookies(), &text));
            waitUntil([&] { return text.has_value(); }, 2000);
            return text == QStringLiteral("pass=ok");
        },
        20000));
    dialog->finish();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QStringLiteral("pass=ok"));
}

// A cookie store that never answers fails the query within a receive time-out, and "完成" works again.
TEST_F(Login, ACookieQueryThatNeverAnswersEndsInTime) {
    HttpSettings settings;
    // The query sleeps for an hour, so only this limit of 300 ms can end it within the 3 seconds
    // allowed below.
    settings.receiveTimeout = std::chrono::milliseconds(300);
    Http::setSettings(settings);
    // Kept in a named local so that it lasts for the rest of the test; a temporary would be
    // destroyed at the end of this statement.
    const WebBrowser::CookieQueryOverride silent([](QUrl) -> Task<QString> {
        co_await QCoro::sleepFor(std::chrono::hours(1));
        co_return QString();
    });
    std::optional<QVariant> result;
    LoginMobilePage* page = openLogin(rule("/login", nullptr), &result);
    ASSERT_TRUE(page);
    QPushButton* done = nullptr;
    for (auto* button : page->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("完成")) done = button;
    ASSERT_TRUE(done);
    done->click();
    // The button is disabled within the click, so a second click cannot start another query while
    // the first one runs.
    EXPECT_FALSE(done->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return done->isEnabled(); }, 3000));
    // A timed-out query gives no result at all, not an empty one, so the login is still open for
    // another try.
    EXPECT_FALSE(result.has_value());
    // The settings apply to the whole process, so the short limit must not reach the next test.
    Http::setSettings({});
}

// Collecting the cookies fails: "完成" works again and retries, and after a second failure back and Esc
// let the user out instead of holding them on the page.
TEST_F(Login, AFailedCookieQueryLeavesAUsableDoneAndAWayOut) {
    int asked = 0;
    const WebBrowser::CookieQueryOverride failing([&asked](QUrl) -> Task<QString> {
        // Queries 1 and 2 throw and a third would answer a=1. The test leaves after two failures,
        // so an empty result also shows that no third answer was used.
        if (++asked < 3) throw std::runtime_error("cookie store unavailable");
        co_return QStringLiteral("a=1");
    });
    const auto doneOf = [](QWidget* owner) {
        QPushButton* done = nullptr;
        for (auto* button : owner->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("完成")) done = button;
        return done;
    };
    std::optional<QVariant> result;
    LoginMobilePage* page = openLogin(rule("/login", nullptr), &result);
    ASSERT_TRUE(page);
    QPushButton* done = doneOf(page);
    ASSERT_TRUE(done);
    done->click();
    // The counter shows that the query was made and the enabled button that its failure has been
    // dealt with; either one alone could be true too early.
    ASSERT_TRUE(waitUntil([&] { return asked == 1 && done->isEnabled(); }));
    EXPECT_TRUE(navigator->back());
    EXPECT_EQ(navigator->currentPage(), page) << "one failure: 完成 is the way";
    done->click();
    ASSERT_TRUE(waitUntil([&] { return asked == 2 && done->isEnabled(); }));
    EXPECT_TRUE(page->canGoBack());
    navigator->back();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // Leaving this way gives the empty text, the same as a login without cookies, so the caller
    // cannot tell the two apart.
    EXPECT_EQ(result->toString(), QString());
    EXPECT_EQ(navigator->depth(), 1);

    // The browser dialog: the same two failures, then Esc closes it with the empty text.
    asked = 0;
    std::optional<QString> text;
    SiteRule site;
    site.host = pages.host();
    launch(keepText(WebViewDialog::run(navigator->currentPage(), site, QStringLiteral("/login"), std::nullopt), &text));
    auto* dialog = window.findChild<WebViewDialog*>();
    ASSERT_TRUE(dialog);
    done = doneOf(dialog);
    ASSERT_TRUE(done);
    // Esc comes before the click in each round, so it is tried after no failure and after one, and
    // ignored both times. The Esc after the loop follows two failures and closes the dialog.
    for (int failure = 1; failure <= 2; ++failure) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        settleEvents();
        EXPECT_TRUE(dialog->isVisible()) << failure;
        done->click();
        ASSERT_TRUE(waitUntil([&] { return asked == failure && done->isEnabled(); }));
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return text.has_value(); }));
    EXPECT_EQ(*text, QString());
}
