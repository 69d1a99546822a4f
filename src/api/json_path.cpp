/*
 * Parses a JSONPath query into a tree once, then walks that tree over JSON documents to collect
 * pointers to the matching nodes. Parser is a recursive-descent reader with one cursor: segments
 * hold selectors, a filter holds an or/and expression, and its operands can be queries or function
 * calls again. It checks comparisons and function arguments while parsing, and Evaluator relies on
 * that when it unpacks operands. Evaluator turns one node list into the next, segment by segment,
 * and calls itself for queries inside filters. Syntax errors throw JsonPathError, whereas a type
 * mismatch during evaluation gives no node, Nothing or false.
 */
#include "api/json_path.h"

#include "api/ecma_regex.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <variant>

namespace {

// 9007199254740991, the end of the range in which a double holds each integer exactly. parseInt
// refuses indices and slice bounds beyond it in either direction.
constexpr std::int64_t maxExact = (std::int64_t(1) << 53) - 1;

// Static types of function parameters and results, checked by parseFunction. No function here
// yields Nodes; it only marks a parameter that takes a query's whole node list.
enum class Type { Value, Logical, Nodes };
enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

// The expression types contain each other: a filter holds an OrExpr whose operands may be queries
// with filters of their own. shared_ptr breaks the cycle, because it can be held and copied while
// its target type is still incomplete.
struct OrExpr;
struct FunctionCall;

struct Literal {
    Json value;
};

struct Name {
    std::string name;
};
struct Wildcard {};
struct Index {
    std::int64_t index;
};
// Parts left out stay empty here, because the defaults for start and end depend on the sign of
// step; Evaluator::slice fills them in.
struct Slice {
    std::optional<std::int64_t> start, end, step;
};
struct Filter {
    std::shared_ptr<OrExpr> expr;
};
using Selector = std::variant<Name, Wildcard, Index, Slice, Filter>;

// With descendant set, the selectors apply to the input node and everything beneath it, otherwise
// to the input node alone.
struct Segment {
    bool descendant = false;
    std::vector<Selector> selectors;
};

struct QueryExpr {
    bool relative = false;
    std::vector<Segment> segments;
    // True when the query can give at most one node, that is, when each segment is a single name
    // or index. "$.a[0]" qualifies; "$.a[0,1]", "$..a" and "$[0:1]" do not, even where they happen
    // to match once. A bare "$" or "@" has no segments and qualifies.
    bool singular() const {
        for (const auto& segment : segments) {
            if (segment.descendant || segment.selectors.size() != 1) return false;
            const auto& selector = segment.selectors.front();
            if (!std::holds_alternative<Name>(selector) && !std::holds_alternative<Index>(selector)) return false;
        }
        return true;
    }
};

// A comparable or a function argument.
using Operand = std::variant<Literal, QueryExpr, std::shared_ptr<FunctionCall>>;

struct FunctionCall {
    std::string name;
    std::vector<Operand> args;
    Type result = Type::Value;
};

struct Comparison {
    Operand left;
    Op op;
    Operand right;
};
struct Test {
    bool negated = false;
    std::variant<QueryExpr, std::shared_ptr<FunctionCall>> what;
};
struct Paren {
    bool negated = false;
    std::shared_ptr<OrExpr> expr;
};
using Basic = std::variant<Comparison, Test, Paren>;

struct AndExpr {
    std::vector<Basic> terms;
};
struct OrExpr {
    std::vector<AndExpr> terms;
};

// Being noreturn lets callers end a branch with fail() where a value would otherwise have to be
// returned or assigned, as parseHex4 does for digit.
[[noreturn]] void fail(const std::string& why) { throw JsonPathError("JSONPath 语法错误: " + why); }

// The text is only viewed, so it must outlive the parser. Names and literals are copied into the
// tree, which does not depend on the text afterwards.
class Parser {
public:
    explicit Parser(std::string_view text) : _s(text) {}

    // The whole text must be one query. Blanks before "$" or after the last segment are refused:
    // parseSegments puts trailing blanks back, so "$.a " fails the final position check.
    QueryExpr parseRoot() {
        if (!eat('$')) fail("查询须以 $ 开始");
        QueryExpr query = parseSegments(false);
        if (_i != _s.size()) fail("多余的字符");
        return query;
    }

private:
    std::string_view _s;
    size_t _i = 0;
    int _depth = 0;

    bool atEnd() const { return _i >= _s.size(); }
    // Gives '\0' past the end, so callers can look ahead without a bounds check. A NUL inside the
    // text looks the same, which is why eat also asks atEnd().
    char peek(size_t ahead = 0) const { return _i + ahead < _s.size() ? _s[_i + ahead] : '\0'; }
    bool eat(char c) {
        if (peek() != c || atEnd()) return false;
        ++_i;
        return true;
    }
    void expect(char c) {
        if (!eat(c)) fail(std::string("缺少 ") + c);
    }
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipBlank() {
        while (!atEnd() && isBlank(_s[_i])) ++_i;
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    // Bytes from 0x80 up belong to multi-byte UTF-8 sequences, so non-ASCII names are accepted
    // byte by byte without decoding. The cast matters where char is signed, since those bytes
    // would compare as negative.
    static bool isNameFirst(char c) { return isAlpha(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }

    QueryExpr parseSegments(bool relative) {
        QueryExpr query;
        query.relative = relative;
        while (true) {
            // Blanks are consumed only if another segment follows; otherwise the cursor returns
            // here and the caller deals with them.
            const size_t mark = _i;
            skipBlank();
            // Must come before the single-dot branch, which would take the first dot of "$..a" and
            // then fail on the second as a member name.
            if (peek() == '.' && peek(1) == '.') {
                _i += 2;
                Segment segment{true, {}};
                if (peek() == '[')
                    segment.selectors = parseBracket();
                else if (eat('*'))
                    segment.selectors.push_back(Wildcard{});
                else
                    segment.selectors.push_back(Name{parseShorthand()});
                query.segments.push_back(std::move(segment));
            } else if (eat('.')) {
                Segment segment;
                if (eat('*'))
                    segment.selectors.push_back(Wildcard{});
                else
                    segment.selectors.push_back(Name{parseShorthand()});
                query.segments.push_back(std::move(segment));
            } else if (peek() == '[') {
                query.segments.push_back(Segment{false, parseBracket()});
            } else {
                _i = mark;
                return query;
            }
        }
    }

    std::string parseShorthand() {
        if (!isNameFirst(peek()) || atEnd()) fail("无效的成员名");
        const size_t start = _i;
        while (!atEnd() && (isNameFirst(_s[_i]) || isDigit(_s[_i]))) ++_i;
        return std::string(_s.substr(start, _i - start));
    }

    // Needs at least one selector and one after each comma, so "[]" and "[1,]" both fail in
    // parseSelector.
    std::vector<Selector> parseBracket() {
        expect('[');
        std::vector<Selector> selectors;
        skipBlank();
        selectors.push_back(parseSelector());
        skipBlank();
        while (eat(',')) {
            skipBlank();
            selectors.push_back(parseSelector());
            skipBlank();
        }
        expect(']');
        return selectors;
    }

    Selector parseSelector() {
        const char c = peek();
        if (c == '\'' || c == '"') return Name{parseString()};
        if (eat('*')) return Wildcard{};
        if (eat('?')) {
            skipBlank();
            return Filter{parseOr()};
        }
        // An integer may be an index or the start of a slice, and the next non-blank character
        // decides. "[1]" gives Index 1, "[1:5:2]" gives start 1, end 5 and step 2, and "[:]"
        // leaves all three empty.
        std::optional<std::int64_t> start;
        if (c == '-' || isDigit(c)) start = parseInt();
        skipBlank();
        if (peek() != ':') {
            if (!start) fail("无效的选择器");
            return Index{*start};
        }
        ++_i;
        Slice slice;
        slice.start = start;
        skipBlank();
        if (peek() == '-' || isDigit(peek())) {
            slice.end = parseInt();
            skipBlank();
        }
        if (eat(':')) {
            skipBlank();
            if (peek() == '-' || isDigit(peek())) slice.step = parseInt();
        }
        return slice;
    }

    std::int64_t parseInt() {
        const bool negative = eat('-');
        if (!isDigit(peek())) fail("无效的整数");
        // Refuses leading zeros and a negative zero: "0" passes, "07" and "-0" do not.
        // parseNumber, used for literals, does accept "-0".
        if (peek() == '0' && (negative || isDigit(peek(1)))) fail("无效的整数");
        std::int64_t value = 0;
        while (isDigit(peek()) && !atEnd()) {
            // Tested before each multiplication, so value is at most 2^53 - 1 and value * 10 + 9
            // stays near 9.0e16, well within 64 bits. The test after the loop covers the last
            // digit.
            if (value > maxExact) fail("整数超出范围");
            value = value * 10 + (_s[_i++] - '0');
        }
        if (value > maxExact) fail("整数超出范围");
        return negative ? -value : value;
    }

    // Example: 0xe9 takes the two-byte branch and gives 0xc3 0xa9. Surrogates do not get this far,
    // because parseString joins pairs and refuses lone ones.
    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xc0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += char(0xe0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        } else {
            out += char(0xf0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3f));
            out += char(0x80 | ((cp >> 6) & 0x3f));
            out += char(0x80 | (cp & 0x3f));
        }
    }

    // Reads exactly four digits. Text that ends early fails too, since peek then gives '\0', which
    // is no hex digit.
    std::uint32_t parseHex4() {
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = peek();
            int digit;
            if (isDigit(c))
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                fail("无效的 \\u 转义");
            value = value * 16 + std::uint32_t(digit);
            ++_i;
        }
        return value;
    }

    // Expects the cursor on the opening quote and remembers which one it was. The other quote may
    // stand inside unescaped, but escaping it is an error: 'a"b' is accepted, 'a\"b' is not.
    std::string parseString() {
        const char quote = _s[_i++];
        std::string out;
        while (true) {
            if (atEnd()) fail("字符串未结束");
            const char c = _s[_i];
            if (c == quote) {
                ++_i;
                return out;
            }
            // Control characters have to be written as escapes. Without the cast, UTF-8 bytes from
            // 0x80 up would be negative on platforms with signed char and be refused here.
            if (static_cast<unsigned char>(c) < 0x20) fail("字符串中有控制字符");
            if (c != '\\') {
                out += c;
                ++_i;
                continue;
            }
            ++_i;
            // After a backslash at the very end this is '\0', which no case accepts, so the
            // default branch reports it.
            const char e = peek();
            ++_i;
            switch (e) {
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case '/': out += '/'; break;
                case '\\': out += '\\'; break;
                case '\'':
                case '"':
                    if (e != quote) fail("无效的转义");
                    out += e;
                    break;
                case 'u': {
                    std::uint32_t cp = parseHex4();
                    if (cp >= 0xdc00 && cp <= 0xdfff) fail("孤立的低代理项");
                    if (cp >= 0xd800 && cp <= 0xdbff) {
                        if (peek() != '\\' || peek(1) != 'u') fail("孤立的高代理项");
                        _i += 2;
                        const std::uint32_t low = parseHex4();
                        if (low < 0xdc00 || low > 0xdfff) fail("无效的代理项对");
                        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default: fail("无效的转义");
            }
        }
    }

    // Logical expressions.
    // "||" or "&&" with optional blanks around it.
    bool eatDouble(char c) {
        const size_t mark = _i;
        skipBlank();
        if (peek() == c && peek(1) == c) {
            _i += 2;
            skipBlank();
            return true;
        }
        // Putting the blanks back lets parseAnd try "&&" and parseOr then try "||" from the same
        // position.
        _i = mark;
        return false;
    }

    // Splitting on "||" here and on "&&" in parseAnd makes "&&" bind tighter: "@.a || @.b && @.c"
    // becomes two terms, the first holding a, the second holding b and c.
    std::shared_ptr<OrExpr> parseOr() {
        // Parentheses and filters inside filters both come back through here: 64 open levels pass,
        // the 65th fails. Failures skip the decrement, but the exception ends the parse anyway.
        if (++_depth > 64) fail("表达式嵌套过深");
        auto expr = std::make_shared<OrExpr>();
        expr->terms.push_back(parseAnd());
        while (eatDouble('|')) expr->terms.push_back(parseAnd());
        --_depth;
        return expr;
    }

    AndExpr parseAnd() {
        AndExpr expr;
        expr.terms.push_back(parseBasic());
        while (eatDouble('&')) expr.terms.push_back(parseBasic());
        return expr;
    }

    std::optional<Op> parseOp() {
        const char a = peek(), b = peek(1);
        // Two-character operators go first: if "<=" were read as "<", the "=" left over could not
        // start an operand.
        if (a == '=' && b == '=') return _i += 2, Op::Eq;
        if (a == '!' && b == '=') return _i += 2, Op::Ne;
        if (a == '<' && b == '=') return _i += 2, Op::Le;
        if (a == '>' && b == '=') return _i += 2, Op::Ge;
        if (a == '<') return _i += 1, Op::Lt;
        if (a == '>') return _i += 1, Op::Gt;
        return std::nullopt;
    }

    // Looks ahead without moving the cursor. The parenthesis must follow the name directly, so
    // neither "true" nor "length (@.a)" counts as a call, and parseOperand hands both to
    // parseLiteral.
    bool atFunction() const {
        size_t j = _i;
        if (j >= _s.size() || !(_s[j] >= 'a' && _s[j] <= 'z')) return false;
        while (j < _s.size() && ((_s[j] >= 'a' && _s[j] <= 'z') || _s[j] == '_' || isDigit(_s[j]))) ++j;
        return j < _s.size() && _s[j] == '(';
    }

    // Reads an operand first and judges it afterwards: with an operator behind it, it is the left
    // side of a comparison, otherwise a test. "!" goes only with parentheses and tests, so "!@.a
    // == 1" fails while "!(@.a == 1)" passes.
    Basic parseBasic() {
        bool negated = false;
        if (eat('!')) {
            negated = true;
            skipBlank();
        }
        if (eat('(')) {
            skipBlank();
            auto inner = parseOr();
            skipBlank();
            expect(')');
            return Paren{negated, inner};
        }
        Operand left = parseOperand();
        const size_t mark = _i;
        skipBlank();
        if (auto op = parseOp()) {
            if (negated) fail("! 不能用于比较");
            checkComparable(left);
            skipBlank();
            Operand right = parseOperand();
            checkComparable(right);
            return Comparison{std::move(left), *op, std::move(right)};
        }
        _i = mark;
        if (auto* query = std::get_if<QueryExpr>(&left)) return Test{negated, std::move(*query)};
        if (auto* call = std::get_if<std::shared_ptr<FunctionCall>>(&left)) {
            if ((*call)->result == Type::Value) fail("返回值的函数不能作为条件");
            return Test{negated, *call};
        }
        fail("字面量不能作为条件");
    }

    // Admits literals, singular queries and functions that return a value, so that each side
    // yields one value or Nothing. "@.a[*] == 1" is refused even if the array has one element.
    // parseFunction applies the same rule to value arguments.
    static void checkComparable(const Operand& operand) {
        if (const auto* query = std::get_if<QueryExpr>(&operand)) {
            if (!query->singular()) fail("比较中只能用单值查询");
        } else if (const auto* call = std::get_if<std::shared_ptr<FunctionCall>>(&operand)) {
            if ((*call)->result != Type::Value) fail("比较中的函数须返回值");
        }
    }

    Operand parseOperand() {
        const char c = peek();
        if (c == '@' || c == '$') {
            ++_i;
            return parseSegments(c == '@');
        }
        if (atFunction()) return parseFunction();
        return Literal{parseLiteral()};
    }

    Json parseLiteral() {
        const char c = peek();
        if (c == '\'' || c == '"') return Json(parseString());
        // Only the prefix is compared: "truex" yields true and leaves the "x" for the caller to
        // refuse. Near the end substr returns fewer characters, which simply do not match.
        if (_s.substr(_i, 4) == "true") return _i += 4, Json(true);
        if (_s.substr(_i, 5) == "false") return _i += 5, Json(false);
        if (_s.substr(_i, 4) == "null") return _i += 4, Json(nullptr);
        if (c == '-' || isDigit(c)) return parseNumber();
        fail("无效的表达式");
    }

    Json parseNumber() {
        const size_t start = _i;
        eat('-');
        if (!isDigit(peek())) fail("无效的数字");
        if (peek() == '0') {
            ++_i;
            if (isDigit(peek())) fail("无效的数字");
        } else {
            while (isDigit(peek()) && !atEnd()) ++_i;
        }
        bool real = false;
        if (peek() == '.') {
            ++_i;
            if (!isDigit(peek())) fail("无效的数字");
            while (isDigit(peek()) && !atEnd()) ++_i;
            real = true;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++_i;
            if (peek() == '+' || peek() == '-') ++_i;
            if (!isDigit(peek())) fail("无效的数字");
            while (isDigit(peek()) && !atEnd()) ++_i;
            real = true;
        }
        const std::string text(_s.substr(start, _i - start));
        if (!real) {
            // strtoll reports overflow through errno and does not clear an earlier error, hence
            // the reset. An integer too large for 64 bits, such as 99999999999999999999, falls
            // through to strtod and is kept as a double.
            errno = 0;
            const long long value = std::strtoll(text.c_str(), nullptr, 10);
            if (errno == 0) return Json(std::int64_t(value));
        }
        return Json(std::strtod(text.c_str(), nullptr));
    }

    // Called only once atFunction has seen the parenthesis, so the name loop ends inside the text.
    // Arguments are read as plain operands first and checked against the parameter types
    // afterwards.
    std::shared_ptr<FunctionCall> parseFunction() {
        auto call = std::make_shared<FunctionCall>();
        while (peek() != '(') call->name += _s[_i++];
        ++_i;
        skipBlank();
        if (peek() != ')') {
            call->args.push_back(parseOperand());
            skipBlank();
            while (eat(',')) {
                skipBlank();
                call->args.push_back(parseOperand());
                skipBlank();
            }
        }
        expect(')');
        std::vector<Type> params;
        if (call->name == "length") {
            params = {Type::Value};
            call->result = Type::Value;
        } else if (call->name == "count" || call->name == "value") {
            params = {Type::Nodes};
            call->result = Type::Value;
        } else if (call->name == "match" || call->name == "search") {
            params = {Type::Value, Type::Value};
            call->result = Type::Logical;
        } else {
            fail("未知的函数 " + call->name);
        }
        // Evaluator reads args[0] and args[1] without checking the size and depends on this test.
        if (params.size() != call->args.size()) fail("函数 " + call->name + " 的参数个数不对");
        for (size_t k = 0; k < params.size(); ++k) {
            const Operand& arg = call->args[k];
            // A value parameter needs something comparable, while a node parameter takes a query
            // of any shape: "count(@.a[*])" passes and "length(@.a[*])" does not. "count(1)" and
            // "count(length(@.a))" are refused below.
            if (params[k] == Type::Value) {
                checkComparable(arg);
            } else if (std::holds_alternative<Literal>(arg)) {
                fail("函数 " + call->name + " 需要查询作参数");
            } else if (const auto* inner = std::get_if<std::shared_ptr<FunctionCall>>(&arg)) {
                if ((*inner)->result != Type::Nodes) fail("函数 " + call->name + " 需要节点列表");
            }
        }
        return call;
    }
};

// Evaluation.

using Nodes = std::vector<const Json*>;
using Maybe = std::optional<Json>;  // a value or Nothing

// Lists a node before its children, depth first. For {"a":{"a":1}} the order is the root, the
// inner object, then 1, so "$..a" gives the inner object first and 1 second.
void descend(const Json& node, Nodes& out) {
    out.push_back(&node);
    if (node.is_array() || node.is_object())
        for (const auto& child : node) descend(child, out);
}

// Keeps the root so that "$" inside a filter still reaches the whole document, while "@" is the
// node being tested. The pointers it returns lead into that document and hold only while it lives
// unchanged.
struct Evaluator {
    const Json& root;

    // The output of one segment is the input of the next, and an empty list simply stays empty.
    // Repeats are kept: "$[0,0]" gives the first element twice, and count() would report 2.
    Nodes run(const QueryExpr& query, const Json& current) const {
        Nodes nodes{query.relative ? &current : &root};
        for (const auto& segment : query.segments) {
            Nodes next;
            Nodes inputs;
            if (segment.descendant) {
                for (const Json* node : nodes) descend(*node, inputs);
            } else {
                inputs = std::move(nodes);
            }
            // Nodes form the outer loop, so "$[*]['b','a']" gives b and a of the first element
            // before those of the second.
            for (const Json* node : inputs)
                for (const auto& selector : segment.selectors) apply(selector, *node, next);
            nodes = std::move(next);
        }
        return nodes;
    }

    // A selector that does not fit the node adds nothing instead of failing, for instance a name
    // on an array or an index on an object.
    void apply(const Selector& selector, const Json& node, Nodes& out) const {
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, Name>) {
                    if (node.is_object()) {
                        const auto it = node.find(s.name);
                        if (it != node.end()) out.push_back(&*it);
                    }
                } else if constexpr (std::is_same_v<S, Wildcard>) {
                    if (node.is_array() || node.is_object())
                        for (const auto& child : node) out.push_back(&child);
                } else if constexpr (std::is_same_v<S, Index>) {
                    if (node.is_array()) {
                        const auto size = std::int64_t(node.size());
                        // Negative indices count from the end. With three elements, -1 becomes 2,
                        // and -4 becomes -1, which the range test drops.
                        const std::int64_t at = s.index < 0 ? size + s.index : s.index;
                        if (at >= 0 && at < size) out.push_back(&node[size_t(at)]);
                    }
                } else if constexpr (std::is_same_v<S, Slice>) {
                    if (node.is_array()) slice(s, node, out);
                } else {
                    // The condition is tested on the children, each in turn being "@", and not on
                    // the node itself.
                    if (node.is_array() || node.is_object())
                        for (const auto& child : node)
                            if (test(*s.expr, child)) out.push_back(&child);
                }
            },
            selector);
    }

    static void slice(const Slice& s, const Json& node, Nodes& out) {
        const std::int64_t len = std::int64_t(node.size());
        const std::int64_t step = s.step.value_or(1);
        // A zero step selects nothing; the loop below would otherwise never advance.
        if (step == 0) return;
        const auto normalize = [len](std::int64_t i) { return i >= 0 ? i : len + i; };
        if (step > 0) {
            // Both bounds are clamped to 0..len, so out-of-range slices shrink instead of failing.
            // With five elements "[-2:]" becomes 3..5 and gives indices 3 and 4; "[1:9:2]" becomes
            // 1..5 and gives 1 and 3.
            const std::int64_t lower = std::min(std::max(normalize(s.start.value_or(0)), std::int64_t(0)), len);
            const std::int64_t upper = std::min(std::max(normalize(s.end.value_or(len)), std::int64_t(0)), len);
            for (std::int64_t i = lower; i < upper; i += step) out.push_back(&node[size_t(i)]);
        } else {
            const std::int64_t start = s.start ? normalize(*s.start) : len - 1;
            // The default end skips normalize on purpose: a written -1 means the last element,
            // whereas this must lie before the first. For "[::-1]" on three elements, start is 2
            // and end is -4, clamped to -1, so the loop visits 2, 1, 0.
            const std::int64_t end = s.end ? normalize(*s.end) : -len - 1;
            const std::int64_t upper = std::min(std::max(start, std::int64_t(-1)), len - 1);
            const std::int64_t lower = std::min(std::max(end, std::int64_t(-1)), len - 1);
            for (std::int64_t i = upper; lower < i; i += step) out.push_back(&node[size_t(i)]);
        }
    }

    bool test(const OrExpr& expr, const Json& current) const {
        for (const auto& term : expr.terms) {
            bool all = true;
            for (const auto& basic : term.terms)
                if (!test(basic, current)) {
                    all = false;
                    break;
                }
            if (all) return true;
        }
        return false;
    }

    bool test(const Basic& basic, const Json& current) const {
        // Comparing with negated by != flips the result exactly when negated is true; the Test
        // branch uses the same trick.
        if (const auto* paren = std::get_if<Paren>(&basic)) return test(*paren->expr, current) != paren->negated;
        if (const auto* t = std::get_if<Test>(&basic)) {
            bool result;
            // A query holds as soon as it finds a node, whatever the value: "?@.a" accepts {"a":
            // null} and {"a": false}.
            if (const auto* query = std::get_if<QueryExpr>(&t->what))
                result = !run(*query, current).empty();
            else
                result = logical(**std::get_if<std::shared_ptr<FunctionCall>>(&t->what), current);
            return result != t->negated;
        }
        const auto& c = std::get<Comparison>(basic);
        const Maybe left = value(c.left, current);
        const Maybe right = value(c.right, current);
        switch (c.op) {
            case Op::Eq: return equal(left, right);
            case Op::Ne: return !equal(left, right);
            case Op::Lt: return less(left, right);
            // Built from less and equal, not by negating the opposite comparison. Values without
            // an order thus give false, as in 1 <= "a", while two equal booleans or two missing
            // values satisfy "<=".
            case Op::Le: return less(left, right) || equal(left, right);
            case Op::Gt: return less(right, left);
            case Op::Ge: return less(right, left) || equal(left, right);
        }
        return false;
    }

    Maybe value(const Operand& operand, const Json& current) const {
        if (const auto* literal = std::get_if<Literal>(&operand)) return literal->value;
        if (const auto* query = std::get_if<QueryExpr>(&operand)) {
            const Nodes nodes = run(*query, current);
            // The parser lets only singular queries get here, so any other size is zero. A missing
            // member becomes Nothing, which is distinct from a JSON null.
            if (nodes.size() == 1) return *nodes.front();
            return std::nullopt;
        }
        return callValue(**std::get_if<std::shared_ptr<FunctionCall>>(&operand), current);
    }

    Nodes nodes(const Operand& operand, const Json& current) const {
        if (const auto* query = std::get_if<QueryExpr>(&operand)) return run(*query, current);
        return {};
    }

    Maybe callValue(const FunctionCall& call, const Json& current) const {
        if (call.name == "length") {
            const Maybe arg = value(call.args[0], current);
            if (!arg) return std::nullopt;
            if (arg->is_string()) {
                // Counts code points by skipping UTF-8 continuation bytes, those of the form
                // 10xxxxxx: "é" takes two bytes but counts as 1.
                std::int64_t count = 0;
                for (const char c : arg->get_ref<const std::string&>())
                    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;
                return Json(count);
            }
            if (arg->is_array() || arg->is_object()) return Json(std::int64_t(arg->size()));
            return std::nullopt;
        }
        if (call.name == "count") return Json(std::int64_t(nodes(call.args[0], current).size()));
        if (call.name == "value") {
            const Nodes found = nodes(call.args[0], current);
            // Unlike a comparison operand, this query may find several nodes; with none or more
            // than one the result is Nothing.
            if (found.size() == 1) return *found.front();
            return std::nullopt;
        }
        return std::nullopt;
    }

    bool logical(const FunctionCall& call, const Json& current) const {
        const Maybe text = value(call.args[0], current);
        const Maybe pattern = value(call.args[1], current);
        // A missing or non-string argument means no match, not an error.
        if (!text || !pattern || !text->is_string() || !pattern->is_string()) return false;
        try {
            const QString source = translateIRegexp(QString::fromStdString(pattern->get<std::string>()));
            const bool whole = call.name == "match";
            // match must cover the whole text, search may hit any part. The group keeps
            // alternatives inside the anchors: "a|b" becomes "^(?:a|b)$", whereas "^a|b$" would
            // also accept "ax".
            const EcmaRegex regex(whole ? QStringLiteral("^(?:") + source + QStringLiteral(")$") : source,
                                  EcmaRegex::Unicode);
            return regex.find(QString::fromStdString(text->get<std::string>())).has_value();
        } catch (const RegexError&) {
            // Reached when the pattern does not compile or the search runs out of steps. Either
            // counts as no match and the query goes on, so a test negated with "!" then holds.
            return false;
        }
    }

    // I-Regexp (RFC 9485) in ECMAScript terms: "." matches anything but line ends.
    static QString translateIRegexp(const QString& source) {
        QString out;
        bool inClass = false;
        for (qsizetype i = 0; i < source.size(); ++i) {
            const QChar c = source[i];
            // Copies an escape as a pair, so that "\." keeps its literal dot and "\]" does not end
            // a class. Only a bare dot outside a class is rewritten: "a.[.]\." becomes
            // "a[^\n\r][.]\.".
            if (c == u'\\' && i + 1 < source.size()) {
                out += c;
                out += source[++i];
                continue;
            }
            if (inClass) {
                if (c == u']') inClass = false;
                out += c;
            } else if (c == u'[') {
                inClass = true;
                out += c;
            } else if (c == u'.') {
                out += QStringLiteral("[^\\n\\r]");
            } else {
                out += c;
            }
        }
        return out;
    }

    static bool equalJson(const Json& a, const Json& b) {
        // Numbers must be handled before the type test. nlohmann's parser stores non-negative
        // integers as unsigned while parseNumber stores signed ones, so comparing types first
        // would make a document's 3 differ from the literal 3.
        if (a.is_number() && b.is_number()) {
            if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
            if (a.is_number_unsigned() || b.is_number_unsigned()) return a.get<double>() == b.get<double>();
            return a.get<std::int64_t>() == b.get<std::int64_t>();
        }
        if (a.type() != b.type()) return false;
        if (a.is_array()) {
            if (a.size() != b.size()) return false;
            for (size_t k = 0; k < a.size(); ++k)
                if (!equalJson(a[k], b[k])) return false;
            return true;
        }
        if (a.is_object()) {
            if (a.size() != b.size()) return false;
            // With equal sizes, finding each key of a in b is enough; member order plays no part.
            for (const auto& [key, element] : a.items()) {
                const auto it = b.find(key);
                if (it == b.end() || !equalJson(element, *it)) return false;
            }
            return true;
        }
        return a == b;
    }

    static bool equal(const Maybe& a, const Maybe& b) {
        // Two missing values are equal, and a missing one equals nothing else: "@.x == @.y" holds
        // for an object that has neither.
        if (!a || !b) return !a && !b;
        return equalJson(*a, *b);
    }

    // Orders only numbers with numbers and strings with strings. std::string compares unsigned
    // bytes, which for UTF-8 is the order of the code points.
    static bool less(const Maybe& a, const Maybe& b) {
        if (!a || !b) return false;
        if (a->is_number() && b->is_number()) return a->get<double>() < b->get<double>();
        if (a->is_string() && b->is_string())
            return a->get_ref<const std::string&>() < b->get_ref<const std::string&>();
        return false;
    }
};

}  // namespace

struct JsonPath::Query {
    QueryExpr expr;
};

// A malformed query throws here, so a constructed path holds a complete tree and select needs no
// further syntax checks.
JsonPath::JsonPath(std::string_view query) : _query(std::make_unique<Query>(Query{Parser(query).parseRoot()})) {}
JsonPath::~JsonPath() = default;
JsonPath::JsonPath(JsonPath&&) noexcept = default;
JsonPath& JsonPath::operator=(JsonPath&&) noexcept = default;

// The result points into root, which must therefore outlive it; passing a temporary would leave
// dangling pointers. No match gives an empty vector.
std::vector<const Json*> JsonPath::select(const Json& root) const { return Evaluator{root}.run(_query->expr, root); }
