/*
 * Turns icon names into icons painted from two fonts, one filled and one outlined. `load` stores
 * the family names of the registered fonts, `font` reads them, and the engine behind an icon draws
 * the name as text in that font. Its colour is looked up at each paint, so a theme change needs a
 * repaint but no new icon.
 */
#include "widget/icons.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

// Returned by reference so that `load` can overwrite the name; until then, or when registering
// fails, the initial name stays.
QString& family(Icons::Shape shape) {
    static QString filled = QStringLiteral("Material Icons");
    static QString outlined = QStringLiteral("Material Icons Outlined");
    return shape == Icons::Shape::Filled ? filled : outlined;
}

class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(QString name, ColorRole role, Icons::Shape shape)
        : _name(std::move(name)), _role(role), _shape(shape) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = mode == QIcon::Selected ? Theme::color(ColorRole::OnSecondaryContainer) : Theme::color(_role);
        if (mode == QIcon::Disabled) color.setAlphaF(0.38f);
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        // The shorter side sets the glyph size: a 24 by 40 rectangle gives 24 pixels, centred.
        painter->setFont(Icons::font(_shape, std::min(rect.width(), rect.height())));
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignCenter, _name);  // the fonts map names to glyphs by ligature
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap holds undefined pixels, so it is cleared before the glyph goes on.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // A size of 24 at scale 2 makes 48 pixels, while the painter still works in 24 units.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphEngine(_name, _role, _shape); }

private:
    QString _name;
    ColorRole _role;
    Icons::Shape _shape;
};

}  // namespace

namespace Icons {

void load() {
    for (const auto& [file, shape] :
         {std::pair{QStringLiteral(":/fonts/material-icons.ttf"), Shape::Filled},
          std::pair{QStringLiteral(":/fonts/material-icons-outlined.ttf"), Shape::Outlined}}) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            family(shape) = QFontDatabase::applicationFontFamilies(id).front();
    }
}

QFont font(Shape shape, int pixelSize) {
    QFont glyphs(family(shape));
    // QFont takes no pixel size below 1, which an empty rectangle would give.
    glyphs.setPixelSize(std::max(1, pixelSize));
    glyphs.setStyleStrategy(QFont::NoFontMerging);
    return glyphs;
}

// The QIcon owns the engine and deletes it.
QIcon icon(const QString& name, ColorRole role, Shape shape) { return QIcon(new GlyphEngine(name, role, shape)); }

QIcon outlined(const QString& name, ColorRole role) { return icon(name, role, Shape::Outlined); }

}  // namespace Icons
