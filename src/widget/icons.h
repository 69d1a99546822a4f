// Material icons drawn from the bundled icon fonts, in a colour of the theme resolved when painted.
#pragma once
#include "widget/theme.h"

#include <QIcon>
#include <QString>

namespace Icons {

enum class Shape { Filled, Outlined };

// Registers the icon fonts; called once at start-up, before the first icon is drawn.
void load();

// An icon by its Material name ("favorite", "search"); it follows theme changes.
QIcon icon(const QString& name, ColorRole role = ColorRole::OnSurfaceVariant, Shape shape = Shape::Filled);
QIcon outlined(const QString& name, ColorRole role = ColorRole::OnSurfaceVariant);

// The font that draws the glyphs, at a pixel size.
QFont font(Shape shape, int pixelSize);

}  // namespace Icons
