/*
 * Turns the favourites groups into JSON and back through their field table, refusing any value
 * that is not an object before fields are read.
 */
#include "model/favorite_group.h"

#include "model/field_json.h"

Json FavoriteGroupModel::toJson() const { return FieldJson::write(*this, FieldJson::Drop::Null); }

QString FavoriteGroupModel::toJsonText() const { return JsonText::dumpQ(toJson()); }

FavoriteGroupModel FavoriteGroupModel::fromJson(const Json& object) {
    if (!object.is_object()) throw FieldJson::TypeError("收藏分组不是 JSON 对象");
    FavoriteGroupModel model;
    FieldJson::read(object, model, FieldJson::Mode::Strict);
    return model;
}
