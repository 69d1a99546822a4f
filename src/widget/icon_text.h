// An icon and a text as one piece: side by side on a line, or the icon above the text.
#pragma once
#include "widget/theme.h"

#include <QMargins>
#include <QWidget>
#include <optional>

// A Material icon by name; a size or colour of its own wins over what IconText gives it.
struct IconGlyph {
    QString name;
    std::optional<int> size;
    std::optional<ColorRole> role;
};

class IconText : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Horizontal, Vertical };
    static constexpr int ambientIconSize = 24;  // an icon alone, without a size of its own

    IconText(IconGlyph icon, QString text, Direction direction, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return _text; }
    void setIcon(IconGlyph icon);
    void setIconSize(std::optional<int> size);         // for the icon beside a text
    void setPadding(std::optional<QMargins> padding);  // around the icon
    // The style of the whole piece; its colour also colours the icon. Without one the text is Body.
    void setTextStyle(std::optional<TextStyle> style, std::optional<ColorRole> role = std::nullopt);

    // What is drawn: without a text the icon's own size or 24; beside a text `iconSize`, else the
    // style's size plus 1, else 16. An icon's own size or colour is kept in every case.
    int iconPixelSize() const;
    QColor iconColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    QColor textColor() const;
    QSize iconBox() const;

    IconGlyph _icon;
    QString _text;
    Direction _direction;
    std::optional<int> _iconSize;
    std::optional<QMargins> _padding;
    std::optional<TextStyle> _style;
    std::optional<ColorRole> _role;
};
