// Renders the rule pages in both schemes at the narrow and the wide size, with long names; with
// KORVI_SHOTS set to a folder, the pictures are written there to be looked at.
#include "page/rules/improt_rule_dialog.h"
#include "page/rules/improt_rule_page.h"
#include "page/rules/manage_site.h"
#include "page/rules/manage_site_controller.h"
#include "rules_fixture.h"
#include "widget/app_bar.h"
#include "widget/dialog.h"
#include "widget/navigator.h"
#include "widget/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {

// The stored rules cover what is hard to lay out: a name too long for its row, a pinned comic, a
// disabled rule, and one with a very long host. Password and host are set afterwards because Made
// has no fields for them.
class RulesLook : public RulePages {
protected:
    RulesLook() {
        const char* longName = "这是一个名字非常非常长的中文小说站点规则用来检查省略号是否正确显示在列表里面";
        std::vector<SiteRule> rules{make({.name = longName, .level = 3}),
                                    make({.name = "漫画站", .siteType = SiteType::comic, .topTime = 4}),
                                    make({.name = "停用的站", .enable = false}), make({.name = "视频", .siteType = 2})};
        rules[1].passWord = QStringLiteral("pw");
        rules[3].host = QStringLiteral("https://www.example.org/a/very/long/path/that/goes/on/and/on/index.html");
        put(rules);
        Navigator::setMain(&navigator);
        navigator.addRoute(QStringLiteral("/improtRule"), [](const QVariantMap&) { return new ImprotRulePage; });
    }
    // The theme is one object for the whole process, so the mode is put back for the tests that
    // follow.
    ~RulesLook() override {
        Navigator::setMain(nullptr);
        Theme::instance().setMode(ThemeMode::System);
    }

    // Pending layout and style changes are handled first, or the picture would show the state
    // before them. grab() renders the widget even when it is not on screen. Without KORVI_SHOTS
    // the picture is only checked for not being null.
    void shoot(QWidget* window, const QString& name) {
        QCoreApplication::processEvents();
        const QString folder = qEnvironmentVariable("KORVI_SHOTS");
        const QImage image = window->grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (!folder.isEmpty()) image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    Navigator navigator;
};

}  // namespace

// Runs four rounds, two schemes by two widths, each with a fresh root page. Menus and the password
// dialog are pictured at the narrow width only.
TEST_F(RulesLook, TheRuleListAndTheImportDialogInBothSchemesAndSizes) {
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        Theme::instance().setMode(mode);
        for (const QSize size : {QSize(420, 800), QSize(1280, 800)}) {
            // Scheme and width keep the files of the rounds apart: the dark narrow round writes
            // its list to rules-dark-420.png.
            const QString tag = QStringLiteral("%1-%2")
                                    .arg(mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(size.width());
            auto* page = new ManageSite;
            navigator.setRoot(page, QStringLiteral("/manageSite"));
            navigator.resize(size);
            navigator.show();
            // Four rules are stored but the list shows three. The check stops the test early
            // because shownRules()[0] and [1] are used below without a further look at the size.
            ASSERT_EQ(page->list()->model()->rowCount(), 3);
            shoot(&navigator, QStringLiteral("rules-") + tag);

            if (size.width() == 420) {
                // All three menus are built before the first is pictured, and the loop deletes
                // each after its shot. They are never popped up, so adjustSize() has to give them
                // their size.
                for (const auto& [name, menu] : {std::pair{QStringLiteral("menu-filter-"), page->buildFilterMenu()},
                                                 std::pair{QStringLiteral("menu-more-"), page->buildMoreMenu()},
                                                 std::pair{QStringLiteral("menu-row-"),
                                                           page->buildRowMenu(page->controller()->shownRules()[0])}}) {
                    menu->adjustSize();
                    shoot(menu, name + tag);
                    delete menu;
                }
                // Launched and not awaited, since the coroutine waits on a dialog that is closed
                // only after the shot. The rule is passed by value so that the frame keeps its own
                // copy.
                launch([](QWidget* host, SiteRule rule) -> Task<> { co_await ManageSite::showPassWord(host, rule); }(
                                                            page, page->controller()->shownRules()[0]));
                shoot(&navigator, QStringLiteral("password-") + tag);
                for (auto* open : navigator.findChildren<Dialog*>()) open->done(0);
            }

            page->controller()->setSelectMode(true);
            page->controller()->toogleSelect(page->controller()->shownRules()[1]);
            shoot(&navigator, QStringLiteral("rules-select-") + tag);
            page->controller()->setSelectMode(false);

            // No stored rule has this name, so the list is pictured empty.
            page->controller()->getRulesByName(QStringLiteral("没有这个"));
            shoot(&navigator, QStringLiteral("rules-empty-") + tag);
            page->controller()->getRulesByName(QString());

            std::vector<SiteRule> many;
            // Every third name is the long one, at i = 0, 3, 6, 9 and 12: five long and nine
            // plain. make() derives the id from the name, so the fourteen rules share two ids.
            // They are only offered for import, never stored.
            for (int i = 0; i < 14; ++i)
                many.push_back(
                    make({.name = i % 3 ? "普通的站"
                                        : "名字很长很长很长很长很长很长很长很长很长很长很长很长很长很长的站点"}));
            auto* dialog = ImprotRuleDialog::open(page, SiteRuleManage::sourceObject(many));
            ASSERT_TRUE(dialog);
            dialog->controller()->toggle(1);
            shoot(&navigator, QStringLiteral("import-dialog-") + tag);
            dialog->done(0);

            navigator.push(QStringLiteral("/improtRule"));
            shoot(&navigator, QStringLiteral("import-page-") + tag);

            // The strip has no parent to inherit from, so it is given the navigator's palette and
            // its own size hint by hand.
            auto* tabs = new QTabBar;
            tabs->addTab(QStringLiteral("基本"));
            tabs->addTab(QStringLiteral("搜索"));
            tabs->addTab(QStringLiteral("详情页"));
            tabs->setExpanding(false);
            tabs->resize(tabs->sizeHint());
            tabs->setPalette(navigator.palette());
            const QImage strip = tabs->grab().toImage();
            if (!qEnvironmentVariable("KORVI_SHOTS").isEmpty())
                strip.save(QDir(qEnvironmentVariable("KORVI_SHOTS"))
                               .filePath(QStringLiteral("tabs-") + tag + QStringLiteral(".png")));
            delete tabs;
            // Takes the import page off again, so the next round replaces the root with nothing
            // above it.
            navigator.pop();
        }
    }
}
