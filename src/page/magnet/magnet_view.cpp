#include "page/magnet/magnet_view.h"

#include "page/magnet/magnet_controller.h"
#include "page/magnet/magnet_history_view.h"
#include "page/magnet/magnet_select_view.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/page_frame.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A field of up to ten lines.
QPlainTextEdit* makeLinesField(const QString& hint, QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setPlaceholderText(hint);
    const int line = QFontMetrics(field->font()).lineSpacing();
    field->setMinimumHeight(3 * line + 2 * Theme::unit);
    field->setMaximumHeight(10 * line + 2 * Theme::unit);
    return field;
}

}  // namespace

MagnetView::MagnetView(std::optional<QString> url, QWidget* parent)
    : Page(parent), _controller(new MagnetController(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("磁力解析"), true, true);
    frame.content->setContentsMargins(2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit);
    frame.content->setSpacing(Theme::unit);
    auto* history = makeButton(QStringLiteral("历史"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(history);
    connect(history, &QPushButton::clicked, this, &MagnetView::openHistory);

    _link = makeLinesField(QStringLiteral("输入磁力链接"), frame.contentWidget);
    _link->setPlainText(url.value_or(QString()));
    frame.content->addWidget(_link);

    auto* row = new QHBoxLayout;
    _parse = makeButton(QStringLiteral("解析磁力"), ButtonVariant::Filled, frame.contentWidget);
    _parse->setEnabled(_controller->parseEnabled());
    connect(_parse, &QPushButton::clicked, this, &MagnetView::parse);
    connect(_controller, &MagnetController::parseEnabledChanged, _parse, &QPushButton::setEnabled);
    auto* timeOutLabel = new QLabel(QStringLiteral("超时(秒)"), frame.contentWidget);
    _timeOut = new QLineEdit(_controller->timeOutText(), frame.contentWidget);
    _timeOut->setFixedWidth(100);
    _timeOut->setValidator(new QIntValidator(0, 3600, _timeOut));
    connect(_timeOut, &QLineEdit::textChanged, _controller, &MagnetController::setTimeOutText);
    auto* cache = makeButton(QStringLiteral("管理缓存"), ButtonVariant::Tonal, frame.contentWidget);
    connect(cache, &QPushButton::clicked, this, [this] {
        // Before the first start no folder is known: the browser then shows its empty state.
        Navigator::main()->push(QStringLiteral("/fileManagerView"),
                                {{QStringLiteral("currentDirPath"), _controller->dataFolder().value_or(QString())}},
                                true);
    });
    row->addWidget(_parse);
    row->addStretch();
    row->addWidget(timeOutLabel);
    row->addWidget(_timeOut);
    row->addStretch();
    row->addWidget(cache);
    frame.content->addLayout(row);

    frame.content->addSpacing(Theme::unit);
    frame.content->addWidget(new QLabel(QStringLiteral("Tracker服务器:"), frame.contentWidget));
    _trackers = makeLinesField(QStringLiteral("输入Tracker服务器列表"), frame.contentWidget);
    _trackers->setPlainText(_controller->trackersText());
    frame.content->addWidget(_trackers);
    auto* apply = makeButton(QStringLiteral("添加生效"), ButtonVariant::Tonal, frame.contentWidget);
    connect(apply, &QPushButton::clicked, this, [this] { _controller->applyTrackers(_trackers->toPlainText()); });
    frame.content->addWidget(apply, 0, Qt::AlignLeft);
    frame.content->addStretch();

    connect(_controller, &MagnetController::linkReceived, _link, &QPlainTextEdit::setPlainText);
    launch(_controller->startServer());
}

void MagnetView::parse() {
    launch([](QPointer<MagnetView> self, QString text) -> Task<> {
        const auto result = co_await self->_controller->parse(text);
        if (!self || !result) co_return;
        Navigator::main()->pushPage(new MagnetSelectView(*result, false), QStringLiteral("/magnetSelectView"));
    }(this, _link->toPlainText()));
}

void MagnetView::openHistory() {
    launch([](QPointer<MagnetView> self) -> Task<> {
        const QPointer<MagnetController> controller = self->_controller;
        const auto chosen = co_await MagnetHistoryView::exec(self, controller->history(),
                                                             [controller](std::vector<MagnetHistoryItem> remaining) {
                                                                 if (controller)
                                                                     controller->setHistory(std::move(remaining));
                                                             });
        if (self && chosen) self->_link->setPlainText(chosen->value.value_or(QString()));
    }(this));
}
