// The stored form of records, derived from their field tables.
//
// A record is its property count followed by its properties in ordinal order
// (ordered by name). Each property is a tag byte and its payload; records and
// lists carry their byte length so that a reader can step over them. A record
// written with fewer properties reads the missing ones as null.
//
// A library written by another version of the program may hold another property
// list: then its stored order (a StoredLayout) maps each stored property to the
// program's by name. A property the library lacks reads as null; one the program
// does not know is stepped over on reading and kept when its record is rewritten.
//
// Values held in a Deferred<> go to a second buffer, and the record keeps only
// their slot number: a listing read never touches them.
#pragma once
#include "database/store_error.h"
#include "model/deferred.h"
#include "model/field.h"
#include "platform/data_protection.h"
#include "utils/hash.h"

#include <QByteArray>
#include <QVariant>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <span>

namespace Store {

// Plain integers that cannot be null read a missing value as this marker.
inline constexpr std::int64_t nullInt = std::numeric_limits<std::int64_t>::min();

enum class Tag : std::uint8_t { Null, False, True, Int, Real, Text, TextList, Record, RecordList, Deferred };

class ByteWriter {
public:
    QByteArray bytes;

    void tag(Tag t) { bytes.append(char(t)); }
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            bytes.append(char((v & 0x7f) | 0x80));
            v >>= 7;
        }
        bytes.append(char(v));
    }
    void fixed(std::uint64_t v) {
        char raw[8];
        for (int i = 0; i < 8; ++i) raw[i] = char(v >> (8 * i));
        bytes.append(raw, 8);
    }
    void text(const QString& s) {
        varint(std::uint64_t(s.size()));
        bytes.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    }
    // Opens a length-prefixed span; close() fills the length in.
    qsizetype open() {
        const qsizetype at = bytes.size();
        bytes.append(4, '\0');
        return at;
    }
    void close(qsizetype at) {
        const auto length = std::uint32_t(bytes.size() - at - 4);
        for (int i = 0; i < 4; ++i) bytes[at + i] = char(length >> (8 * i));
    }
};

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const char* data, qsizetype size) : _at(data), _end(data + size) {}
    explicit ByteReader(QByteArrayView view) : ByteReader(view.data(), view.size()) {}

    bool atEnd() const { return _at >= _end; }
    const char* position() const { return _at; }
    qsizetype remaining() const { return _end - _at; }
    Tag tag() { return Tag(byte()); }
    std::uint8_t byte() {
        need(1);
        return std::uint8_t(*_at++);
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            v |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        throw StoreError("存储的记录已损坏");
    }
    std::uint64_t fixed() {
        need(8);
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(std::uint8_t(_at[i])) << (8 * i);
        _at += 8;
        return v;
    }
    QString text() {
        const std::uint64_t units = varint();
        need(units * 2);
        QString s(qsizetype(units), Qt::Uninitialized);
        std::memcpy(s.data(), _at, units * 2);
        _at += units * 2;
        return s;
    }
    ByteReader span() {
        need(4);
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= std::uint32_t(std::uint8_t(_at[i])) << (8 * i);
        _at += 4;
        need(length);
        ByteReader inner(_at, qsizetype(length));
        _at += length;
        return inner;
    }
    // Steps over one value of the given tag.
    void skip(Tag t) {
        switch (t) {
            case Tag::Null:
            case Tag::False:
            case Tag::True: return;
            case Tag::Int:
            case Tag::Real:
                need(8);
                _at += 8;
                return;
            case Tag::Text: {
                const auto units = varint();
                need(units * 2);
                _at += units * 2;
                return;
            }
            case Tag::TextList:
            case Tag::Record:
            case Tag::RecordList: span(); return;
            case Tag::Deferred: varint(); return;
        }
        throw StoreError("存储的记录已损坏");
    }

private:
    void need(std::uint64_t n) const {
        if (std::uint64_t(_end - _at) < n) throw StoreError("存储的记录已损坏");
    }
    const char* _at = nullptr;
    const char* _end = nullptr;
};

// Where deferred values go when writing, and where they come from when reading.
struct DeferredSink {
    ByteWriter values;
    std::uint64_t count = 0;
};

struct DeferredSource {
    std::vector<ByteReader> slots;      // a full read: the values themselves
    std::function<QByteArray()> fetch;  // a listing read: fetches them on first touch
    bool light() const { return slots.empty() && fetch; }
};

std::vector<ByteReader> splitDeferred(QByteArrayView bytes);

template <class T>
inline constexpr bool isVector = false;
template <class E>
inline constexpr bool isVector<std::vector<E>> = true;

template <class T>
inline constexpr bool isOptional = false;
template <class V>
inline constexpr bool isOptional<std::optional<V>> = true;

// ---- values ----

// The stored form that a write replaces, where the open library holds properties the program does not know:
// one tagged value, or one record's properties, with the deferred values of its row.
struct Previous {
    ByteReader bytes;
    const std::vector<ByteReader>* slots = nullptr;
    // The value itself, a deferred one looked up in its slot; none when it cannot be found.
    std::optional<Previous> resolved() const;
    Tag tag() const { return ByteReader(bytes).tag(); }
    // The span of a Record or RecordList value.
    std::optional<Previous> inner() const;
};

template <Record T>
void encodeRecord(ByteWriter& out, const T& record, DeferredSink* sink, const Previous* previous = nullptr);
template <Record T>
void decodeRecord(ByteReader in, T& record, DeferredSource* source);

template <class V>
void writeValue(ByteWriter& out, const V& value, DeferredSink* sink, const Previous* previous = nullptr);
template <class V>
void readValue(ByteReader& in, Tag tag, V& value, DeferredSource* source);

template <class V>
void writeValue(ByteWriter& out, const V& value, DeferredSink* sink, const Previous* previous) {
    if constexpr (isDeferred<V>) {
        const std::optional<Previous> before = previous ? previous->resolved() : std::nullopt;
        const Previous* stored = before ? &*before : nullptr;
        if (!sink) {  // embedded where nothing can be deferred: stored inline
            writeValue(out, *value, nullptr, stored);
            return;
        }
        out.tag(Tag::Deferred);
        out.varint(sink->count++);
        writeValue(sink->values, *value, nullptr, stored);
    } else if constexpr (isOptional<V>) {
        if (!value) {
            out.tag(Tag::Null);
        } else if constexpr (std::is_same_v<typename V::value_type, std::int64_t>) {
            out.tag(Tag::Int);  // the smallest value too: only a plain integer uses it as its null marker
            out.fixed(std::uint64_t(*value));
        } else {
            writeValue(out, *value, sink, previous);
        }
    } else if constexpr (std::is_same_v<V, bool>) {
        out.tag(value ? Tag::True : Tag::False);
    } else if constexpr (std::is_same_v<V, std::int64_t>) {
        if (value == nullInt) {
            out.tag(Tag::Null);
            return;
        }
        out.tag(Tag::Int);
        out.fixed(std::uint64_t(value));
    } else if constexpr (std::is_same_v<V, double>) {
        out.tag(Tag::Real);
        std::uint64_t raw;
        std::memcpy(&raw, &value, 8);
        out.fixed(raw);
    } else if constexpr (std::is_same_v<V, QString>) {
        out.tag(Tag::Text);
        out.text(value);
    } else if constexpr (std::is_same_v<V, QStringList>) {
        out.tag(Tag::TextList);
        const auto at = out.open();
        out.varint(std::uint64_t(value.size()));
        for (const QString& s : value) {
            out.tag(Tag::Text);
            out.text(s);
        }
        out.close(at);
    } else if constexpr (NamedEnum<V>) {
        out.tag(Tag::Text);
        out.text(QString::fromLatin1(enumName(value).data(), qsizetype(enumName(value).size())));
    } else if constexpr (isVector<V>) {
        // The elements that were stored, by position, to keep what the program does not know of each.
        std::optional<Previous> list =
            previous && previous->tag() == Tag::RecordList ? previous->inner() : std::nullopt;
        std::uint64_t before = 0;
        if (list) {
            try {
                before = list->bytes.varint();
            } catch (const StoreError&) {
                list.reset();
            }
        }
        out.tag(Tag::RecordList);
        const auto at = out.open();
        out.varint(std::uint64_t(value.size()));
        for (std::size_t i = 0; i < value.size(); ++i) {
            std::optional<Previous> element;
            if (list && i < before) {
                const Tag tag = list->bytes.tag();
                if (tag == Tag::Record)
                    element = Previous{list->bytes.span(), list->slots};
                else
                    list->bytes.skip(tag);
            }
            out.tag(Tag::Record);
            const auto inner = out.open();
            encodeRecord(out, value[i], sink, element ? &*element : nullptr);
            out.close(inner);
        }
        out.close(at);
    } else {
        static_assert(Record<V>, "a field of a stored record has a type the store cannot hold");
        const std::optional<Previous> inner =
            previous && previous->tag() == Tag::Record ? previous->inner() : std::nullopt;
        out.tag(Tag::Record);
        const auto at = out.open();
        encodeRecord(out, value, sink, inner ? &*inner : nullptr);
        out.close(at);
    }
}

[[noreturn]] inline void wrongKind() { throw StoreError("存储的记录与其结构不符"); }

template <class V>
void readValue(ByteReader& in, Tag tag, V& value, DeferredSource* source) {
    if constexpr (isDeferred<V>) {
        using Inner = typename V::Value;
        if (tag != Tag::Deferred) {  // stored inline
            Inner inner{};
            readValue(in, tag, inner, source);
            value = std::move(inner);
            return;
        }
        const auto slot = in.varint();
        const auto decodeSlot = [slot](const std::vector<ByteReader>& slots) {
            if (slot >= slots.size()) throw StoreError("存储的记录已损坏");
            ByteReader reader = slots[slot];
            Inner inner{};
            readValue(reader, reader.tag(), inner, nullptr);
            return inner;
        };
        if (source && source->light()) {
            value = V::pending([fetch = source->fetch, decodeSlot] {
                const QByteArray bytes = fetch();
                return decodeSlot(splitDeferred(bytes));
            });
        } else if (source) {
            value = decodeSlot(source->slots);
        } else {
            throw StoreError("存储的记录已损坏");
        }
    } else if constexpr (isOptional<V>) {
        if (tag == Tag::Null) {
            value.reset();
            return;
        }
        typename V::value_type inner{};
        readValue(in, tag, inner, source);
        value = std::move(inner);
    } else if constexpr (std::is_same_v<V, bool>) {
        if (tag != Tag::True && tag != Tag::False) wrongKind();
        value = tag == Tag::True;
    } else if constexpr (std::is_same_v<V, std::int64_t>) {
        if (tag == Tag::Null) {
            value = nullInt;
            return;
        }
        if (tag != Tag::Int) wrongKind();
        value = std::int64_t(in.fixed());
    } else if constexpr (std::is_same_v<V, double>) {
        if (tag != Tag::Real) wrongKind();
        const std::uint64_t raw = in.fixed();
        std::memcpy(&value, &raw, 8);
    } else if constexpr (std::is_same_v<V, QString>) {
        if (tag == Tag::Null) {
            value = QString();
            return;
        }
        if (tag != Tag::Text) wrongKind();
        value = in.text();
    } else if constexpr (std::is_same_v<V, QStringList>) {
        if (tag != Tag::TextList) wrongKind();
        ByteReader list = in.span();
        const auto count = list.varint();
        value.clear();
        value.reserve(qsizetype(std::min<std::uint64_t>(count, 1u << 20)));
        for (std::uint64_t i = 0; i < count; ++i) {
            const Tag t = list.tag();
            value.append(t == Tag::Text ? list.text() : QStringLiteral(""));  // a null element reads as empty
            if (t != Tag::Text) list.skip(t);
        }
    } else if constexpr (NamedEnum<V>) {
        wrongKind();  // only optional enums are stored; see the optional branch
    } else if constexpr (isVector<V>) {
        if (tag == Tag::Null) {  // a plain list that was stored as null reads as empty
            value.clear();
            return;
        }
        if (tag != Tag::RecordList) wrongKind();
        ByteReader list = in.span();
        const auto count = list.varint();
        value.clear();
        value.reserve(size_t(std::min<std::uint64_t>(count, 1u << 20)));
        for (std::uint64_t i = 0; i < count; ++i) {
            const Tag t = list.tag();
            auto& element = value.emplace_back();  // a null element reads as an empty record
            if (t == Tag::Record)
                decodeRecord(list.span(), element, source);
            else
                list.skip(t);
        }
    } else {
        if (tag != Tag::Record) wrongKind();
        decodeRecord(in.span(), value, source);
    }
}

// Optional enumerations read the value whose name matches exactly; anything else is unset.
template <class E>
    requires NamedEnum<E>
void readValue(ByteReader& in, Tag tag, std::optional<E>& value, DeferredSource*) {
    if (tag != Tag::Text) {
        in.skip(tag);
        value.reset();
        return;
    }
    const QString name = in.text();
    value = enumFromName<E>(name.toStdString());
}

// A secret back from its protected form. One that cannot be turned back reads
// as empty, or as its stored form when the field keeps it.
inline void revealSecret(Text& value, bool keptWhenUnreadable) {
    if (!value) return;
    if (auto plain = DataProtection::unprotect(*value))
        value = std::move(*plain);
    else if (!keptWhenUnreadable)
        value = QStringLiteral("");
}

// ---- the schema of a record ----

// The property order of one schema in a library whose stored list differs from the program's: for each
// stored ordinal, the program's ordinal, or -1 for a property the program does not know.
struct StoredLayout {
    std::vector<int> programOrdinal;
    bool hasUnknown() const {
        return std::find(programOrdinal.begin(), programOrdinal.end(), -1) != programOrdinal.end();
    }
};

// How many schemas of open libraries hold properties the program does not know: while none do, a write
// never reads the record it replaces.
inline std::atomic<int> layoutsWithUnknown{0};

inline std::optional<Previous> Previous::resolved() const {
    ByteReader at = bytes;
    try {
        if (at.tag() != Tag::Deferred) return *this;
        const auto slot = at.varint();
        if (!slots || slot >= slots->size()) return std::nullopt;
        return Previous{(*slots)[slot], slots};
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

inline std::optional<Previous> Previous::inner() const {
    ByteReader at = bytes;
    try {
        at.tag();
        return Previous{at.span(), slots};
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

// Where each schema, by name, takes the layout of the library that opens it (null: the program's own).
using LayoutTarget = std::atomic<const StoredLayout*>*;
inline std::map<std::string, LayoutTarget>& layoutTargets() {
    static std::map<std::string, LayoutTarget> targets;
    return targets;
}

template <Record T>
struct Schema {
    static constexpr size_t size = fieldCount<T>();

    static std::string_view nameOf(size_t entry) {
        std::string_view name;
        size_t i = 0;
        forEachField<T>([&](const auto& e) {
            if (i++ == entry) name = e.name;
        });
        return name;
    }

    // order[ordinal] = index of the entry in the table
    static const std::array<size_t, size>& order() {
        static const auto sorted = [] {
            std::array<size_t, size> indices{};
            for (size_t i = 0; i < size; ++i) indices[i] = i;
            std::sort(indices.begin(), indices.end(), [](size_t a, size_t b) { return nameOf(a) < nameOf(b); });
            return indices;
        }();
        return sorted;
    }

    static std::vector<std::string_view> propertyNames() {
        std::vector<std::string_view> names;
        for (size_t entry : order()) names.push_back(nameOf(entry));
        return names;
    }

    // The open library's layout, when it differs from the program's property list.
    static inline std::atomic<const StoredLayout*> stored{nullptr};
    // The program's ordinal of a stored one; -1 for a property the program does not know.
    static int programOrdinal(const StoredLayout* layout, std::uint64_t k) {
        if (layout) return k < layout->programOrdinal.size() ? layout->programOrdinal[k] : -1;
        return k < size ? int(k) : -1;
    }

    static std::int64_t id() {
        static const std::int64_t value =
            schemaIdHash(QByteArrayView(T::schemaName.data(), qsizetype(T::schemaName.size())));
        return value;
    }

    using Encoder = void (*)(ByteWriter&, const T&, DeferredSink*, const Previous*);
    using Decoder = void (*)(ByteReader&, Tag, T&, DeferredSource*);

    template <size_t I>
    static void encodeEntry(ByteWriter& out, const T& record, DeferredSink* sink, const Previous* previous) {
        const auto& entry = std::get<I>(fieldsOf<T>);
        if constexpr (requires { entry.getter; }) {
            writeValue(out, (record.*entry.getter)(), sink);
        } else {
            const auto& value = record.*entry.member;
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, Text>) {
                if ((entry.flags & Secret) && value) {
                    writeValue(out, Text(DataProtection::protect(*value)), sink);
                    return;
                }
            }
            writeValue(out, value, sink, previous);
        }
    }
    template <size_t I>
    static void decodeEntry(ByteReader& in, Tag tag, T& record, DeferredSource* source) {
        const auto& entry = std::get<I>(fieldsOf<T>);
        if constexpr (requires { entry.getter; }) {
            in.skip(tag);  // computed: never read back
        } else {
            auto& value = record.*entry.member;
            readValue(in, tag, value, source);
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, Text>)
                if (entry.flags & Secret) revealSecret(value, entry.flags & SecretKeptWhenUnreadable);
        }
    }

    static const std::array<Encoder, size>& encoders() {
        static const auto table = []<size_t... I>(std::index_sequence<I...>) {
            const std::array<Encoder, size> byEntry{&encodeEntry<I>...};
            std::array<Encoder, size> byOrdinal{};
            for (size_t k = 0; k < size; ++k) byOrdinal[k] = byEntry[order()[k]];
            return byOrdinal;
        }(std::make_index_sequence<size>());
        return table;
    }
    static const std::array<Decoder, size>& decoders() {
        static const auto table = []<size_t... I>(std::index_sequence<I...>) {
            const std::array<Decoder, size> byEntry{&decodeEntry<I>...};
            std::array<Decoder, size> byOrdinal{};
            for (size_t k = 0; k < size; ++k) byOrdinal[k] = byEntry[order()[k]];
            return byOrdinal;
        }(std::make_index_sequence<size>());
        return table;
    }
};

// In the open library's layout. With the stored form it replaces, what the program does not know of it is
// written again as it stood, in embedded records too; without, such properties are null.
template <Record T>
void encodeRecord(ByteWriter& out, const T& record, DeferredSink* sink, const Previous* previous) {
    const StoredLayout* layout = Schema<T>::stored.load(std::memory_order_acquire);
    const auto& encoders = Schema<T>::encoders();
    if (!layout && !previous) {
        out.varint(Schema<T>::size);
        for (const auto encode : encoders) encode(out, record, sink, nullptr);
        return;
    }
    // The previous properties by stored ordinal, each from its tag.
    std::vector<ByteReader> before;
    if (previous) {
        try {
            ByteReader in = previous->bytes;
            const auto count = in.varint();
            for (std::uint64_t k = 0; k < count; ++k) {
                const char* begin = in.position();
                in.skip(in.tag());
                before.emplace_back(begin, in.position() - begin);
            }
        } catch (const StoreError&) {
            before.clear();  // a damaged record keeps nothing
        }
    }
    const std::size_t count = layout ? layout->programOrdinal.size() : Schema<T>::size;
    out.varint(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::optional<Previous> old =
            k < before.size() ? std::optional(Previous{before[k], previous->slots}) : std::nullopt;
        const int ordinal = layout ? layout->programOrdinal[k] : int(k);
        if (ordinal >= 0) {
            encoders[size_t(ordinal)](out, record, sink, old ? &*old : nullptr);
        } else if (const std::optional<Previous> value = old ? old->resolved() : std::nullopt) {
            out.bytes.append(value->bytes.position(), value->bytes.remaining());
        } else {
            out.tag(Tag::Null);
        }
    }
}

// Reads into a record whose members are all unset; properties the stored form lacks stay unset.
template <Record T>
void decodeRecord(ByteReader in, T& record, DeferredSource* source) {
    const auto stored = in.varint();
    const auto& decoders = Schema<T>::decoders();
    const StoredLayout* layout = Schema<T>::stored.load(std::memory_order_acquire);
    for (std::uint64_t k = 0; k < stored; ++k) {
        const Tag tag = in.tag();
        if (const int ordinal = Schema<T>::programOrdinal(layout, k); ordinal >= 0)
            decoders[size_t(ordinal)](in, tag, record, source);
        else
            in.skip(tag);
    }
}

// A record with every member unset, whatever its constructor would default.
template <Record T>
T blankRecord() {
    if constexpr (requires { T::blank(); })
        return T::blank();
    else
        return T{};
}

template <class V>
QVariant toVariant(const V& value) {
    if constexpr (isDeferred<V>)
        return toVariant(*value);
    else if constexpr (isOptional<V>)
        return value ? toVariant(*value) : QVariant();
    else if constexpr (std::is_same_v<V, std::int64_t>)
        return QVariant::fromValue(qint64(value));
    else
        return QVariant::fromValue(value);
}

// The stored value of one property, by ordinal; an embedded record comes back whole.
template <Record T>
QVariant readProperty(QByteArrayView head, QByteArrayView deferred, std::int64_t ordinal) {
    if (ordinal < 0 || ordinal >= std::int64_t(Schema<T>::size))
        throw StoreError("Unknown property with id " + std::to_string(ordinal));
    ByteReader in(head);
    const auto stored = in.varint();
    const StoredLayout* layout = Schema<T>::stored.load(std::memory_order_acquire);
    for (std::uint64_t k = 0; k < stored; ++k) {
        const Tag tag = in.tag();
        if (Schema<T>::programOrdinal(layout, k) != ordinal) {
            in.skip(tag);
            continue;
        }
        if (tag == Tag::Null) return {};
        T record = blankRecord<T>();
        DeferredSource source{splitDeferred(deferred), {}};
        Schema<T>::decoders()[size_t(ordinal)](in, tag, record, &source);
        QVariant result;
        const size_t entry = Schema<T>::order()[size_t(ordinal)];
        size_t i = 0;
        forEachField<T>([&](const auto& e) {
            if (i++ != entry) return;
            if constexpr (requires { e.member; }) {
                result = toVariant(record.*e.member);
            }
        });
        return result;
    }
    return {};  // written before the property existed
}

}  // namespace Store
