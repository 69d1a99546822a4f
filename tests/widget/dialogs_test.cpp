// The wait dialog's delay and registry, the hint dialog's check, and where toasts stand.
#include "support/run_task.h"
#include "support/wait_until.h"
#include "utils/toast.h"
#include "widget/dialog.h"
#include "widget/hint_dialog.h"
#include "widget/navigator.h"
#include "widget/status_view.h"
#include "widget/toast_overlay.h"
#include "widget/wait_dialog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <list>
#include <set>

namespace {

// The flag is set only after the task has ended, through a plain pointer, so the flag has to
// outlive the wait. The task is a parameter and therefore lives in this coroutine's own frame.
Task<> track(Task<> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// The registry of wait dialogs is static and outlives a test, so the fixture empties it on the way
// out. The two bare widgets serve as contexts; being made after the window was shown, they stay
// hidden until something shows them.
class Dialogs : public ::testing::Test {
protected:
    Dialogs() {
        window.resize(800, 600);
        window.show();
        first = new QWidget(&window);
        second = new QWidget(&window);
    }
    // The registered waits go first, then whatever dialogs are left, with the events settled after
    // each step. All of it runs before any member is destroyed, so resumed coroutines still find
    // the window and their flags.
    ~Dialogs() override {
        while (WaitDialog::registered() > 0) Utils::dismissWaitDialog();
        settleEvents();
        // Dialogs still open answer their waiters as they go; let those answers land while the flags live.
        qDeleteAll(window.findChildren<Dialog*>(Qt::FindDirectChildrenOnly));
        settleEvents();
    }

    // The open wait dialogs: those that hold a spinner.
    QList<Dialog*> waitDialogs() const {
        // The search goes through all depths and can still find dialogs that are closed but not
        // yet deleted, hence the test for visibility. The spinner tells a wait dialog from a plain
        // one.
        QList<Dialog*> found;
        for (Dialog* dialog : window.findChildren<Dialog*>())
            if (dialog->isVisible() && dialog->findChild<Spinner*>()) found << dialog;
        return found;
    }
    // Starts a wait dialog for `context` and lets its start delay of 0 pass.
    void request(QWidget* context, bool* done) { launch(track(Utils::showWaitDialog(context), done)); }
    // A flag that outlives the test's body: a wait that ends while the fixture tears down still finds it.
    bool& flag() { return flags.emplace_back(false); }

    // A list, because references to its elements stay valid when more are added, and a vector of
    // bool could not hand out a bool& at all. It is declared before the window, so it is destroyed
    // after it.
    std::list<bool> flags;

    QWidget window;
    QWidget* first;
    QWidget* second;
};

}  // namespace

TEST_F(Dialogs, WaitDialogOpensOnlyAfterItsDelay) {
    EXPECT_EQ(WaitDialog::startDelayMs, 220);
    bool& done = flag();
    // No override is in force here, so the real 220 ms apply; the wait of up to 2000 below leaves
    // room for a slow machine.
    request(first, &done);
    settleEvents();
    EXPECT_TRUE(waitDialogs().isEmpty());  // the real delay has not passed
    EXPECT_TRUE(waitUntil([&] { return waitDialogs().size() == 1; }, 2000));
    Utils::dismissWaitDialog();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(waitDialogs().isEmpty());
}

TEST_F(Dialogs, WorkThatEndsWithinTheDelayShowsNothing) {
    // The override holds for the life of this object, so it has to be a named variable and not a
    // temporary.
    const WaitDialog::DelayOverride quick(0);
    bool& done = flag();
    request(first, &done);
    // The dismissal follows before the loop turns again. The waiting task must end all the same,
    // or its caller would wait for ever, and no entry may stay behind to swallow a later
    // dismissal.
    Utils::dismissWaitDialog();
    settleEvents();
    EXPECT_TRUE(done);
    EXPECT_TRUE(waitDialogs().isEmpty());
    EXPECT_EQ(WaitDialog::registered(), 0);
}

TEST_F(Dialogs, EachDismissalClosesTheDialogRequestedLastAndNothingElse) {
    const WaitDialog::DelayOverride quick(0);
    Navigator navigator(&window);
    navigator.setRoot(new QWidget, QStringLiteral("/"));
    // The root and this page make a depth of 2. A dismissal that closed the topmost route instead
    // of a wait dialog would show as a smaller depth at the end.
    navigator.pushPage(new Page, QStringLiteral("/under"));
    bool& firstDone = flag();
    bool& secondDone = flag();
    request(first, &firstDone);
    request(second, &secondDone);
    ASSERT_TRUE(waitUntil([&] { return waitDialogs().size() == 2; }));
    // Opened after both wait dialogs, this one is the newest of the three, yet the dismissals have
    // to pass it by: they go by the registry, not by what was opened last.
    auto* other = new Dialog(&window, QStringLiteral("其他"));
    other->open();

    // Last in, first out: the second request ends while the first stays open and registered, and
    // the next dismissal takes that one.
    Utils::dismissWaitDialog();
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_FALSE(firstDone);
    ASSERT_EQ(waitDialogs().size(), 1);
    EXPECT_EQ(WaitDialog::registered(), 1);
    Utils::dismissWaitDialog();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_TRUE(waitDialogs().isEmpty());
    Utils::dismissWaitDialog();  // nothing registered: nothing happens
    settleEvents();
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(navigator.depth(), 2);
    other->done(0);
}

TEST_F(Dialogs, OneWaitDialogPerContext) {
    const WaitDialog::DelayOverride quick(0);
    bool& done = flag();
    bool& again = flag();
    request(first, &done);
    request(first, &again);
    EXPECT_TRUE(again);  // refused at once
    ASSERT_TRUE(waitUntil([&] { return waitDialogs().size() == 1; }));
    // The request is repeated with the dialog now open, since the refusal above came while the
    // first was still waiting for its delay. The first wait is left running, and the fixture ends
    // it.
    request(first, &again);
    settleEvents();
    EXPECT_EQ(waitDialogs().size(), 1);
    EXPECT_EQ(WaitDialog::registered(), 1);
}

TEST_F(Dialogs, AClickBesideTheWaitDialogClosesAndForgetsIt) {
    const WaitDialog::DelayOverride quick(0);
    bool& done = flag();
    request(first, &done);
    ASSERT_TRUE(waitUntil([&] { return waitDialogs().size() == 1; }));
    auto* scrim = window.findChild<Scrim*>();
    ASSERT_TRUE(scrim);
    // The corner at (5, 5) lies on the shade, clear of the dialog.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(WaitDialog::registered(), 0);
    auto* other = new Dialog(&window, QStringLiteral("其他"));
    other->open();
    // The work behind a wait dialog still dismisses it after the user has closed it. Had the entry
    // stayed in the registry, that call would not find it empty, as it must here.
    Utils::dismissWaitDialog();
    settleEvents();
    EXPECT_TRUE(other->isVisible());
    other->done(0);
}

TEST_F(Dialogs, WaitDialogTakesTheFocusOnlyWhenAsked) {
    const WaitDialog::DelayOverride slow(60000);  // stays requested throughout
    auto* field = new QLineEdit(&window);
    field->show();
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    launch(Utils::showWaitDialog(first, false));
    EXPECT_TRUE(field->hasFocus());
    // The first request has to go before the next, because a context holds only one and the second
    // would be refused. With a delay of a minute no dialog opens, so the focus is lost at the
    // request itself.
    Utils::dismissWaitDialog();
    launch(Utils::showWaitDialog(first, true));
    EXPECT_FALSE(field->hasFocus());
    Utils::dismissWaitDialog();
}

TEST_F(Dialogs, HintDialogConfirmsOnlyWhenItsCheckHolds) {
    bool& allowed = flag();
    int confirmations = 0, checks = 0;
    std::optional<bool> result;
    // The lambda captures nothing and is given pointers, because a coroutine's parameters are kept
    // in its frame, while captures stay in the lambda object, which is gone at the end of this
    // statement.
    launch([](QWidget* host, bool* allowed, int* checks, int* confirmations, std::optional<bool>* result) -> Task<> {
        auto* name = new QLineEdit;
        *result = co_await Utils::showHintDialog(
            host, name, QStringLiteral("书签名称"), [confirmations] { ++*confirmations; },
            [allowed, checks] {
                ++*checks;
                return *allowed;
            });
    }(&window, &allowed, &checks, &confirmations, &result));
    // The launched coroutine has already run up to its first wait, so the dialog is there without
    // a turn of the event loop.
    auto* dialog = window.findChild<Dialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->findChild<QLabel*>() != nullptr);
    QPushButton* confirm = nullptr;
    for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("确定")) confirm = button;
    ASSERT_TRUE(confirm);
    // The second half allows for platforms that do not activate the test window; no widget has the
    // focus there.
    EXPECT_TRUE(confirm->hasFocus() || !window.isActiveWindow());
    // The first click meets a check that fails: it is asked once, the dialog stays open and the
    // waiter gets no answer.
    confirm->click();
    settleEvents();
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(dialog->isVisible());
    // The check reads this flag through its pointer, so the second click sees the new value. Of
    // the two clicks only this one confirms.
    allowed = true;
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, true);
    EXPECT_EQ(confirmations, 1);
}

TEST_F(Dialogs, HintDialogCancelledByButtonOrEsc) {
    for (const bool viaEsc : {false, true}) {
        std::optional<bool> result;
        int confirmations = 0;
        launch([](QWidget* host, int* confirmations, std::optional<bool>* result) -> Task<> {
            *result = co_await Utils::showHintDialog(
                host, new QLabel, std::nullopt, [confirmations] { ++*confirmations; }, [] { return true; });
        }(&window, &confirmations, &result));
        Dialog* dialog = nullptr;
        // The dialog of the round before may not be deleted yet, so only a visible one counts.
        for (Dialog* d : window.findChildren<Dialog*>())
            if (d->isVisible()) dialog = d;
        ASSERT_TRUE(dialog);
        if (viaEsc) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("取消")) button->click();
        }
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        // Both ways out give the waiter a plain false, and the confirm callback is not run,
        // although the check would have allowed it.
        EXPECT_EQ(result, false);
        EXPECT_EQ(confirmations, 0);
        settleEvents();
    }
}

TEST_F(Dialogs, ToastsStandWhereTheyAreAsked) {
    auto* overlay = new ToastOverlay(&window);
    Utils::toast(QStringLiteral("底部"));
    Utils::toast(QStringLiteral("中间"), {.durationMs = 5000, .align = ToastAlign::Center});
    Utils::toast(QStringLiteral("顶部"), {.align = ToastAlign::Center, .offset = 100});
    Utils::toast(QString());  // nothing
    const auto bubble = [overlay](const char* text) -> QLabel* {
        for (auto* label : overlay->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(text)) return label;
        return nullptr;
    };
    ASSERT_EQ(overlay->findChildren<QLabel*>().size(), 3);
    QLabel* bottom = bubble("底部");
    ASSERT_TRUE(bottom);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge: it
    // stands 30 above the foot of the 600 high window, at 570.
    EXPECT_EQ(bottom->geometry().bottom() + 1, 600 - 30);
    EXPECT_NEAR(bottom->geometry().center().x(), 400, 1);
    // The centred ones stand together as one column in the middle of what the last one leaves.
    QLabel* middle = bubble("中间");
    QLabel* top = bubble("顶部");
    ASSERT_TRUE(middle && top);
    EXPECT_LT(middle->y(), top->y());
    const int column = top->geometry().bottom() - middle->y();
    // The offset of the last centred toast holds for the whole column, also for the one that asked
    // for none. It takes 100 from the top, and the middle of the remaining 500 lies at 100 + 250 =
    // 350.
    EXPECT_NEAR(middle->y() + column / 2, 100 + (600 - 100) / 2, 2);
}

TEST_F(Dialogs, AToastWrapsOnlyPastItsWidestLine) {
    auto* overlay = new ToastOverlay(&window);
    const QString shortText = QStringLiteral("已添加到收藏夹，请查看");
    const QString longText =
        QStringLiteral("规则导入完成，共导入十二条，其中三条与已有规则重复，已按最新的版本覆盖").repeated(3);
    Utils::toast(shortText);
    Utils::toast(longText);
    Utils::toast(QStringLiteral("第一行\n第二行"));
    // The whole-number division drops the bubble's padding as long as it is less than a line: at a
    // spacing of 20, two lines with 12 of padding give 52 / 20 = 2. A missing label gives -1,
    // which fails each check below.
    const auto lines = [overlay](const QString& text) {
        for (auto* label : overlay->findChildren<QLabel*>())
            if (label->text() == text) return label->height() / label->fontMetrics().lineSpacing();
        return -1;
    };
    EXPECT_EQ(lines(shortText), 1);
    EXPECT_EQ(lines(QStringLiteral("第一行\n第二行")), 2);
    EXPECT_GE(lines(longText), 3);
    for (auto* label : overlay->findChildren<QLabel*>()) EXPECT_LE(label->width(), 560);
}

TEST_F(Dialogs, ADialogGoesWithItsHostAndItsWaiterLearnsItWasDismissed) {
    auto* host = new QWidget(&window);
    auto* dialog = new Dialog(host, QStringLiteral("删除全部规则"));
    bool pressed = false;
    QPushButton* confirm = dialog->addButton(QStringLiteral("确定"), ButtonVariant::Danger, 1, [&pressed] {
        pressed = true;
        return true;
    });
    std::optional<int> answer;
    launch([](Dialog* open, std::optional<int>* out) -> Task<> { *out = co_await open->exec(); }(dialog, &answer));
    ASSERT_TRUE(confirm->isVisible());
    EXPECT_EQ(Scrim::openCount(), 1);

    // Turns null when the dialog is deleted, which tells the end of the object apart from its mere
    // hiding.
    const QPointer<Dialog> left(dialog);
    delete host;
    // The dialog is hidden at once, but it is deleted only later from the event loop, so the
    // button can still be asked here. The wait below covers the deletion and the waiter's answer.
    EXPECT_FALSE(confirm->isVisible()) << "the button of a closed page can still be pressed";
    EXPECT_EQ(Scrim::openCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return left.isNull() && answer.has_value(); }));
    EXPECT_EQ(*answer, Dialog::dismissed);
    EXPECT_FALSE(pressed);
}

TEST_F(Dialogs, TabStaysInsideTheOpenOverlay) {
    // The page under the shade holds focusable widgets before and after the overlay's in the focus chain.
    auto* below = new QPushButton(QStringLiteral("页面按钮"), first);
    below->setFocusPolicy(Qt::StrongFocus);
    first->show();
    // The keys go to the application's focus widget, which is null while no window is active.
    QApplication::setActiveWindow(&window);

    auto* dialog = new Dialog(first, QStringLiteral("布局管理"));
    QPushButton* cancel = dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
    QPushButton* confirm = dialog->addButton(QStringLiteral("确定"), ButtonVariant::Filled, 1);
    auto* panel = new SidePanel(second, SidePanel::Edge::Right, 300);
    auto* field = new QLineEdit(panel);
    panel->content()->addWidget(field);

    // Eight presses are more than either overlay has places to stop, so the focus has to pass its
    // end and come round. Every widget reached on the way must be the overlay or lie inside it.
    const auto reached = [&](QWidget* overlay, bool backwards) {
        std::set<QWidget*> seen;
        for (int press = 0; press < 8; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            seen.insert(QApplication::focusWidget());
        }
        for (QWidget* widget : seen)
            EXPECT_TRUE(widget == overlay || overlay->isAncestorOf(widget)) << widget->metaObject()->className();
        return seen;
    };
    dialog->open();
    for (const bool backwards : {false, true}) {
        const auto seen = reached(dialog, backwards);
        EXPECT_TRUE(seen.contains(cancel) && seen.contains(confirm));
    }
    // The dialog is closed before the panel opens, so that each overlay is tested as the only one
    // holding the focus.
    dialog->done(Dialog::dismissed);
    panel->openPanel();
    EXPECT_TRUE(reached(panel, false).contains(field));
}
