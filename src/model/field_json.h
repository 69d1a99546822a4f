// JSON forms derived from field tables. Include only from source files: it pulls in the whole JSON library.
#pragma once
#include "model/deferred.h"
#include "model/field.h"
#include "utils/json.h"

#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace FieldJson {

// A member of the wrong JSON type in a strict reader.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Mode {
    Lenient,  // a member of the wrong type reads as absent
    Strict,   // a member of the wrong type fails the read
};

// Which members a writer leaves out.
enum class Drop {
    Nothing,
    Null,             // null members
    NullOrEmptyText,  // null members and empty texts
    NullOrBlankText,  // null members and texts that are empty after trimming
    Empty,            // null, empty texts, empty objects, empty arrays
};

inline Json text(const QString& value) { return toStd(value); }

template <class T>
inline constexpr bool isVector = false;
template <class E>
inline constexpr bool isVector<std::vector<E>> = true;

// Records without JSON functions of their own are written and read by their tables.
template <Record T>
Json write(const T& record, Drop rule);
template <Record T>
void read(const Json& object, T& record, Mode mode);

template <class V>
Json valueToJson(const V& value) {
    if constexpr (isDeferred<V>) {
        return valueToJson(*value);
    } else if constexpr (requires { value.has_value(); }) {
        return value ? valueToJson(*value) : Json(nullptr);
    } else if constexpr (std::is_same_v<V, QString>) {
        return text(value);
    } else if constexpr (std::is_same_v<V, QStringList>) {
        Json array = Json::array();
        for (const auto& item : value) array.push_back(text(item));
        return array;
    } else if constexpr (std::is_same_v<V, double>) {
        return Json(static_cast<Json::number_float_t>(value));
    } else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::int64_t>) {
        return Json(value);
    } else if constexpr (NamedEnum<V>) {
        return Json(std::string(enumName(value)));
    } else if constexpr (requires {
                             value.begin();
                             value.size();
                         }) {
        Json array = Json::array();
        for (const auto& item : value) array.push_back(valueToJson(item));
        return array;
    } else if constexpr (requires { value.toJson(); }) {
        return value.toJson();
    } else {
        return write(value, Drop::Null);
    }
}

inline bool dropped(const Json& value, Drop rule) {
    switch (rule) {
        case Drop::Nothing: return false;
        case Drop::Null: return value.is_null();
        case Drop::NullOrEmptyText:
            return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
        case Drop::NullOrBlankText:
            return value.is_null() || (value.is_string() &&
                                       QString::fromStdString(value.get_ref<const std::string&>()).trimmed().isEmpty());
        case Drop::Empty:
            return value.is_null() || ((value.is_string() || value.is_object() || value.is_array()) && value.empty()) ||
                   (value.is_string() && value.get_ref<const std::string&>().empty());
    }
    return false;
}

// The record's members in table order, less those the rule drops.
template <Record T>
Json write(const T& record, Drop rule) {
    Json object = Json::object();
    forEachField<T>([&](const auto& entry) {
        if constexpr (requires { entry.member; }) {
            if (entry.flags & NotWrittenToJson) return;
            Json value = valueToJson(record.*entry.member);
            if ((entry.flags & KeptWhenEmpty) ? value.is_null() : dropped(value, rule)) return;
            object[std::string(entry.name)] = std::move(value);
        }
    });
    return object;
}

// The kind of a JSON value, as the user reads it.
inline std::string kindOf(const Json& value) {
    if (value.is_string()) return "文本";
    if (value.is_boolean()) return "真假值";
    if (value.is_number()) return "数字";
    if (value.is_object()) return "对象";
    if (value.is_array()) return "列表";
    if (value.is_null()) return "空值";
    return "二进制数据";
}

[[noreturn]] inline void typeError(std::string_view name, const Json& value) {
    throw TypeError("字段 \"" + std::string(name) + "\" 的值不能是" + kindOf(value));
}

// An integer of 2^63 or more, which no stored integer can hold: it reads as absent, never wrapped.
inline bool beyondInt64(const Json& value) {
    return value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX);
}

// Reads one member into `out`; false when the member has the wrong type.
template <class V>
bool readValue(const Json& value, V& out, Mode mode, std::string_view name) {
    if constexpr (isDeferred<V>) {
        typename V::Value inner{};
        const bool ok = readValue(value, inner, mode, name);
        out = std::move(inner);
        return ok;
    } else if constexpr (requires {
                             out.has_value();
                             out.reset();
                         }) {
        out.reset();
        if (value.is_null()) return true;
        if constexpr (std::is_same_v<typename V::value_type, std::int64_t>)
            if (beyondInt64(value)) return true;
        typename V::value_type inner{};
        if (!readValue(value, inner, mode, name)) return false;
        out = std::move(inner);
        return true;
    } else if constexpr (std::is_same_v<V, QString>) {
        if (!value.is_string()) return false;
        out = QString::fromStdString(value.get_ref<const std::string&>());
        return true;
    } else if constexpr (std::is_same_v<V, std::int64_t>) {
        if (value.is_number_integer()) {
            out = beyondInt64(value) ? std::int64_t{} : value.get<std::int64_t>();
            return true;
        }
        return false;
    } else if constexpr (std::is_same_v<V, double>) {
        if (!value.is_number_float()) return false;
        out = value.get<double>();
        return true;
    } else if constexpr (std::is_same_v<V, bool>) {
        if (!value.is_boolean()) return false;
        out = value.get<bool>();
        return true;
    } else if constexpr (std::is_same_v<V, QStringList>) {
        if (!value.is_array()) return false;
        out.clear();
        for (const auto& item : value) {
            if (!item.is_string()) {
                if (mode == Mode::Strict) typeError(name, item);
                continue;
            }
            out.append(QString::fromStdString(item.get_ref<const std::string&>()));
        }
        return true;
    } else if constexpr (requires { out.push_back(V::value_type::fromJson(value)); }) {
        if (!value.is_array()) return false;
        out.clear();
        out.reserve(value.size());
        for (const auto& item : value) {
            if (!item.is_object()) typeError(name, item);
            out.push_back(V::value_type::fromJson(item));
        }
        return true;
    } else if constexpr (NamedEnum<V>) {
        if (!value.is_string()) return false;
        const auto found = enumFromName<V>(value.get_ref<const std::string&>());
        if (!found) return false;
        out = *found;
        return true;
    } else if constexpr (isVector<V>) {  // of records without JSON functions of their own
        if (!value.is_array()) return false;
        out.clear();
        out.reserve(value.size());
        for (const auto& item : value) {
            if (!item.is_object()) typeError(name, item);
            read(item, out.emplace_back(), mode);
        }
        return true;
    } else if constexpr (requires { V::fromJson(value); }) {
        if (!value.is_object()) return false;
        out = V::fromJson(value);
        return true;
    } else {
        if (!value.is_object()) return false;
        read(value, out, mode);
        return true;
    }
}

template <Record T, size_t I>
void readEntry(const Json& value, T& record, Mode mode) {
    const auto& entry = std::get<I>(fieldsOf<T>);
    if constexpr (requires { entry.member; }) {
        auto& member = record.*entry.member;
        if (!readValue(value, member, mode, entry.name)) {
            if (mode == Mode::Strict) typeError(entry.name, value);
            member = std::remove_cvref_t<decltype(member)>{};
        }
    }
}

// Sets every member of the table from the object; absent or null members are unset.
// The object's members are walked once, each matched to its entry by name.
template <Record T>
void read(const Json& object, T& record, Mode mode) {
    using Reader = void (*)(const Json&, T&, Mode);
    static const auto readers = []<size_t... I>(std::index_sequence<I...>) {
        return std::array<std::pair<std::string_view, Reader>, sizeof...(I)>{
            std::pair{std::get<I>(fieldsOf<T>).name, Reader(&readEntry<T, I>)}...};
    }(std::make_index_sequence<fieldCount<T>()>());
    forEachField<T>([&](const auto& entry) {
        if constexpr (requires { entry.member; })
            record.*entry.member = std::remove_cvref_t<decltype(record.*entry.member)>{};
    });
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string& key = member.key();
        for (const auto& [name, reader] : readers) {
            if (name == key) {
                reader(*member, record, mode);
                break;
            }
        }
    }
}

inline QString textOf(const Json& value) { return QString::fromStdString(value.get_ref<const std::string&>()); }

}  // namespace FieldJson
