// Browsing the sample site: a work's detail page, a favourite in a new group across a restart, a change of
// source that succeeds and one that meets a site that is down, a feed read article by article, the history.
#include "journey.h"

#include "api/api_from_rule.h"
#include "api/script/js_engine_pool.h"
#include "database/app_data_unique_mange.h"
#include "database/favorite_item.h"
#include "database/history_item.h"
#include "database/site_rule_manage.h"
#include "page/detail/detail_controller.h"
#include "page/detail/detail_page.h"
#include "page/feed/rss_model.h"
#include "page/feed/rss_page.h"
#include "page/history/history_controller.h"
#include "page/history/history_page.h"
#include "page/login/web_page_view.h"
#include "page/search/change_source_page.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/dialog.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/theme.h"
#include "widget/work_list_view.h"

#include "library.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "support/toast_spy.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <nlohmann/json.hpp>

namespace {

class Browsing : public Journey {
protected:
    Browsing() { site.start(); }
    // The rule engines that the pages started end with the journey, as they do when the program ends.
    ~Browsing() override {
        quit();
        JsEnginePool::instance().closeAll();
    }

    SiteRule rule(const char* siteId) const {
        return SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(QString::fromLatin1(siteId)))));
    }
    // Imports the site's rules into the running program's store.
    void importRules() {
        std::vector<SiteRule> rules;
        for (const QString& id : SampleSite::ruleIds()) rules.push_back(rule(qPrintable(id)));
        runTask(SiteRuleManage::updateAll(rules));
    }
    SearchItem hit(const char* siteId, const QString& keyword) const {
        const WorksResult found = runTask(APIFromRule(rule(siteId)).search(keyword, 1));
        EXPECT_TRUE(found.data && !found.data->empty());
        return found.data->front();
    }
    static QString bookTitle() { return Sample::library().books.at(1).title; }

    // Opens the detail page as a search or discover list does, and waits until it has loaded.
    DetailPage* openDetail(const SearchItem& work) {
        auto shared = std::make_shared<SearchItem>(work);
        navigator()->push(QStringLiteral("/detail"), RouteArguments::ofWork(rule(qPrintable(*work.siteId)), shared));
        auto* page = qobject_cast<DetailPage*>(navigator()->currentPage());
        EXPECT_TRUE(page);
        if (page) EXPECT_TRUE(waitUntil([page] { return !page->controller()->loading(); }));
        return page;
    }
    // Clicks the row of a list view that shows `text`.
    void clickRow(const QString& text) {
        for (QListView* list : _shell->findChildren<QListView*>()) {
            if (!list->isVisible()) continue;
            const auto* model = list->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, 0);
                if (index.data().toString() != text) continue;
                list->scrollTo(index);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                return;
            }
        }
        FAIL() << "no row shows " << text.toStdString();
    }

    // "换源" from the menu; on the change-of-source page, once the other site's hit is listed, `before` runs and
    // the hit is clicked.
    void pickOtherSource(const std::function<void()>& before = {}) {
        clickText(QStringLiteral("更多"));
        chooseFromMenu(QStringLiteral("换源"));
        ChangeSourcePage* picker = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                picker = qobject_cast<ChangeSourcePage*>(navigator()->currentPage());
                return picker && picker->resultList()->model()->rowCount() > 0;
            },
            15000));
        if (before) before();
        QListView* list = picker->resultList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    }

    SampleSite site;
    ToastSpy toasts;
};

TEST_F(Browsing, AFavouriteInANewGroupIsStoredWithItsGroupAfterARestart) {
    launch();
    importRules();
    const SearchItem work = hit("sample-novel", bookTitle());
    DetailPage* page = openDetail(work);
    ASSERT_TRUE(page);
    clickText(QStringLiteral("加入收藏"));
    ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("选择分组")) != nullptr; }));
    clickRow(QStringLiteral("+ 新建分组"));
    QLineEdit* name = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QLineEdit* field : _shell->findChildren<QLineEdit*>())
            if (field->isVisible() && field->placeholderText() == QStringLiteral("分组名")) name = field;
        return name != nullptr;
    }));
    // Chinese arrives as an input method's commit.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("睡前读"));
    QCoreApplication::sendEvent(name, &commit);
    QTest::keyClick(name, Qt::Key_Return);
    // The new group shows in the dialog's list, not yet ticked.
    ASSERT_TRUE(
        waitUntil([] { return AppDataUniqueMange::favoriteGroupModel()->groups->contains(QStringLiteral("睡前读")); }));
    settleEvents();
    clickRow(QStringLiteral("睡前读"));
    clickText(QStringLiteral("收藏"));
    ASSERT_TRUE(waitUntil([page] { return page->controller()->isFavorite(); }));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("移出收藏")));

    quit();
    launch();
    const auto stored = FavoriteManage::isFavorite(work);
    ASSERT_TRUE(stored && stored->searchItem);
    EXPECT_EQ(stored->searchItem->group, QStringLiteral("睡前读"));
    EXPECT_TRUE(AppDataUniqueMange::favoriteGroupModel()->groups->contains(QStringLiteral("睡前读")));
    // Opened again, the page knows it as a favourite.
    page = openDetail(work);
    ASSERT_TRUE(page);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("移出收藏")));
}

TEST_F(Browsing, ChangingSourceSucceedsAndWithTheSiteDownChangesNothing) {
    launch();
    importRules();
    const SearchItem work = hit("sample-novel", bookTitle());
    SearchItem favourite = work;
    favourite.group = QStringLiteral("追更");
    runTask(FavoriteManage::addFavorite(favourite));
    // First with the site down: nothing changes.
    DetailPage* page = openDetail(work);
    ASSERT_TRUE(page);
    const auto shown = page->controller()->searchItem();
    pickOtherSource([this] { site.setDown(true); });
    ASSERT_TRUE(waitUntil([this] {
        return std::any_of(toasts.messages.begin(), toasts.messages.end(),
                           [](const QString& m) { return m.startsWith(QStringLiteral("换源失败!")); });
    }));
    EXPECT_EQ(shown->siteId, QStringLiteral("sample-novel"));
    EXPECT_EQ(page->controller()->siteRule()->siteId, QStringLiteral("sample-novel"));
    ASSERT_TRUE(FavoriteManage::isFavorite(work));
    EXPECT_EQ(FavoriteManage::isFavorite(work)->searchItem->group, QStringLiteral("追更"));
    EXPECT_EQ(FavoriteManage::list().size(), 1u);

    // Then with the site up: the work, its rule and its favourite move to the other source.
    site.setDown(false);
    pickOtherSource();
    ASSERT_TRUE(waitUntil([&] { return shown->siteId == QStringLiteral("sample-novel-api"); }));
    EXPECT_EQ(page->controller()->siteRule()->siteId, QStringLiteral("sample-novel-api"));
    EXPECT_FALSE(FavoriteManage::isFavorite(work));
    const auto moved = FavoriteManage::isFavorite(*shown);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->searchItem->group, QStringLiteral("追更"));
    EXPECT_EQ(moved->searchItem->chaptersCount, Sample::library().books.at(1).chapters);
    EXPECT_EQ(FavoriteManage::list().size(), 1u);
}

TEST_F(Browsing, AFeedIsReadArticleByArticle) {
    launch();
    importRules();
    auto work = std::make_shared<SearchItem>(hit("sample-feed", QStringLiteral("札记")));
    navigator()->push(QStringLiteral("/rss"), RouteArguments::ofWork(rule("sample-feed"), work));
    auto* page = qobject_cast<RSSPage*>(navigator()->currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([page] { return !page->model()->isLoading() && !page->loadedAddress().isEmpty(); }));
    const QString first = page->loadedAddress();
    EXPECT_EQ(work->durChapterIndex, 0);
    // The article takes the theme's colours, also when the theme turns dark.
    const auto article = [page] {
        return QString::fromUtf8(QByteArray::fromBase64(page->loadedAddress().section(u',', 1).toLatin1()));
    };
    EXPECT_TRUE(article().contains(Theme::color(ColorRole::Surface).name()));
    Theme::instance().setMode(ThemeMode::Dark);
    EXPECT_TRUE(article().contains(Theme::color(ColorRole::Surface).name())) << article().left(200).toStdString();
    Theme::instance().setMode(ThemeMode::Light);
    clickText(QStringLiteral("下一章"));
    ASSERT_TRUE(waitUntil([&] { return work->durChapterIndex == 1 && page->loadedAddress() != first; }));
    EXPECT_EQ(page->model()->chapterName(), work->chapterList().at(1).name.value_or(QString()));
    clickText(QStringLiteral("上一章"));
    ASSERT_TRUE(waitUntil([&] { return work->durChapterIndex == 0 && page->loadedAddress() == first; }));
    clickText(QStringLiteral("上一章"));
    EXPECT_TRUE(waitUntil([this] { return toasts.messages.contains(QStringLiteral("没有了!!!")); }));

    // Pulling past the end of the article offers the next one.
    QWidget* web = page->findChild<WebPageView*>()->currentWidget();
    ASSERT_TRUE(waitUntil([web] { return web->focusProxy() != nullptr; }));
    QWidget* surface = web->focusProxy();
    const QPoint middle = surface->rect().center();
    QTest::mouseMove(surface, middle);  // the engine sends a wheel where the pointer last was
    QElapsedTimer paced;                // one pull a tenth of a second, as a hand gives them
    paced.start();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (paced.elapsed() > 100) {
                paced.start();
                QWheelEvent wheel(middle, surface->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(surface, &wheel);
            }
            return find<QWidget>(QStringLiteral("是否阅读下一章?")) != nullptr;
        },
        30000));  // the web engine draws slowly on a machine busy with other tests
    QSignalSpy loaded(page->findChild<WebPageView*>(), &WebPageView::loadFinished);
    clickText(QStringLiteral("阅读"));
    ASSERT_TRUE(waitUntil([&] { return work->durChapterIndex == 1 && !loaded.isEmpty(); }));

    // A short tap in place hides the bars, a second one brings them back.
    auto* bar = page->findChild<AppBar*>();
    auto tap = [&] {
        QTest::mousePress(surface, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, middle);
    };
    tap();
    EXPECT_TRUE(waitUntil([bar] { return !bar->isVisible(); }));
    tap();
    EXPECT_TRUE(waitUntil([bar] { return bar->isVisible(); }));
}

TEST_F(Browsing, TheHistoryIsClearedFromItsPage) {
    launch();
    importRules();
    for (int i = 1; i <= 3; ++i) {
        SearchItem read = SearchItem::create({.siteId = QStringLiteral("sample-novel"),
                                              .name = QStringLiteral("书%1").arg(i),
                                              .url = QStringLiteral("/novel/book/%1").arg(i),
                                              .siteType = 4});
        runTask(HistoryManage::update(read));
    }
    openTab(QStringLiteral("我的"));
    clickText(QStringLiteral("历史记录"));
    ASSERT_TRUE(waitUntil([this] { return navigator()->currentRouteName() == QStringLiteral("/history"); }));
    auto* page = qobject_cast<HistoryPage*>(navigator()->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->controller()->items().size(), 3u);
    clickText(QStringLiteral("清空"));
    ASSERT_TRUE(waitUntil([page] { return page->controller()->items().empty(); }));
    EXPECT_TRUE(HistoryManage::list().empty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("还没有阅读记录")));
}

}  // namespace
