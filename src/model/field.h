// Field tables: each record lists its fields once, and storage and JSON are derived from that list.
//
//   template <> inline const auto fieldsOf<ChapterItem> = std::tuple{
//       Field{"contentUrl", &ChapterItem::contentUrl},
//       ...
//   };
//
// The table's order is the record's JSON member order; stored properties are
// ordered by name, as the stored schemas require.
#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

using Text = std::optional<QString>;
using Int = std::optional<std::int64_t>;
using Bool = std::optional<bool>;
using Real = std::optional<double>;
using TextList = std::optional<QStringList>;

// What a field's table entry may say besides its name.
enum FieldFlag : unsigned {
    NotWrittenToJson = 1u << 0,          // read from JSON and stored, never written to JSON
    KeptWhenEmpty = 1u << 1,             // survives the record's drop rule even when empty
    Indexed = 1u << 2,                   // a hash index of the stored collection (top-level texts)
    Secret = 1u << 3,                    // stored only in protected form; unreadable, it reads as empty
    SecretKeptWhenUnreadable = 1u << 4,  // with Secret: unreadable, it reads as its stored form
};

template <class Owner, class Member>
struct Field {
    std::string_view name;
    Member Owner::* member;
    unsigned flags = 0;
    Member fallback{};  // what fillDefaults() puts into an unset member; unset: none
};
template <class Owner, class Member>
Field(std::string_view, Member Owner::*) -> Field<Owner, Member>;
template <class Owner, class Member>
Field(std::string_view, Member Owner::*, unsigned) -> Field<Owner, Member>;
template <class Owner, class Member, class Default>
Field(std::string_view, Member Owner::*, unsigned, Default) -> Field<Owner, Member>;

// A stored property that is no field: its getter's value is written, and never read back.
template <class Owner, class Value>
struct Computed {
    std::string_view name;
    Value (Owner::*getter)() const;
};

// Every record that has a table specialises this.
template <class T>
inline const auto fieldsOf = nullptr;

template <class T>
concept Record = !std::is_same_v<std::remove_cvref_t<decltype(fieldsOf<T>)>, std::nullptr_t>;

// Enumerations stored and exchanged by name specialise this with their names, by value.
template <class E>
inline constexpr std::array<std::string_view, 0> enumNames{};

template <class E>
concept NamedEnum = std::is_enum_v<E> && (enumNames<E>.size() > 0);

template <class E>
    requires NamedEnum<E>
constexpr std::optional<E> enumFromName(std::string_view name) {
    for (size_t i = 0; i < enumNames<E>.size(); ++i)
        if (enumNames<E>[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

template <class E>
    requires NamedEnum<E>
constexpr std::string_view enumName(E value) {
    return enumNames<E>[static_cast<size_t>(value)];
}

// Calls fn(entry) for each entry of T's table, in table order.
template <Record T, class Fn>
constexpr void forEachField(Fn&& fn) {
    std::apply([&](const auto&... entry) { (fn(entry), ...); }, fieldsOf<T>);
}

template <Record T>
constexpr size_t fieldCount() {
    return std::tuple_size_v<std::remove_cvref_t<decltype(fieldsOf<T>)>>;
}

// The fallback that T's table gives the member; unset when it gives none.
template <Record T, class Member>
Member fallbackOf(Member T::* member) {
    Member found{};
    forEachField<T>([&](const auto& entry) {
        if constexpr (requires { entry.fallback; } && std::is_same_v<decltype(entry.member), Member T::*>)
            if (entry.member == member) found = entry.fallback;
    });
    return found;
}

// Puts each entry's fallback into the members that are unset: the record's constructor defaults.
template <Record T>
void fillDefaults(T& record) {
    forEachField<T>([&](const auto& entry) {
        if constexpr (requires { entry.fallback.has_value(); }) {
            auto& value = record.*entry.member;
            if (!value.has_value() && entry.fallback.has_value()) value = entry.fallback;
        }
    });
}
