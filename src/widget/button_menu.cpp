/*
 * Builds a popup menu from a list of entries and paints them itself, so that each can have its own
 * icons and colour. showButtonMenu stores what QAction has no place for in the dynamic properties
 * "leading", "trailing" and "inert", and drawEntry reads them back under the same names. Layout,
 * selection and closing stay with QMenu, so its size has to allow for what the painting adds.
 */
#include "widget/button_menu.h"

#include "widget/icons.h"
#include "widget/theme.h"

#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

constexpr int trailingSize = 20;

// Draws its entries itself: the title's colour and the trailing icon are the entry's own.
class ButtonMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        QStyleOption panel;
        panel.initFrom(this);
        style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &painter, this);
        for (QAction* action : actions()) {
            const QRect box = actionGeometry(action);
            if (!action->isVisible() || !event->rect().intersects(box)) continue;
            if (action->isSeparator()) {
                QStyleOptionMenuItem separator;
                initStyleOption(&separator, action);
                // initStyleOption puts in the rectangle of the whole menu; the divider needs its
                // own.
                separator.rect = box;
                style()->drawControl(QStyle::CE_MenuItem, &separator, &painter, this);
                continue;
            }
            drawEntry(painter, action, box);
        }
    }

private:
    void drawEntry(QPainter& painter, QAction* action, const QRect& box) {
        // The hover film goes down first, so that icons and title lie on top of it.
        if (action == activeAction()) {
            QColor hover = Theme::color(ColorRole::OnSurface);
            hover.setAlphaF(0.08f);
            painter.fillRect(box, hover);
        }
        // Starts as the whole entry less its margins; each icon then cuts its part off, and the
        // title is elided to what remains.
        QRect text = box.adjusted(2 * Theme::unit, 0, -2 * Theme::unit, 0);
        const QString leading = action->property("leading").toString();
        if (!leading.isEmpty()) {
            const QRect iconRect(text.left(), box.center().y() - 10, 20, 20);
            Icons::icon(leading).paint(&painter, iconRect);
            text.setLeft(iconRect.right() + 12);
        }
        const QString trailing = action->property("trailing").toString();
        if (!trailing.isEmpty()) {
            // QRect::right() is the last pixel inside, hence the + 1: with right at 199 the icon
            // covers 180 to 199.
            const QRect iconRect(text.right() - trailingSize + 1, box.center().y() - trailingSize / 2, trailingSize,
                                 trailingSize);
            Icons::icon(trailing, ColorRole::Primary).paint(&painter, iconRect);
            text.setRight(iconRect.left() - Theme::unit);
        }
        painter.setFont(action->font());
        painter.setPen(Theme::color(action->property("inert").toBool() ? ColorRole::Primary : ColorRole::OnSurface));
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(action->text(), Qt::ElideRight, text.width()));
    }
};

}  // namespace

QMenu* showButtonMenu(QWidget* anchor, const QList<ButtonMenuItem>& items) {
    if (items.isEmpty()) return nullptr;
    auto* menu = new ButtonMenu(anchor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    bool trailing = false;
    for (const ButtonMenuItem& item : items) {
        if (item.title == u"-") {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setFont(Theme::font(TextStyle::TitleSmall));
        if (!item.leading.isEmpty()) {
            action->setProperty("leading", item.leading);
            action->setIcon(Icons::icon(item.leading));  // makes room for it
        }
        action->setProperty("trailing", item.icon);
        action->setProperty("inert", !item.action);
        trailing = trailing || !item.icon.isEmpty();
        // With the menu as context the connection ends when the menu deletes itself. An entry
        // without an action gets no connection, and QMenu closes on it all the same.
        if (item.action) QObject::connect(action, &QAction::triggered, menu, item.action);
    }
    // QMenu knows nothing of the trailing icons. All entries share one width, so a single icon
    // widens the menu, and the hint is taken only after the last entry is in.
    if (trailing) menu->setMinimumWidth(menu->sizeHint().width() + trailingSize + Theme::unit);
    // popup() does not wait for a choice. The menu may be gone by the time a caller uses the
    // returned pointer later, so keep it in a QPointer.
    menu->popup(anchor->mapToGlobal(QPoint(0, 40)));
    return menu;
}
