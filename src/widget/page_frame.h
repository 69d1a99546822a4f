// The frame every page shares: its app bar on top and its content below, scrolling when asked.
#pragma once
#include <QString>

class AppBar;
class QLineEdit;
class QVBoxLayout;
class QWidget;

struct PageFrame {
    AppBar* bar;
    QVBoxLayout* content;  // inside the scroll area when the frame scrolls
    QWidget* contentWidget;
};

// Lays out `page` with an app bar titled `title` (whose arrow goes back when `back` is set)
// and a content column with the 8-pixel rhythm. A scrolling column is a form or a settings list: on a wide
// window it keeps a readable width, centred.
PageFrame makePageFrame(QWidget* page, const QString& title, bool back = true, bool scrolls = false);

// How wide a form, a settings list or a detail page grows at most.
inline constexpr int readableWidth = 960;

// A holder of `content` that lets it grow to `widest` and centres it in any width beyond; `content` is
// reparented into it.
QWidget* centredColumn(QWidget* content, int widest = readableWidth);

// Adds `field` to the frame's content as a search row with the page's side margins and a clear button.
void addSearchRow(const PageFrame& frame, QLineEdit* field, const QString& placeholder);
