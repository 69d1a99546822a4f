/*
 * Reads category filters from a moreKeys JSON text and turns the selected values into a script
 * line. convertFilters() parses the text and hands it to ListFilters::fromJson(), which passes an
 * array to RequestFilters::fromJson() and a text to parsePlainFilters(). Both routes give filters
 * with at least one choice, the first being selected, or throw FilterError. filtersStatement()
 * then writes the resulting pairs of key and value.
 */
#include "model/more_keys.h"

#include "model/field_json.h"

namespace {

const QString separator = QStringLiteral("::");

// A missing member and one of another type both read as unset, so callers that need the member
// must check for it themselves.
Text textMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return FieldJson::textOf(*found);
}

// Reads the objects of an array, skipping nulls; any other element fails the read.
template <class Record>
std::vector<Record> readObjects(const Json& array, const char* what) {
    std::vector<Record> out;
    for (const auto& element : array) {
        if (element.is_null()) continue;
        if (!element.is_object()) throw FilterError(std::string("筛选格式不正确: ") + what + " 不是对象");
        out.push_back(Record::fromJson(element));
    }
    return out;
}

// One block of several filters: its first line is the key, and every line equal to it is dropped.
RequestFilters blockFilter(const QString& block) {
    // split() returns at least one element even for an empty block, so first() has a line to take.
    // "sort\nNew::1\nHot::2" gives the key "sort" and two choices; a block with only its key
    // leaves none, and getFilters() throws.
    QStringList lines = block.split(QLatin1Char('\n'));
    const QString key = lines.first();
    lines.removeAll(key);
    return getFilters(lines, key);
}

// A text without blank lines: the key is the last line without "::", the choices run from the first line with it.
RequestFilters singleFilter(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString key = QStringLiteral("filter");
    qsizetype firstChoice = -1;
    // "sort\nNew::1\nHot::2" gives the key "sort" and firstChoice 1; without a key line the key
    // stays "filter". A line without "::" after the first choice becomes the key but also stays
    // among the choices, so getFilters() throws.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(separator))
            key = lines[i];
        else if (firstChoice < 0)
            firstChoice = i;
    }
    return getFilters(firstChoice < 0 ? QStringList() : lines.mid(firstChoice), key);
}

}  // namespace

Json Items::toJson() const { return FieldJson::write(*this, FieldJson::Drop::Nothing); }

Items Items::fromJson(const Json& object) {
    Items choice;
    choice.title = textMember(object, "title");
    const auto value = object.find("value");
    // The unsigned test comes first because is_number_integer() is also true for unsigned numbers,
    // and those above the signed range would not survive the int64 branch. 5 becomes "5"; 1.5,
    // true and a missing value become "null", so the value is set in every case.
    if (value != object.end() && value->is_string())
        choice.value = FieldJson::textOf(*value);
    else if (value != object.end() && value->is_number_unsigned())
        choice.value = QString::number(value->get<std::uint64_t>());
    else if (value != object.end() && value->is_number_integer())
        choice.value = QString::number(value->get<std::int64_t>());
    else
        choice.value = QStringLiteral("null");
    return choice;
}

QString Items::toString() const { return JsonText::dumpQ(toJson()); }

Json RequestFilters::toJson() const { return FieldJson::write(*this, FieldJson::Drop::Nothing); }

RequestFilters RequestFilters::fromJson(const Json& object) {
    const auto items = object.find("items");
    if (items == object.end() || !items->is_array()) throw FilterError("筛选格式不正确: items 不是数组");
    RequestFilters filter;
    filter.items = readObjects<Items>(*items, "items");
    // Tested after reading because readObjects() skips nulls: [null] is an array, yet it leaves no
    // choice for front() below.
    if (filter.items.empty()) throw FilterError("筛选格式不正确: items 为空");
    filter.key = textMember(object, "key");
    filter.value = filter.items.front().value;
    return filter;
}

// ListFilters has no field table, so its members are written by hand: an unset title becomes null,
// and wrapLayout is left out.
Json ListFilters::toJson() const {
    Json object = Json::object();
    object["title"] = FieldJson::valueToJson(title);
    object["serializeReq"] = FieldJson::valueToJson(requestFilters);
    return object;
}

ListFilters ListFilters::fromJson(const Json& object) {
    ListFilters group;
    group.title = textMember(object, "title");
    const auto wrap = object.find("wrapLayout");
    if (wrap != object.end() && wrap->is_boolean()) group.wrapLayout = wrap->get<bool>();
    const auto filters = object.find("requestFilters");
    // A value that is neither array nor text leaves the group without filters and raises no error.
    if (filters != object.end() && filters->is_array())
        group.requestFilters = readObjects<RequestFilters>(*filters, "requestFilters");
    else if (filters != object.end() && filters->is_string())
        group.requestFilters = parsePlainFilters(FieldJson::textOf(*filters));
    return group;
}

Json ItemMoreKeys::toJson() const { return FieldJson::write(*this, FieldJson::Drop::Nothing); }

ItemMoreKeys ItemMoreKeys::fromJson(const Json& object) {
    ItemMoreKeys keys;
    if (object.is_null()) return keys;
    const auto list = object.find("list");
    // A missing list stays unset, while an empty array gives a list that is set but empty.
    if (list != object.end() && list->is_array()) keys.list = readObjects<ListFilters>(*list, "list");
    return keys;
}

RequestFilters getFilters(const QStringList& lines, const Text& key) {
    if (lines.isEmpty()) throw FilterError("筛选格式不正确: 没有选项");
    RequestFilters filter;
    filter.key = key;
    for (const QString& line : lines) {
        // Only the first two separators count: "A::b::c" gives the title "A" and the value "b",
        // and the rest is dropped. "A::" gives an empty value.
        const qsizetype first = line.indexOf(separator);
        if (first < 0) throw FilterError("筛选格式不正确: 选项缺少 \"::\": " + line.toStdString());
        const qsizetype start = first + separator.size();
        const qsizetype second = line.indexOf(separator, start);
        filter.items.push_back(Items{line.left(first), second < 0 ? line.mid(start) : line.mid(start, second - start)});
    }
    filter.value = filter.items.front().value;
    return filter;
}

std::vector<RequestFilters> parsePlainFilters(const QString& text) {
    if (!text.contains(QLatin1String("\n\n"))) return {singleFilter(text)};
    std::vector<RequestFilters> filters;
    // split() keeps empty pieces, so a text that ends in a blank line yields an empty last block,
    // for which blockFilter() throws.
    for (const QString& block : text.split(QLatin1String("\n\n"))) filters.push_back(blockFilter(block));
    return filters;
}

SelectedFilters convertFilters(const QString& moreKeys) {
    const QString text = moreKeys.trimmed();
    // Text not enclosed in braces counts as having no filters, so it never reaches the parser,
    // which would throw on it.
    if (!text.startsWith(QLatin1Char('{')) || !text.endsWith(QLatin1Char('}'))) return {};
    const Json object = JsonText::parse(text);
    const auto filters = object.find("requestFilters");
    if (filters == object.end() || filters->is_null()) return {};
    SelectedFilters selected;
    // The loop binds to a member of the temporary group, which keeps the whole group alive until
    // the loop ends.
    for (const RequestFilters& filter : ListFilters::fromJson(object).requestFilters) {
        if (!filter.key) throw FilterError("筛选缺少 key");
        // A repeated key keeps its first position but takes the last value: a=1, b=2, a=3 gives
        // a=3, b=2.
        const auto known = std::find_if(selected.begin(), selected.end(),
                                        [&](const auto& entry) { return entry.first == *filter.key; });
        if (known != selected.end())
            known->second = filter.value;
        else
            selected.emplace_back(*filter.key, filter.value);
    }
    return selected;
}

Json filtersObject(const SelectedFilters& filters) {
    Json object = Json::object();
    // An unset value is written as null, so its key still appears.
    for (const auto& [key, value] : filters) object[key.toStdString()] = value ? Json(value->toStdString()) : Json();
    return object;
}

QString filtersStatement(const SelectedFilters& filters) {
    if (filters.empty()) return QStringLiteral("1+1");
    // The pair "sort" and "2" gives params.filters = {"sort":"2"};
    return QStringLiteral("params.filters = ") + JsonText::dumpQ(filtersObject(filters)) + u';';
}

// A text of spaces only is kept, since this rule tests for emptiness without trimming.
Json DetailItem::toJson() const { return FieldJson::write(*this, FieldJson::Drop::NullOrEmptyText); }
