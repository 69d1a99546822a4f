#include "api/script/js_value.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <unordered_set>

namespace JsValue {

namespace {

constexpr int maxDepth = 512;

struct Converter {
    JSContext* context;
    std::unordered_set<void*> seen;

    Json convert(JSValueConst value, int depth) {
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
                if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) <= 9007199254740991.0 &&
                    !(number == 0 && std::signbit(number)))
                    return std::int64_t(number);
                if (!std::isfinite(number)) return nullptr;
                return number;
            }
            case JS_TAG_STRING:
            case JS_TAG_BIG_INT: return toUtf8(context, value);
            case JS_TAG_OBJECT: return object(value, depth);
            default: return nullptr;
        }
    }

    Json object(JSValueConst value, int depth) {
        if (JS_IsFunction(context, value) || JS_IsPromise(value)) return nullptr;
        void* identity = JS_VALUE_GET_PTR(value);
        if (!seen.insert(identity).second) return Json("<circular reference>");
        size_t size = 0;
        if (JS_GetTypedArrayType(value) == JS_TYPED_ARRAY_UINT8 ||
            JS_GetTypedArrayType(value) == JS_TYPED_ARRAY_UINT8C) {
            const std::uint8_t* data = JS_GetUint8Array(context, &size, value);
            if (data) return Json::binary(std::vector<std::uint8_t>(data, data + size));
        }
        if (JS_IsArrayBuffer(value)) {
            const std::uint8_t* data = JS_GetArrayBuffer(context, &size, value);
            if (data) return Json::binary(std::vector<std::uint8_t>(data, data + size));
        }
        if (JS_IsArray(value)) {
            std::int64_t length = 0;
            JS_GetLength(context, value, &length);
            Json array = Json::array();
            for (std::int64_t i = 0; i < length; ++i) {
                JSValue element = JS_GetPropertyInt64(context, value, i);
                array.push_back(convert(element, depth + 1));
                JS_FreeValue(context, element);
            }
            return array;
        }
        if (JS_IsDate(value)) {
            JSValue text = JS_ToString(context, value);
            Json out = toUtf8(context, text);
            JS_FreeValue(context, text);
            return out;
        }
        Json out = Json::object();
        JSPropertyEnum* names = nullptr;
        std::uint32_t count = 0;
        if (JS_GetOwnPropertyNames(context, &names, &count, value, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
            JS_FreeValue(context, JS_GetException(context));
            return out;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            JSValue member = JS_GetProperty(context, value, names[i].atom);
            if (!JS_IsUndefined(member) && !JS_IsFunction(context, member)) {
                const char* key = JS_AtomToCString(context, names[i].atom);
                if (key) {
                    out[key] = convert(member, depth + 1);
                    JS_FreeCString(context, key);
                }
            }
            JS_FreeValue(context, member);
        }
        JS_FreePropertyEnum(context, names, count);
        return out;
    }
};

}  // namespace

Json toJson(JSContext* context, JSValueConst value) { return Converter{context, {}}.convert(value, 0); }

JSValue fromJson(JSContext* context, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: return JS_NULL;
        case Json::value_t::boolean: return JS_NewBool(context, value.get<bool>());
        case Json::value_t::number_integer: return JS_NewInt64(context, value.get<std::int64_t>());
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
    size_t length = 0;
    const char* text = JS_ToCStringLen(context, &length, value);
    if (!text) {
        JS_FreeValue(context, JS_GetException(context));
        return {};
    }
    std::string out(text, length);
    JS_FreeCString(context, text);
    // A lone surrogate comes out as its three-byte form, which is no UTF-8: it becomes U+FFFD.
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (static_cast<unsigned char>(out[i]) == 0xed && static_cast<unsigned char>(out[i + 1]) >= 0xa0)
            return QString::fromUtf8(out.data(), qsizetype(out.size())).toStdString();
    return out;
}

QString toText(JSContext* context, JSValueConst value) { return QString::fromStdString(toUtf8(context, value)); }

Failure describe(JSContext* context, JSValueConst thrown) {
    Failure failure;
    if (JS_IsError(thrown)) {
        failure.message = toText(context, thrown);
        JSValue stack = JS_GetPropertyStr(context, thrown, "stack");
        if (!JS_IsUndefined(stack)) failure.stack = toText(context, stack);
        JS_FreeValue(context, stack);
    } else if (JS_IsObject(thrown)) {
        failure.message = QString::fromStdString(JsonText::dump(toJson(context, thrown)));
    } else {
        failure.message = toText(context, thrown);
    }
    return failure;
}

Failure takeException(JSContext* context) {
    JSValue thrown = JS_GetException(context);
    Failure failure = describe(context, thrown);
    JS_FreeValue(context, thrown);
    return failure;
}

}  // namespace JsValue
