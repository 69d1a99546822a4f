// The small shared components: seek bar, icon text, button menu, input formatter, reader keys and file rows.
#include "widget/controls.h"
#include "support/wait_until.h"
#include "widget/button_menu.h"
#include "widget/file_list.h"
#include "widget/icon_text.h"
#include "widget/raw_keyboard_event.h"
#include "widget/seek_bar.h"
#include "widget/text_input_formatter.h"

#include <gtest/gtest.h>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

// The three setters may be given values beyond the duration, and the getters still answer within
// it: with 10'000 set, both 12'000 and 20'000 read back as 10'000.
TEST(SeekBar, ValuesStayWithinTheDuration) {
    SeekBar bar;
    bar.resize(424, 48);
    bar.setDuration(10'000);
    bar.setPosition(12'000);
    bar.setBufferedPosition(20'000);
    EXPECT_EQ(bar.value(), 10'000);
    EXPECT_EQ(bar.bufferedValue(), 10'000);
    // Neither position is set again here, so a shorter duration alone has to bring both values
    // down. A negative duration counts as 0, which keeps the range from turning upside down.
    bar.setDuration(0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.bufferedValue(), 0);
    bar.setDuration(-5);
    EXPECT_EQ(bar.duration(), 0);
}

TEST(SeekBar, ReportsWholeMillisecondsAndTimeTexts) {
    const struct {
        double value;
        std::int64_t reported;
    } values[] = {{1234.5, 1235}, {1234.4, 1234}, {0.5, 1}, {0, 0}};
    // Halves go up, not to the nearest even number: rounding to even would turn 1234.5 into 1234
    // and 0.5 into 0.
    for (const auto& v : values) EXPECT_EQ(SeekBar::wholeMilliseconds(v.value), v.reported) << v.value;

    // Seconds are cut, not rounded: 187'900 ms is 3 min 7.9 s and reads 03:07. The hour appears
    // only once there is one and has no leading zero, while the minutes after it keep theirs.
    const struct {
        std::int64_t ms;
        const char* text;
    } texts[] = {{187'900, "03:07"}, {0, "00:00"}, {3'723'000, "1:02:03"}, {36'000'000, "10:00:00"}};
    SeekBar bar;
    for (const auto& t : texts) {
        // The position goes in before the duration on purpose. In the third pass 3'723'000 arrives
        // while the duration is still the 0 of the pass before, and it must read 1:02:03 once the
        // duration has grown. A position may therefore not be lost for lying beyond the duration
        // when it is set.
        bar.setPosition(t.ms);
        bar.setDuration(t.ms);
        EXPECT_EQ(bar.positionText(), QString::fromLatin1(t.text));
        EXPECT_EQ(bar.durationText(), QString::fromLatin1(t.text));
    }
}

TEST(SeekBar, TrackInsetUnlessCustom) {
    SeekBar bar;
    bar.resize(400, 48);
    EXPECT_GT(bar.trackRect().left(), 0);
    EXPECT_LT(bar.trackRect().right(), 400);
    // A custom track takes the whole width of the widget, from 0 over all 400 pixels. The drag
    // test below counts on this to turn pixels into milliseconds without an inset.
    bar.setCustomTrack(true);
    EXPECT_EQ(bar.trackRect().left(), 0);
    EXPECT_EQ(bar.trackRect().width(), 400);
}

TEST(SeekBar, DragFollowsThePointerAndReportsItsEndOnce) {
    SeekBar bar;
    bar.resize(400, 48);
    bar.setCustomTrack(true);  // 0.1 s a pixel
    bar.setDuration(40'000);
    bar.setPosition(1'000);
    bar.show();
    QSignalSpy changes(&bar, &SeekBar::changed);
    QSignalSpy ends(&bar, &SeekBar::changeEnded);
    // 40'000 ms over 400 pixels makes 100 ms a pixel, so the press at 100 stands for 10'000 and is
    // the first change reported; a press alone already moves the value.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 24));
    QTest::mouseMove(&bar, QPoint(200, 24));
    bar.setPosition(2'000);  // the player keeps reporting; the thumb stays with the pointer
    EXPECT_EQ(bar.value(), 20'000);
    // The pointer was last seen at 200, so the end value of 30'000 can only come from the place of
    // the release itself.
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(300, 24));
    // Only a lower bound: the press and the move must each report, and whether the release adds a
    // change of its own is left open. The end, by contrast, has to come exactly once.
    ASSERT_GE(changes.size(), 2);
    EXPECT_EQ(changes.first().first().value<std::int64_t>(), 10'000);
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends.first().first().value<std::int64_t>(), 30'000);
    // The drag is over although the bar still shows its result. The held value is thus something
    // apart from the drag value, and the next setPosition replaces it.
    EXPECT_FALSE(bar.dragValue().has_value());
    EXPECT_EQ(bar.value(), 30'000);  // held where it was let go until the owner speaks again
    bar.setPosition(29'000);
    EXPECT_EQ(bar.value(), 29'000);
    // Beyond the ends the value stops at them.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(399, 24));
    QTest::mouseMove(&bar, QPoint(-50, 24));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(-50, 24));
    // The spy still holds the end of the first drag, hence the last entry. At 100 ms a pixel, -50
    // would be -5'000, which stops at 0.
    EXPECT_EQ(ends.last().first().value<std::int64_t>(), 0);
}

// The icon's own size wins over everything (30 against 18). Next, but only beside a text, comes
// the size set on the piece, then the style's size plus 1, then 16. Without a text the piece's
// size and style are passed over and the ambient size holds, as the fifth case shows with its
// unused 18.
TEST(IconText, IconSizes) {
    const struct {
        const char* text;
        std::optional<int> iconSize;
        std::optional<TextStyle> style;
        std::optional<int> ownSize;
        int drawn;
    } cases[] = {
        {"目录", 18, TextStyle::BodySmall, std::nullopt, 18},
        {"目录", std::nullopt, TextStyle::BodySmall, std::nullopt, 13},  // the style's 12 plus 1
        {"目录", std::nullopt, std::nullopt, std::nullopt, 16},
        {"目录", 18, TextStyle::BodySmall, 30, 30},
        {"", 18, TextStyle::BodySmall, std::nullopt, IconText::ambientIconSize},
        {"", std::nullopt, std::nullopt, 20, 20},
    };
    for (const auto& c : cases) {
        IconText piece({QStringLiteral("list"), c.ownSize, std::nullopt}, QString::fromUtf8(c.text),
                       IconText::Direction::Horizontal);
        piece.setIconSize(c.iconSize);
        piece.setTextStyle(c.style);
        EXPECT_EQ(piece.iconPixelSize(), c.drawn) << c.text << " " << c.iconSize.value_or(-1);
    }
}

TEST(IconText, ColourAndDirection) {
    IconText piece({QStringLiteral("list"), std::nullopt, std::nullopt}, QStringLiteral("目录"),
                   IconText::Direction::Vertical);
    piece.setTextStyle(TextStyle::Label, ColorRole::Primary);
    // The icon has no colour of its own here and so takes the one given with the text style. The
    // second piece names Error itself and keeps it against the same Primary.
    EXPECT_EQ(piece.iconColor(), Theme::color(ColorRole::Primary));
    const QSize vertical = piece.sizeHint();
    EXPECT_GT(vertical.height(), piece.iconPixelSize());  // the text stands on a line of its own
    IconText own({QStringLiteral("list"), std::nullopt, ColorRole::Error}, QStringLiteral("目录"),
                 IconText::Direction::Horizontal);
    own.setTextStyle(TextStyle::Label, ColorRole::Primary);
    EXPECT_EQ(own.iconColor(), Theme::color(ColorRole::Error));
    EXPECT_LT(own.sizeHint().height(), vertical.height());
    IconText padded({QStringLiteral("list"), std::nullopt, std::nullopt}, QString(), IconText::Direction::Horizontal);
    padded.setPadding(QMargins(4, 4, 4, 4));
    // With an empty text only the icon and the padding count: 32 less 4 on either side leaves 24,
    // with no gap kept for a text that is not there.
    EXPECT_EQ(padded.sizeHint(), QSize(32, 32));
}

TEST(ButtonMenu, EntriesDividersAndAnchor) {
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(50, 60, 40, 40);
    window.show();
    // No entries means no menu at all, so callers have to expect a null result.
    EXPECT_EQ(showButtonMenu(anchor, {}), nullptr);

    int chosen = 0;
    // The title "-" alone makes a divider, even where the entry also brings a handler. The
    // handlers hold `chosen` by reference, so it has to live as long as the menu can call them.
    QMenu* menu = showButtonMenu(anchor, {
                                             {QStringLiteral("背景"), [&] { ++chosen; }, {}, QStringLiteral("image")},
                                             {QStringLiteral("-"), [&] { chosen += 100; }, QStringLiteral("x"), {}},
                                             {QStringLiteral("无操作"), {}, {}, {}},
                                         });
    ASSERT_TRUE(menu);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[0]->isSeparator());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("无操作"));
    // The menu opens at the lower left corner of its anchor: (0, 40) is the first point below a
    // widget 40 pixels high.
    EXPECT_EQ(menu->pos(), anchor->mapToGlobal(QPoint(0, 40)));
    // An entry without a handler can be triggered like any other and simply does nothing.
    actions[2]->trigger();
    EXPECT_EQ(chosen, 0);
    actions[0]->trigger();
    EXPECT_EQ(chosen, 1);
    menu->close();
}

TEST(TextInputFormatter, EditsThatTheirPatternRefuses) {
    const struct {
        const char* pattern;
        const char* text;
        bool accepted;
    } cases[] = {
        {"^\\d{0,2}$", "12", true},
        {"^\\d{0,2}$", "123", false},
        {"^\\d{0,2}$", "", true},
        {"^\\d?(\\.\\d?)?$", "1", true},
        {"^\\d?(\\.\\d?)?$", "1.5", true},
        {"^\\d?(\\.\\d?)?$", "1.", true},
        {"^\\d?(\\.\\d?)?$", "1.55", false},
        {"^\\d?(\\.\\d?)?$", "12", false},
        {"^(0|1|2|3|4)?$", "4", true},
        {"^(0|1|2|3|4)?$", "5", false},
        {"\\d", "页12", true},          // unanchored: a match anywhere
        {"^\\d{0,2}$", "１２", false},  // full-width digits are no digits here
    };
    // The expression is searched for in the text, not matched against the whole of it, so a
    // pattern limits a field only if it brings its own ^ and $. Patterns for fields also have to
    // accept the empty text and half-typed values such as "1.", because every step of the typing
    // is tested.
    for (const auto& c : cases)
        EXPECT_EQ(TextInputFormatterRegExp(QString::fromUtf8(c.pattern)).accepts(QString::fromUtf8(c.text)), c.accepted)
            << c.pattern << " " << c.text;

    QLineEdit field;
    // The field is the validator's parent and deletes it; setValidator itself takes no ownership.
    field.setValidator(new TextInputFormatterRegExp(QStringLiteral("^\\d{0,2}$"), &field));
    field.show();
    QTest::keyClicks(&field, QStringLiteral("12"));
    field.setCursorPosition(1);
    // With the caret after the 1 this would make "132", three digits against the two allowed, so
    // the key is refused as a whole.
    QTest::keyClick(&field, Qt::Key_3);
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    EXPECT_EQ(field.cursorPosition(), 1);  // the caret does not move
    QTest::keyClick(&field, Qt::Key_End);
    // Deleting is tested by the pattern too: "1" and then the empty text both pass {0,2}. A
    // pattern that wanted at least one digit would not let the last one go.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QString());
}

TEST(RawKeyboardKey, KeysByQtCode) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<RawKeyboardKey> raw;
    } cases[] = {
        {Qt::Key_Return, {}, RawKeyboardKey::enter},
        {Qt::Key_Enter, Qt::KeypadModifier, RawKeyboardKey::enter},
        {Qt::Key_Escape, {}, RawKeyboardKey::esc},
        {Qt::Key_Space, {}, RawKeyboardKey::space},
        {Qt::Key_Left, {}, RawKeyboardKey::left},
        {Qt::Key_Up, {}, RawKeyboardKey::top},
        {Qt::Key_Right, Qt::ShiftModifier, RawKeyboardKey::right},
        {Qt::Key_Down, {}, RawKeyboardKey::bottom},
        {Qt::Key_Plus, Qt::KeypadModifier, RawKeyboardKey::inc},
        {Qt::Key_Equal, {}, RawKeyboardKey::inc},
        {Qt::Key_Plus, Qt::ShiftModifier, RawKeyboardKey::inc},
        {Qt::Key_Minus, Qt::KeypadModifier, RawKeyboardKey::dec},
        {Qt::Key_Minus, {}, RawKeyboardKey::dec},
        {Qt::Key_Underscore, Qt::ShiftModifier, RawKeyboardKey::dec},
        {Qt::Key_Menu, {}, RawKeyboardKey::menu},
        {Qt::Key_MediaNext, {}, RawKeyboardKey::playNext},
        {Qt::Key_MediaPrevious, {}, RawKeyboardKey::playBack},
        {Qt::Key_MediaTogglePlayPause, {}, RawKeyboardKey::playOrPause},
        {Qt::Key_PageUp, {}, std::nullopt},
        {Qt::Key_A, Qt::ControlModifier, std::nullopt},
    };
    // Keypad and shift variants fall together on one reader key, and the unshifted = counts as
    // plus, so that it works without Shift. Keys without a meaning for the reader give nullopt.
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(getRawKey(event), c.raw) << std::hex << c.key;
    }
}

TEST(FileList, TheMenuButtonOpensTheMenuAlsoWhereARowClickDoesSomethingElse) {
    QStringListModel files(QStringList{QStringLiteral("2024-03-05\n备份日期:2024-03-05 14:07:09.123\n文件大小:1KB")});
    QListView list;
    list.resize(420, 300);
    std::vector<int> menus, clicks;
    // The menu callback comes before the click callback. Both take the row first, so a mix-up
    // would show only in which list fills.
    setUpFileList(
        &list, &files, [&](int row, const QPoint&) { menus.push_back(row); }, [&](int row) { clicks.push_back(row); });
    list.show();
    // The geometry is read after show(), and the clicks are placed relative to it: 80 pixels from
    // the left lies in the text, 20 from the right on the menu button.
    const QRect row = list.visualRect(files.index(0));
    ASSERT_GE(row.height(), 60) << "three lines of text";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(row.left() + 80, row.center().y()));
    EXPECT_EQ(clicks, std::vector{0});
    EXPECT_TRUE(menus.empty());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 20, row.center().y()));
    EXPECT_EQ(menus, std::vector{0});
    // Still one click: the press on the menu button must not reach the row as well.
    EXPECT_EQ(clicks.size(), 1u);
}

// A chip that is chosen grows by its check mark, also in a row laid out before: its label is never cut.
TEST(Chip, AChosenChipGrowsToHoldItsCheckMark) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    // A button group is exclusive by default, so choosing one chip also clears the other, which
    // then has to shrink.
    QButtonGroup group;
    auto* scroll = new Chip(u"滚动"_qs, &row);
    auto* pages = new Chip(u"翻页"_qs, &row);
    scroll->setChecked(true);
    for (Chip* chip : {scroll, pages}) {
        group.addButton(chip);
        layout->addWidget(chip);
    }
    // The stretch takes up the spare width, so the chips stay at the width they ask for and a
    // difference between them can be seen.
    layout->addStretch();
    row.resize(420, 48);
    row.show();
    QCoreApplication::processEvents();
    pages->click();
    // The new size hint reaches the layout through a posted event; without this turn the widths
    // below would still be those of the first layout.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pages->isChecked());
    EXPECT_GE(pages->width(), pages->sizeHint().width());
    // Both labels are two full-width characters, so it is the check mark that makes the
    // difference.
    EXPECT_LT(scroll->width(), pages->width()) << "the chip that was chosen gives its mark's room back";
}
