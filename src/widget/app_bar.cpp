/*
 * Lays out a bar of fixed height by hand: the leading side, a title or a widget in its place, and
 * the actions at the right. The setters, the add methods and resizeEvent all end in placeTitle,
 * which works out the positions anew from the current sizes. The label may show a shortened text;
 * its tool tip keeps the full title for the next layout.
 */
#include "widget/app_bar.h"

#include "widget/buttons.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

AppBar::AppBar(const QString& title, QWidget* parent)
    : QWidget(parent),
      _back(new IconButton(QStringLiteral("arrow_back"), QStringLiteral("返回"), this, ColorRole::OnAppBar)),
      _title(new QLabel(this)),
      _actions(new QWidget(this)),
      _actionLayout(new QHBoxLayout(_actions)) {
    setFixedHeight(56);
    // paintEvent fills the whole rectangle, so Qt need not clear the background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignCenter);
    _title->setFont(Theme::font(TextStyle::Title));
    _actionLayout->setContentsMargins(0, 0, 0, 0);
    _actionLayout->setSpacing(0);
    setTitle(title);
    connect(_back, &QAbstractButton::clicked, this, &AppBar::backRequested);
    // The palette also goes to _actions, from which the widgets added there inherit it; hence
    // ButtonText beside the label's WindowText.
    const auto recolour = [this] {
        QPalette palette = _title->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnAppBar));
        palette.setColor(QPalette::ButtonText, Theme::color(ColorRole::OnAppBar));
        _title->setPalette(palette);
        _actions->setPalette(palette);
        update();
    };
    // Run once by hand, since the signal reports only later changes of theme.
    recolour();
    connect(&Theme::instance(), &Theme::changed, this, recolour);
}

void AppBar::setTitle(const QString& title) {
    _title->setText(title);
    _title->setToolTip(title);
    placeTitle();
}

QString AppBar::title() const { return _title->text(); }

void AppBar::setBackVisible(bool visible) {
    _back->setVisible(visible);
    placeTitle();
}

void AppBar::setLeadingWidget(QWidget* widget) {
    // The bar owns its leading widget and deletes it on replacement, so the new one must be a
    // different object. Null just removes it; the back button then stays hidden until
    // setBackVisible(true).
    delete _leading;
    _leading = widget;
    if (_leading) {
        _leading->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        _leading->show();
        _back->hide();
    }
    placeTitle();
}

void AppBar::setTitleWidget(QWidget* widget) {
    delete _titleWidget;
    _titleWidget = widget;
    if (_titleWidget) {
        _titleWidget->setParent(this);
        _titleWidget->show();
    }
    // The label is only hidden: its text survives and returns when the title widget is removed
    // with null.
    _title->setVisible(!_titleWidget);
    placeTitle();
}

IconButton* AppBar::addAction(const QString& iconName, const QString& toolTip) {
    auto* button = new IconButton(iconName, toolTip, _actions, ColorRole::OnAppBar);
    _actionLayout->addWidget(button);
    placeTitle();
    return button;
}

void AppBar::addWidget(QWidget* widget) {
    _actionLayout->addWidget(widget);
    placeTitle();
}

void AppBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(ColorRole::AppBar));
}

void AppBar::resizeEvent(QResizeEvent*) { placeTitle(); }

void AppBar::placeTitle() {
    const int margin = Theme::unit / 2;
    _back->move(margin, (height() - _back->height()) / 2);
    if (_leading) {
        _leading->adjustSize();
        _leading->move(margin, (height() - _leading->height()) / 2);
    }
    _actions->adjustSize();
    const int actionsWidth = _actions->sizeHint().width();
    _actions->setGeometry(width() - margin - actionsWidth, 0, actionsWidth, height());
    // The title is centred on the bar, kept clear of both sides, and elided when long. The back button counts
    // unless it was hidden itself: a bar laid out while hidden keeps room for it.
    const int left = (_leading             ? _leading->geometry().right()
                      : !_back->isHidden() ? _back->geometry().right()
                                           : 0) +
                     Theme::unit;
    if (_titleWidget) {
        // Not centred: the widget takes everything between the leading side and the actions.
        const int start = std::max(left, 2 * Theme::unit);
        const int end = width() - actionsWidth - margin - Theme::unit;
        const int fieldHeight = std::min(height() - Theme::unit, _titleWidget->sizeHint().height());
        _titleWidget->setGeometry(start, (height() - fieldHeight) / 2, std::max(0, end - start), fieldHeight);
        return;
    }
    // The wider of the two sides is kept free on both, which is what centres the title: with 60
    // pixels taken at the left and 100 at the right, a bar of 360 leaves 360 - 2 * 100 = 160.
    const int side = std::max(left, actionsWidth + margin + Theme::unit);
    const int available = std::max(0, width() - 2 * side);
    _title->setGeometry(side, 0, available, height());
    // Elided from the tool tip, not from the label's own text, which an earlier and narrower
    // layout may already have cut; so the title grows back when the bar widens.
    const QString full = _title->toolTip();
    _title->setText(_title->fontMetrics().elidedText(full, Qt::ElideRight, available));
}
