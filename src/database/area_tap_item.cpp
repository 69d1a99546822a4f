/*
 * Resolves a tap position to one of nine cells and then to an operation. cellAt() combines a row
 * and a column from thirdOf(), and operationAt() looks the cell up, falling back to the default
 * grid.
 */
#include "database/area_tap_item.h"

#include <algorithm>
#include <cmath>

QString toString(OperationType type) {
    const std::string_view name = enumName(type);
    return QStringLiteral("OperationType.") + QString::fromLatin1(name.data(), qsizetype(name.size()));
}

AreaTap AreaTap::defaultGrid() {
    using enum OperationType;
    return {last, last, next, last, menu, next, next, next, next};
}

AreaTap::Cell AreaTap::cell(int index) const {
    const std::array<const Cell*, 9> cells{&topLeft,     &topCenter,  &topRight,     &centerLeft, &center,
                                           &centerRight, &bottomLeft, &bottomCenter, &bottomRight};
    if (index < 0 || index >= int(cells.size())) return std::nullopt;
    return *cells[size_t(index)];
}

namespace {
// Which third of `length` the coordinate lies in; the far edge belongs to the last third.
int thirdOf(double coordinate, double length) {
    // The negated test also catches a NaN length. With length 300, 250 gives 2, 300 gives 3
    // clamped to 2, and -10 gives -1 clamped to 0.
    if (!(length > 0) || !std::isfinite(coordinate)) return 0;
    return std::clamp(int(std::floor(coordinate / (length / 3))), 0, 2);
}
}  // namespace

int AreaTap::cellAt(QPointF position, QSizeF size) {
    return thirdOf(position.y(), size.height()) * 3 + thirdOf(position.x(), size.width());
}

OperationType AreaTap::operationAt(QPointF position, QSizeF size) const {
    const int index = cellAt(position, size);
    // Dereferencing is valid because cellAt() yields 0 to 8 and the default grid fills every cell.
    return cell(index).value_or(*defaultGrid().cell(index));
}
