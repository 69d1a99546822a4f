// Conversion between script values and JSON values, on the engine's worker thread.
#pragma once
#include "utils/json.h"

#include <quickjs.h>

#include <QString>

namespace JsValue {

// Texts, numbers, booleans, null, arrays, plain objects and byte arrays (as JSON binary). Functions and
// undefined members are left out; an object met a second time becomes the text "<circular reference>".
Json toJson(JSContext* context, JSValueConst value);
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
