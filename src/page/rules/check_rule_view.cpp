#include "page/rules/check_rule_view.h"

#include "page/rules/manage_site_controller.h"
#include "utils/toast.h"
#include "widget/controls.h"
#include "widget/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CheckRuleView::CheckRuleView(QWidget* host, ManageSiteController* controller)
    : Dialog(host, QStringLiteral("校验规则")), _controller(controller) {
    setDismissible(false);
    QVBoxLayout* body = this->body();
    body->setSpacing(Theme::unit);

    auto* timeoutLabel = new QLabel(QStringLiteral("校验超时(秒)"), this);
    timeoutLabel->setFont(Theme::font(TextStyle::Label));
    _timeout = new QLineEdit(controller->checkTimeoutText(), this);
    _timeout->setValidator(new QIntValidator(_timeout));
    _timeout->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    body->addWidget(timeoutLabel);
    body->addWidget(_timeout);
    connect(_timeout, &QLineEdit::textChanged, controller, &ManageSiteController::setCheckTimeoutText);

    auto* caption = new QLabel(QStringLiteral("校验项目"), this);
    caption->setFont(Theme::font(TextStyle::TitleSmall));
    body->addWidget(caption);
    auto* options = new QHBoxLayout;
    const char* labels[] = {"搜索", "发现", "章节", "正文"};
    const CheckOption kinds[] = {CheckOption::Search, CheckOption::Discover, CheckOption::Chapter,
                                 CheckOption::Content};
    for (int i = 0; i < 4; ++i) {
        _options[i] = new QCheckBox(QString::fromUtf8(labels[i]), this);
        options->addWidget(_options[i]);
        connect(_options[i], &QCheckBox::toggled, controller,
                [controller, kind = kinds[i]](bool on) { controller->setCheckOption(kind, on); });
    }
    options->addStretch(1);
    body->addLayout(options);

    auto* box = new Card(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit);
    _progress = new QLabel(box);
    _progress->setTextFormat(Qt::PlainText);
    _progress->setMinimumHeight(QFontMetrics(_progress->font()).height() * 3);
    boxLayout->addWidget(_progress);
    body->addWidget(box);

    auto* row = new QHBoxLayout;
    _start = makeButton(QStringLiteral("开始检验"), ButtonVariant::Filled, this);
    _cancel = makeButton(QStringLiteral("取消检测"), ButtonVariant::Outlined, this);
    row->addWidget(_start, 1);
    row->addWidget(_cancel, 1);
    body->addLayout(row);
    connect(_start, &QPushButton::clicked, this, [this] {
        if (_controller->checkToken() != 0) {
            Utils::toast(QStringLiteral("正在检验"));
            return;
        }
        launch(_controller->startCheckRule());
    });
    connect(_cancel, &QPushButton::clicked, controller, &ManageSiteController::stopCheck);

    _exit = addButton(QStringLiteral("退出"), ButtonVariant::Text, 0, [this] {
        if (_controller->checkToken() == 0) return true;
        Utils::toast(QStringLiteral("正在检验中..."));
        return false;
    });

    connect(controller, &ManageSiteController::checkConfigChanged, this, &CheckRuleView::showConfig);
    connect(controller, &ManageSiteController::checkProgressChanged, this, &CheckRuleView::showState);
    connect(controller, &ManageSiteController::checkStateChanged, this, &CheckRuleView::showState);
    showConfig();
    showState();
}

void CheckRuleView::showConfig() {
    const CheckConfig& config = _controller->checkConfig();
    const bool values[] = {config.search, config.discover, config.chapter, config.content};
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker blocker(_options[i]);
        _options[i]->setChecked(values[i]);
    }
}

void CheckRuleView::showState() {
    _progress->setText(_controller->checkProgressText());
    _start->setEnabled(!_controller->startDisabled());
    _cancel->setEnabled(!_controller->cancelDisabled() && _controller->checkToken() != 0);
}
