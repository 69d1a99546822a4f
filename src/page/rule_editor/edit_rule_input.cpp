/*
 * Edits a single text of a rule on its own page, above two strips of buttons that insert
 * ready-made snippets at the cursor. The constructor picks a plain text field or, for the
 * password, a masked one, and text() and insert() go to whichever is in use. A snippet is inserted
 * only after the field has once had the focus. finish() checks the text and closes the page with
 * it as the result; a text that fails the check keeps the page open.
 */
#include "page/rule_editor/edit_rule_input.h"

#include "utils/build_settings.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/page_frame.h"
#include "widget/theme.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <map>
#include <nlohmann/json.hpp>

namespace {

const QString desktopUserAgent = QStringLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/100.0.4896.60 "
    "Safari/537.36 Edg/100.0.1185.29");
const QString macUserAgent = QStringLiteral(
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/116.0.0.0 "
    "Safari/537.36");
const QString acceptLanguage = QStringLiteral("zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6");

// A request option object, one key a line, as a rule author would write it.
QString options(const nlohmann::ordered_json& object) { return QString::fromStdString(object.dump(4)); }

// Over a strip that scrolls sideways: its edges fade into the page where more lies beyond, and the wheel
// moves it sideways, so that it shows it scrolls and a mouse without a side wheel scrolls it.
class SideFade : public QWidget {
public:
    // The overlay is a child of the scroll area and not of the strip, so it stays in place while
    // the strip moves under it.
    explicit SideFade(QScrollArea* area) : QWidget(area), _area(area) {
        // It covers the buttons, so clicks have to pass through to them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QScrollBar* bar = area->horizontalScrollBar();
        // The fades depend on the scroll value and also on the range, which changes when the area
        // is resized, so both cause a repaint. qOverload picks the update() without arguments.
        connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        connect(bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
        // The viewport is watched because its resize gives the overlay its geometry, and because
        // wheel events that the buttons leave alone arrive there.
        area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // No layout manages the overlay, so it copies the viewport's geometry here and is
            // raised to lie above it. The event is passed on, as the area still needs it.
            setGeometry(_area->viewport()->geometry());
            raise();
        } else if (event->type() == QEvent::Wheel) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // A vertical turn wins, and a sideways one counts only when there is none. Turning the
            // wheel one usual notch down gives -120 and raises the bar's value by 120; setValue()
            // keeps it within the range.
            const int steps = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            QScrollBar* bar = _area->horizontalScrollBar();
            bar->setValue(bar->value() - steps);
            // Consumed, so that the area does not scroll for the same event a second time.
            return true;
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        const QScrollBar* bar = _area->horizontalScrollBar();
        QPainter painter(this);
        const QColor page = Theme::color(ColorRole::PageBackground);
        // The same colour at alpha 0, so that only the opacity changes along the fade and not the
        // tint.
        QColor clear = page;
        clear.setAlpha(0);
        const int width = 6 * Theme::unit;
        // Runs from clear at `from` to the page colour at `to`, in either direction. In an overlay
        // 400 wide with fades of 48, the right one goes from 352 to 400 and the left one from 48
        // to 0; std::min finds the left side of the rectangle for both.
        const auto fade = [&](int from, int to) {
            QLinearGradient gradient(from, 0, to, 0);
            gradient.setColorAt(0, clear);
            gradient.setColorAt(1, page);
            painter.fillRect(QRect(std::min(from, to), 0, width, height()), gradient);
        };
        // A fade is drawn only where something is hidden on that side. For a strip that fits,
        // value, minimum and maximum are equal and neither appears.
        if (bar->value() < bar->maximum()) fade(this->width() - width, this->width());
        if (bar->value() > bar->minimum()) fade(width, 0);
    }

private:
    QScrollArea* _area;
};

}  // namespace

// Gives the page title for a row type. The whole key has to match, prefix included:
// "siteRule.desc" and "desc" are separate entries. An unknown type gives the empty string, not an
// error.
QString EditRuleInput::titleOf(const QString& ruleRowType) {
    static const std::map<QString, QString> titles{
        {u"siteRule.siteName"_qs, u"站点名"_qs},
        {u"siteRule.httpHeaders"_qs, u"请求头"_qs},
        {u"siteRule.loginUrl"_qs, u"登录URL"_qs},
        {u"siteRule.loadJs"_qs, u"需要加载的js代码"_qs},
        {u"siteRule.imageDecryptJs"_qs, u"图片解密js"_qs},
        {u"siteRule.desc"_qs, u"简介"_qs},
        {u"siteRule.passWord"_qs, u"密码"_qs},
        {u"moreKeys"_qs, u"更多键"_qs},
        {u"jsParse"_qs, u"js手动解析"_qs},
        {u"requestUrl"_qs, u"请求信息"_qs},
        {u"detailUrl"_qs, u"详情URL"_qs},
        {u"list"_qs, u"列表"_qs},
        {u"title"_qs, u"标题"_qs},
        {u"author"_qs, u"作者"_qs},
        {u"cover"_qs, u"封面"_qs},
        {u"tags"_qs, u"分类"_qs},
        {u"lastChapter"_qs, u"最新章节"_qs},
        {u"desc"_qs, u"简介"_qs},
        {u"url"_qs, u"结果URL"_qs},
        {u"nextUrl"_qs, u"下一页URL"_qs},
        {u"content"_qs, u"正文"_qs},
        {u"name"_qs, u"名字"_qs},
        {u"roads"_qs, u"线路"_qs},
        {u"roadName"_qs, u"线路名"_qs},
        {u"siteRule.icon"_qs, u"图标"_qs},
        {u"siteRule.coverDecryptJs"_qs, u"封面解密JS"_qs},
    };
    const auto found = titles.find(ruleRowType);
    return found == titles.end() ? QString() : found->second;
}

// Only the headers and the extra keys have to be JSON; other types pass unread. For these two the
// top level must be an object: {"a": 1} passes, while [1] parses but is refused. A refusal has
// already shown its toast when false is returned, so the caller need not report it.
bool EditRuleInput::checkInputValid(const QString& ruleRowType, const QString& text) {
    if (ruleRowType != u"siteRule.httpHeaders" && ruleRowType != u"moreKeys") return true;
    try {
        const auto value = nlohmann::json::parse(text.toStdString());
        if (value.is_object()) return true;
        Utils::toast(QStringLiteral("格式检查错误!非JSON格式"));
        return false;
    } catch (const nlohmann::json::parse_error&) {
        // Empty text is no valid JSON and lands here too, but it is accepted, so that a field can
        // be cleared. Text of blanks alone is not empty and is refused.
        if (text.isEmpty()) return true;
        Utils::toast(QStringLiteral("[FormatException] 格式检查错误"));
        return false;
    } catch (const std::exception&) {
        // Has to stand after the parse_error branch: that type derives from std::exception, and
        // caught here first, empty text would be refused.
        Utils::toast(QStringLiteral("格式检查错误"));
        return false;
    }
}

// The rows are built on the first call and kept for the rest of the program, so the returned
// reference stays valid. Each inner vector becomes one strip of buttons, in this order.
const std::vector<std::vector<EditRuleInput::Snippet>>& EditRuleInput::snippets() {
    static const std::vector<std::vector<Snippet>> rows = [] {
        // `$keyWord` and `$pageIndex` stay in the snippets as they are written; nothing here fills
        // them in.
        const QString searchUrl =
            QStringLiteral("/modules/article/search.php?searchkey=$keyWord&searchtype=articlename&page=$pageIndex");
        const QString postUrl = QStringLiteral("/modules/article/search.php");
        // ordered_json keeps the keys in the order written, so a snippet shows "url" first; plain
        // json would sort them by name.
        const nlohmann::ordered_json browserHeaders = {{"Accept-Language", acceptLanguage.toStdString()},
                                                       {"User-Agent", macUserAgent.toStdString()}};
        // Used in two forms: "post-form2" embeds it as a nested object, while "post-json" embeds
        // its dump, a string whose quotes are escaped in the finished snippet.
        const nlohmann::ordered_json formBody = {{"searchkey", "$keyWord"}, {"searchtype", "articlename"}};
        nlohmann::ordered_json postHeaders = {{"Content-Type", "application/x-www-form-urlencoded"}};
        // Appended after the content type, which therefore stays the first header in
        // "post-headers".
        for (const auto& [key, value] : browserHeaders.items()) postHeaders[key] = value;
        std::vector<Snippet> first{
            {u"log"_qs, u"console.log()"_qs},
            {u"toast"_qs, u"// 弹窗提示\ntools.toast(\"hello!\");"_qs},
            {u"简体转繁体"_qs, u"let res = await tools.s2t(text);\nconsole.log(res);"_qs},
            {u"繁体转简体"_qs, u"let res = await tools.t2s(text);\nconsole.log(res);"_qs},
            {u"输入验证码"_qs,
             u"// 显示一个输入验证码窗口\nlet code = await tools.getVerificationCode(\"验证码图片地址\", \"输入验证码\");\nconsole.log(code);"_qs},
            {u"启动浏览器"_qs,
             u"// 使用内置浏览器打开链接，可用于获取验证码 手动验证网站防爬,\n// 返回值为Cookies\nawait tools.startBrowser(url);"_qs},
            {u"get-gbk"_qs, options({{"url", searchUrl.toStdString()}, {"encoding", "gbk"}})},
            {u"get-headers"_qs, options({{"url", searchUrl.toStdString()}, {"headers", browserHeaders}})},
            {u"post-form"_qs, options({{"url", postUrl.toStdString()},
                                       {"method", "POST"},
                                       {"body", "searchkey=$keyWord&searchtype=articlename"},
                                       {"headers", {{"Content-Type", "application/x-www-form-urlencoded"}}}})},
            {u"post-form2"_qs, options({{"url", postUrl.toStdString()}, {"method", "POST"}, {"body", formBody}})},
            {u"post-json"_qs, options({{"url", postUrl.toStdString()},
                                       {"method", "POST"},
                                       {"body", formBody.dump()},
                                       {"headers", {{"Content-Type", "application/json"}}}})},
            {u"post-headers"_qs, options({{"url", postUrl.toStdString()},
                                          {"method", "POST"},
                                          {"body", "searchkey=$keyWord&searchtype=articlename"},
                                          {"headers", postHeaders}})},
            {u"http请求"_qs,
             u"// await tools.http.get(url,[headers])\n// await tools.http.post(url, body, [headers])\n"
             "// await tools.http.put(url, body, [headers])\n\n"
             "let headers = {\"User-Agent\": \"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) WithKorvi(1.0.0)\", "
             "\"Referer\": \"https://example.com/\"};\n\n// httpRequest 返回响应信息\n"
             "let resp = await tools.httpRequest({url: \"https://example.com/\", method: 'GET', headers: "
             "JSON.stringify(headers)});\nconsole.log(resp.bytes);\nconsole.log(resp.body);\n"
             "console.log(resp.statusCode);\nconsole.log(resp.headers);"_qs},
            {u"webview请求"_qs,
             u"@js:\n// 开启webview请求网页\n// sourceRegex:正则表达式,嗅探匹配网页链接,匹配到后直接返回\n"
             "// notSourceRegex:正则表达式,过滤一些无用URL,与sourceRegex搭配使用\n// webviewJsDelay:延时执行webviewJS\n"
             "// webviewJs:网页完成后需要执行的js,必须提供返回值\n"
             "let resp = await tools.httpRequest({\"url\": url, webview: true, sourceRegex: "
             "'(?:\\.m3u8|\\.mp4|api\\/source)'});\n// 此返回[body]就是嗅探到的url地址\nlet parseUrl = resp.body;"_qs},
            {u"获取本机User-Agent"_qs, u"getNativeUserAgent"_qs},
            {u"User-Agent"_qs, desktopUserAgent},
            {u"iPhone-UA"_qs,
             u"Mozilla/5.0 (iPhone; CPU iPhone OS 16_4_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
             "Version/16.4 Mobile/15E148 Safari/604.1"_qs},
            {u"Macintosh-UA"_qs,
             u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
             "Chrome/117.0.0.0 Safari/537.36"_qs},
            {u"Android-UA"_qs,
             u"Mozilla/5.0 (Linux; U; Android 9; zh-cn; MIX 2S Build/PKQ1.180729.001) AppleWebKit/537.36 (KHTML, "
             "like Gecko) Version/4.0 Chrome/100.0.4896.127 Mobile Safari/537.36 XiaoMi/MiuiBrowser/16.7.35 "
             "swan-mibrowser"_qs},
        };
        std::vector<Snippet> second;
        // For these entries the label and the inserted text are the same.
        for (const char* sign :
             {"`", "\"", "'", "@", ":", "&", "|",       "%",         "/",      "\\",   "[",    "]",  "{",
              "}", "<",  ">", "$", ".", "#", "keyWord", "pageIndex", "result", "text", "href", "src"})
            second.push_back({QString::fromUtf8(sign), QString::fromUtf8(sign)});
        return std::vector<std::vector<Snippet>>{std::move(first), std::move(second)};
    }();
    return rows;
}

EditRuleInput::EditRuleInput(QString ruleRowType, QString content, QWidget* parent)
    : Page(parent), _ruleRowType(std::move(ruleRowType)), _field(new QPlainTextEdit(this)) {
    new AudioViewPage(this);  // the mini player lies over the page
    // The title is looked up through the member, as the parameter has been moved from by now.
    const PageFrame frame = makePageFrame(this, titleOf(_ruleRowType), false);
    QPushButton* done = makeButton(QStringLiteral("完成"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->setLeadingWidget(done);
    connect(done, &QPushButton::clicked, this, &EditRuleInput::finish);
    frame.content->setContentsMargins(Theme::unit, 15, Theme::unit, Theme::unit);
    _field->setPlainText(content);
    _field->setFont(QFont(QStringLiteral("monospace"), Theme::font(TextStyle::Body).pointSize()));
    _field->setFrameShape(QFrame::NoFrame);
    // The field takes the focus only by a click, not by the Tab key, so `_focused` tells that the
    // user has chosen a place in it.
    _field->setFocusPolicy(Qt::ClickFocus);
    // The field that gains the focus becomes the insertion target, also an empty one, whose cursor does not move.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // `now` is null when the application loses the focus, and `_secret` is null for types
        // other than the password; without the first test the two would compare equal. The flag is
        // never taken back here, so a snippet still goes in after the focus has moved elsewhere.
        if (now && (now == _field || now == _secret)) _focused = true;
    });
    if (_ruleRowType == u"siteRule.passWord") {
        // A password is typed into a field that masks it.
        _secret = new QLineEdit(this);
        _secret->setEchoMode(QLineEdit::Password);
        _secret->setText(content);
        _secret->setFocusPolicy(Qt::ClickFocus);
        // The plain field still exists but is hidden and not in the layout; text() and insert()
        // look at `_secret` first and so pass it by.
        _field->hide();
        frame.content->addWidget(_secret);
        frame.content->addStretch();
    } else {
        frame.content->addWidget(_field, 1);
    }

    for (const auto& row : snippets()) {
        // Created without a parent: setWidget() below hands the strip to its scroll area, which
        // then owns it.
        auto* strip = new QWidget;
        auto* line = new QHBoxLayout(strip);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        for (const Snippet& snippet : row) {
            // A label is shown as it stands: "&" would otherwise mark a shortcut and vanish.
            QPushButton* entry =
                makeButton(QString(snippet.label).replace(u'&', QStringLiteral("&&")), ButtonVariant::Text, strip);
            // A click on a snippet must not take the focus, so that the field keeps it and typing
            // can go on right after the insertion.
            entry->setFocusPolicy(Qt::NoFocus);
            connect(entry, &QPushButton::clicked, this, [this, value = snippet.value] {
                // This value is a marker and not text to insert: it opens the configured page in
                // the browser, or shows a toast when none is set, and returns before insert().
                if (value == u"getNativeUserAgent") {
                    const QString page = QString::fromUtf8(BuildSettings::userAgentPageUrl);
                    if (!page.isEmpty())
                        QDesktopServices::openUrl(QUrl(page));
                    else
                        Utils::toast(QStringLiteral("未设置查看User-Agent的网址"));
                    return;
                }
                insert(value);
            });
            line->addWidget(entry);
        }
        auto* scroller = new QScrollArea(this);
        scroller->setWidget(strip);
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The height comes from the strip's size hint, so this has to follow the loop that adds
        // the buttons; before it, the hint would be that of an empty row.
        scroller->setFixedHeight(strip->sizeHint().height() + 6);
        // Owned by the scroll area through its parent, so no pointer to it is kept.
        new SideFade(scroller);
        frame.content->addWidget(scroller);
    }
}

// `_secret` is set only for the password type, so its presence decides which field holds the text.
QString EditRuleInput::text() const { return _secret ? _secret->text() : _field->toPlainText(); }

void EditRuleInput::insert(const QString& value) {
    if (!_focused) return;  // no insertion target before the field had the focus
    // QLineEdit also replaces a selection and leaves its cursor after the inserted text, so both
    // kinds of field behave alike.
    if (_secret) return _secret->insert(value);
    // textCursor() gives a copy, so the moved cursor is handed back to the field below. With "cd"
    // selected in "abcd", inserting "X" gives "abX".
    QTextCursor cursor = _field->textCursor();
    cursor.insertText(value);  // replaces a selection; the cursor ends after the inserted text
    _field->setTextCursor(cursor);
}

// The text is returned as it was typed, without trimming or reformatting, even when it was checked
// as JSON.
void EditRuleInput::finish() {
    if (!checkInputValid(_ruleRowType, text())) return;
    Navigator::main()->close(this, text());
}
