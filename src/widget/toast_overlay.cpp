/*
 * Paints short messages as rounded bubbles over a window. A request that comes through ToastBus,
 * or by a direct call to show, builds a bubble, sizes it, fades it in and appends it to _toasts; a
 * timer later fades it out and takes it off the list. A change of that list or of the window's
 * size leads to layoutToasts, which reads each bubble's alignment and offset back from its dynamic
 * properties. The overlay hides itself when the last bubble goes, and show brings it back.
 */
#include "widget/toast_overlay.h"

#include "widget/theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

class ToastBubble : public QLabel {
public:
    ToastBubble(const QString& text, QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        QFont font = Theme::font(TextStyle::Body);
        font.setPixelSize(16);
        setFont(font);
        setContentsMargins(16, 8, 16, 10);
        QPalette palette = this->palette();
        // The inverse surface stands out from the page in either theme.
        palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnInverseSurface));
        setPalette(palette);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = Theme::color(ColorRole::InverseSurface);
        fill.setAlphaF(0.92f);
        painter.setBrush(fill);
        // Half the height caps the radius: a bubble 30 high gets 15, one 60 high gets 20.
        const qreal radius = std::min(20.0, height() / 2.0);
        painter.drawRoundedRect(rect(), radius, radius);
        // QLabel::paintEvent opens its own painter on this widget, and two may not be active on it
        // at once.
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

ToastOverlay::ToastOverlay(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    // No layout sizes the overlay, so it watches the window's resize events in eventFilter.
    window->installEventFilter(this);
    connect(&ToastBus::instance(), &ToastBus::toastRequested, this, &ToastOverlay::show);
    raise();
}

void ToastOverlay::show(const QString& message, const ToastOptions& options) {
    auto* bubble = new ToastBubble(message, this);
    // _toasts holds plain QWidget pointers, so layoutToasts reads these two properties; they must
    // be set before it runs.
    bubble->setProperty("centered", options.align == ToastAlign::Center);
    bubble->setProperty("offset", options.offset);
    // A message keeps to one line up to the widest a toast may be; only a longer one wraps. A wrapping
    // label's own size hint would break even a short line in two.
    const int widest = std::max(120, std::min(560, width() - 4 * Theme::unit));
    const QMargins margins = bubble->contentsMargins();
    int line = 0;
    for (const QString& part : message.split(u'\n'))
        line = std::max(line, bubble->fontMetrics().horizontalAdvance(part));
    // In a window 400 wide, widest is 400 - 32 = 368; a message measuring 100 gets 100 + 16 + 16 +
    // 2 = 134.
    const int bubbleWidth = std::min(widest, line + margins.left() + margins.right() + 2);
    bubble->setFixedSize(bubbleWidth, bubble->heightForWidth(bubbleWidth));
    auto* effect = new QGraphicsOpacityEffect(bubble);
    bubble->setGraphicsEffect(effect);
    auto* fadeIn = new QPropertyAnimation(effect, "opacity", bubble);
    fadeIn->setDuration(250);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    _toasts.append(bubble);
    layoutToasts();
    bubble->show();
    raise();
    // The two-argument show hides the inherited one, hence the qualified name.
    QWidget::show();
    // With the bubble as context, the callback is dropped if the bubble dies before its time is
    // up.
    QTimer::singleShot(options.durationMs.value_or(defaultDurationMs), bubble, [this, bubble, effect] {
        auto* fadeOut = new QPropertyAnimation(effect, "opacity", bubble);
        fadeOut->setDuration(250);
        // Without a start value the fade begins at the current opacity, so a toast that ends
        // during its fade-in does not jump.
        fadeOut->setEndValue(0.0);
        connect(fadeOut, &QPropertyAnimation::finished, this, [this, bubble] {
            // deleteLater keeps the bubble alive until the event loop runs again; still listed, it
            // would keep its place in the layout below.
            _toasts.removeOne(bubble);
            bubble->deleteLater();
            layoutToasts();
            if (_toasts.isEmpty()) hide();  // nothing left over the window
        });
        fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutToasts();
        raise();
    }
    // The window still has to handle its own events.
    return false;
}

void ToastOverlay::layoutToasts() {
    // Each position keeps its own stack: at the bottom the newest lowest, at the centre a column
    // centred as a whole, oldest on top.
    const auto area = [this](const QWidget* bubble) {
        // An offset of 40 lowers the area's top by 40, which moves a centred column down by 20;
        // -40 raises the bottom by 40, which lifts the bottom stack by 40.
        const int offset = bubble->property("offset").toInt();
        return rect().adjusted(0, std::max(offset, 0), 0, -std::max(-offset, 0));
    };
    int bottom = -1;
    for (auto it = _toasts.rbegin(); it != _toasts.rend(); ++it) {
        QWidget* bubble = *it;
        if (bubble->property("centered").toBool()) continue;
        // QRect::bottom() is the last row inside, hence the + 1. In an overlay 600 high a toast of
        // 40 lands at 560, and the next one up ends at 552.
        if (bottom < 0) bottom = area(bubble).bottom() + 1;
        bubble->move((width() - bubble->width()) / 2, bottom - bubble->height());
        bottom -= bubble->height() + Theme::unit;
    }
    QList<QWidget*> centred;
    int total = 0;
    for (QWidget* bubble : std::as_const(_toasts)) {
        if (!bubble->property("centered").toBool()) continue;
        total += (centred.isEmpty() ? 0 : Theme::unit) + bubble->height();
        centred.append(bubble);
    }
    if (centred.isEmpty()) return;
    // The newest centred toast's offset places the whole column.
    const QRect space = area(centred.last());
    int top = space.top() + (space.height() - total) / 2;
    for (QWidget* bubble : std::as_const(centred)) {
        bubble->move((width() - bubble->width()) / 2, top);
        top += bubble->height() + Theme::unit;
    }
}
