/*
 * Paints the launch picture behind a centred spinner row and turns the same widgets into a failure
 * column on request. showFailure raises _failed, fills in the reason and buttons, then has
 * placeFailure size and place them. Each resize runs placeFailure again, which does nothing while
 * _failed is false. The retry button restores the loading state before it emits retryRequested.
 */
#include "app/loading_page.h"

#include "widget/buttons.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QSvgRenderer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The launch picture is 1280 × 800 and fills the page as a slice: scaled to cover, centred. Its emblem
// lies within this box of it.
constexpr QSizeF pictureSize(1280, 800);
constexpr qreal emblemBottom = 400;

// A 1600 × 800 page gives scale 1.25 and a picture 1000 high, whose top lies at -100, so the
// emblem ends at -100 + 500 = 400. As 400 is half the picture's height, the result is half the
// page's height at any scale.
qreal emblemBottomIn(QSize page) {
    const qreal scale = std::max(page.width() / pictureSize.width(), page.height() / pictureSize.height());
    return (page.height() - pictureSize.height() * scale) / 2 + emblemBottom * scale;
}

}  // namespace

LoadingPage::LoadingPage(QWidget* parent)
    : QWidget(parent),
      _above(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding)),
      _spinner(new Spinner(this, 24)),
      _text(new QLabel(this)),
      _reason(new QLabel(this)),
      _actions(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit);
    // This expanding spacer and the stretch at the end share the free height, which centres the
    // row while loading.
    layout->addItem(_above);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(_spinner);
    row->addSpacing(5);
    row->addWidget(_text);
    row->addStretch();
    layout->addLayout(row);
    layout->addSpacing(2 * Theme::unit);
    layout->addWidget(_reason, 0, Qt::AlignHCenter);
    layout->addWidget(_actions, 0, Qt::AlignHCenter);
    layout->addStretch();
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    _text->setPalette(palette);
    _reason->setPalette(palette);
    _text->setTextFormat(Qt::PlainText);
    _text->setText(QStringLiteral("正在加载."));
    QFont font = Theme::font(TextStyle::Body);
    font.setPixelSize(18);
    _text->setFont(font);
    // Plain text shows a reason that contains "<" or "&" as it is, not as markup.
    _reason->setTextFormat(Qt::PlainText);
    _reason->setWordWrap(true);
    _reason->setAlignment(Qt::AlignCenter);
    // White on the launch picture's dark blue, which the theme's primary colour would not stand out from.
    _spinner->setColor(Qt::white);
    _reason->hide();
    _actions->hide();
}

void LoadingPage::showFailure(const QString& reason, const QString& folder) {
    _failed = true;
    _spinner->hide();
    _text->setText(QStringLiteral("无法打开书库"));
    _reason->setText(reason);
    _reason->show();
    delete _actions->layout();
    auto* buttons = new QHBoxLayout(_actions);
    auto* retry = makeButton(QStringLiteral("重试"), ButtonVariant::Filled, _actions);
    auto* open = makeButton(QStringLiteral("打开数据文件夹"), ButtonVariant::Tonal, _actions);
    auto* quit = makeButton(QStringLiteral("退出"), ButtonVariant::Text, _actions);
    setButtonVariant(quit, ButtonVariant::OnAppBar);
    buttons->addWidget(retry);
    buttons->addWidget(open);
    buttons->addWidget(quit);
    connect(retry, &QPushButton::clicked, this, [this] {
        // Cleared first, so that a resize while loading leaves the spacer expanding.
        _failed = false;
        _above->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        layout()->invalidate();
        _spinner->show();
        _text->setText(QStringLiteral("正在加载."));
        _reason->hide();
        _actions->hide();
        // Emitted last: a slot that reports a new failure at once is not overwritten by the reset
        // above.
        Q_EMIT retryRequested();
    });
    // The folder is captured by copy, since the reference ends long before a click.
    connect(open, &QPushButton::clicked, this, [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    connect(quit, &QPushButton::clicked, qApp, &QApplication::quit);
    _actions->show();
    placeFailure();
}

void LoadingPage::placeFailure() {
    if (!_failed) return;
    // The whole reason, wrapped within the page: a word-wrapped label left to its own hint is cut off.
    const int width = std::max(1, std::min(520, this->width() - 4 * Theme::unit));
    _reason->setFixedSize(width, _reason->heightForWidth(width));
    // Rounded up to stay clear of the emblem; the layout's top margin adds to this height. The
    // layout notices a changed spacer only once it is invalidated.
    _above->changeSize(0, int(std::ceil(emblemBottomIn(size()))) + Theme::unit, QSizePolicy::Minimum,
                       QSizePolicy::Fixed);
    layout()->invalidate();
}

void LoadingPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFailure();
}

void LoadingPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFF3B506B));
    QSvgRenderer launch(QStringLiteral(":/assets/launch.svg"));
    // Must cover the page as emblemBottomIn reckons, or the failure column no longer matches the
    // emblem.
    launch.setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    launch.render(&painter, rect());
}
