// A rule script asks the user for a captcha code: the dialog opens over the running program and the
// script receives what was typed.
#include "api/script/js_engine.h"
#include "journey.h"
#include "page/login/captcha_dialog.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <nlohmann/json.hpp>

namespace {
// The code is taken by value, because a reference could dangle once the coroutine is suspended.
// The engine and the answer are plain pointers and must outlive it.
Task<> evaluate(KorviJsEngine* engine, QString code, std::optional<Json>* answer) {
    *answer = co_await engine->evaluate(std::move(code));
}
}  // namespace

TEST_F(Journey, AScriptsCaptchaPromptOpensOverTheWindow) {
    launch();
    QImage picture(70, 10, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    SiteRule site;
    site.siteId = QStringLiteral("captcha");
    site.host = QStringLiteral("https://example.test");
    KorviJsEngine engine(site);
    // Stays empty until the script has returned, which is how the test knows that it finished. The
    // global launch is called with :: because the plain name means the fixture's own.
    std::optional<Json> answer;
    ::launch(evaluate(&engine,
                      QStringLiteral("return await tools.getVerificationCode('data:image/png;base64,%1')")
                          .arg(QString::fromLatin1(bytes.toBase64())),
                      &answer));
    VerificationCodeView* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = _shell->findChild<VerificationCodeView*>()) != nullptr; }));
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClicks(dialog->codeField(), QStringLiteral("k7"));
    QTest::keyClick(dialog->codeField(), Qt::Key_Return);
    // The script is still waiting in its await when Return is pressed, so its answer only arrives
    // as events go on being handled.
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, Json("k7"));
}
