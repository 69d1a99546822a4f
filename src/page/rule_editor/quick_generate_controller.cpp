/*
 * Holds the generator's texts and works on them for the view. Typing enters through the setters,
 * which store a text and copy the state to the record; the button operations rewrite texts, call
 * remember() and then emit changed(), so that the view reads them back. Regular expressions are
 * tried and grouped natively, while URI decoding and replacing run as small scripts in the
 * controller's engine and finish later, as coroutines. Filters parsed from the data text feed both
 * moreKeys and the request rule.
 */
#include "page/rule_editor/quick_generate_controller.h"

#include "api/ecma_regex.h"
#include "api/script/js_engine.h"
#include "utils/toast.h"

#include <nlohmann/json.hpp>

namespace {

// Finds whole link or option elements. The lazy quantifiers end a match at the first closing tag,
// so neighbouring links stay separate matches.
const QString linkPattern =
    QStringLiteral(R"re(<(a|option)[\s\S]*?(href|value)\s*?=\s*?["'][\s\S]*?["'][\s\S]*?>[\s\S]*?<\/(a|option)>)re");
// The same shape with two more captures: group 3 is the href or value, group 4 the inner text.
const QString linkParts = QStringLiteral(
    R"re(<(a|option)[\s\S]*?(href|value)\s*?=\s*?["']([\s\S]*?)["'][\s\S]*?>([\s\S]*?)<\/(a|option)>)re");
const QString wrapperTags = QStringLiteral(R"re(<(span.*?|\/span|div.*?|\/div)>)re");

// The text as a quoted, escaped JSON string, which a script can take as a string literal: quotes
// and line breaks in it cannot end the literal early.
QString literal(const QString& text) { return JsonText::dumpQ(Json(text.toStdString())); }

// Runs of `piece` removed from the start and the end of `text`.
QString stripRuns(QString text, const QString& piece) {
    while (text.startsWith(piece)) text.remove(0, piece.size());
    while (text.endsWith(piece)) text.chop(piece.size());
    return text;
}

}  // namespace

GeneratGroupData& globalGeneratGroupData() {
    static GeneratGroupData data;
    return data;
}

// The source text and the match results are not in the record, so they start empty even when an
// expression comes back; the matches appear with the next setRegExp().
QuickGenerateController::QuickGenerateController(GeneratGroupData* data, QObject* parent)
    : QObject(parent), _record(data), _engine(std::make_shared<KorviJsEngine>(SiteRule{})) {
    if (!data) return;
    _data = data->inputHtml.value_or(QString());
    _regExp = data->inputRegExp.value_or(QString());
    _replacement = data->regExpReplace.value_or(QString());
    _moreKeys = data->inputMoreKeys.value_or(QString());
    _requestCode = data->requestCode.value_or(QString());
    _filters = data->listFilters;
}

QuickGenerateController::~QuickGenerateController() { _engine->close(); }

// Copies the whole state, so a caller needs no knowledge of which field changed. The JSON switch
// is not part of the record.
void QuickGenerateController::remember() {
    if (!_record) return;
    _record->inputHtml = _data;
    _record->inputRegExp = _regExp;
    _record->regExpReplace = _replacement;
    _record->inputMoreKeys = _moreKeys;
    _record->requestCode = _requestCode;
    _record->listFilters = _filters;
}

QStringList QuickGenerateController::filterKeys() const {
    QStringList keys;
    if (_filters)
        for (const RequestFilters& filter : _filters->requestFilters)
            if (filter.key && !filter.key->isEmpty()) keys << *filter.key;
    return keys;
}

// Typing does not emit changed(), as the field already shows the text. The match results stay
// those of the last setRegExp().
void QuickGenerateController::setData(const QString& text) {
    _data = text;
    remember();
}

// Lists one match per line, and its groups on one line separated by tabs. The expression (\d)-(\d)
// over "1-2 3-4" gives the matches "1-2" and "3-4", and "$1：1", tab, "$2：2" as the first line of
// groups. A group that took no part shows as null.
void QuickGenerateController::setRegExp(const QString& text) {
    _regExp = text;
    try {
        const EcmaRegex expression(text);
        const std::vector<EcmaRegex::Match> matches = expression.findAll(_data);
        QStringList whole;
        QStringList parts;
        for (const EcmaRegex::Match& match : matches) {
            whole << match.group(_data, 0).toString();
            QStringList groups;
            for (int i = 1; i <= expression.groupCount(); ++i)
                groups << QStringLiteral("$%1：").arg(i) +
                              (match.took(i) ? match.group(_data, i).toString() : QStringLiteral("null"));
            parts << groups.join(u'\t');
        }
        const QString matchText = whole.join(u'\n');
        const QString partText = parts.join(u'\n');
        // Matches of nothing but blanks, or an expression without groups, would leave only line
        // breaks; the result becomes empty instead.
        _matchResult = matchText.trimmed().isEmpty() ? QString() : matchText;
        _subMatchResult = partText.trimmed().isEmpty() ? QString() : partText;
    } catch (const RegexError&) {
        return;  // a half-typed expression leaves the results and the remembered one as they were
    }
    remember();
    Q_EMIT changed();
}

void QuickGenerateController::setReplacement(const QString& text) {
    _replacement = text;
    remember();
}

void QuickGenerateController::setMoreKeys(const QString& text) {
    _moreKeys = text;
    remember();
}

void QuickGenerateController::setRequestCode(const QString& text) {
    _requestCode = text;
    remember();
}

// Affects only the next generation: moreKeys already written keep their form.
void QuickGenerateController::setJson(bool json) {
    _json = json;
    Q_EMIT changed();
}

// Turns <a href="/x/1"><span>Film</span></a> into "Film::/x/1": the span tags go first, then group
// 4 gives the title and group 3 the value.
QString QuickGenerateController::convertLinks(const QString& html) {
    const EcmaRegex link(linkPattern);
    const EcmaRegex parts(linkParts);
    const EcmaRegex wrappers(wrapperTags);
    const std::vector<EcmaRegex::Match> matches = link.findAll(html);
    if (matches.empty()) throw std::runtime_error("匹配为空");
    QStringList lines;
    for (const EcmaRegex::Match& match : matches) {
        // Wrapper tags are removed before the parts are taken, or they would end up in the title.
        const QString bare = wrappers.replace(match.group(html, 0), QString(), true);
        const std::optional<EcmaRegex::Match> found = parts.find(bare);
        if (!found) throw std::runtime_error("匹配为空");
        lines << found->group(bare, 4).toString().trimmed() + QStringLiteral("::") +
                     found->group(bare, 3).toString().trimmed();
    }
    QString out = lines.join(u'\n');
    while (out.startsWith(QLatin1String("\\n"))) out.remove(0, 2);
    return out;
}

// A second press on text without links undoes the first: "a", line break, "b" becomes the single
// line "a\nb" with a written-out \n, and then two lines again. Only text with neither links nor
// breaks of either kind brings the toast.
void QuickGenerateController::convert() {
    // Only the first conversion saves the source, so later ones cannot overwrite it with converted
    // text; clearData() makes room for a new one.
    if (_source.isEmpty()) _source = _data;
    try {
        _data = convertLinks(_data);
    } catch (const std::exception& error) {
        // No links: the text is folded into one line, or unfolded again.
        if (_data.contains(u'\n')) {
            // Breaks at either end are dropped, so folding and unfolding does not bring back blank
            // edge lines.
            _data = stripRuns(QString(_data).replace(u'\n', QLatin1String("\\n")), QStringLiteral("\\n"));
        } else if (_data.contains(QLatin1String("\\n"))) {
            _data = stripRuns(QString(_data).replace(QLatin1String("\\n"), QStringLiteral("\n")), QStringLiteral("\n"));
        } else {
            Utils::toast(QString::fromUtf8(error.what()));
        }
    }
    remember();
    Q_EMIT changed();
}

// The source is kept, so it can be restored again after further changes.
void QuickGenerateController::restoreSource() {
    _data = _source;
    remember();
    Q_EMIT changed();
}

void QuickGenerateController::clearData() {
    _data.clear();
    _source.clear();
    remember();
    Q_EMIT changed();
}

Task<std::optional<QString>> QuickGenerateController::evaluate(QString script) {
    // The coroutine's own pointer keeps the engine object alive while it is suspended, even if the
    // controller lets go of its pointer.
    const std::shared_ptr<KorviJsEngine> engine = _engine;
    const Json value = co_await whileAlive(this, engine->evaluate(std::move(script), false));
    // A result other than a string comes back as none, and the callers then leave their text as it
    // is.
    if (!value.is_string()) co_return std::nullopt;
    co_return QString::fromStdString(value.get<std::string>());
}

Task<> QuickGenerateController::uriDecode() {
    try {
        // decodeURI keeps the escapes of reserved characters: "%20" becomes a space, but "%2F"
        // stays.
        const std::optional<QString> decoded =
            co_await evaluate(QStringLiteral("decodeURI(") + literal(_data) + QStringLiteral(")"));
        if (decoded) _data = *decoded;
    } catch (const ScriptError&) {
        // A malformed escape leaves the text as it was.
    }
    remember();
    Q_EMIT changed();
}

// Puts a blank line before each match, or a single break when the match opens the text. With \d,
// "a1b2" is split into "a", "1b" and "2".
void QuickGenerateController::group() {
    try {
        const EcmaRegex expression(_regExp);
        // The result is built apart, because the match positions refer to the unchanged data; a
        // bad expression also leaves that data alone.
        QString out;
        qsizetype last = 0;
        for (const EcmaRegex::Match& match : expression.findAll(_data)) {
            out += QStringView(_data).mid(last, match.start() - last);
            out += match.start() == 0 ? QStringLiteral("\n") : QStringLiteral("\n\n");
            // Set to the start of the match, not its end, so the next round copies the matched
            // text too.
            last = match.start();
        }
        out += QStringView(_data).mid(last);
        _data = out;
    } catch (const RegexError& error) {
        Utils::toast(QStringLiteral("错误:") + QString::fromUtf8(error.what()));
    }
    remember();
    Q_EMIT changed();
}

QString QuickGenerateController::unescapeReplacement(const QString& text) {
    QString out;
    out.reserve(text.size());
    const auto hex = [&text](qsizetype from, int count) -> std::optional<char32_t> {
        // mid() would quietly return fewer digits at the end of the text, so the length is checked
        // first.
        if (from + count > text.size()) return std::nullopt;
        bool ok = false;
        const uint value = text.mid(from, count).toUInt(&ok, 16);
        return ok ? std::optional(char32_t(value)) : std::nullopt;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and stays.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        switch (next.unicode()) {
            case 'n': out += u'\n'; break;
            case 't': out += u'\t'; break;
            case 'r': out += u'\r'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'v': out += u'\v'; break;
            case '0': out += QChar(0); break;
            case '\n': break;  // a continued line
            case 'x':
                // "\x41" becomes "A". Without two hex digits only the backslash is lost.
                if (const auto code = hex(i + 1, 2)) {
                    out += QChar(char16_t(*code));
                    i += 2;
                } else {
                    out += next;
                }
                break;
            case 'u':
                if (i + 1 < text.size() && text[i + 1] == u'{') {
                    const qsizetype close = text.indexOf(u'}', i + 2);
                    const auto code = close > 0 ? hex(i + 2, int(close - i - 2)) : std::nullopt;
                    if (code && *code <= 0x10FFFF) {
                        out += QString::fromUcs4(&*code, 1);
                        // The loop's own increment then steps past the brace.
                        i = close;
                        break;
                    }
                } else if (const auto code = hex(i + 1, 4)) {
                    out += QChar(char16_t(*code));
                    i += 4;
                    break;
                }
                out += next;
                break;
            default: out += next;  // \\, \', \" and any other character stand for themselves
        }
    }
    return out;
}

// The replacement is unescaped before it is quoted; otherwise a typed \n would reach the script as
// a backslash and an n. For (\d), "a1" and "[$1]" the script returns "a[1]".
QString QuickGenerateController::replaceScript(const QString& regExp, const QString& data, const QString& replacement) {
    return QStringLiteral("(()=>{var reg = new RegExp(") + literal(regExp) + QStringLiteral(",'g');return ") +
           literal(data) + QStringLiteral(".replace(reg,") + literal(unescapeReplacement(replacement)) +
           QStringLiteral(")})()");
}

Task<> QuickGenerateController::replace() {
    try {
        const std::optional<QString> replaced = co_await evaluate(replaceScript(_regExp, _data, _replacement));
        if (replaced) _data = *replaced;
    } catch (const ScriptError& error) {
        Utils::toast(QStringLiteral("错误:") + QString::fromUtf8(error.what()));
    }
    remember();
    Q_EMIT changed();
}

// Empty text, an empty filter list and a parse error all end in the toast, the last with its own
// message. Callers store the result only on success, so a failure leaves the earlier filters and
// texts standing.
std::optional<ListFilters> QuickGenerateController::parseFilters() const {
    const QString text = QString(_data).remove(u'\r');
    QString problem = QStringLiteral("没有分类数据");
    if (!text.trimmed().isEmpty()) {
        try {
            Json object = Json::object();
            // The text goes in as one JSON string, and fromJson() turns it into filters.
            object["requestFilters"] = text.toStdString();
            ListFilters filters = ListFilters::fromJson(object);
            if (!filters.requestFilters.empty()) return filters;
        } catch (const std::exception& error) {
            problem = QString::fromUtf8(error.what());
        }
    }
    Utils::toast(QStringLiteral("生成失败!") + problem);  // and nothing changes
    return std::nullopt;
}

// With the switch on, the parsed filters are written as an array of objects; off, the data text
// itself is written as a string, without carriage returns.
QString QuickGenerateController::moreKeysText(const std::vector<RequestFilters>& filters, const QString& filterText,
                                              bool json) {
    Json object = Json::object();
    if (json) {
        Json list = Json::array();
        for (const RequestFilters& filter : filters) list.push_back(filter.toJson());
        object["requestFilters"] = std::move(list);
    } else {
        object["requestFilters"] = QString(filterText).remove(u'\r').toStdString();
    }
    return JsonText::dumpQ(object);
}

// The keys become destructured names: "area" and "year" give "let {area,year} = params.filters;".
// The url is a template literal, so "${area}" can be inserted into it.
QString QuickGenerateController::requestRule(const QStringList& keys) {
    return QStringLiteral("@js:\nlet {") + keys.join(u',') +
           QStringLiteral("} = params.filters;\nlet url = `/`;\nreturn {'url': url};\n");
}

void QuickGenerateController::generateMoreKeys() {
    std::optional<ListFilters> parsed = parseFilters();
    if (!parsed) return;
    _filters = std::move(parsed);
    _moreKeys = moreKeysText(_filters->requestFilters, _data, _json);
    remember();
    Q_EMIT changed();
}

void QuickGenerateController::clearMoreKeys() {
    _moreKeys.clear();
    // Without filters filterKeys() is empty, which also removes the view's key buttons.
    _filters.reset();
    remember();
    Q_EMIT changed();
}

void QuickGenerateController::generateRequestCode() {
    std::optional<ListFilters> parsed = parseFilters();
    if (!parsed) return;
    _filters = std::move(parsed);
    // The moreKeys are written again too, so that they and the rule come from the same filters.
    _moreKeys = moreKeysText(_filters->requestFilters, _data, _json);
    QStringList keys;
    for (const RequestFilters& filter : _filters->requestFilters) keys << filter.key.value_or(QStringLiteral("null"));
    _requestCode = requestRule(keys);
    remember();
    Q_EMIT changed();
}

// The filters stay, and with them the key buttons.
void QuickGenerateController::clearRequestCode() {
    _requestCode.clear();
    remember();
    Q_EMIT changed();
}
