/*
 * Turns typed addresses into stored rules through RuleImport and gives the page on which they are
 * typed. A click on the button hands the field's text to the controller's coroutine. The page
 * hears back only through the count of running imports, which shows or hides the spinner, while
 * results and errors go straight to toasts.
 */
#include "page/rules/improt_rule_page.h"

#include "exchange/rule_import.h"
#include "utils/build_settings.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/page_frame.h"
#include "widget/settings_list.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

Task<> ImprotRuleController::import(QString text) {
    const QStringList addresses = RuleImport::getkvzUrl(text);
    ++_running;
    Q_EMIT runningChanged(_running);
    // The page may close during the fetch and take the controller with it. The guard is tested
    // before the counter is touched again; the code after that uses locals only.
    const QPointer<ImprotRuleController> self(this);
    std::optional<RuleImport::Outcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await RuleImport::fromAddresses(addresses);
    } catch (const std::exception&) {
        // Kept rather than reported here, so that the counter falls in one place for success and
        // failure alike.
        failure = std::current_exception();
    }
    // Two overlapping imports emit 1, 2, 1, 0, so the spinner stays until the last one ends.
    if (self) Q_EMIT runningChanged(--_running);
    if (failure) {
        Utils::toast(QStringLiteral("错误:") + TaskErrors::describe(failure));
        co_return;
    }
    if (outcome->firstError) Utils::toast(QStringLiteral("错误:") + *outcome->firstError);
    // Where no address answered, nothing was imported and the failure alone says so.
    if (!outcome->firstError || outcome->arrived > 0)
        Utils::toast(QStringLiteral("共导入%1条规则").arg(outcome->count));
}

ImprotRulePage::ImprotRulePage(QWidget* parent)
    : Page(parent),
      _controller(new ImprotRuleController(this)),
      _field(new QPlainTextEdit(this)),
      _spinner(new Spinner(this, 24)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("导入规则"), true, true);
    frame.bar->addWidget(_spinner);
    _spinner->hide();
    QPushButton* start = makeButton(QStringLiteral("导入"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(start);

    auto* section = new SettingsSection(QStringLiteral("导入规则"), frame.contentWidget);
    _field->setPlaceholderText(QStringLiteral("支持导入kvz结尾的http网络链接"));
    _field->setFrameShape(QFrame::NoFrame);
    _field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    _field->setFont(Theme::font(TextStyle::Body));
    _field->viewport()->setAutoFillBackground(false);
    _field->document()->setDocumentMargin(2 * Theme::unit);
    // The section's surface is the field: eight lines tall, up to fifteen, then it scrolls.
    const int line = QFontMetrics(_field->font()).lineSpacing();
    // The document margin of two units lies above and below the text, hence the four units. With a
    // line of 20 and a unit of 8 the field is 192 to 332 high.
    _field->setMinimumHeight(8 * line + 4 * Theme::unit);
    _field->setMaximumHeight(15 * line + 4 * Theme::unit);
    section->addWidget(_field);
    frame.content->addWidget(section);

    // The rule source that the build names, as a line to tap.
    const QString source = QString::fromUtf8(BuildSettings::ruleSourceUrl);
    if (!source.isEmpty()) {
        auto* sources = new SettingsSection(QString(), frame.contentWidget);
        SettingsRow* row = sources->addRow(QStringLiteral("link"), source);
        // Replaces whatever was typed and starts nothing; the import still needs the button.
        connect(row, &SettingsRow::clicked, this, [this, source] { _field->setPlainText(source); });
        frame.content->addWidget(sources);
    }
    frame.content->addStretch();

    connect(start, &QPushButton::clicked, this, [this] { launch(_controller->import(_field->toPlainText())); });
    connect(_controller, &ImprotRuleController::runningChanged, _spinner,
            [this](int running) { _spinner->setVisible(running > 0); });
}
