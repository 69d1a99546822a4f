// What the records that keep a whole work share: the work's identifier and the backup entry of a list of works.
#pragma once
#include "model/search_item.h"
#include "utils/json.h"

#include <QByteArray>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace WorkRecord {

// A stored text or number as the identifiers spell it: "null" when absent.
QString orNull(const Text& text);
QString orNull(const Int& number);

// `kind` + siteType + url + siteId: one identifier per work of a collection.
std::int64_t idOf(QStringView kind, const SearchItem& work);

// Content of a backup entry that is not a JSON array.
struct WrongShape {};

// The works of a backup entry, without its null elements. Run off the event loop: the works are read on several
// threads, and the parsed text is let go on another. Throws WrongShape, or FieldJson::TypeError for an element
// that is no object.
std::vector<SearchItem> parseBackup(const QByteArray& bytes);
// A backup entry: every work present, chapters included.
Json backupOf(const std::vector<std::optional<SearchItem>>& works);

}  // namespace WorkRecord
