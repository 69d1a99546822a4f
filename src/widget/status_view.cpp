/*
 * Draws an endless turning arc and combines it with an icon, a text and a button into one view
 * with three states. The spinner's animation repaints it on each step and runs only between its
 * show and hide events, so switching the state also starts or stops it. Each state method sets the
 * visibility of all four children, directly or through showEmpty(), so the states may follow each
 * other in any order.
 */
#include "widget/status_view.h"

#include "widget/buttons.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

Spinner::Spinner(QWidget* parent, int diameter)
    : QWidget(parent), _diameter(diameter), _turn(new QVariantAnimation(this)) {
    setFixedSize(diameter, diameter);
    _turn->setStartValue(0.0);
    _turn->setEndValue(1.0);
    _turn->setDuration(1400);
    // Loops without end; hiding the spinner is what stops it, so a hidden one costs no repaints.
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::showEvent(QShowEvent*) { _turn->start(); }
void Spinner::hideEvent(QHideEvent*) { _turn->stop(); }

void Spinner::setColor(QColor color) {
    _color = color;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = _turn->currentValue().toReal();
    // A tenth of the diameter but at least 3: 40 gives 4, 20 gives 3. The ring is inset by a whole
    // stroke so that the pen, half of which lies outside the path, is not cut off.
    const qreal stroke = std::max(3.0, _diameter / 10.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // The arc grows and shrinks while the whole turns: the Material indeterminate indicator.
    const qreal sweep = 40 + 230 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    // Over one cycle the sweep goes from 40 degrees to 270 at t = 0.5 and back to 40, while the
    // start makes two full turns. Both end where they began, so the loop has no visible jump. The
    // negative sign turns it clockwise.
    const qreal start = -t * 720;
    painter.setPen(QPen(_color.value_or(Theme::color(ColorRole::Primary)), stroke, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree.
    painter.drawArc(ring, int(start * 16), int(sweep * 16));
}

StatusView::StatusView(QWidget* parent)
    : QWidget(parent),
      _spinner(new Spinner(this)),
      _icon(new QLabel(this)),
      _text(new QLabel(this)),
      _action(makeButton(QString(), ButtonVariant::Tonal, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3 * Theme::unit, 3 * Theme::unit, 3 * Theme::unit, 3 * Theme::unit);
    layout->setSpacing(2 * Theme::unit);
    layout->addStretch();
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(_icon, 0, Qt::AlignHCenter);
    // Centred between stretches: a wrapped label aligned by the layout itself is given too little height.
    auto* textRow = new QHBoxLayout;
    textRow->addStretch();
    // The large factor gives the text the width first, up to its maximum of 360; what is left goes
    // to the stretches in equal parts.
    textRow->addWidget(_text, 100);
    textRow->addStretch();
    layout->addLayout(textRow);
    layout->addWidget(_action, 0, Qt::AlignHCenter);
    layout->addStretch();
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignCenter);
    _text->setFont(Theme::font(TextStyle::Body));
    _text->setMaximumWidth(360);
    _icon->setFont(Icons::font(Icons::Shape::Outlined, 56));
    const auto recolour = [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnSurfaceVariant));
        _text->setPalette(palette);
        // The icon is fainter than the text, so it needs a palette of its own.
        QPalette faint = palette;
        faint.setColor(QPalette::WindowText, Theme::color(ColorRole::Outline));
        _icon->setPalette(faint);
    };
    recolour();
    connect(&Theme::instance(), &Theme::changed, this, recolour);
    connect(_action, &QPushButton::clicked, this, &StatusView::actionTriggered);
    // A new view starts out loading, so an owner need not set a state before showing it.
    showLoading();
}

void StatusView::showLoading(const QString& text) {
    _spinner->show();
    _icon->hide();
    // The text is set even when empty, so that none from an earlier state remains.
    _text->setText(text);
    _text->setVisible(!text.isEmpty());
    _action->hide();
}

void StatusView::showEmpty(const QString& text, const QString& iconName, const QString& actionText) {
    _spinner->hide();
    _icon->setText(iconName);
    _icon->show();
    _text->setText(text);
    _text->show();
    _action->setText(actionText);
    // Without a text for it the button is hidden. actionTriggered() carries no state: the owner
    // has to know what the button stands for at the time.
    _action->setVisible(!actionText.isEmpty());
}

void StatusView::showError(const QString& text, const QString& actionText) {
    showEmpty(text, QStringLiteral("error_outline"), actionText);
}
