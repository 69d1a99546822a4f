#include "utils/json.h"

#include <nlohmann/json.hpp>

namespace JsonText {

namespace {

// Depth is bounded before parsing, so that a hostile document cannot exhaust the
// stack of the recursive writers and destructors. One pass, outside strings.
void checkDepth(QByteArrayView text) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth) throw ParseError("JSON 嵌套过深");
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
}

}  // namespace

Json parse(QByteArrayView utf8) {
    checkDepth(utf8);
    try {
        return Json::parse(utf8.begin(), utf8.end());
    } catch (const Json::parse_error& error) {
        throw ParseError("数据不是有效的 JSON（第 " + std::to_string(error.byte) + " 个字节处）", error.what());
    } catch (const Json::exception& error) {
        throw ParseError("数据不是有效的 JSON", error.what());
    }
}

Json parse(const QString& text) { return parse(QByteArrayView(text.toUtf8())); }

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::strict); }

QString dumpQ(const Json& value) { return fromStd(dump(value)); }

}  // namespace JsonText
