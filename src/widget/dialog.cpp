/*
 * Draws modal overlays inside a window: dialogs whose answer a coroutine can await, and panels
 * that slide in from an edge. Each overlay and its scrim are siblings under the host's window, so
 * the scrim is raised first and the overlay after it, and both follow the window's size through
 * event filters. Buttons, Esc and clicks on the scrim end in done(), which stores the result,
 * hides both widgets, emits finished and queues the waiting coroutine before the dialog deletes
 * itself. A panel can be opened again after closing, and one animation moves it both ways. The
 * scrims share one counter.
 */
#include "widget/dialog.h"

#include "widget/theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <memory>

namespace {
int& openScrims() {
    static int count = 0;
    return count;
}

// Tab and Shift+Tab stay inside an overlay: the page under its shade can be neither seen nor reached.
bool focusWithin(QWidget* overlay, bool next) {
    QWidget* focused = QApplication::focusWidget();
    // With the focus outside the overlay the search starts at the overlay itself, so the next Tab
    // brings the keys back in.
    QWidget* const start = focused && overlay->isAncestorOf(focused) ? focused : overlay;
    for (QWidget* candidate = start;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        // The focus chain is a ring through the whole window, so reaching the start again means
        // that nothing else in the overlay can take the focus. The answer is true even then, as
        // false would tell Qt that the key was not used.
        if (!candidate || candidate == start) return true;
        if ((candidate == overlay || overlay->isAncestorOf(candidate)) && candidate->isVisibleTo(overlay) &&
            candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}
}  // namespace

// ---- Scrim ----

Scrim::Scrim(QWidget* host) : QWidget(host->window()) {
    setGeometry(parentWidget()->rect());
    parentWidget()->installEventFilter(this);
    // Hidden explicitly, or Qt would show it along with a window that has not been shown yet.
    hide();
}

int Scrim::openCount() { return openScrims(); }

void Scrim::showEvent(QShowEvent*) {
    // Qt can send show events again, as when a minimised window is restored. The flag keeps one
    // scrim from counting twice, and hideEvent from subtracting what was not added.
    if (!_counted) ++openScrims();
    _counted = true;
}

void Scrim::hideEvent(QHideEvent*) {
    if (_counted) --openScrims();
    _counted = false;
}

void Scrim::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
}

// The base class is not called, so the press stays accepted and does not travel on to the window.
void Scrim::mousePressEvent(QMouseEvent*) { Q_EMIT clicked(); }

bool Scrim::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

// ---- Dialog ----

Dialog::Dialog(QWidget* host, const QString& title)
    : QWidget(host->window()),
      _scrim(new Scrim(host)),
      _title(new QLabel(this)),
      _message(new QLabel(this)),
      _body(new QVBoxLayout),
      _buttons(new QHBoxLayout) {
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3 * Theme::unit, 3 * Theme::unit, 3 * Theme::unit, 3 * Theme::unit);
    layout->setSpacing(2 * Theme::unit);
    // Plain text, so that a title holding something like <b> shows those characters as given.
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(Theme::font(TextStyle::Headline));
    _title->setWordWrap(true);
    _title->setText(title);
    _title->setVisible(!title.isEmpty());
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setFont(Theme::font(TextStyle::Body));
    _message->hide();
    layout->addWidget(_title);
    layout->addWidget(_message);
    layout->addLayout(_body);
    _buttons->addStretch();
    _buttons->setSpacing(Theme::unit);
    layout->addLayout(_buttons);
    // The label palettes hold fixed colours, so they are set once here and again at each theme
    // change. The surface needs only a repaint, since paintEvent asks the theme for its colour.
    const auto recolour = [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnSurface));
        _title->setPalette(palette);
        palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnSurfaceVariant));
        _message->setPalette(palette);
        update();
    };
    recolour();
    connect(&Theme::instance(), &Theme::changed, this, recolour);
    connect(_scrim, &Scrim::clicked, this, [this] {
        if (_dismissible) done(dismissed);
    });
    parentWidget()->installEventFilter(this);
    // A dialog lies over the window but belongs to its host: it goes with it, and its buttons, which may
    // reach into the host, can no longer be pressed.
    if (host != parentWidget())
        connect(host, &QObject::destroyed, this, [this] {
            hide();
            _scrim->hide();
            deleteLater();
        });
    hide();
}

Dialog::~Dialog() {
    // The scrim is a child of the window and not of the dialog, so it would stay behind if it were
    // not deleted here.
    delete _scrim;
    // Set only while exec() still waits, because done() empties it. The result slot then still
    // holds `dismissed`, which is what the waiting code gets.
    if (_waiter) {
        // Whoever waits learns that the dialog went away without an answer.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle = _waiter] { handle.resume(); }, Qt::QueuedConnection);
    }
}

void Dialog::setMessage(const QString& text) {
    _message->setText(text);
    _message->setVisible(!text.isEmpty());
}

QPushButton* Dialog::addButton(const QString& text, ButtonVariant variant, int result, std::function<bool()> onClick) {
    auto* button = makeButton(text, variant, this);
    _buttons->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, result, onClick = std::move(onClick)] {
        if (onClick && !onClick()) return;
        done(result);
    });
    return button;
}

void Dialog::open() {
    // The order gives the stacking: the scrim rises over the page and over overlays opened
    // earlier, then the dialog rises over the scrim. The dialog is placed before it is shown, so
    // it first appears in its final position.
    _scrim->show();
    _scrim->raise();
    place();
    show();
    raise();
    setFocus();
}

Task<int> Dialog::exec() {
    // The coroutine keeps its own share of the slot, because the dialog may be gone by the time it
    // resumes and its members could not be read then.
    const auto slot = _resultSlot;
    open();
    // Does not suspend when the dialog is closed already. The dialog stores a single handle, so
    // only one exec() may wait on it.
    co_await Waiter{this};
    co_return *slot;
}

void Dialog::done(int result) {
    // Only the first answer counts: a later call neither changes the result nor emits finished
    // again.
    if (_closed) return;
    _closed = true;
    _result = result;
    *_resultSlot = result;
    _scrim->hide();
    hide();
    // Listeners run while the dialog's children still exist; enteredText relies on this to read
    // its field.
    Q_EMIT finished(result);
    // The handle is taken out of the member so that the destructor does not resume the same
    // coroutine a second time. Queuing lets the running click or key handler return before the
    // waiting code goes on.
    if (auto handle = std::exchange(_waiter, {})) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    deleteLater();
}

void Dialog::setPlacement(Placement placement) {
    _placement = std::move(placement);
    if (isVisible()) place();
}

void Dialog::place() {
    const QWidget* host = parentWidget();
    if (_placement) {
        // Lifts the fixed width that an earlier centred placing may have left, which would
        // otherwise clamp the requested rectangle.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setGeometry(_placement(host->rect(), *this));
        return;
    }
    // With a unit of 8, a window 500 wide gives min(560, 468) = 468 and a left edge of 16; a
    // window 300 wide gives 268, raised to 280, and a left edge of 10. The width is fixed before
    // the height is asked for, since wrapped text grows taller as it gets narrower.
    const int width = std::min(560, host->width() - 4 * Theme::unit);
    setFixedWidth(std::max(280, width));
    adjustSize();
    const int height = std::min(sizeHint().height(), host->height() - 4 * Theme::unit);
    setGeometry((host->width() - this->width()) / 2, (host->height() - height) / 2, this->width(), height);
}

void Dialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(ColorRole::SurfaceContainerHigh));
    painter.drawRoundedRect(rect(), 28, 28);
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // Esc is used up even when the dialog may not be dismissed, so it does not reach the page
    // behind.
    if (event->key() == Qt::Key_Escape) {
        if (_dismissible) done(dismissed);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Dialog::focusNextPrevChild(bool next) { return focusWithin(this, next); }

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return false;
}

// Only 1 means yes: the cancel button gives 0, Esc or a click on the scrim gives -1, and both
// become false.
Task<bool> confirm(QWidget* host, QString title, QString message, QString confirmText, QString cancelText) {
    auto* dialog = new Dialog(host, title);
    dialog->setMessage(message);
    dialog->addButton(cancelText, ButtonVariant::Text, 0);
    dialog->addButton(confirmText, ButtonVariant::Filled, 1);
    co_return co_await dialog->exec() == 1;
}

Task<std::optional<QString>> enteredText(Dialog* dialog, QLineEdit* field) {
    auto typed = std::make_shared<QString>();
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog] { dialog->done(1); });
    // Read as the dialog closes, while the field still stands.
    QObject::connect(dialog, &Dialog::finished, field, [field, typed] { *typed = field->text(); });
    // Opening the dialog gives the focus to the dialog itself, so the field asks for it one turn
    // of the event loop later.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    // Confirming an empty field gives an empty string, which callers can tell from the nullopt of
    // a cancelled dialog.
    if (co_await dialog->exec() != 1) co_return std::nullopt;
    co_return *typed;
}

// ---- SidePanel ----

SidePanel::SidePanel(QWidget* host, Edge edge, int extent)
    : QWidget(host->window()),
      _scrim(new Scrim(host)),
      _edge(edge),
      _extent(extent),
      _content(new QVBoxLayout(this)),
      _slide(new QVariantAnimation(this)) {
    _content->setContentsMargins(2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit);
    _slide->setDuration(200);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setGeometry(targetGeometry(value.toReal())); });
    connect(_slide, &QVariantAnimation::finished, this, [this] {
        // A slide that ends with the panel open needs nothing more. Hiding waits for the end of
        // the closing slide, so the panel stays visible while it moves out.
        if (!_open) {
            hide();
            _scrim->hide();
            // The keys go back where they were before the panel opened, such as a reader's page.
            if (_returnFocus && _returnFocus->isVisible()) _returnFocus->setFocus();
            Q_EMIT closed();
        }
    });
    connect(_scrim.data(), &Scrim::clicked, this, &SidePanel::closePanel);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    parentWidget()->installEventFilter(this);
    hide();
}

// `shown` runs from 0, wholly outside the window, to 1, fully in. For a right panel of extent 400
// in a window 1000 wide, 0.25 gives an offset of 100 and a left edge of 900, so 100 pixels show.
// An extent larger than the window is cut to the window.
QRect SidePanel::targetGeometry(qreal shown) const {
    const QRect host = parentWidget()->rect();
    const int extent = std::min(_extent, _edge == Edge::Bottom ? host.height() : host.width());
    const int offset = int(extent * shown);
    switch (_edge) {
        case Edge::Left: return {offset - extent, 0, extent, host.height()};
        case Edge::Right: return {host.width() - offset, 0, extent, host.height()};
        case Edge::Bottom: return {0, host.height() - offset, host.width(), extent};
    }
    return {};
}

SidePanel::~SidePanel() {
    if (!_scrim) return;
    _scrim->hide();  // so that it counts as closed
    delete _scrim.data();
}

void SidePanel::openPanel() {
    // Not taken again while the panel is open, or a widget inside the panel could become the place
    // the focus returns to.
    if (!_open) _returnFocus = QApplication::focusWidget();
    _open = true;
    _scrim->show();
    _scrim->raise();
    show();
    raise();
    setFocus();
    _slide->stop();
    _slide->setStartValue(0.0);
    _slide->setEndValue(1.0);
    _slide->start();
}

void SidePanel::closePanel() {
    if (!_open) return;
    // isOpen() is false from here on, though the panel and its scrim remain until the slide ends
    // and closed() is emitted. A second call during the slide does nothing.
    _open = false;
    _slide->stop();
    _slide->setStartValue(1.0);
    _slide->setEndValue(0.0);
    _slide->start();
}

void SidePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::color(ColorRole::SurfaceContainerHigh));
    // The box is stretched by the radius past the window's edge, where the widget clips it: a left
    // panel 400 wide draws from -16 to 400, so its left corners fall outside and look square.
    const qreal r = 16;
    QRectF box = rect();
    // Round only the edge that faces the page.
    switch (_edge) {
        case Edge::Left: box.adjust(-r, 0, 0, 0); break;
        case Edge::Right: box.adjust(0, 0, r, 0); break;
        case Edge::Bottom: box.adjust(0, 0, 0, r); break;
    }
    painter.drawRoundedRect(box, r, r);
}

bool SidePanel::eventFilter(QObject* watched, QEvent* event) {
    // The window already has its new size when this event arrives, and the later steps of a
    // running slide measure that size too.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(targetGeometry(_open ? 1.0 : 0.0));
    return false;
}

bool SidePanel::focusNextPrevChild(bool next) { return focusWithin(this, next); }

void SidePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closePanel();
        return;
    }
    QWidget::keyPressEvent(event);
}
