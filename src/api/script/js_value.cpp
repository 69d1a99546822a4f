/*
 * Walks a script value recursively into JSON, charging each node and text against a byte budget,
 * and builds script values back from JSON. toJson starts a Converter whose convert, object and
 * members call each other for nested values, while every text goes through utf8Within, which
 * charges before it copies. TooLarge can leave the walk at any level, so script references and
 * names are held by owners that free them while the stack unwinds. The failure functions use the
 * same conversions to turn a thrown value into text.
 */
#include "api/script/js_value.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <unordered_set>

namespace JsValue {

namespace {

// Declared ahead because Converter::text calls it, while its body stands after toUtf8.
std::string utf8Within(JSContext* context, JSValueConst value, const std::function<void(std::size_t)>& charge);

// The root has depth 0, so values down to depth 512 are converted and one at 513 becomes the
// marker text. This ends nesting that the `open` set can't see, such as a getter that returns a
// new object each time.
constexpr int maxDepth = 512;

// A value freed on every way out, a conversion that runs out of budget included.
struct Held {
    JSContext* context;
    // Owned: the constructor takes over the caller's reference, and copying is forbidden because
    // two copies would free it twice.
    JSValue value;
    Held(JSContext* c, JSValue v) : context(c), value(v) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { JS_FreeValue(context, value); }
};

// What one value costs the host beyond its own bytes: the JSON node and a heap block's bookkeeping.
constexpr std::size_t nodeCost = 48;

// Made for one conversion and thrown away with it, so `open` and `budget` need no repair when
// TooLarge cuts the walk short.
struct Converter {
    JSContext* context;
    std::size_t budget;
    std::unordered_set<void*> open;  // the objects on the path from the root to the value at hand

    // Compares before subtracting, because the unsigned budget would wrap round to a huge value if
    // it went below zero.
    void charge(std::size_t bytes) {
        if (bytes > budget) throw TooLarge();
        budget -= bytes;
    }

    std::string text(JSValueConst value) {
        return utf8Within(context, value, [this](std::size_t bytes) { charge(bytes); });
    }

    // Each value pays for its node first, even one that ends as null. Symbols and other tags
    // without a case become null.
    Json convert(JSValueConst value, int depth) {
        charge(nodeCost);
        if (depth > maxDepth) return Json("<circular reference>");
        const int tag = JS_VALUE_GET_NORM_TAG(value);
        switch (tag) {
            case JS_TAG_NULL:
            case JS_TAG_UNDEFINED:
            case JS_TAG_UNINITIALIZED: return nullptr;
            case JS_TAG_BOOL: return bool(JS_VALUE_GET_BOOL(value));
            case JS_TAG_INT: return std::int64_t(JS_VALUE_GET_INT(value));
            case JS_TAG_FLOAT64: {
                const double number = JS_VALUE_GET_FLOAT64(value);
                // Whole doubles within 2^53 - 1 become integers, so 3.0 is written as 3 while 2.5
                // stays a double. Negative zero stays a double too, since an integer would lose
                // its sign. The finite test comes first, as infinity equals its own floor.
                if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) <= 9007199254740991.0 &&
                    !(number == 0 && std::signbit(number)))
                    return std::int64_t(number);
                if (!std::isfinite(number)) return nullptr;
                return number;
            }
            case JS_TAG_STRING:
            case JS_TAG_BIG_INT: return text(value);
            case JS_TAG_OBJECT: return object(value, depth);
            default: return nullptr;
        }
    }

    Json object(JSValueConst value, int depth) {
        // Such a value is null here, as the root or an array element. As an object member a
        // function never gets this far, because members skips it, but a promise does and becomes
        // null.
        if (JS_IsFunction(context, value) || JS_IsPromise(value)) return nullptr;
        void* identity = JS_VALUE_GET_PTR(value);
        if (!open.insert(identity).second) return Json("<circular reference>");
        Json out = members(value, depth);
        // Taken out again once its members are done, so that a second reference beside this one,
        // not inside it, is converted in full.
        open.erase(identity);
        return out;
    }

    Json bytes(const std::uint8_t* data, size_t size) {
        charge(size);
        return Json::binary(std::vector<std::uint8_t>(data, data + size));
    }

    Json members(JSValueConst value, int depth) {
        size_t size = 0;
        // Only the two byte-sized unsigned kinds are taken as raw bytes here; other typed arrays
        // go on to the tests below.
        if (JS_GetTypedArrayType(value) == JS_TYPED_ARRAY_UINT8 ||
            JS_GetTypedArrayType(value) == JS_TYPED_ARRAY_UINT8C) {
            const std::uint8_t* data = JS_GetUint8Array(context, &size, value);
            if (data) return bytes(data, size);
        }
        if (JS_IsArrayBuffer(value)) {
            const std::uint8_t* data = JS_GetArrayBuffer(context, &size, value);
            if (data) return bytes(data, size);
        }
        if (JS_IsArray(value)) {
            // With 4800 bytes at the start, the array's own node leaves 4752, room for 99 elements
            // of 48; a length of 100 throws. This also stops a sparse array with a huge length
            // from being walked.
            std::int64_t length = 0;
            JS_GetLength(context, value, &length);
            // Each element costs at least a node: a length past the budget fails before any is read.
            if (length > 0 && std::uint64_t(length) > budget / nodeCost) throw TooLarge();
            Json array = Json::array();
            for (std::int64_t i = 0; i < length; ++i) {
                const Held element{context, JS_GetPropertyInt64(context, value, i)};
                array.push_back(convert(element.value, depth + 1));
            }
            return array;
        }
        if (JS_IsDate(value)) {
            const Held text{context, JS_ToString(context, value)};
            return this->text(text.value);
        }
        Json out = Json::object();
        // Own property names are distinct, so members are appended: a keyed insert searches the whole
        // ordered object each time, which is quadratic in its size.
        auto& entries = out.get_ref<Json::object_t&>();
        JSPropertyEnum* names = nullptr;
        std::uint32_t count = 0;
        // Only enumerable own properties with string names are listed, so symbol keys and
        // inherited members don't appear. If the listing fails, the pending exception is cleared
        // and the object stays empty.
        if (JS_GetOwnPropertyNames(context, &names, &count, value, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
            JS_FreeValue(context, JS_GetException(context));
            return out;
        }
        // Frees the name list on the normal return and when TooLarge passes through the loop.
        const std::unique_ptr<JSPropertyEnum, std::function<void(JSPropertyEnum*)>> held(
            names, [this, count](JSPropertyEnum* all) { JS_FreePropertyEnum(context, all, count); });
        for (std::uint32_t i = 0; i < count; ++i) {
            const Held member{context, JS_GetProperty(context, value, names[i].atom)};
            // Left out of an object, but kept as null in an array, where the positions count: {a:
            // undefined} gives {}, [undefined, 1] gives [null, 1].
            if (JS_IsUndefined(member.value) || JS_IsFunction(context, member.value)) continue;
            const char* key = JS_AtomToCString(context, names[i].atom);
            if (!key) continue;
            std::string name(key);
            JS_FreeCString(context, key);
            charge(name.size());
            entries.emplace_back(std::move(name), convert(member.value, depth + 1));
        }
        return out;
    }
};

}  // namespace

Json toJson(JSContext* context, JSValueConst value, std::size_t budget) {
    return Converter{context, budget, {}}.convert(value, 0);
}

// The caller owns the returned value and must free it or hand it on.
JSValue fromJson(JSContext* context, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: return JS_NULL;
        case Json::value_t::boolean: return JS_NewBool(context, value.get<bool>());
        case Json::value_t::number_integer: return JS_NewInt64(context, value.get<std::int64_t>());
        // Unsigned numbers pass through a double too, which is exact up to 2^53.
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return JS_NewFloat64(context, value.get<double>());
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            return JS_NewStringLen(context, text.data(), text.size());
        }
        case Json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return JS_NewUint8ArrayCopy(context, bytes.data(), bytes.size());
        }
        case Json::value_t::array: {
            JSValue array = JS_NewArray(context);
            std::uint32_t i = 0;
            // The set call takes over the element's reference, so nothing is freed here; the same
            // holds for object members below.
            for (const auto& element : value) JS_SetPropertyUint32(context, array, i++, fromJson(context, element));
            return array;
        }
        case Json::value_t::object: {
            JSValue object = JS_NewObject(context);
            for (const auto& [key, element] : value.items())
                JS_SetPropertyStr(context, object, key.c_str(), fromJson(context, element));
            return object;
        }
    }
    return JS_NULL;
}

std::string toUtf8(JSContext* context, JSValueConst value) {
    return utf8Within(context, value, [](std::size_t) {});
}

namespace {
// Conversion to text may run the script's own toString; if that throws, the exception is cleared
// and the result is empty. A lead byte 0xed followed by 0xa0 or more marks a surrogate: ED A0 80
// is U+D800, while ED 9F BF is the valid U+D7FF. Only a text with such a pair takes the detour
// through QString.
std::string utf8Within(JSContext* context, JSValueConst value, const std::function<void(std::size_t)>& charge) {
    size_t length = 0;
    const char* text = JS_ToCStringLen(context, &length, value);
    if (!text) {
        JS_FreeValue(context, JS_GetException(context));
        return {};
    }
    // `charge` may throw, so the engine's text needs an owner before it is called.
    const std::unique_ptr<const char, std::function<void(const char*)>> held(
        text, [context](const char* t) { JS_FreeCString(context, t); });
    charge(length);  // before the copy is made
    std::string out(text, length);
    // A lone surrogate comes out as its three-byte form, which is no UTF-8: it becomes U+FFFD.
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (static_cast<unsigned char>(out[i]) == 0xed && static_cast<unsigned char>(out[i + 1]) >= 0xa0)
            return QString::fromUtf8(out.data(), qsizetype(out.size())).toStdString();
    return out;
}
}  // namespace

QString toText(JSContext* context, JSValueConst value) { return QString::fromStdString(toUtf8(context, value)); }

// Leaves `thrown` to the caller. An error gives its text and its stack, another object its JSON,
// and a primitive just its text, so throw "x" gives the message x and no stack.
Failure describe(JSContext* context, JSValueConst thrown) {
    Failure failure;
    if (JS_IsError(thrown)) {
        failure.message = toText(context, thrown);
        JSValue stack = JS_GetPropertyStr(context, thrown, "stack");
        if (!JS_IsUndefined(stack)) failure.stack = toText(context, stack);
        JS_FreeValue(context, stack);
    } else if (JS_IsObject(thrown)) {
        // No budget is passed, so the default applies and the size of the object can't raise
        // TooLarge here.
        failure.message = QString::fromStdString(JsonText::dump(toJson(context, thrown)));
    } else {
        failure.message = toText(context, thrown);
    }
    return failure;
}

// JS_GetException hands over the reference and clears the pending state, hence the free after
// describing it.
Failure takeException(JSContext* context) {
    JSValue thrown = JS_GetException(context);
    Failure failure = describe(context, thrown);
    JS_FreeValue(context, thrown);
    return failure;
}

}  // namespace JsValue
