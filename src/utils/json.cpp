#include "utils/json.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <vector>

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

// Builds the ordered document in one pass. The ordered object's own insert searches its keys one by one,
// which makes an object of many keys quadratic; here each open object keeps an index of its keys. A key
// given twice keeps its first place and its last value, as the ordered object does.
class Builder : public nlohmann::json_sax<Json> {
public:
    Json root;

    bool null() override { return place(nullptr); }
    bool boolean(bool value) override { return place(value); }
    bool number_integer(number_integer_t value) override { return place(value); }
    bool number_unsigned(number_unsigned_t value) override { return place(value); }
    bool number_float(number_float_t value, const string_t&) override { return place(value); }
    bool string(string_t& value) override { return place(std::move(value)); }
    bool binary(binary_t& value) override { return place(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& value) override {
        _key = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        if (const auto* parse = dynamic_cast<const Json::parse_error*>(&error)) throw *parse;
        if (const auto* range = dynamic_cast<const Json::out_of_range*>(&error)) throw *range;
        throw Json::other_error::create(500, error.what(), nullptr);
    }

private:
    struct Open {
        Json* value;
        std::unordered_map<std::string, std::size_t> keys;  // objects only: where each key stands
    };

    Json* put(Json&& value) {
        if (_open.empty()) {
            root = std::move(value);
            return &root;
        }
        Open& top = _open.back();
        if (top.value->is_array()) {
            auto& array = top.value->get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        auto& object = top.value->get_ref<Json::object_t&>();
        const auto [at, fresh] = top.keys.try_emplace(_key, object.size());
        if (!fresh) {
            Json& kept = (object.begin() + std::ptrdiff_t(at->second))->second;
            kept = std::move(value);
            return &kept;
        }
        object.emplace_back(std::move(_key), std::move(value));
        return &object.back().second;
    }
    bool place(Json&& value) {
        put(std::move(value));
        return true;
    }
    bool open(Json&& container) {
        _open.push_back({put(std::move(container)), {}});
        return true;
    }
    bool close() {
        _open.pop_back();
        return true;
    }

    std::vector<Open> _open;
    std::string _key;
};

}  // namespace

Json parse(QByteArrayView utf8) {
    checkDepth(utf8);
    try {
        Builder builder;
        Json::sax_parse(utf8.begin(), utf8.end(), &builder);
        return std::move(builder.root);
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
