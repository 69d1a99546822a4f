/*
 * Draws the application's standard widgets in a Material look on top of Fusion, taking its colours
 * from the theme at each paint. Sizes come from pixelMetric() and sizeFromContents(), places from
 * the two rect methods, and the draw methods rely on those same numbers. In the draw methods a
 * case that returns has replaced the base style's drawing, while one that falls through to the end
 * or the default hands over to it. Buttons and text fields choose their variant through the
 * dynamic property "variant". Menus also need the event filter that polish() installs, which cuts
 * their windows to shape.
 */
#include "widget/style.h"

#include "widget/icons.h"
#include "widget/tab_indicator.h"
#include "widget/theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTextEdit>

namespace {

constexpr qreal menuRadius = 12;  // the corners of menus

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Without a widget or without the property the answer is "filled". A name that buttonColors() does
// not know ends up with the filled colours too.
QString variantOf(const QWidget* widget) {
    const QVariant value = widget ? widget->property("variant") : QVariant();
    return value.isValid() ? value.toString() : QStringLiteral("filled");
}

// The state layer of Material: a film of the content colour over the container.
qreal stateOpacity(const QStyleOption* option) {
    // The first match wins: a disabled control shows no film, pressed beats hovered, and hovered
    // beats focused. Focus counts only when it came by keyboard, so a clicked button does not stay
    // tinted.
    if (!(option->state & QStyle::State_Enabled)) return 0;
    if (option->state & QStyle::State_Sunken) return 0.12;
    if (option->state & QStyle::State_MouseOver) return 0.08;
    if (option->state & QStyle::State_HasFocus && option->state & QStyle::State_KeyboardFocusChange) return 0.12;
    return 0;
}

// An invalid outline means no line; a container with alpha 0 means that nothing is filled until a
// state film appears.
struct ButtonColors {
    QColor container;
    QColor content;
    QColor outline;
};

ButtonColors buttonColors(const QString& variant, bool enabled) {
    ButtonColors colors;
    if (variant == QLatin1String("tonal")) {
        colors = {Theme::color(ColorRole::SecondaryContainer), Theme::color(ColorRole::OnSecondaryContainer), {}};
    } else if (variant == QLatin1String("outlined")) {
        colors = {Qt::transparent, Theme::color(ColorRole::Primary), Theme::color(ColorRole::Outline)};
    } else if (variant == QLatin1String("text")) {
        colors = {Qt::transparent, Theme::color(ColorRole::Primary), {}};
    } else if (variant == QLatin1String("appbar")) {
        colors = {
            Qt::transparent,
            Theme::instance().isDark() ? Theme::color(ColorRole::Primary) : Theme::color(ColorRole::InversePrimary),
            {}};
    } else if (variant == QLatin1String("danger")) {
        colors = {Theme::color(ColorRole::Error), Theme::color(ColorRole::OnError), {}};
    } else {
        colors = {Theme::color(ColorRole::Primary), Theme::color(ColorRole::OnPrimary), {}};
    }
    if (!enabled) {
        const QColor onSurface = Theme::color(ColorRole::OnSurface);
        // Only what was there is greyed: a text button gets no container and a tonal one no
        // outline when disabled.
        if (colors.container.alpha() > 0) colors.container = withAlpha(onSurface, 0.12);
        colors.content = withAlpha(onSurface, 0.38);
        if (colors.outline.isValid()) colors.outline = withAlpha(onSurface, 0.12);
    }
    return colors;
}

void fillRounded(QPainter* painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& outline = {},
                 qreal outlineWidth = 1) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(outline.isValid() ? QPen(outline, outlineWidth) : Qt::NoPen);
    painter->setBrush(fill);
    const qreal inset = outline.isValid() ? outlineWidth / 2 : 0;
    painter->drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter->restore();
}

// Used both to measure and to draw a tab's label, so the indicator gets the width of the text as
// drawn.
QFont tabLabelFont(QFont font) {
    font.setWeight(QFont::Medium);
    return font;
}

// False for a null widget, so pixelMetric() may ask without checking.
bool isFieldLike(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget);
}

}  // namespace

// The proxy takes ownership of the Fusion style it wraps.
KorviStyle::KorviStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void KorviStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Hover has to be switched on for the widget to repaint when the pointer enters or leaves; the
    // hover films depend on it.
    if (qobject_cast<QAbstractButton*>(widget) || isFieldLike(widget) || qobject_cast<QMenu*>(widget))
        widget->setAttribute(Qt::WA_Hover);
    if (qobject_cast<QMenu*>(widget)) {
        // The window itself must be translucent and without frame or system shadow, or a rectangle
        // would show around the rounded panel.
        widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->setWindowFlag(Qt::FramelessWindowHint);
        widget->setWindowFlag(Qt::NoDropShadowWindowHint);
        widget->installEventFilter(this);
    }
    // The viewport, not the view, is what lies under the pointer and paints the items.
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) view->viewport()->setAttribute(Qt::WA_Hover);
}

void KorviStyle::unpolish(QWidget* widget) {
    // Otherwise this style would go on masking a menu that another style draws.
    if (qobject_cast<QMenu*>(widget)) widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool KorviStyle::eventFilter(QObject* watched, QEvent* event) {
    // A menu is cut to its rounded shape: where no compositor draws translucent windows, its corners would
    // otherwise stand black.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            // Done on both resize and show, so the mask fits the current size each time the menu
            // appears. It uses the radius the panel is drawn with; another one would cut into the
            // outline or leave corners outside it.
            QPainterPath shape;
            shape.addRoundedRect(QRectF(menu->rect()), menuRadius, menuRadius);
            menu->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
    return QProxyStyle::eventFilter(watched, event);
}

int KorviStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        case PM_ScrollBarExtent: return 10;
        case PM_ScrollBarSliderMin: return 32;
        case PM_ButtonMargin: return 24;
        // Fields get a wider frame than other widgets, which keeps their content clear of the
        // outline and the rounded corners.
        case PM_DefaultFrameWidth: return isFieldLike(widget) ? 4 : 1;
        // Check boxes and radio buttons share one size of 20, on which the insets in
        // drawPrimitive() build.
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight: return 20;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing: return 12;
        case PM_LayoutHorizontalSpacing:
        case PM_LayoutVerticalSpacing: return Theme::unit;
        case PM_LayoutLeftMargin:
        case PM_LayoutRightMargin:
        case PM_LayoutTopMargin:
        case PM_LayoutBottomMargin: return 2 * Theme::unit;
        // With no margin at the sides and no panel width, the highlight of a menu item reaches
        // from edge to edge; the vertical margin keeps the first and last item off the rounded
        // corners.
        case PM_MenuHMargin: return 0;
        case PM_MenuVMargin: return Theme::unit;
        case PM_MenuPanelWidth: return 0;
        case PM_SmallIconSize: return 20;
        case PM_ButtonIconSize: return 18;
        case PM_ToolBarIconSize: return 24;
        case PM_SliderThickness:
        case PM_SliderLength: return 20;
        // The sum for both sides: 32 leaves 16 to the left and to the right of the label.
        case PM_TabBarTabHSpace: return 32;
        case PM_TabBarTabVSpace: return 24;
        case PM_TabBarScrollButtonWidth: return 32;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int KorviStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    switch (hint) {
        // Transient scroll bars lie over the content and fade out instead of taking up a strip
        // beside it.
        case SH_ScrollBar_Transient: return 1;
        case SH_ScrollView_FrameOnlyAroundContents: return 0;
        // The selection covers the icon of an item as well as its text.
        case SH_ItemView_ShowDecorationSelected: return 1;
        case SH_DialogButtonBox_ButtonsHaveIcons: return 0;
        case SH_Menu_Scrollable: return 1;
        case SH_ToolTipLabel_Opacity: return 255;
        case SH_UnderlineShortcut: return 0;
        default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QIcon KorviStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    // The clear button of text fields draws a Material glyph; Qt's own picture would also load every
    // image plug-in at start to find its reader.
    if (icon == SP_LineEditClearButton) return Icons::icon(QStringLiteral("cancel"));
    return QProxyStyle::standardIcon(icon, option, widget);
}

QSize KorviStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
        // Lower limits only, applied to the base style's result: a button measured at 50 by 30
        // becomes 64 by 40, while one of 120 by 48 stays as it is.
        case CT_PushButton: return {std::max(result.width(), 64), std::max(result.height(), 40)};
        case CT_LineEdit: return {result.width(), std::max(result.height(), 44)};
        case CT_ComboBox: return {result.width() + Theme::unit, std::max(result.height(), 44)};
        case CT_MenuItem:
            // Separators are handled first, since the minimum height for items would make them as
            // tall as an entry: one pixel of line with a unit of space on either side.
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                item && item->menuItemType == QStyleOptionMenuItem::Separator)
                return {result.width(), 2 * Theme::unit + 1};
            // The extra width is there because drawControl() sets the label in with margins of its
            // own.
            return {result.width() + 3 * Theme::unit, std::max(result.height(), 44)};
        case CT_TabBarTab: return {result.width(), std::max(result.height(), 48)};
        default: return result;
    }
}

QRect KorviStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    // The same 14 pixels as in the edit field of a combo box below, so texts in both kinds of
    // field start at the same distance from the edge.
    if (element == SE_LineEditContents) return option->rect.adjusted(14, 0, -14, 0);
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect KorviStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                 const QWidget* widget) const {
    if (control == CC_ComboBox && subControl == SC_ComboBoxEditField) {
        const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
        // Reaches from the left padding to the arrow: in a box 200 wide whose arrow starts at 180,
        // the text gets 14 to 180, a width of 166.
        return QRect(option->rect.left() + 14, option->rect.top(), arrow.left() - option->rect.left() - 14,
                     option->rect.height());
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void KorviStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const bool enabled = option->state & State_Enabled;
    switch (element) {
        case PE_PanelButtonCommand: {
            const ButtonColors colors = buttonColors(variantOf(widget), enabled);
            // The inset leaves a little air around the pill; a button 40 high is painted 36 high
            // with a radius of 18.
            QRectF rect = QRectF(option->rect).adjusted(1, 2, -1, -2);
            // A button narrower than high (a tab bar's scroll arrow) is a circle, not an upright oval.
            if (rect.width() < rect.height()) {
                // A scroll arrow of 32 by 48 is 30 by 44 after the inset and becomes a circle of
                // 30. Setting the height moves the centre up, so the rectangle is centred again
                // afterwards.
                rect.setHeight(rect.width());
                rect.moveCenter(QRectF(option->rect).center());
            }
            const qreal radius = rect.height() / 2;
            QColor fill = colors.container;
            const qreal state = stateOpacity(option);
            // A transparent container has no colour to blend with, so the film itself becomes the
            // fill; an opaque one is mixed with the content colour.
            if (state > 0) {
                fill =
                    fill.alpha() == 0 ? withAlpha(colors.content, state) : Theme::overlay(fill, colors.content, state);
            }
            fillRounded(painter, rect, radius, fill, colors.outline);
            return;
        }
        case PE_FrameFocusRect: {
            // The ring appears for keyboard focus only, not after a click.
            if (!(option->state & State_KeyboardFocusChange)) return;
            fillRounded(painter, QRectF(option->rect).adjusted(1, 1, -1, -1), 8, Qt::transparent,
                        Theme::color(ColorRole::Primary), 2);
            return;
        }
        case PE_PanelLineEdit: {
            // Other widgets can ask for this panel too; they keep the base style's look.
            if (widget && !qobject_cast<const QLineEdit*>(widget)) {
                QProxyStyle::drawPrimitive(element, option, painter, widget);
                return;
            }
            // The text field inside an editable combo box paints nothing, because CC_ComboBox has
            // already drawn the box around it; a second one would show inside the first.
            if (widget && widget->parentWidget() && qobject_cast<const QComboBox*>(widget->parentWidget())) return;
            const bool focused = option->state & State_HasFocus;
            QColor fill = Theme::color(ColorRole::SurfaceContainerHigh);
            // A focused field is marked by its line and takes no hover tint.
            if (option->state & State_MouseOver && !focused)
                fill = Theme::overlay(fill, Theme::color(ColorRole::OnSurface), 0.04);
            const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
            if (variantOf(widget) == u"pill") {  // a search field: fully rounded, no line until focused
                fillRounded(painter, box, box.height() / 2, fill, focused ? Theme::color(ColorRole::Primary) : QColor(),
                            2);
                return;
            }
            fillRounded(painter, box, 12, fill,
                        focused ? Theme::color(ColorRole::Primary) : Theme::color(ColorRole::OutlineVariant),
                        focused ? 2 : 1);
            return;
        }
        case PE_FrameLineEdit: return;  // drawn with the panel
        case PE_IndicatorCheckBox: {
            const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
            // A partly checked box counts as on: it is filled too, with a dash in place of the
            // tick.
            const bool on = option->state & (State_On | State_NoChange);
            const QColor accent =
                enabled ? Theme::color(ColorRole::Primary) : withAlpha(Theme::color(ColorRole::OnSurface), 0.38);
            if (on) {
                fillRounded(painter, box, 3, accent);
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(
                    QPen(Theme::color(ColorRole::OnPrimary), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                if (option->state & State_NoChange) {
                    painter->drawLine(QPointF(box.left() + 4, box.center().y()),
                                      QPointF(box.right() - 4, box.center().y()));
                } else {
                    // The points are shares of the box, so the tick scales with it. An indicator
                    // of 20 leaves a box of 18, where the tick runs from about (4, 9.4) through
                    // (7.6, 13) to (14, 5.4).
                    QPainterPath tick;
                    tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
                    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
                    tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
                    painter->drawPath(tick);
                }
                painter->restore();
            } else {
                // An empty box has only its line; when disabled, that line takes the same faded
                // colour as a disabled filled one.
                fillRounded(painter, box, 3, Qt::transparent,
                            enabled ? Theme::color(ColorRole::OnSurfaceVariant) : accent, 2);
            }
            return;
        }
        case PE_IndicatorRadioButton: {
            // An indicator of 20 gives a ring 16 across; the dot's radius is a quarter of that, 4,
            // so the dot is half as wide as the ring.
            const QRectF ring = QRectF(option->rect).adjusted(2, 2, -2, -2);
            const bool on = option->state & State_On;
            const QColor accent = !enabled ? withAlpha(Theme::color(ColorRole::OnSurface), 0.38)
                                  : on     ? Theme::color(ColorRole::Primary)
                                           : Theme::color(ColorRole::OnSurfaceVariant);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(accent, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(ring);
            if (on) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(accent);
                painter->drawEllipse(ring.center(), ring.width() / 4, ring.height() / 4);
            }
            painter->restore();
            return;
        }
        case PE_PanelMenu:
        case PE_FrameMenu: {
            // The panel already includes the outline; drawing it here as well would lay a second
            // line over the first.
            if (element == PE_FrameMenu) return;
            fillRounded(painter, QRectF(option->rect), menuRadius, Theme::color(ColorRole::SurfaceContainerHigh),
                        Theme::color(ColorRole::OutlineVariant));
            return;
        }
        case PE_PanelTipLabel:
            fillRounded(painter, QRectF(option->rect), 4, Theme::color(ColorRole::InverseSurface));
            return;
        case PE_PanelItemViewItem: {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            // Built up in steps: selection sets a colour, and hovering then tints that colour or,
            // on an unselected item, lays a faint film. An item in neither state stays transparent
            // and nothing is painted.
            QColor fill = Qt::transparent;
            if (option->state & State_Selected) fill = Theme::color(ColorRole::SecondaryContainer);
            if (option->state & State_MouseOver && enabled)
                fill = fill.alpha() ? Theme::overlay(fill, Theme::color(ColorRole::OnSurface), 0.08)
                                    : withAlpha(Theme::color(ColorRole::OnSurface), 0.06);
            // The inset separates the rounded marks of neighbouring items.
            if (fill.alpha() && item) fillRounded(painter, QRectF(option->rect).adjusted(2, 1, -2, -1), 8, fill);
            return;
        }
        case PE_FrameGroupBox:
            fillRounded(painter, QRectF(option->rect), 12, Qt::transparent, Theme::color(ColorRole::OutlineVariant));
            return;
        case PE_Frame:
        // Plain frames are left out altogether, so views and panels stand without a border.
        case PE_FrameWindow: return;
        default: QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void KorviStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    switch (element) {
        case CE_PushButtonLabel: {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                // The option is const, so the colours go into a copy: the base style then draws
                // text and icon with the variant's content colour as button text. The focus state
                // is dropped from it, since the panel and the focus ring show focus already.
                QStyleOptionButton copy = *button;
                const ButtonColors colors = buttonColors(variantOf(widget), option->state & State_Enabled);
                copy.palette.setColor(QPalette::ButtonText, colors.content);
                copy.state &= ~State_HasFocus;
                QFont font = painter->font();
                // The weight is changed at paint time only, and save() and restore() keep it from
                // reaching what is drawn next with this painter.
                font.setWeight(QFont::Medium);
                painter->save();
                painter->setFont(font);
                QProxyStyle::drawControl(element, &copy, painter, widget);
                painter->restore();
            }
            return;
        }
        case CE_MenuItem: {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            // An option of an unexpected type leaves the switch and goes to the base style.
            if (!item) break;
            if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                painter->save();
                painter->setPen(Theme::color(ColorRole::OutlineVariant));
                const int y = option->rect.center().y();
                painter->drawLine(option->rect.left(), y, option->rect.right(), y);
                painter->restore();
                return;
            }
            const bool enabled = item->state & State_Enabled;
            // A menu marks its current item as selected, whether reached by pointer or key. A
            // disabled one gets no highlight.
            if (item->state & State_Selected && enabled)
                painter->fillRect(option->rect, withAlpha(Theme::color(ColorRole::OnSurface), 0.08));
            QRect text = option->rect.adjusted(2 * Theme::unit, 0, -2 * Theme::unit, 0);
            if (!item->icon.isNull()) {
                // The icon is 20 square and centred in height; the label moves to its right. An
                // icon starting at 10 covers 10 to 29, and the label then starts at 41.
                const QRect iconRect(text.left(), option->rect.center().y() - 10, 20, 20);
                item->icon.paint(painter, iconRect);
                text.setLeft(iconRect.right() + 12);
            }
            // A checked entry carries its tick at the right end, so checkable and plain entries
            // keep their labels in one line at the left.
            if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(QPen(Theme::color(ColorRole::Primary), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                const QPointF c(text.right() - 8, option->rect.center().y());
                QPainterPath tick;
                tick.moveTo(c + QPointF(-6, 0));
                tick.lineTo(c + QPointF(-2, 4));
                tick.lineTo(c + QPointF(6, -5));
                painter->drawPath(tick);
                painter->restore();
            }
            painter->save();
            painter->setPen(enabled ? Theme::color(ColorRole::OnSurface)
                                    : withAlpha(Theme::color(ColorRole::OnSurface), 0.38));
            // A menu item's text holds label and shortcut separated by a tab: "Open\tCtrl+O" gives
            // "Open" for the left side and "Ctrl+O" for the right. Without a tab the second part
            // is empty and only the label is drawn.
            const QString label = item->text.section(QLatin1Char('\t'), 0, 0);
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label);
            const QString shortcut = item->text.section(QLatin1Char('\t'), 1);
            if (!shortcut.isEmpty()) {
                painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
                painter->drawText(text, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
            }
            painter->restore();
            return;
        }
        case CE_TabBarTabShape: {
            const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
            if (!tab) break;
            // Hovering tints the whole tab, selected or not, and is painted before the indicator
            // so that the line stays on top.
            if (tab->state & State_MouseOver)
                painter->fillRect(option->rect, withAlpha(Theme::color(ColorRole::OnSurface), 0.06));
            if (tab->state & State_Selected) {
                // The line runs under the label, whose width the tab's padding surrounds.
                const QRectF whole(option->rect);
                const qreal label = std::min(
                    whole.width(), qreal(QFontMetricsF(tabLabelFont(painter->font())).horizontalAdvance(tab->text)));
                // A label 68 wide in a tab from 0 to 100 gives a strip from 16 to 84. The width is
                // capped at that of the tab, so the line of an elided or squeezed tab does not run
                // into its neighbours.
                const QRectF under(whole.center().x() - label / 2, whole.top(), label, whole.height());
                RoundTabIndicator::of(qobject_cast<const QTabBar*>(widget))
                    .paint(painter, under, option->direction, Theme::color(ColorRole::Primary));
            }
            return;
        }
        case CE_TabBarTabLabel: {
            const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
            if (!tab) break;
            painter->save();
            // Has to be the font the shape was measured with, or the line above would not match
            // the text.
            painter->setFont(tabLabelFont(painter->font()));
            painter->setPen(tab->state & State_Selected ? Theme::color(ColorRole::Primary)
                                                        : Theme::color(ColorRole::OnSurfaceVariant));
            painter->drawText(option->rect, Qt::AlignCenter | Qt::TextSingleLine, tab->text);
            painter->restore();
            return;
        }
        case CE_ProgressBarGroove: {
            // A band 4 high in the middle, whatever the height of the bar: at 20 the top and
            // bottom each move in by 8. The contents use the same formula and so cover the groove
            // exactly.
            fillRounded(painter,
                        QRectF(option->rect)
                            .adjusted(0, option->rect.height() / 2.0 - 2, 0, -(option->rect.height() / 2.0 - 2)),
                        2, Theme::color(ColorRole::SecondaryContainer));
            return;
        }
        case CE_ProgressBarContents: {
            const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
            // An empty range, such as the 0 to 0 of a bar without a known end, shows just the
            // groove; the test also keeps the division below from having a zero divisor.
            if (!bar || bar->maximum <= bar->minimum) return;
            const qreal share = qreal(bar->progress - bar->minimum) / (bar->maximum - bar->minimum);
            QRectF rect = QRectF(option->rect)
                              .adjusted(0, option->rect.height() / 2.0 - 2, 0, -(option->rect.height() / 2.0 - 2));
            // 50 in a range of 0 to 200 fills a quarter. The clamp matters for a bar that has been
            // reset, whose progress lies below its minimum.
            rect.setWidth(rect.width() * std::clamp(share, 0.0, 1.0));
            fillRounded(painter, rect, 2, Theme::color(ColorRole::Primary));
            return;
        }
        // No percentage is written on progress bars, and shaped frames are not drawn.
        case CE_ProgressBarLabel:
        case CE_ShapedFrame: return;
        default: break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void KorviStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    switch (control) {
        case CC_ComboBox: {
            const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            if (!combo) break;
            QColor fill = Theme::color(ColorRole::SurfaceContainerHigh);
            if (option->state & State_MouseOver) fill = Theme::overlay(fill, Theme::color(ColorRole::OnSurface), 0.04);
            const bool focused = option->state & State_HasFocus;
            // Same inset, radius and line widths as a text field in PE_PanelLineEdit, so the two
            // look alike side by side; a change to one belongs in the other too.
            fillRounded(painter, QRectF(option->rect).adjusted(1, 1, -1, -1), 12, fill,
                        focused ? Theme::color(ColorRole::Primary) : Theme::color(ColorRole::OutlineVariant),
                        focused ? 2 : 1);
            // A chevron where the arrow button would be.
            const QRect arrow = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(
                QPen(Theme::color(ColorRole::OnSurfaceVariant), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF c = QRectF(arrow).center();
            // Ten wide and five high around the centre of the arrow's area, drawn as an open line.
            painter->drawPolyline(QVector<QPointF>{c + QPointF(-5, -2), c + QPointF(0, 3), c + QPointF(5, -2)});
            painter->restore();
            return;
        }
        case CC_Slider: {
            const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
            // Vertical sliders go to the base style, as the track below is laid out from left to
            // right.
            if (!slider || slider->orientation != Qt::Horizontal) break;
            const QRect groove = subControlRect(CC_Slider, option, SC_SliderGroove, widget);
            const QRect handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
            const qreal y = groove.center().y();
            // The track is 4 high, centred on the groove and 2 shorter at each end.
            const QRectF track(groove.left() + 2, y - 2, groove.width() - 4, 4);
            fillRounded(painter, track, 2, Theme::color(ColorRole::SecondaryContainer));
            QRectF active = track;
            // Moves the right edge alone: the active part runs from the start of the track to the
            // middle of the handle, which then covers its rounded end.
            active.setRight(handle.center().x());
            const bool enabled = option->state & State_Enabled;
            const QColor accent =
                enabled ? Theme::color(ColorRole::Primary) : withAlpha(Theme::color(ColorRole::OnSurface), 0.38);
            fillRounded(painter, active, 2, accent);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // The halo is painted before the knob and in a faint accent, so the knob stays clear
            // on top of it.
            if (option->state & (State_MouseOver | State_Sunken)) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(withAlpha(accent, 0.12));
                painter->drawEllipse(QRectF(handle).center(), 16, 16);
            }
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            // A knob 16 across inside the handle's 20, so the area that can be grabbed is a little
            // larger than what is seen.
            painter->drawEllipse(QRectF(handle).center(), 8, 8);
            painter->restore();
            return;
        }
        default: break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
