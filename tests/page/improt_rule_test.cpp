/*
 * Drives the rule import in two forms, a dialog that is handed parsed JSON and a page that
 * downloads rule files over HTTP, and checks the toasts shown and the rows stored. The tests stand
 * on RulePages, whose toast list and stored() they read after the import. Importing is
 * asynchronous, so the task is run to its end with runTask() before the outcome is looked at, and
 * a dialog that closes itself needs a further settle().
 */
#include "page/rules/improt_rule_dialog.h"
#include "page/rules/improt_rule_page.h"

#include "companion/rust_lib.h"
#include "database/store_fixture.h"
#include "exchange/rule_file.h"
#include "rules_fixture.h"
#include "support/loopback_server.h"

#include <QApplication>
#include <QListView>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

// Adds a parent window to RulePages for the dialog to open over. The network test at the end uses
// RulePages directly, as its page needs no such window.
class ImportDialog : public RulePages {
protected:
    ImportDialog() { window.resize(800, 600); }

    static Json source(std::vector<SiteRule> rules) { return SiteRuleManage::sourceObject(rules); }
    // Handling one event can post another, hence several rounds. processEvents() on its own can
    // leave an object that called deleteLater() alive, so the deferred deletes are delivered by
    // hand at the end; without that a QPointer to a closed dialog could still be set.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QWidget window;
};

}  // namespace

TEST_F(ImportDialog, AValueWithoutRulesOpensNoDialog) {
    // Each text is valid JSON yet holds no rule: an empty array, an empty object, a bare string
    // and an object whose value is no rule. Each one gives null and one toast, which makes four
    // equal messages.
    for (const char* text : {"[]", "{}", "\"x\"", R"({"a":"not a rule"})"})
        EXPECT_EQ(ImprotRuleDialog::open(&window, JsonText::parse(QString::fromUtf8(text))), nullptr) << text;
    EXPECT_EQ(toasts.messages, QStringList(4, QStringLiteral("格式不对")));
}

TEST_F(ImportDialog, NothingIsChosenAtFirstAndOnlyTheChosenAreStored) {
    // A QPointer turns null when the dialog is destroyed, so the check after the import can tell a
    // closed dialog from an open one.
    QPointer<ImprotRuleDialog> dialog =
        ImprotRuleDialog::open(&window, source({make({.name = "一"}), make({.name = "二"}), make({.name = "三"})}));
    ASSERT_TRUE(dialog);
    ImprotRuleDialogController* controller = dialog->controller();
    EXPECT_EQ(controller->rules().size(), 3u);
    EXPECT_FALSE(controller->isSelected(0) || controller->isSelected(1) || controller->isSelected(2));

    // A click on a row flips its rule; "反选" flips every one.
    window.show();
    QListView* list = dialog->list();
    // An item view takes its mouse events on the viewport, and visualRect() is in viewport
    // coordinates. The window is shown first so that the row has a real place to click on.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_TRUE(controller->isSelected(1));
    controller->selectReverse();
    // Only row 1 was chosen, so the flip leaves rows 0 and 2: the two rules counted in the toast
    // and in the store.
    EXPECT_TRUE(controller->isSelected(0) && !controller->isSelected(1) && controller->isSelected(2));

    runTask(dialog->improt());
    settle();
    EXPECT_FALSE(dialog) << "the dialog closes once the rules are stored";
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("成功导入2条")});
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(ImportDialog, ImportingNothingReportsNaughtAndTheSameSiteIdCountsOnce) {
    ImprotRuleDialog* empty = ImprotRuleDialog::open(&window, source({make({.name = "一"})}));
    // With no rule chosen the import still succeeds and reports 0 instead of an error.
    runTask(empty->improt());
    SiteRule later = make({.name = "一"});
    later.desc = QStringLiteral("后来的");
    // Two chosen rules with one site id count as one, and the later in the list wins, as the
    // stored description shows.
    ImprotRuleDialog* twice = ImprotRuleDialog::open(&window, source({make({.name = "一"}), later}));
    twice->controller()->selectAll();
    runTask(twice->improt());
    EXPECT_EQ(toasts.messages, (QStringList{QStringLiteral("成功导入0条"), QStringLiteral("成功导入1条")}));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().front().desc, QStringLiteral("后来的"));
}

TEST_F(ImportDialog, AFailedWriteKeepsTheDialogOpen) {
    QPointer<ImprotRuleDialog> dialog = ImprotRuleDialog::open(&window, source({make({.name = "一"})}));
    breakWrites("SiteRule");
    dialog->controller()->selectAll();
    runTask(dialog->improt());
    // Gives a dialog that closed by mistake the time to vanish before the pointer is checked.
    settle();
    EXPECT_TRUE(dialog);
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("导入失败")});
    EXPECT_TRUE(stored().empty());
}

TEST_F(RulePages, TheNetworkImportCountsWhatItStoredAndNamesTheFirstFailure) {
    // The library is one instance for the whole process, so an earlier test may have initialised
    // it already.
    if (!RustLib::instance().isInitialised()) runTask(RustLib::instance().init());
    LoopbackServer server;
    const QByteArray file = RuleFile::write(SiteRuleManage::sourceObject({make({.name = "甲"}), make({.name = "乙"})}),
                                            RuleFile::Form::Header);
    server.routes().Get("/rules.kvz", [file](const httplib::Request&, httplib::Response& response) {
        response.set_content(file.toStdString(), "application/octet-stream");
    });
    server.routes().Get("/missing.kvz", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content("<html>服务器错误</html>", "text/html");
    });
    server.start();
    ImprotRulePage page;
    runTask(page.controller()->import(QStringLiteral("没有链接")));
    // Two addresses, one on each line, with the failing one first: its failure does not stop the
    // second from being stored. That gives one error and one total, three toasts with the count of
    // 0 from the text without a link.
    runTask(page.controller()->import(server.url(QStringLiteral("/missing.kvz")) + QStringLiteral("\n") +
                                      server.url(QStringLiteral("/rules.kvz"))));
    ASSERT_EQ(toasts.messages.size(), 3);
    EXPECT_EQ(toasts.messages[0], QStringLiteral("共导入0条规则"));
    EXPECT_EQ(toasts.messages[1], QStringLiteral("错误:状态码:500"));
    EXPECT_EQ(toasts.messages[2], QStringLiteral("共导入2条规则"));
    EXPECT_EQ(stored().size(), 2u);
    // The failed download has to be taken off the running count as well as the one that worked.
    EXPECT_EQ(page.controller()->running(), 0);

    // An address that does not answer: the failure in the words of a request failure, and no count.
    toasts.messages.clear();
    runTask(page.controller()->import(QStringLiteral("http://127.0.0.1:1/rules.kvz")));
    ASSERT_EQ(toasts.messages.size(), 1) << toasts.messages.join(u'|').toStdString();
    EXPECT_TRUE(toasts.messages[0].startsWith(u"错误:连接出错!"_qs)) << toasts.messages[0].toStdString();
}
