// A menu that opens under a button, built from a list of entries; the chosen entry runs its action.
#pragma once
#include <QList>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

struct ButtonMenuItem {
    QString title;                 // "-" makes the entry a divider that cannot be chosen
    std::function<void()> action;  // none: choosing the entry closes the menu, calls nothing, and
                                   // its title is in the primary colour
    QString leading;               // a Material icon before the title, or none
    QString icon;                  // a Material icon at the end, 20 pixels, in the primary colour
};

// Opens the menu with its top-left corner 40 pixels below the anchor's and returns at once. With no
// entries nothing opens and nullptr is returned. The menu deletes itself when it closes.
QMenu* showButtonMenu(QWidget* anchor, const QList<ButtonMenuItem>& items);
