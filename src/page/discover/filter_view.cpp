/*
 * Turns the request filters of one controller list into buttons and keeps their marks in step with
 * it. The rows are built once, in the constructor, and each button is remembered with its filter's
 * index and its own value. A click passes that index and value to the controller, which holds the
 * selection; showSelection reads it back and marks the buttons. ResultView makes that call when
 * the controller reports a change of its list. Only marks change after construction, so a
 * different set of filters needs a new view.
 */
#include "page/discover/filter_view.h"

#include "page/discover/discover_search_controller.h"
#include "widget/controls.h"
#include "widget/flow_layout.h"
#include "widget/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A choice of a wrapped filter: its title as text, bold in the primary colour when selected.
class ChoiceText : public QAbstractButton {
public:
    explicit ChoiceText(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(text);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    // Measured in bold even while the text is drawn regular, so that selecting a choice does not
    // alter its width and make the row flow anew. The hint has a whole unit to spare and the paint
    // elides at half a unit less than the width, so a choice that gets its hinted size shows its
    // full title.
    QSize sizeHint() const override {
        QFont bold = Theme::font(TextStyle::Body);
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        return {metrics.horizontalAdvance(text()) + Theme::unit, metrics.height() + Theme::unit / 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            QColor film = Theme::color(ColorRole::Primary);
            film.setAlphaF(isDown() ? 0.16f : 0.08f);
            painter.setBrush(film);
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        QFont font = Theme::font(TextStyle::Body);
        font.setBold(isChecked());
        painter.setFont(font);
        painter.setPen(Theme::color(isChecked() ? ColorRole::Primary : ColorRole::OnSurface));
        painter.drawText(rect(), Qt::AlignCenter,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - Theme::unit / 2));
    }
    // The film in paintEvent follows underMouse(), so entering and leaving each ask for a repaint.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

QLabel* dot(QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("·"), parent);
    label->setFont(Theme::font(TextStyle::Body));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnSurfaceVariant));
    label->setPalette(palette);
    return label;
}

}  // namespace

FilterView::FilterView(DiscoverSearchController* controller, std::optional<int> tabIndex, QWidget* parent)
    : QWidget(parent), _controller(controller), _tabIndex(tabIndex) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2 * Theme::unit, 0, 2 * Theme::unit, 0);
    column->setSpacing(Theme::unit / 2);
    const auto& filters = controller->list(tabIndex).filters;
    // The explicit hide() keeps the empty block hidden when the parent is shown, and a layout
    // gives a hidden widget no room. _choices stays empty, so a later showSelection has nothing to
    // mark.
    if (!filters || filters->requestFilters.empty()) {
        hide();
        return;
    }
    const bool wrap = filters->wrapLayout.value_or(true);
    for (int f = 0; f < int(filters->requestFilters.size()); ++f) {
        const RequestFilters& filter = filters->requestFilters[size_t(f)];
        auto* row = new QWidget(this);
        QLayout* layout = nullptr;
        if (wrap) {
            layout = new FlowLayout(row, 0);
        } else {
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(Theme::unit);
            layout = line;
        }
        // back() on an empty vector is undefined, hence the test for a filter without items.
        const std::optional<QString> last = filter.items.empty() ? std::nullopt : filter.items.back().value;
        for (const Items& item : filter.items) {
            QAbstractButton* button = nullptr;
            if (wrap)
                button = new ChoiceText(item.title.value_or(QString()), row);
            else
                button = new Chip(item.title.value_or(QString()), row);
            layout->addWidget(button);
            // Index and value are copied here and into the click handler, because `filter` and
            // `item` only refer into the controller's list and must not be relied on after the
            // constructor.
            _choices.push_back({button, f, item.value});
            connect(button, &QAbstractButton::clicked, this,
                    [this, f, value = item.value] { _controller->selectFilter(_tabIndex, f, value); });
            // A dot between choices, none after the last choice's value.
            if (wrap && item.value != last) layout->addWidget(dot(row));
        }
        if (wrap) {
            column->addWidget(row);
        } else {
            // The cast holds because this branch runs only with wrap off, where the layout was
            // made a QHBoxLayout. The stretch keeps the chips at the left when the row is wider
            // than they need.
            static_cast<QHBoxLayout*>(layout)->addStretch();
            auto* scroller = new QScrollArea(this);
            scroller->setWidget(row);
            scroller->setWidgetResizable(true);
            scroller->setFrameShape(QFrame::NoFrame);
            scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // The vertical bar is off, so the height must fit the row; the extra unit leaves space
            // for the horizontal bar.
            scroller->setFixedHeight(row->sizeHint().height() + Theme::unit);
            scroller->viewport()->setAutoFillBackground(false);
            // Must follow setWidget, which switches auto fill on for the widget it takes.
            row->setAutoFillBackground(false);
            column->addWidget(scroller);
        }
    }
    showSelection();
}

void FilterView::showSelection() {
    const auto& filters = _controller->list(_tabIndex).filters;
    if (!filters) return;
    for (const Choice& choice : _choices) {
        // Both sides are optional, so a choice without a value is marked while its filter has
        // none. With the filter's value at "b", choices "a", "b" and "c" end as off, on, off,
        // whatever a click toggled before. The index test unchecks choices whose filter is no
        // longer in the list instead of reading past its end.
        const bool selected = choice.filter < int(filters->requestFilters.size()) &&
                              filters->requestFilters[size_t(choice.filter)].value == choice.value;
        choice.button->setChecked(selected);
    }
}
