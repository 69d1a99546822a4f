// The novel reader's 3 by 3 tap grid: what a tap does in each ninth of the window.
#pragma once
#include "model/field.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

// Stored by name, so the values' order may grow without changing stored grids.
enum class OperationType { next, last, menu, none };

template <>
inline constexpr std::array<std::string_view, 4> enumNames<OperationType>{"next", "last", "menu", "none"};

// "OperationType." followed by the value's name.
QString toString(OperationType type);

struct AreaTap {
    static constexpr std::string_view schemaName = "AreaTap";
    using Cell = std::optional<OperationType>;

    // Row-major: cell 0 is topLeft, 4 center, 8 bottomRight.
    Cell topLeft;
    Cell topCenter;
    Cell topRight;
    Cell centerLeft;
    Cell center;
    Cell centerRight;
    Cell bottomLeft;
    Cell bottomCenter;
    Cell bottomRight;

    static AreaTap defaultGrid();

    Cell cell(int index) const;  // unset for an index outside 0 to 8

    // The cell a tap at `position` falls in, in a window of `size`. Taps on or
    // beyond an edge fall in the nearest cell.
    static int cellAt(QPointF position, QSizeF size);

    // What a tap does; an unset cell acts as the default grid's.
    OperationType operationAt(QPointF position, QSizeF size) const;

    bool operator==(const AreaTap&) const = default;
};

template <>
inline const auto fieldsOf<AreaTap> = std::tuple{
    Field{"topLeft", &AreaTap::topLeft},         Field{"topCenter", &AreaTap::topCenter},
    Field{"topRight", &AreaTap::topRight},       Field{"centerLeft", &AreaTap::centerLeft},
    Field{"center", &AreaTap::center},           Field{"centerRight", &AreaTap::centerRight},
    Field{"bottomLeft", &AreaTap::bottomLeft},   Field{"bottomCenter", &AreaTap::bottomCenter},
    Field{"bottomRight", &AreaTap::bottomRight},
};
