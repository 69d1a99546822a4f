/*
 * Compiles a pattern to libregexp bytecode once and runs it over UTF-16 text, reporting groups as
 * offsets in UTF-16 units. Each thread has its own engine context, whose prepare() must run before
 * a search to reset the step counter and stack limit. find prepares for a single search, while
 * findAll prepares once and lets all its searches through findOn draw on the same budget. replace
 * builds on these two, and failures surface as RegexError.
 */
#include "api/ecma_regex.h"

#include <quickjs.h>

extern "C" {
#include <libregexp.h>
}

#include <algorithm>
#include <atomic>

namespace {

// Atomic because one value serves the contexts of all threads.
std::atomic<int> budget{5000};

// libregexp runs against a context of its own thread: its allocator, its stack limit and the
// interrupt handler that counts the steps of one search.
struct RegexContext {
    JSRuntime* runtime = nullptr;
    JSContext* context = nullptr;
    int polls = 0;
    int limit = 0;

    RegexContext() {
        runtime = JS_NewRuntime();
        JS_SetMaxStackSize(runtime, size_t(512) << 10);
        JS_SetInterruptHandler(
            runtime,
            [](JSRuntime*, void* opaque) -> int {
                // A nonzero return aborts the running search, which findOn then reports as a
                // timeout.
                auto* self = static_cast<RegexContext*>(opaque);
                return ++self->polls > self->limit ? 1 : 0;
            },
            this);
        // A raw context has no JavaScript built-ins; none are needed, as no script runs here.
        context = JS_NewContextRaw(runtime);
    }
    ~RegexContext() {
        JS_FreeContext(context);
        JS_FreeRuntime(runtime);
    }
    // One search, or all the searches of a step over `length` units: the budget, and room for work that
    // grows with the text alone (100 steps a unit), so that a long page passes and backtracking does not.
    void prepare(qsizetype length = 0) {
        // The stack limit is measured from this point, and searches can start at different call
        // depths.
        JS_UpdateStackTop(runtime);
        polls = 0;
        // With a budget of 5000, a text of 1,000,000 units may use 5000 + 10,000 = 15,000 polls.
        // The cap keeps the conversion to int in range.
        limit = budget.load(std::memory_order_relaxed) + int(std::min<qsizetype>(length / 100, 1 << 30));
    }
};

RegexContext& regexContext() {
    thread_local RegexContext context;
    return context;
}

// Without the u flag libregexp reads the pattern as CESU-8: every UTF-16 unit on its own.
std::string cesu8(const QString& pattern) {
    std::string out;
    out.reserve(size_t(pattern.size()));
    for (const QChar unit : pattern) {
        const char16_t c = unit.unicode();
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else {
            // Surrogates pass here singly: U+1F600 is D83D DE00 and becomes the six bytes ED A0 BD
            // ED B8 80, not the four of UTF-8.
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

QStringView EcmaRegex::Match::group(QStringView text, int index) const {
    if (!took(index)) return {};
    const auto& [from, to] = groups[size_t(index)];
    return text.mid(from, to - from);
}

EcmaRegex::EcmaRegex(const QString& pattern, int flags) {
    int lreFlags = 0;
    if (flags & Unicode) lreFlags |= LRE_FLAG_UNICODE;
    if (flags & IgnoreCase) lreFlags |= LRE_FLAG_IGNORECASE;
    if (flags & Multiline) lreFlags |= LRE_FLAG_MULTILINE;
    if (flags & DotAll) lreFlags |= LRE_FLAG_DOTALL;
    const std::string source = (flags & Unicode) ? pattern.toStdString() : cesu8(pattern);
    RegexContext& context = regexContext();
    context.prepare();
    char error[128] = {};
    int length = 0;
    std::uint8_t* code =
        lre_compile(&length, error, sizeof error, source.c_str(), source.size(), lreFlags, context.context);
    if (!code) throw RegexError(std::string("无效的正则表达式: ") + error);
    // The bytecode is copied into the object, so it does not depend on the context of the thread
    // that compiled it.
    _bytecode.assign(code, code + length);
    // Size 0 frees the block through the allocator that made it.
    lre_realloc(context.context, code, 0);
    // The library counts the whole match as group 0; _groupCount leaves it out.
    _groupCount = lre_get_capture_count(_bytecode.data()) - 1;
    _allocCount = lre_get_alloc_count(_bytecode.data());
}

std::optional<EcmaRegex::Match> EcmaRegex::find(QStringView text, qsizetype from) const {
    regexContext().prepare();
    return findOn(text, from);
}

// Does not prepare the context itself: the caller decides how many searches share a budget. A
// start equal to the text's size is allowed, so an empty match at the end can be found.
std::optional<EcmaRegex::Match> EcmaRegex::findOn(QStringView text, qsizetype from) const {
    if (from > text.size()) return std::nullopt;
    RegexContext& context = regexContext();
    // Two pointers for each group and the whole match, or more if the bytecode asks for more.
    std::vector<std::uint8_t*> capture(std::max(size_t(_allocCount), 2 * (size_t(_groupCount) + 1)), nullptr);
    // An empty view may have a null pointer; matching from it would give null captures, which
    // below mean a group that took no part.
    static const char16_t emptyText = 0;
    const auto* base = reinterpret_cast<const std::uint8_t*>(text.isEmpty() ? &emptyText : text.utf16());
    const int result =
        lre_exec(capture.data(), _bytecode.data(), base, int(from), int(text.size()), 1, context.context);
    if (result == LRE_RET_TIMEOUT) throw RegexError("正则表达式运行超时");
    if (result < 0) throw RegexError("正则表达式运行失败");
    if (result == 0) return std::nullopt;
    Match match;
    match.groups.resize(size_t(_groupCount) + 1, {-1, -1});
    for (int i = 0; i <= _groupCount; ++i) {
        const std::uint8_t* start = capture[2 * size_t(i)];
        const std::uint8_t* end = capture[2 * size_t(i) + 1];
        // Captures are byte pointers and a unit has two bytes: a start 12 bytes in is offset 6.
        // Groups that took no part keep -1, -1.
        if (start && end) match.groups[size_t(i)] = {(start - base) / 2, (end - base) / 2};
    }
    return match;
}

std::vector<EcmaRegex::Match> EcmaRegex::findAll(QStringView text) const {
    // The budget holds for all the matches together: many slow matches fail as one slow match does.
    regexContext().prepare(text.size());
    std::vector<Match> matches;
    qsizetype from = 0;
    while (from <= text.size()) {
        auto match = findOn(text, from);
        if (!match) break;
        // After an empty match the search moves on one unit, or it would find the same place
        // forever: x* on "ab" matches at 0, 1 and 2, then stops at 3.
        from = match->end() > match->start() ? match->end() : match->end() + 1;
        matches.push_back(std::move(*match));
    }
    return matches;
}

QString EcmaRegex::replace(QStringView text, const QString& replacement, bool all) const {
    const bool expands = replacement.contains(u'$');
    QString out;
    qsizetype last = 0;
    const auto apply = [&](const Match& match) {
        out += text.mid(last, match.start() - last);
        last = match.end();
        if (!expands) {
            out += replacement;
            return;
        }
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            // A dollar sign without an ASCII digit after it is plain text, so "$&" and "$$" are
            // copied as they stand.
            if (replacement[i] != u'$' || i + 1 >= replacement.size() || !isAsciiDigit(replacement[i + 1])) {
                out += replacement[i];
                continue;
            }
            // All following digits belong to the number: "$12" is group 12, never group 1 followed
            // by a 2.
            qsizetype j = i + 1;
            while (j < replacement.size() && isAsciiDigit(replacement[j])) ++j;
            bool ok = false;
            const int group = replacement.mid(i + 1, j - i - 1).toInt(&ok);
            // A group that exists but took no part in this match also throws, as does a number too
            // large for int; "$0" is the whole match.
            if (!ok || group > _groupCount || !match.took(group))
                throw RegexError("替换中的分组 $" + replacement.mid(i + 1, j - i - 1).toStdString() + " 不存在");
            out += match.group(text, group);
            // The loop's own increment then moves to the first character after the digits.
            i = j - 1;
        }
    };
    if (all) {
        for (const Match& match : findAll(text)) apply(match);
    } else if (const auto match = find(text)) {
        apply(*match);
    }
    // Adds the rest after the last match, or the whole text when nothing matched.
    out += text.mid(last);
    return out;
}

// Takes effect at the next prepare(); a search already running keeps its limit.
void EcmaRegex::setStepBudget(int polls) { budget.store(polls); }
int EcmaRegex::stepBudget() { return budget.load(); }
