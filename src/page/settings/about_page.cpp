/*
 * Builds the about page, runs the update check behind one of its rows and renders the bundled
 * documents. A click on a document row pushes a DocumentPage, which reads its Markdown from a Qt
 * resource. A click on the update row starts a coroutine that shows a waiting dialog, awaits
 * UpdateCheck::run() and turns the outcome into a toast or, for a newer version, a dialog with a
 * download button. One process-wide flag, reached through checkRunning(), keeps two checks from
 * overlapping.
 */
#include "page/settings/about_page.h"

#include "database/app_data_unique_mange.h"
#include "http/exception_message.h"
#include "utils/build_settings.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/dialog.h"
#include "widget/page_frame.h"
#include "widget/settings_list.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <qcoro/qcoronetworkreply.h>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Returns a reference to the single flag, so run() sets and clears it by assigning to the call.
bool& checkRunning() {
    static bool running = false;
    return running;
}

// Opens a page of the project in the system's browser; an address of the build that is empty says so.
void openAddress(const char* address, const QString& what) {
    const QUrl url(QString::fromUtf8(address));
    // Only http and https addresses reach the desktop; an empty one, a plain path or a file: URL
    // ends in the toast.
    if (url.isEmpty() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        Utils::toast(what + QStringLiteral("的地址未设置"));
        return;
    }
    QDesktopServices::openUrl(url);
}

QLabel* plainLabel(const QString& text, TextStyle style, ColorRole role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(Theme::font(style));
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::color(role));
    label->setPalette(palette);
    return label;
}

class AppIcon : public QWidget {
public:
    explicit AppIcon(QWidget* parent) : QWidget(parent) { setFixedSize(80, 80); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The renderer is created anew on each paint and scales the drawing to the fixed 80 by 80
        // rectangle.
        QSvgRenderer(QStringLiteral(":/assets/icon.svg")).render(&painter, rect());
    }
};

}  // namespace

// Replaces the known keys one after another, with optional blanks inside the braces: for a build
// version of 1.2.0, "Version {{ version }}" becomes "Version 1.2.0". A key that is not in the
// table stays in the text as written. A missing record or an unset schema version gives 0.
QString AboutPage::fillTemplate(QString text) {
    const auto& record = AppDataUniqueMange::appDataUnique();
    const QString dbVersion = QString::number(record ? record->dbVersion.value_or(0) : 0);
    const std::pair<const char*, QString> values[] = {
        {"version", QString::fromLatin1(BuildSettings::version)},
        {"year", QString::number(QDate::currentDate().year())},
        {"dbVersion", dbVersion},
    };
    for (const auto& [key, value] : values)
        text.replace(QRegularExpression(QStringLiteral("\\{\\{\\s*%1\\s*\\}\\}").arg(QLatin1String(key))), value);
    return text;
}

AboutPage::AboutPage(QWidget* parent) : Page(parent) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("关于"), true, true);
    QWidget* content = frame.contentWidget;
    QVBoxLayout* column = frame.content;
    column->setContentsMargins(0, 3 * Theme::unit, 0, 2 * Theme::unit);
    column->addWidget(new AppIcon(content), 0, Qt::AlignHCenter);
    column->addWidget(plainLabel(QStringLiteral("Korvi"), TextStyle::Headline, ColorRole::OnSurface, content));
    column->addWidget(plainLabel(fillTemplate(QStringLiteral("Version {{ version }}")), TextStyle::Body,
                                 ColorRole::OnSurfaceVariant, content));
    column->addWidget(plainLabel(fillTemplate(QStringLiteral("© {{ year }} db:{{dbVersion}}")), TextStyle::BodySmall,
                                 ColorRole::Outline, content));

    auto* section = new SettingsSection(QString(), content);
    const auto add = [&](const char* icon, const char* title, auto onClick) {
        auto* row = section->addRow(QString::fromLatin1(icon), QString::fromUtf8(title));
        connect(row, &SettingsRow::clicked, this, onClick);
        return row;
    };
    add("forum", "反馈问题", [] { openAddress(BuildSettings::feedbackUrl, QStringLiteral("反馈页面")); });
    add("download", "规则下载", [] { openAddress(BuildSettings::projectUrl, QStringLiteral("规则仓库")); });
    const auto document = [](const char* title, const char* resource) {
        // Captures the bare pointers, which works because the arguments are string literals and
        // live as long as the program.
        return [title, resource] {
            Navigator::main()->pushPage(new DocumentPage(QString::fromUtf8(title), QString::fromLatin1(resource)));
        };
    };
    add("info", "关于Korvi", document("关于Korvi", ":/docs/README.md"))->setChevronVisible(false);
    add("history", "更新记录", document("更新记录", ":/docs/CHANGELOG.md"))->setChevronVisible(false);
    add("gavel", "开源协议", document("开源协议", ":/docs/LICENSE"))->setChevronVisible(false);
    add("system_update", "检查更新", [this] {
        // Tested before launch() so that a click during a check opens no second waiting dialog.
        if (UpdateCheck::running()) return;
        // The page comes in as a parameter because a coroutine keeps its parameters in its frame,
        // while captures would die with the temporary lambda. As a QPointer it turns null if the
        // page is destroyed during the wait.
        launch([](QPointer<AboutPage> page) -> Task<> {
            auto* wait = page ? new Dialog(page, QString()) : nullptr;
            if (wait) {
                wait->setDismissible(false);
                wait->body()->addWidget(new Spinner(wait), 0, Qt::AlignHCenter);
                wait->open();
            }
            const UpdateCheck::Result result = co_await UpdateCheck::run(QString::fromUtf8(BuildSettings::updateUrl));
            if (wait) wait->done(0);
            switch (result.outcome) {
                case UpdateCheck::Outcome::Current: Utils::toast(QStringLiteral("当前已经是最新版本!")); break;
                case UpdateCheck::Outcome::Empty: Utils::toast(QStringLiteral("获取版本信息失败!")); break;
                case UpdateCheck::Outcome::Failed: Utils::toast(QStringLiteral("检查版本失败!") + result.text); break;
                case UpdateCheck::Outcome::NoAddress: Utils::toast(QStringLiteral("版本文件的地址未设置")); break;
                case UpdateCheck::Outcome::Busy: break;
                case UpdateCheck::Outcome::Newer: {
                    // Without the page there is no parent for the dialog, so the result is
                    // dropped.
                    if (!page) break;
                    auto* dialog = new Dialog(page, QStringLiteral("当前不是最新发行版"));
                    auto* newest = new QLabel(dialog);
                    newest->setTextFormat(Qt::PlainText);
                    newest->setText(QStringLiteral("最新版本:") + result.text);
                    QPalette palette = newest->palette();
                    palette.setColor(QPalette::WindowText, Theme::color(ColorRole::Error));
                    newest->setPalette(palette);
                    dialog->body()->addWidget(newest);
                    dialog->body()->addWidget(
                        plainLabel(QStringLiteral("当前版本:") + QString::fromLatin1(BuildSettings::version),
                                   TextStyle::Body, ColorRole::OnSurfaceVariant, dialog));
                    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
                    dialog->addButton(QStringLiteral("去下载更新"), ButtonVariant::Filled, 1, [] {
                        openAddress(BuildSettings::releasesUrl, QStringLiteral("发布页面"));
                        return false;  // the dialog stays open
                    });
                    dialog->open();
                    break;
                }
            }
        }(this));
    });
    column->addWidget(section);
    column->addStretch();
}

bool UpdateCheck::running() { return checkRunning(); }

Task<UpdateCheck::Result> UpdateCheck::run(QString address) {
    if (checkRunning()) co_return Result{Outcome::Busy, {}};
    const QUrl url(address);
    if (address.isEmpty()) co_return Result{Outcome::NoAddress, {}};
    if (url.scheme() != QLatin1String("https")) co_return Result{Outcome::Failed, QStringLiteral("只支持 https 地址")};
    // There is no co_await between the test above and this line, so no other check on the same
    // thread can slip in between. The early returns leave the flag alone, which matters for Busy:
    // the flag then belongs to the check still running.
    checkRunning() = true;
    Result result{Outcome::Failed, {}};
    try {
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        // In milliseconds: the request is aborted after 10 seconds without any data.
        request.setTransferTimeout(10000);
        // Follows redirects except from https to http, which keeps the https rule above in force.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // The finished reply belongs to the caller. Declared after the manager, it is destroyed
        // before it.
        std::unique_ptr<QNetworkReply> reply(co_await network.get(request));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString body = QString::fromUtf8(reply->readAll());
        // Qt reports HTTP error statuses through error() as well, so the status test leaves a 404
        // to the next branch. This one takes failures with no response, such as a refused
        // connection.
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            result = {Outcome::Failed, reply->errorString()};
        } else if (status >= 400) {
            // An error page is no version file.
            result = {Outcome::Failed, QStringLiteral("HTTP %1").arg(status)};
        } else if (body.trimmed().isEmpty()) {
            result = {Outcome::Empty, {}};
        } else if (body.trimmed() == QLatin1String(BuildSettings::version)) {
            result = {Outcome::Current, {}};
        } else {
            // Versions are compared as text, not ordered. In a 1.2.0 build, a file holding 1.2.0
            // and a line break counts as Current after trimming, and any other non-blank text
            // lands here.
            result = {Outcome::Newer, body.trimmed()};
        }
    } catch (const std::exception& error) {
        result = {Outcome::Failed, Utils::failureText(error)};
    }
    // Reached after a normal reply and after a caught exception; skipping it would answer later
    // checks with Busy until the program ends.
    checkRunning() = false;
    co_return result;
}

DocumentPage::DocumentPage(const QString& title, const QString& resource, QWidget* parent) : Page(parent) {
    const PageFrame frame = makePageFrame(this, title);
    frame.content->setContentsMargins(0, 0, 0, 0);
    auto* text = new QTextBrowser(frame.contentWidget);
    text->setOpenExternalLinks(true);
    text->setFrameShape(QFrame::NoFrame);
    text->document()->setDocumentMargin(3 * Theme::unit);
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly)) {
        // The documents' screenshots show this very window: inside it they are left out.
        static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\([^)]*\)\s*)"));
        // The whitespace after a picture goes too: "![home](a.png)" followed by a blank line and
        // "Text" leaves just "Text".
        text->setMarkdown(QString::fromUtf8(file.readAll()).remove(picture));
        // Paragraphs stand apart, as in the text they came from; the lines of a list stay together.
        QTextCursor cursor(text->document());
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
            // List items and blocks that already have a bottom margin keep their format.
            if (block.textList() || block.blockFormat().bottomMargin() > 0) continue;
            QTextBlockFormat format = block.blockFormat();
            format.setBottomMargin(1.5 * Theme::unit);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
    frame.content->addWidget(text, 1);
}
