/*
 * Turns a reader theme into JSON, driven by its field list.
 */
#include "database/novel_theme.h"

#include "model/field_json.h"

Json NovelTheme::toJson() const { return FieldJson::write(*this, FieldJson::Drop::Null); }
