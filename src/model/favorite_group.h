// The favourites shelf's groups and the group it shows, kept as JSON text in the settings record.
#pragma once
#include "model/field.h"
#include "utils/json.h"

struct FavoriteGroupModel {
    // Unset: every favourite; the empty text: the favourites of no group; otherwise a group name.
    Text current;
    TextList groups;  // in the order they were added

    // {"current":...,"groups":[...]}, unset members left out.
    Json toJson() const;
    QString toJsonText() const;  // compact
    // Strict: a member of the wrong type throws FieldJson::TypeError.
    static FavoriteGroupModel fromJson(const Json& object);

    bool operator==(const FavoriteGroupModel&) const = default;
};

template <>
inline const auto fieldsOf<FavoriteGroupModel> = std::tuple{
    Field{"current", &FavoriteGroupModel::current},
    Field{"groups", &FavoriteGroupModel::groups},
};
