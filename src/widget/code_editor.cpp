/*
 * Loads text into a QPlainTextEdit in slices and colours only the blocks near the screen. setText
 * cuts the source into pieces, insertSlice adds them as blocks on timer turns, and text() joins
 * them again. Scanner colours one block at a time, starting from the state in which the block
 * before it ended. BlockData, attached to each block, keeps that end state together with the block
 * revision and colour epoch it was computed for, so colourVisible can skip blocks that are up to
 * date.
 */
#include "widget/code_editor.h"

#include "widget/theme.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <array>

namespace {

// Eight kinds share four colours: Key, Keyword and Tag look alike, and so do Number, Literal and
// Attribute.
enum class Token { Key, String, Number, Literal, Keyword, Comment, Tag, Attribute };

QColor colourOf(Token token) {
    switch (token) {
        case Token::Key:
        case Token::Keyword:
        case Token::Tag: return Theme::color(ColorRole::Primary);
        case Token::String: return Theme::color(ColorRole::Tertiary);
        case Token::Number:
        case Token::Literal:
        case Token::Attribute: return Theme::color(ColorRole::Secondary);
        case Token::Comment: return Theme::color(ColorRole::Outline);
    }
    return Theme::color(ColorRole::OnSurface);
}

// Where a line ends inside a construct that goes on in the next one.
enum State : int { Normal = 0, BlockComment, Template, DoubleQuoted, SingleQuoted, InTag, TagDoubleQuoted };

// Scans a single block from left to right. The view passed in must outlive the scanner, since no
// copy of the text is made. scan() returns the state to hand to the next block.
class Scanner {
public:
    Scanner(QStringView text, int state) : _text(text), _state(state) {}

    QList<QTextLayout::FormatRange> formats;

    int scan(CodeLanguage language) {
        switch (language) {
            case CodeLanguage::Json: json(); break;
            case CodeLanguage::JavaScript: javaScript(); break;
            case CodeLanguage::Html: html(); break;
            case CodeLanguage::Plain: break;
        }
        return _state;
    }

private:
    // Past the end this gives a null character, so callers can look ahead without a bounds check.
    QChar at(qsizetype i) const { return i < _text.size() ? _text[i] : QChar(); }
    void add(qsizetype start, qsizetype end, Token token) {
        // Empty runs are dropped, for example when a string carried over from the line before
        // meets an empty line.
        if (end <= start) return;
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(end - start);
        range.format.setForeground(colourOf(token));
        formats.append(range);
    }
    // The end of a quoted run from `i` (after the opening quote); the state stays `open` when the line ends first.
    qsizetype quoted(qsizetype i, QChar quote, int open) {
        while (i < _text.size()) {
            if (_text[i] == u'\\') {
                // Skips the escaped character, so `\"` does not end the string. A backslash at the
                // very end moves `i` past the text; the return below the loop then gives the
                // text's size, not `i`.
                i += 2;
                continue;
            }
            if (_text[i] == quote) {
                _state = Normal;
                return i + 1;
            }
            ++i;
        }
        // Strings of every kind carry on into the next block. This also keeps the colour of a
        // string whose long line was cut into several blocks.
        _state = open;
        return _text.size();
    }
    // Finds the closing mark `end` from `i` on. The run includes the mark and leaves state
    // `after`; without a mark the run takes the rest of the line and leaves state `open`.
    qsizetype until(qsizetype i, QStringView end, int open, int after) {
        const qsizetype found = _text.indexOf(end, i);
        if (found < 0) {
            _state = open;
            return _text.size();
        }
        _state = after;
        return found + end.size();
    }
    qsizetype number(qsizetype i) const {
        // Deliberately loose: letters, dots and signs all belong to the run, so `0xFF` and `1e-5`
        // are each coloured whole.
        while (i < _text.size() &&
               (_text[i].isLetterOrNumber() || _text[i] == u'.' || _text[i] == u'-' || _text[i] == u'+'))
            ++i;
        return i;
    }
    qsizetype word(qsizetype i) const {
        while (i < _text.size() && (_text[i].isLetterOrNumber() || _text[i] == u'_' || _text[i] == u'$')) ++i;
        return i;
    }
    // A minus counts only directly before a digit.
    static bool startsNumber(QChar c, QChar next) { return c.isDigit() || (c == u'-' && next.isDigit()); }

    void json() {
        qsizetype i = 0;
        if (_state == DoubleQuoted) add(0, i = quoted(0, u'"', DoubleQuoted), Token::String);
        while (i < _text.size()) {
            const QChar c = _text[i];
            if (c == u'"') {
                const qsizetype end = quoted(i + 1, u'"', DoubleQuoted);
                // A string is a key when a colon follows, with or without spaces. In `"a" : 1` the
                // string ends at 3, the space is skipped, and the colon at 4 makes it a Key.
                qsizetype next = end;
                while (next < _text.size() && _text[next].isSpace()) ++next;
                add(i, end, at(next) == u':' ? Token::Key : Token::String);
                i = end;
            } else if (startsNumber(c, at(i + 1))) {
                const qsizetype end = number(i + 1);
                add(i, end, Token::Number);
                i = end;
            } else if (c.isLetter()) {
                const qsizetype end = word(i);
                const QStringView name = _text.mid(i, end - i);
                // Other words are stepped over whole and stay uncoloured, so `nullable` does not
                // light up its first four letters.
                if (name == u"true" || name == u"false" || name == u"null") add(i, end, Token::Literal);
                i = end;
            } else {
                ++i;
            }
        }
    }

    static bool isKeyword(QStringView name) {
        static const std::array<QStringView, 36> keywords = {
            u"async",   u"await",     u"break",  u"case",   u"catch",  u"class",      u"const", u"continue",
            u"default", u"delete",    u"do",     u"else",   u"export", u"extends",    u"false", u"finally",
            u"for",     u"function",  u"if",     u"import", u"in",     u"instanceof", u"let",   u"new",
            u"null",    u"of",        u"return", u"switch", u"this",   u"throw",      u"true",  u"try",
            u"typeof",  u"undefined", u"var",    u"while"};
        return std::find(keywords.begin(), keywords.end(), name) != keywords.end();
    }

    void javaScript() {
        qsizetype i = 0;
        // First finishes what the line before left open; `i` then stands just after it, or at the
        // end of the line if it is still open.
        switch (_state) {
            case BlockComment: add(0, i = until(0, u"*/", BlockComment, Normal), Token::Comment); break;
            case Template: add(0, i = quoted(0, u'`', Template), Token::String); break;
            case DoubleQuoted: add(0, i = quoted(0, u'"', DoubleQuoted), Token::String); break;
            case SingleQuoted: add(0, i = quoted(0, u'\'', SingleQuoted), Token::String); break;
            // States that JavaScript does not use count as normal code.
            default: _state = Normal;
        }
        while (i < _text.size()) {
            const QChar c = _text[i];
            qsizetype end = i + 1;
            if (c == u'/' && at(i + 1) == u'/') {
                add(i, end = _text.size(), Token::Comment);
            } else if (c == u'/' && at(i + 1) == u'*') {
                add(i, end = until(i + 2, u"*/", BlockComment, Normal), Token::Comment);
            } else if (c == u'"' || c == u'\'' || c == u'`') {
                const int open = c == u'"' ? DoubleQuoted : c == u'\'' ? SingleQuoted : Template;
                add(i, end = quoted(i + 1, c, open), Token::String);
            } else if (c.isDigit()) {
                add(i, end = number(i + 1), Token::Number);
            } else if (c.isLetter() || c == u'_' || c == u'$') {
                end = word(i);
                // The whole word is compared, so `format` is not taken for `for`.
                if (isKeyword(_text.mid(i, end - i))) add(i, end, Token::Keyword);
            }
            i = end;
        }
    }

    void html() {
        qsizetype i = 0;
        if (_state == BlockComment) add(0, i = until(0, u"-->", BlockComment, Normal), Token::Comment);
        if (_state == TagDoubleQuoted) {
            add(0, i = quoted(0, u'"', TagDoubleQuoted), Token::String);
            // quoted() leaves Normal at the closing quote, but the value sits inside a tag that is
            // still open, so the state goes back to InTag. The same happens after a quoted value
            // below.
            if (_state == Normal) _state = InTag;
        }
        while (i < _text.size()) {
            const QChar c = _text[i];
            qsizetype end = i + 1;
            if (_state == InTag) {
                if (c == u'>') {
                    add(i, end, Token::Tag);
                    _state = Normal;
                } else if (c == u'"' || c == u'\'') {
                    add(i, end = quoted(i + 1, c, TagDoubleQuoted), Token::String);
                    if (_state == Normal) _state = InTag;
                } else if (c.isLetter()) {
                    add(i, end = word(i + 1), Token::Attribute);
                }
            } else if (_text.mid(i).startsWith(u"<!--")) {
                // Tested before the tag case, which would also accept `<!`.
                add(i, end = until(i + 4, u"-->", BlockComment, Normal), Token::Comment);
            } else if (c == u'<' && (at(i + 1).isLetter() || at(i + 1) == u'/' || at(i + 1) == u'!')) {
                // The character after `<` is taken unseen, since the condition has already
                // accepted it. That makes `</div` and `<div` one run each, while a `<` before a
                // space stays plain text.
                end = word(i + 2);
                add(i, end, Token::Tag);
                _state = InTag;
            }
            i = end;
        }
    }

    QStringView _text;
    int _state;
};

// What a block remembers: whether it continues the line before, and the colouring it last got.
class BlockData : public QTextBlockUserData {
public:
    // Set only by insertSlice, for the second and later pieces of a cut line; text() relies on it
    // to leave out the line break.
    bool continuation = false;
    int revision = -1;
    // The editor's epoch starts at 0 and grows, so -1 never matches and forces a scan.
    int epoch = -1;
    int endState = Normal;
};

// The cast holds only as long as BlockData is the one kind of user data attached to these blocks.
// The result is null for a block that has none yet.
BlockData* dataOf(const QTextBlock& block) { return static_cast<BlockData*>(block.userData()); }

// How many blocks before the first one on screen may be coloured to learn its starting state.
constexpr int lookBehind = 16;

}  // namespace

CodeEditor::CodeEditor(CodeLanguage language, QWidget* parent) : QPlainTextEdit(parent), _language(language) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont body = Theme::font(TextStyle::Body);
    // A font sized in points reports a pixel size of -1, so the size is copied in whichever unit
    // was set.
    if (body.pixelSize() > 0)
        mono.setPixelSize(body.pixelSize());
    else
        mono.setPointSizeF(body.pointSizeF());
    setFont(mono);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabStopDistance(QFontMetricsF(mono).horizontalAdvance(u' ') * 2);
    document()->setDocumentMargin(Theme::unit);

    // Fires once per event-loop turn until insertSlice stops it, which lets input and painting in
    // between slices.
    _slices.setInterval(0);
    connect(&_slices, &QTimer::timeout, this, &CodeEditor::insertSlice);
    // A single shot with no delay merges many requests from one turn into one pass.
    _colouring.setSingleShot(true);
    _colouring.setInterval(0);
    connect(&_colouring, &QTimer::timeout, this, &CodeEditor::colourVisible);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CodeEditor::colourVisible);
    connect(document(), &QTextDocument::contentsChanged, this, &CodeEditor::scheduleColouring);
    // Scrolling by the cursor or by relayout moves the view without always moving the scroll bar.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        if (dy != 0) scheduleColouring();
    });
    connect(&Theme::instance(), &Theme::changed, this, &CodeEditor::recolourAll);
}

void CodeEditor::setLanguage(CodeLanguage language) {
    if (_language == language) return;
    _language = language;
    recolourAll();
}

void CodeEditor::setText(const QString& text) {
    // Ends a load still under way; its pieces are offsets into the old source and mean nothing in
    // the new one.
    _slices.stop();
    _source = text;
    _pieces.clear();
    _pending = 0;
    qsizetype start = 0;
    // The `<=` gives a trailing newline its empty last line, and an empty text one empty piece, so
    // at least one piece exists.
    while (start <= _source.size()) {
        qsizetype end = _source.indexOf(u'\n', start);
        if (end < 0) end = _source.size();
        bool continuation = false;
        // The second condition lets an empty line through once. A line of 4500 characters becomes
        // pieces of 2000, 2000 and 500, the last two marked as continuations; one of exactly 2000
        // stays whole.
        for (qsizetype at = start; at < end || at == start; at += maxLineLength) {
            _pieces.push_back({at, std::min<qsizetype>(maxLineLength, end - at), continuation});
            continuation = true;
            if (end - at <= maxLineLength) break;
        }
        start = end + 1;
    }
    // Turning undo off drops the old history and keeps the slices out of the new one. insertSlice
    // turns it on again after the last.
    document()->setUndoRedoEnabled(false);
    document()->clear();
    // The first slice goes in at once, so a short text is fully loaded when setText returns.
    insertSlice();
    if (isLoading()) _slices.start();
}

void CodeEditor::insertSlice() {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    qsizetype budget = sliceLength;
    const int firstBlock = document()->blockCount() - 1;
    const size_t firstPiece = _pending;
    QString chunk;
    while (_pending < _pieces.size() && budget > 0) {
        const Piece& piece = _pieces[_pending];
        if (_pending > 0) chunk += u'\n';
        chunk += QStringView(_source).mid(piece.start, piece.length);
        // Counts the line break too, so empty lines also use up the budget. The last piece may
        // overrun it, by at most about one maxLineLength.
        budget -= piece.length + 1;
        ++_pending;
    }
    _largestSlice = std::max(_largestSlice, int(chunk.size()));
    cursor.insertText(chunk);
    // A later slice begins with the line break that ends the block before it.
    QTextBlock block = document()->findBlockByNumber(firstPiece > 0 ? firstBlock + 1 : firstBlock);
    // Pieces and new blocks run in step, one each, so walking both together gives every block the
    // flag of its piece.
    for (size_t piece = firstPiece; piece < _pending && block.isValid(); ++piece, block = block.next()) {
        auto* data = new BlockData;
        data->continuation = _pieces[piece].continuation;
        block.setUserData(data);
    }
    if (isLoading()) return;
    _slices.stop();
    document()->setUndoRedoEnabled(true);
    document()->setModified(false);
    // Taken after the last insertion, so text() can tell an untouched document from an edited one.
    _loadedRevision = document()->revision();
    moveCursor(QTextCursor::Start);
    colourVisible();
    Q_EMIT loaded();
}

QString CodeEditor::text() const {
    // While loading, the document holds only part of the text, so the source is returned. An
    // unedited document returns it too, without walking the blocks.
    if (isLoading() || document()->revision() == _loadedRevision) return _source;
    QString out;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const BlockData* data = dataOf(block);
        // A block without data counts as a line of its own.
        if (block != document()->begin() && !(data && data->continuation)) out += u'\n';
        out += block.text();
    }
    return out;
}

void CodeEditor::scheduleColouring() {
    if (!_colouring.isActive()) _colouring.start();
}

void CodeEditor::recolourAll() {
    // Makes the cached colouring of every block stale at once. Only those near the screen are
    // scanned now, the others when they scroll into view.
    ++_colourEpoch;
    colourVisible();
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    scheduleColouring();
}

void CodeEditor::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    colourVisible();
}

void CodeEditor::colourVisible() {
    QTextBlock first = firstVisibleBlock();
    if (!first.isValid()) return;
    // With block 100 first on screen, the pass starts at block 84 and takes its state from block
    // 83, if that one was coloured in this epoch. Otherwise it assumes Normal, which bounds the
    // work after a jump into a long text.
    for (int i = 0; i < lookBehind && first.previous().isValid(); ++i) first = first.previous();
    const qreal bottom = viewport()->height();
    QTextBlock block = first;
    int state = Normal;
    if (const BlockData* before = dataOf(block.previous()); before && before->epoch == _colourEpoch)
        state = before->endState;
    bool reachedScreen = false;
    while (block.isValid()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (block == firstVisibleBlock()) reachedScreen = true;
        if (reachedScreen && box.top() > bottom) break;
        auto* data = dataOf(block);
        if (!data) {
            data = new BlockData;
            block.setUserData(data);
        }
        // Neither the text nor the epoch has moved on, so the stored end state is passed along
        // without a scan.
        if (data->revision == block.revision() && data->epoch == _colourEpoch) {
            state = data->endState;
            block = block.next();
            continue;
        }
        const QString text = block.text();
        Scanner scanner(text, state);
        state = scanner.scan(_language);
        _coloured += text.size();
        const bool changedState = data->epoch == _colourEpoch && data->endState != state;
        data->revision = block.revision();
        data->epoch = _colourEpoch;
        data->endState = state;
        // A block that had no colours and gets none is left alone, which spares a needless layout.
        if (!scanner.formats.isEmpty() || !block.layout()->formats().isEmpty()) {
            block.layout()->setFormats(scanner.formats);
            document()->markContentsDirty(block.position(), block.length());
        }
        block = block.next();
        // An edit that opened or closed a comment or string changes how the next block starts.
        if (changedState && block.isValid())
            if (auto* next = dataOf(block)) next->epoch = -1;
    }
}
