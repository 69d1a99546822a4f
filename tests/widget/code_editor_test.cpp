// The code view: colours by language and theme, long lines shown in pieces and read back whole, and a
// response of 5 MB on one line entering without holding the event loop.
#include "widget/code_editor.h"
#include "support/wait_until.h"
#include "widget/theme.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

namespace {

// The colour of the character at `column` of line `line`; none when it has no colour of its own.
std::optional<QColor> colourAt(const CodeEditor& editor, int line, int column) {
    const QTextBlock block = editor.document()->findBlockByNumber(line);
    for (const auto& range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length) return range.format.foreground().color();
    return std::nullopt;
}

struct Shown {
    explicit Shown(CodeLanguage language, const QString& text) : editor(language) {
        editor.resize(640, 400);
        editor.setText(text);
        editor.show();
        EXPECT_TRUE(waitUntil([&] { return !editor.isLoading(); }));
        settleEvents();
    }
    CodeEditor editor;
};

TEST(CodeEditor, ColoursEachLanguageInBothThemes) {
    const auto primary = [] { return Theme::color(ColorRole::Primary); };
    const auto string = [] { return Theme::color(ColorRole::Tertiary); };
    const auto other = [] { return Theme::color(ColorRole::Secondary); };
    const auto comment = [] { return Theme::color(ColorRole::Outline); };

    Shown json(CodeLanguage::Json, u"{\"title\": \"都市\",\n\t\"page\": 12, \"ok\": true}"_qs);
    EXPECT_EQ(colourAt(json.editor, 0, 2), primary());  // a key
    EXPECT_EQ(colourAt(json.editor, 0, 11), string());  // a value
    EXPECT_EQ(colourAt(json.editor, 1, 9), other());    // 12
    EXPECT_EQ(colourAt(json.editor, 1, 19), other());   // true
    EXPECT_FALSE(colourAt(json.editor, 0, 8));          // the colon

    Shown script(CodeLanguage::JavaScript, u"const a = 'x'; /* one\ntwo */ return a // end"_qs);
    EXPECT_EQ(colourAt(script.editor, 0, 1), primary());
    EXPECT_EQ(colourAt(script.editor, 0, 11), string());
    EXPECT_EQ(colourAt(script.editor, 1, 1), comment());  // the comment goes on in the next line
    EXPECT_EQ(colourAt(script.editor, 1, 8), primary());  // return
    EXPECT_EQ(colourAt(script.editor, 1, 20), comment());

    Shown html(CodeLanguage::Html, u"<div class=\"book\">书名<!-- note -->\n<a\n href='/x'>"_qs);
    EXPECT_EQ(colourAt(html.editor, 0, 1), primary());
    EXPECT_EQ(colourAt(html.editor, 0, 6), other());    // class
    EXPECT_EQ(colourAt(html.editor, 0, 13), string());  // "book"
    EXPECT_FALSE(colourAt(html.editor, 0, 18));         // text
    EXPECT_EQ(colourAt(html.editor, 0, 22), comment());
    EXPECT_EQ(colourAt(html.editor, 2, 2), other());  // an attribute on the next line of its tag

    const QColor light = *colourAt(json.editor, 0, 2);
    Theme::instance().setMode(ThemeMode::Dark);
    settleEvents();
    EXPECT_EQ(colourAt(json.editor, 0, 2), primary());
    EXPECT_NE(primary(), light);
    Theme::instance().setMode(ThemeMode::Light);
}

TEST(CodeEditor, LongLinesAreShownInPiecesAndReadBackWhole) {
    const QString line = QString(CodeEditor::maxLineLength * 2 + 10, u'x');
    const QString text = u"first\n"_qs + line + u"\nlast"_qs;
    Shown shown(CodeLanguage::Plain, text);
    EXPECT_EQ(shown.editor.document()->blockCount(), 5);
    EXPECT_EQ(shown.editor.text(), text);

    QTextCursor cursor(shown.editor.document()->findBlockByNumber(2));
    cursor.insertText(u"y"_qs);  // an edit inside the second piece of the long line
    QString edited = text;
    edited.insert(6 + CodeEditor::maxLineLength, u'y');
    EXPECT_EQ(shown.editor.text(), edited);
    EXPECT_FALSE(shown.editor.document()->isUndoAvailable() && shown.editor.document()->availableUndoSteps() > 1);

    shown.editor.setReadOnly(true);
    QTest::keyClicks(&shown.editor, u"zz"_qs);
    EXPECT_EQ(shown.editor.text(), edited);
}

TEST(CodeEditor, FiveMegabytesOnOneLineKeepTheEventLoopTurning) {
    QString huge;
    huge.reserve(5 * 1024 * 1024);
    huge += u"{\"list\": ["_qs;
    while (huge.size() < 5 * 1024 * 1024 - 20) huge += u"{\"title\": \"书名\", \"n\": 1}, "_qs;
    huge += u"{}]}"_qs;

    CodeEditor editor(CodeLanguage::Json);
    editor.resize(640, 400);
    editor.show();
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    editor.setText(huge);
    EXPECT_TRUE(editor.isLoading());
    EXPECT_TRUE(waitUntil([&] { return !editor.isLoading(); }, 60000));
    settleEvents();

    // The text entered in bounded slices with the event loop turning between them.
    const int slices = int(huge.size() / CodeEditor::sliceLength);
    EXPECT_LE(editor.largestSlice(), CodeEditor::sliceLength + CodeEditor::maxLineLength + 1);
    EXPECT_GE(turns, slices);
    // No line is longer than the cap, and only what is near the screen was coloured.
    const int blocks = editor.document()->blockCount();
    EXPECT_EQ(blocks, (huge.size() + CodeEditor::maxLineLength - 1) / CodeEditor::maxLineLength);
    EXPECT_GT(editor.colouredCharacters(), 0);
    EXPECT_LT(editor.colouredCharacters(), 40 * CodeEditor::maxLineLength);
    EXPECT_TRUE(colourAt(editor, 0, 2));

    // Scrolling to the end colours the end, not what lies between.
    const qint64 before = editor.colouredCharacters();
    editor.moveCursor(QTextCursor::End);
    settleEvents();
    EXPECT_LT(editor.colouredCharacters() - before, 40 * CodeEditor::maxLineLength);
    EXPECT_FALSE(editor.document()->lastBlock().layout()->formats().isEmpty());
    EXPECT_EQ(editor.text(), huge);
}

}  // namespace
