#include "page/login/header_title.h"

#include "widget/theme.h"

#include <QLabel>

QLabel* makeHeaderTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(parent);
    title->setTextFormat(Qt::PlainText);  // a prompt may come from a site
    title->setWordWrap(true);
    title->setText(text);
    title->setFont(Theme::font(TextStyle::TitleLarge));
    const auto recolour = [title] {
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnSurface));
        title->setPalette(palette);
    };
    recolour();
    QObject::connect(&Theme::instance(), &Theme::changed, title, recolour);
    return title;
}
