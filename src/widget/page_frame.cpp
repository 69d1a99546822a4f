/*
 * Builds the common page layout from plain Qt layouts. makePageFrame stacks an app bar over a
 * content column and returns pointers to both, which the caller then fills, for instance through
 * addSearchRow. The widgets belong to the page through Qt's parent chain, so the returned struct
 * owns nothing.
 */
#include "widget/page_frame.h"

#include "widget/app_bar.h"
#include "widget/navigator.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

QWidget* centredColumn(QWidget* content, int widest) {
    auto* holder = new QWidget(content->parentWidget());
    holder->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    content->setMaximumWidth(widest);
    // The content takes the width first, up to its widest; the two sides share what is left.
    row->addStretch(0);
    // With a widest of 960, a holder of 1200 pixels gives the content 960 and each side 120; one
    // of 700 gives the content all 700.
    row->addWidget(content, 1);
    row->addStretch(0);
    return holder;
}

PageFrame makePageFrame(QWidget* page, const QString& title, bool back, bool scrolls) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(title, page);
    bar->setBackVisible(back);
    // The navigator is looked up at the click, so it may be set after the page is built but must
    // exist by then. With page as context, the connection ends with the page.
    if (back) QObject::connect(bar, &AppBar::backRequested, page, [] { Navigator::main()->back(); });
    layout->addWidget(bar);
    QWidget* content = new QWidget(page);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, Theme::unit, 0, 2 * Theme::unit);
    column->setSpacing(Theme::unit);
    if (scrolls) {
        auto* scroll = new QScrollArea(page);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area takes ownership of the holder, which already holds content.
        scroll->setWidget(centredColumn(content));
        layout->addWidget(scroll, 1);
    } else {
        layout->addWidget(content, 1);
    }
    return {bar, column, content};
}

void addSearchRow(const PageFrame& frame, QLineEdit* field, const QString& placeholder) {
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(2 * Theme::unit, 0, 2 * Theme::unit, 0);
    row->addWidget(field);
    // The row has no parent until now; adding it also reparents the field to the content widget.
    frame.content->addLayout(row);
}
