// Category filters of a rule's moreKeys text, their plain-text form, and the detail result record.
#pragma once
#include "model/field.h"
#include "utils/json.h"

#include <stdexcept>
#include <utility>
#include <vector>

// Filters that cannot be read.
class FilterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One labelled choice of a filter.
struct Items {
    Text title;
    Text value;  // what is sent when the choice is selected

    Json toJson() const;
    // "value" as a text, an integer's decimal text, or else the four letters "null".
    static Items fromJson(const Json& object);
    QString toString() const;  // its JSON text

    bool operator==(const Items&) const = default;
};

// One filter: a key and its choices, of which `value` is the selected one.
struct RequestFilters {
    std::vector<Items> items;
    Text key;    // the filter's key in the selected-values map
    Text value;  // the first choice's value when read

    Json toJson() const;
    // Throws FilterError when "items" is no array, is empty, or holds a value that is no object.
    static RequestFilters fromJson(const Json& object);

    bool operator==(const RequestFilters&) const = default;
};

// A group of filters: the shape of a search rule's or a tab's moreKeys.
struct ListFilters {
    Text title;  // a tab's name
    Bool wrapLayout;
    std::vector<RequestFilters> requestFilters;

    // Writes the filters under "serializeReq", which the reader does not take.
    Json toJson() const;
    // "requestFilters" is an array of filters or a text in the plain-text form.
    static ListFilters fromJson(const Json& object);

    bool operator==(const ListFilters&) const = default;
};

// The legacy tab list of an older rule's single discover rule: one group per tab.
struct ItemMoreKeys {
    std::optional<std::vector<ListFilters>> list;
    Bool isWarp;  // written, never read

    Json toJson() const;
    static ItemMoreKeys fromJson(const Json& object);  // null gives a record with every field unset

    bool operator==(const ItemMoreKeys&) const = default;
};

// A filter from choice lines "title::value"; throws FilterError on no lines or a line without "::".
RequestFilters getFilters(const QStringList& lines, const Text& key);

// The filters of a plain-text "requestFilters": blocks cut at blank lines, or one filter.
std::vector<RequestFilters> parsePlainFilters(const QString& text);

// Selected values by filter key, in the order the keys first appear.
using SelectedFilters = std::vector<std::pair<QString, Text>>;

// The selected values of a moreKeys text; empty unless it looks like an object
// with "requestFilters". Throws JsonText::ParseError for an object that is not
// JSON, and FilterError for filters that cannot be read or have no key.
SelectedFilters convertFilters(const QString& moreKeys);
// The selected values as one JSON object, by key.
Json filtersObject(const SelectedFilters& filters);
// The script line that hands a search its filters: "params.filters = {...};", or "1+1" without filters.
QString filtersStatement(const SelectedFilters& filters);

// What the rule engine's detail operation finds.
struct DetailItem {
    Text title;
    Text desc;
    Text tags;
    Text chapter;  // never set by the detail operation
    Text author;
    Text cover;
    Text detailUrl;

    Json toJson() const;  // without null values and empty texts

    bool operator==(const DetailItem&) const = default;
};

template <>
inline const auto fieldsOf<Items> = std::tuple{Field{"title", &Items::title}, Field{"value", &Items::value}};

template <>
inline const auto fieldsOf<RequestFilters> = std::tuple{
    Field{"items", &RequestFilters::items},
    Field{"key", &RequestFilters::key},
    Field{"value", &RequestFilters::value},
};

template <>
inline const auto fieldsOf<ItemMoreKeys> =
    std::tuple{Field{"list", &ItemMoreKeys::list}, Field{"isWarp", &ItemMoreKeys::isWarp}};

template <>
inline const auto fieldsOf<DetailItem> = std::tuple{
    Field{"title", &DetailItem::title},         Field{"desc", &DetailItem::desc},
    Field{"tags", &DetailItem::tags},           Field{"chapter", &DetailItem::chapter},
    Field{"author", &DetailItem::author},       Field{"cover", &DetailItem::cover},
    Field{"detailUrl", &DetailItem::detailUrl},
};
