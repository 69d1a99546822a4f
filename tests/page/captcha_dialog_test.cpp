// The captcha dialog against a loopback server: its picture, the answer it gives, several at once.
#include "page/login/captcha_dialog.h"
#include "http/http_settings.h"
#include "page/login/captcha_controller.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/wait_until.h"
#include "widget/buttons.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

// Encodes a 70 by 10 picture of a single colour in memory; the buffer writes straight into bytes.
// PNG is lossless, so a test may decode it and compare any pixel with the exact colour.
std::string png(QColor colour) {
    QImage image(70, 10, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Serves /code/ followed by a word: "red" gives a red picture, any other word a blue one. The
// handlers run on the server's threads while the tests read from their own, hence the atomic
// counter and the mutex around the referer.
class CaptchaServer {
public:
    CaptchaServer() {
        _server.routes().Get(R"(/code/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            {
                const std::lock_guard lock(_mutex);
                _referer = request.get_header_value("Referer");
            }
            // The count doubles as the cookie value, so the first response carries sid=1 and the
            // second sid=2. A test can tell from the cookie which response an answer was built
            // from.
            const int n = ++_served;
            response.set_header("Set-Cookie", "sid=" + std::to_string(n));
            response.set_content(png(request.matches[1] == "red" ? Qt::red : Qt::blue), "image/png");
        });
        _server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<html>not here</html>", "text/html");
        });
        _server.start();
    }
    QString url(const char* path) const { return _server.url(QString::fromLatin1(path)); }
    int served() const { return _served; }
    std::string referer() {
        const std::lock_guard lock(_mutex);
        return _referer;
    }

private:
    LoopbackServer _server;
    std::atomic<int> _served{0};
    std::mutex _mutex;
    std::string _referer;
};

// Gives each test a visible host window, since the dialogs are found among its children and take
// simulated keys and clicks, and a server of its own whose count starts at zero.
class Captcha : public ::testing::Test {
protected:
    Captcha() {
        Http::setSettings({});  // no proxy left by another test
        window.resize(1280, 800);
        window.show();
    }

    // Opens a dialog the way a script does and keeps its answer once it closes.
    VerificationCodeView* open(const QString& address, std::optional<Json>* answer) {
        // run() hands back only the final answer, not the dialog, so the new dialog is found as
        // the one child that was not there before the launch. This also works while other dialogs
        // are open.
        const auto before = window.findChildren<VerificationCodeView*>();
        // The coroutine lambda takes parameters instead of captures: parameters are kept in the
        // coroutine frame, while captures would vanish with the temporary lambda as soon as this
        // statement ends. The answer's target must outlive the dialog.
        launch([](QWidget* host, QString address, std::optional<Json>* answer) -> Task<> {
            *answer = co_await VerificationCodeView::run(host, address, QStringLiteral("输入验证码"));
        }(&window, address, answer));
        for (auto* dialog : window.findChildren<VerificationCodeView*>())
            if (!before.contains(dialog)) return dialog;
        // Reached when run() suspended or ended without having created a dialog; no events are
        // processed between the launch and the search.
        return nullptr;
    }
    // Done means the load has ended, not that it succeeded: the 404 and the refused connection
    // below get here too. Use shown() to tell a picture from the retry pane.
    static bool loaded(VerificationCodeView* dialog) {
        return dialog->controller()->loadState() == VerificationCodeController::LoadState::Done;
    }
    static int shown(VerificationCodeView* dialog) {  // 0 waiting, 1 retry, 2 picture
        return dialog->findChild<QStackedWidget*>()->currentIndex();
    }
    // Return confirms the dialog. With an empty code no character is typed and Return alone is
    // sent. The answer may arrive later, so callers wait for it.
    static void type(VerificationCodeView* dialog, const QString& code) {
        QTest::keyClicks(dialog->codeField(), code);
        QTest::keyClick(dialog->codeField(), Qt::Key_Return);
    }

    QWidget window;
    CaptchaServer server;
};

}  // namespace

// A data address needs no request, so there is no status code, the server counts nothing, and the
// answer is a bare JSON string instead of an object with status and headers.
TEST_F(Captcha, InlinePictureGivesThePlainCode) {
    const QString address = QStringLiteral("data:image/png;base64,") +
                            QString::fromLatin1(QByteArray::fromStdString(png(Qt::green)).toBase64());
    std::optional<Json> answer;
    VerificationCodeView* dialog = open(address, &answer);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return loaded(dialog); }));
    EXPECT_EQ(shown(dialog), 2);
    EXPECT_EQ(dialog->controller()->statusCode(), std::nullopt);
    // A field can have keyboard focus only in an active window, so the check is waived where the
    // platform did not activate the test window.
    EXPECT_TRUE(dialog->codeField()->hasFocus() || !window.isActiveWindow());
    type(dialog, QStringLiteral("ab12"));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, Json("ab12"));
    EXPECT_EQ(server.served(), 0);
}

TEST_F(Captcha, FetchedPictureGivesCodeStatusAndHeaders) {
    std::optional<Json> answer;
    VerificationCodeView* dialog =
        open(server.url("/code/red") + QStringLiteral(",{\"Referer\":\"https://site.test/\"}"), &answer);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return loaded(dialog); }));
    EXPECT_EQ(shown(dialog), 2);
    EXPECT_EQ(server.referer(), "https://site.test/");
    // A click on the picture loads a new one; the answer carries the newest response.
    QTest::mouseClick(dialog->findChild<QStackedWidget*>()->currentWidget(), Qt::LeftButton);
    // The count rises in the handler before the reply has been sent, so the count alone would be
    // too early; the load state must be Done as well.
    ASSERT_TRUE(waitUntil([&] { return server.served() == 2 && loaded(dialog); }));
    type(dialog, QStringLiteral("x9"));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->at("statusCode"), 200);
    EXPECT_EQ(answer->at("code"), "x9");
    // The server sent the header as Set-Cookie; the answer holds its name in lower case.
    EXPECT_EQ(answer->at("responseHeaders").at("set-cookie"), "sid=2");
    EXPECT_EQ(answer->begin().key(), "responseHeaders");  // keys in the order a script sees them
}

TEST_F(Captcha, FailuresOfferAnotherTry) {
    std::optional<Json> answer;
    VerificationCodeView* missing = open(server.url("/missing"), &answer);
    ASSERT_TRUE(waitUntil([&] { return loaded(missing); }));
    EXPECT_EQ(shown(missing), 1);  // an error page is no picture
    EXPECT_EQ(missing->controller()->statusCode(), 404);
    type(missing, QString());
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->at("statusCode"), 404);
    EXPECT_EQ(answer->at("code"), "");

    // Starting and stopping a server yields a well-formed address on which this server no longer
    // listens, so the load fails without any response.
    LoopbackServer closed;
    closed.start();
    const QString gone = closed.url(QStringLiteral("/code/red"));
    closed.stop();
    // The answer still holds the 404 result; without the reset the later wait would end at once on
    // that old value.
    answer.reset();
    VerificationCodeView* unreachable = open(gone, &answer);
    ASSERT_TRUE(waitUntil([&] { return loaded(unreachable); }));
    EXPECT_TRUE(unreachable->controller()->failed());
    EXPECT_EQ(shown(unreachable), 1);
    type(unreachable, QStringLiteral("c"));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // Without a response the status is null and the responseHeaders key is absent altogether,
    // which the comparison of the whole object checks.
    EXPECT_EQ(*answer, Json::parse(R"({"statusCode":null,"code":"c"})"));
}

TEST_F(Captcha, OnlyItsConfirmationClosesIt) {
    std::optional<Json> answer;
    VerificationCodeView* dialog = open(server.url("/code/red"), &answer);
    ASSERT_TRUE(waitUntil([&] { return loaded(dialog); }));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::keyClick(dialog->codeField(), Qt::Key_Escape);
    QTest::mouseClick(window.findChild<Scrim*>(), Qt::LeftButton, {}, QPoint(3, 3));
    // Lets queued events run first, so that a close set off by Escape or by the click outside
    // would show in the checks below.
    settleEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(answer.has_value());
    for (auto* button : dialog->findChildren<IconButton*>())
        if (button->toolTip() == QStringLiteral("确定")) button->click();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->at("code"), "");
}

// Two dialogs share one host window, and the one opened last is confirmed first, so a picture,
// text or answer shared between them would show up here.
TEST_F(Captcha, DialogsOpenAtOnceKeepTheirOwnState) {
    std::optional<Json> redAnswer, blueAnswer;
    VerificationCodeView* red = open(server.url("/code/red"), &redAnswer);
    VerificationCodeView* blue = open(server.url("/code/blue"), &blueAnswer);
    ASSERT_TRUE(red && blue && red != blue);
    ASSERT_TRUE(waitUntil([&] { return loaded(red) && loaded(blue); }));
    const QImage redImage = QImage::fromData(*red->controller()->imageBytes());
    const QImage blueImage = QImage::fromData(*blue->controller()->imageBytes());
    EXPECT_EQ(redImage.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(blueImage.pixelColor(0, 0), QColor(Qt::blue));
    QTest::keyClicks(red->codeField(), QStringLiteral("red"));
    QTest::keyClicks(blue->codeField(), QStringLiteral("blue"));
    EXPECT_EQ(red->codeField()->text(), QStringLiteral("red"));
    QTest::keyClick(blue->codeField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return blueAnswer.has_value(); }));
    EXPECT_FALSE(redAnswer.has_value());
    EXPECT_TRUE(red->isVisible());
    QTest::keyClick(red->codeField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return redAnswer.has_value(); }));
    EXPECT_EQ(redAnswer->at("code"), "red");
    EXPECT_EQ(blueAnswer->at("code"), "blue");
    // Which request gets sid=1 depends on the order of arrival, so the cookies are only required
    // to differ.
    EXPECT_NE(redAnswer->at("responseHeaders").at("set-cookie"), blueAnswer->at("responseHeaders").at("set-cookie"));
}
