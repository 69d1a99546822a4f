// Conversion between script values and JSON values, on the engine's worker thread.
#pragma once
#include "utils/json.h"

#include <quickjs.h>

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace JsValue {

// A conversion whose result would take more than the bytes it was given.
struct TooLarge : std::runtime_error {
    TooLarge() : std::runtime_error("script value too large") {}
};

// Texts, numbers, booleans, null, arrays, plain objects and byte arrays (as JSON binary). Functions and
// undefined members are left out; an object met again inside itself becomes the text "<circular
// reference>", while one shared by two members is converted for each. The result counts against
// `budget` bytes, roughly as the host holds it; past them, TooLarge is thrown.
Json toJson(JSContext* context, JSValueConst value, std::size_t budget = SIZE_MAX);
JSValue fromJson(JSContext* context, const Json& value);

QString toText(JSContext* context, JSValueConst value);
std::string toUtf8(JSContext* context, JSValueConst value);

// The pending exception as text ("TypeError: ...") and its stack, clearing it.
struct Failure {
    QString message;
    QString stack;
};
Failure takeException(JSContext* context);
Failure describe(JSContext* context, JSValueConst thrown);

}  // namespace JsValue
