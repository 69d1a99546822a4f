// The rule field editor's checks and insertions, and the local import page from a file to the shelf.
#include "page/local_import/local_improt_page.h"
#include "page/rule_editor/edit_rule_input.h"

#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "database/favorite_item.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Each row feeds the static check a key and a text, then compares both the verdict and the toasts.
// There are two failure messages: "{a}" and a text of blanks do not parse, while "[]" and "null"
// parse but are not JSON objects. Only a truly empty text is let through. Keys are compared with
// their prefix, so "recommendRule.moreKeys" accepts "abc" although plain "moreKeys" would not.
TEST(FieldEditor, OnlyTheTwoJsonFieldsAreChecked) {
    ToastSpy toasts;
    const struct {
        const char* key;
        const char* text;
        bool valid;
        // Null means the row must raise no toast at all.
        const char* toast;
    } cases[] = {
        {"moreKeys", "", true, nullptr},
        {"moreKeys", "{}", true, nullptr},
        {"moreKeys", "[]", false, "格式检查错误!非JSON格式"},
        {"moreKeys", "{a}", false, "[FormatException] 格式检查错误"},
        {"moreKeys", "   ", false, "[FormatException] 格式检查错误"},
        {"siteRule.httpHeaders", "null", false, "格式检查错误!非JSON格式"},
        {"recommendRule.moreKeys", "abc", true, nullptr},
    };
    for (const auto& row : cases) {
        // The spy collects across rows, and the comparison below is with the whole list, so
        // leftovers would fail the next row.
        toasts.messages.clear();
        EXPECT_EQ(EditRuleInput::checkInputValid(QString::fromUtf8(row.key), QString::fromUtf8(row.text)), row.valid)
            << row.key << " " << row.text;
        EXPECT_EQ(toasts.messages, row.toast ? QStringList{QString::fromUtf8(row.toast)} : QStringList()) << row.text;
    }
    EXPECT_EQ(EditRuleInput::titleOf(QStringLiteral("moreKeys")), QStringLiteral("更多键"));
    EXPECT_EQ(EditRuleInput::titleOf(QStringLiteral("recommendRule.moreKeys")), QString());
}

// Covers the three states of an insertion: before the field had focus, over a selection, and the
// cursor afterwards.
TEST(FieldEditor, SnippetsReplaceTheSelectionAndLeaveTheCursorAfterThem) {
    EditRuleInput page(QStringLiteral("list"), QStringLiteral("abcdefg"));
    page.show();
    // Qt gives keyboard focus only to widgets of the active window, so setFocus below depends on
    // this.
    QApplication::setActiveWindow(&page);
    page.insert(QStringLiteral("#"));
    EXPECT_EQ(page.text(), QStringLiteral("abcdefg")) << "nothing goes in before the field had the focus";
    auto* field = page.findChild<QPlainTextEdit*>();
    field->setFocus(Qt::MouseFocusReason);
    // textCursor() returns a copy; the selection made on it counts only once setTextCursor hands
    // it back.
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(2);
    // The anchor stays at 2 while the position moves to 5, which selects "cde". Replacing that
    // with "#" gives "ab#fg" and leaves the cursor at 2 + 1 = 3.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    page.insert(QStringLiteral("#"));
    EXPECT_EQ(page.text(), QStringLiteral("ab#fg"));
    EXPECT_EQ(field->textCursor().position(), 3);
    EXPECT_FALSE(field->textCursor().hasSelection());
    // The first row holds the script and request snippets; a request template is JSON over several lines.
    const auto& rows = EditRuleInput::snippets();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 19u);
    EXPECT_EQ(rows[1].size(), 25u);
    EXPECT_TRUE(rows[0][6].value.startsWith(QStringLiteral("{\n    \"url\"")));
}

TEST(FieldEditor, AnEmptyFieldTakesSnippetsOnceFocusedAndEveryLabelShows) {
    EditRuleInput page(QStringLiteral("list"), QString());
    page.show();
    QApplication::setActiveWindow(&page);
    page.findChild<QPlainTextEdit*>()->setFocus(Qt::MouseFocusReason);
    QPushButton* ampersand = nullptr;
    // Qt reads a single "&" in a button text as a shortcut mark, so the label has to be "&&" while
    // the inserted value stays "&".
    for (auto* button : page.findChildren<QPushButton*>())
        if (button->text() == u"&&") ampersand = button;
    ASSERT_TRUE(ampersand) << "the \"&\" entry is drawn as its label, not as a shortcut mark";
    ampersand->click();
    EXPECT_EQ(page.text(), QStringLiteral("&"));
}

class LocalImport : public ::testing::Test {
protected:
    // Members are built before this body runs, so the scratch folders and the toast spy already
    // exist when the database is initialised.
    LocalImport() { runTask(DataBaseUtils::init()); }
    // Runs before the members are destroyed, so the database is let go while the folders still
    // exist.
    ~LocalImport() override { DataBaseUtils::setDatabase(nullptr); }
    ScratchFolders folders;
    ToastSpy toasts;
};

TEST_F(LocalImport, ABookIsReadEditedAndStored) {
    const QString path = QDir(folders.root()).filePath(QStringLiteral("风起.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The opening line and the two chapter headings make the three chapters expected below.
    file.write(QStringLiteral("序\n第一章 风起\n晨雾还没散开。\n第二章 云涌\n灯火一盏一盏亮起。").toUtf8());
    file.close();
    LocalImprotPage page(path, QStringLiteral("txt"));
    // The constructor returns before the book is read, so page.book() is dereferenced only after
    // this wait.
    ASSERT_TRUE(waitUntil([&] { return page.book().has_value(); }));
    EXPECT_EQ(page.book()->work.name, QStringLiteral("风起"));
    EXPECT_EQ(page.book()->work.chapterList().size(), 3u);
    // Authors are split at "|" and the blank part in the middle is dropped, which leaves two
    // names.
    page.apply(QStringLiteral("author"), QStringLiteral("林一苇| |苏清和"));
    page.apply(QStringLiteral("name"), QStringLiteral("风起云涌"));
    EXPECT_EQ(page.book()->work.author, (QStringList{u"林一苇"_qs, u"苏清和"_qs}));
    runTask(page.add());
    EXPECT_TRUE(toasts.messages.contains(u"添加完成"_qs));
    const auto shelf = FavoriteManage::list();
    ASSERT_EQ(shelf.size(), 1u);
    EXPECT_EQ(shelf.front().searchItem->name, QStringLiteral("风起云涌"));
    // The cache id is built from the file's path, so renaming the book above does not change where
    // its content is found.
    EXPECT_TRUE(CacheDataItemManage::getSync(CacheDataItem::idOf(u"localBook"_qs, path, 2)).has_value());

    // No such file is created; the type alone has to be refused.
    LocalImprotPage other(QDir(folders.root()).filePath(QStringLiteral("a.pdf")), QStringLiteral("pdf"));
    ASSERT_TRUE(waitUntil([&] { return toasts.messages.join(u' ').contains(u"不支持的文件类型"_qs); }));
    runTask(other.add());
    EXPECT_EQ(FavoriteManage::list().size(), 1u) << "nothing stored without a book";
}

}  // namespace
