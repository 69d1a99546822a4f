// The audio page and the mini player over the background audio handler, with a scripted player.
#include "page/audio/audio_page.h"
#include "media/audio_handler.h"
#include "page/audio/audio_page_controller.h"
#include "page/history/history_page.h"
#include "page/rule_editor/edit_site_page.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"

#include "library_fixture.h"
#include "media/scripted_player.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// Surrounds each test with a scripted player behind the installed audio handler and a navigator
// whose /audio route records its arguments, so playback and page changes can be seen without
// sound. Tests start a work through parseContent() or by showing an AudioPage, click buttons found
// by their tool tip, and wait for the handler's state, which may change only after the event loop
// has run. The player's list of opened media tells a real load from a mere change of state.
class AudioPages : public SampleLibrary {
protected:
    AudioPages() : player(new ScriptedPlayer) {
        MyAudioService::install(std::make_unique<MyAudioPlayerHandlerWindows>(std::unique_ptr<AudioPlayer>(player)));
        Navigator::setMain(&navigator);
        // Takes the place of the real audio page: a plain label is enough, since the tests look at
        // the recorded arguments.
        navigator.addRoute(QStringLiteral("/audio"), [this](const QVariantMap& arguments) {
            pushed.push_back(arguments);
            return new QLabel(QStringLiteral("/audio"));
        });
        navigator.setRoot(new QWidget, QStringLiteral("/appinit"));
        navigator.resize(420, 800);
    }
    ~AudioPages() override {
        // The body runs before the members are destroyed, so the global pointer is cleared while
        // the navigator still exists.
        Navigator::setMain(nullptr);
        MyAudioService::install(nullptr);
    }
    AudioPlayerHandler* handler() const { return MyAudioService::handler(); }
    // Each call makes a new object for the same site and address, so two results are the same work
    // but different pointers.
    static std::shared_ptr<SearchItem> show() {
        return shared(SearchItem::create({.siteName = QStringLiteral("示例有声"),
                                          .siteId = QStringLiteral("sample-audio"),
                                          .name = QStringLiteral("夜航"),
                                          .url = QStringLiteral("/audio/1"),
                                          .siteType = SiteType::audio}));
    }
    template <class W>
    static W* withTip(QWidget* root, const QString& tip) {
        // isVisibleTo(root) also works when the root itself is not on screen, and it passes over
        // hidden buttons with the same tip.
        for (W* widget : root->findChildren<W*>())
            if (widget->toolTip() == tip && widget->isVisibleTo(root)) return widget;
        return nullptr;
    }

    // Owned by the handler installed in the constructor; this pointer only observes it and must
    // not be deleted here.
    ScriptedPlayer* player;
    Navigator navigator;
    std::vector<QVariantMap> pushed;
};

TEST_F(AudioPages, TheMiniPlayerShowsWhatPlaysAndOpensTheAudioPage) {
    auto* history = new HistoryPage;
    navigator.pushPage(history);
    auto* mini = history->findChild<AudioViewPage*>();
    ASSERT_TRUE(mini);
    // The navigator is not shown in this test, so isVisible() would be false in any case;
    // isVisibleTo() asks whether the view would appear along with its page.
    EXPECT_FALSE(mini->isVisibleTo(history)) << "nothing plays yet";

    const auto work = show();
    runTask(handler()->parseContent(work));
    ASSERT_TRUE(waitUntil([&] { return mini->isVisibleTo(history); }));
    EXPECT_EQ(mini->titleText(), work->chapterList().at(0).name.value_or(QString()));
    EXPECT_TRUE(history->rect().contains(mini->geometry())) << "the mini player lies inside its page";

    QTest::mouseClick(withTip<IconButton>(mini, QStringLiteral("暂停")), Qt::LeftButton);
    EXPECT_FALSE(handler()->playing());
    // The click is sent to the mini player itself and not to one of its buttons, which is what
    // opens the page, even while paused.
    QTest::mouseClick(mini, Qt::LeftButton, {}, QPoint(100, 20));
    ASSERT_TRUE(waitUntil([&] { return pushed.size() == 1; }));
    // Compares pointers: the page must be handed the very object that plays, not a copy with the
    // same address.
    EXPECT_EQ(RouteArguments::work(pushed.front()), work);
    EXPECT_EQ(RouteArguments::rule(pushed.front()).siteId, QStringLiteral("sample-audio"));
}

TEST_F(AudioPages, APageMadeWhileAudioPlaysKeepsTheMiniPlayerOnTopOfItsContent) {
    // Playback has to run before the pages are built. Otherwise the mini player would appear
    // later, over finished content, and the stacking at construction would go untested.
    runTask(handler()->parseContent(show()));
    ASSERT_TRUE(waitUntil([&] { return handler()->playing(); }));
    navigator.show();
    for (Page* page : std::initializer_list<Page*>{new HistoryPage, new EditSitePage(std::nullopt)}) {
        navigator.pushPage(page);
        auto* mini = page->findChild<AudioViewPage*>();
        ASSERT_TRUE(mini);
        ASSERT_TRUE(waitUntil([&] { return mini->isVisible(); }));
        // childAt() returns the topmost visible child at that point, so content lying over the
        // mini player would be found in its place. A hit on one of the player's own children
        // counts as well.
        QWidget* hit = page->childAt(mini->geometry().center());
        EXPECT_TRUE(hit == mini || mini->isAncestorOf(hit)) << page->metaObject()->className();
    }
    // The editor's floating buttons keep the right corner; the mini player takes the left.
    auto* editor = qobject_cast<EditSitePage*>(navigator.currentPage());
    // The loop pushed the editor last, so it is the current page.
    ASSERT_TRUE(editor);
    editor->tabs()->setCurrentIndex(1);
    const QRect mini = editor->findChild<AudioViewPage*>()->geometry();
    // A button's own position is relative to its direct parent; mapTo() brings it into the
    // editor's coordinates before the rectangles are compared.
    for (QPushButton* button : editor->findChildren<QPushButton*>())
        if (button->text() == u"测试解析"_qs)
            EXPECT_FALSE(mini.intersects(QRect(button->mapTo(editor, QPoint()), button->size())));
}

TEST_F(AudioPages, APageInsideAnotherLeavesTheMiniPlayerToTheOuterOne) {
    auto* outer = new QWidget;
    auto* outerMini = new AudioViewPage(outer);
    auto* tab = new HistoryPage;
    // The tab gets its parent only after its construction, so it cannot know while being built
    // that it will sit inside another page.
    tab->setParent(outer);  // a home tab
    navigator.pushPage(outer);
    runTask(handler()->parseContent(show()));
    ASSERT_TRUE(waitUntil([&] { return outerMini->isVisibleTo(outer); }));
    const auto minis = outer->findChildren<AudioViewPage*>();
    // Both the outer page and the tab have a mini player, and exactly one of them may show.
    EXPECT_EQ(std::count_if(minis.begin(), minis.end(), [&](AudioViewPage* m) { return m->isVisibleTo(outer); }), 1);
}

TEST_F(AudioPages, LeavingThePageWhilePausedStopsPlaybackAndWhilePlayingLetsItGoOn) {
    const auto work = show();
    {
        // The enclosing braces end the page's life, so leaving the page is its destructor running
        // at the closing brace.
        AudioPage page(rule(QStringLiteral("sample-audio")), work);
        page.resize(420, 800);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return handler()->playing() && handler()->currentItem() == work; }));
        QTest::mouseClick(withTip<IconButton>(&page, QStringLiteral("下一集")), Qt::LeftButton);
        // The index alone could move without any sound following; the second opened entry shows
        // that the next chapter reached the player.
        ASSERT_TRUE(waitUntil([&] { return work->durChapterIndex == 1 && player->opened.size() == 2; }));
    }
    EXPECT_TRUE(handler()->playing()) << "leaving while playing lets it play on";
    {
        // show() gives a fresh object here, yet the page must take over the one already playing,
        // or its progress would go to a copy.
        AudioPage page(rule(QStringLiteral("sample-audio")), show());
        EXPECT_EQ(page.controller()->work(), work) << "the page of the work that plays shows that work";
        QTest::mouseClick(withTip<IconButton>(&page, QStringLiteral("暂停")), Qt::LeftButton);
        EXPECT_FALSE(handler()->playing());
    }
    // Playback may end only after the page has gone, so the test waits for it instead of checking
    // at once.
    ASSERT_TRUE(waitUntil([&] { return handler()->currentItem() == nullptr; }));
    EXPECT_TRUE(handler()->close());
}

TEST_F(AudioPages, AnotherSourcePlaysInPlaceOfTheOldOne) {
    SiteRule second = rule(QStringLiteral("sample-audio"));
    // The second rule differs in its id alone, so both sites give the same addresses for the same
    // work.
    second.siteId = QStringLiteral("sample-audio-2");
    runTask(SiteRuleManage::update(second));
    // A blank page stands in for the source picker; the test itself then plays the user's part by
    // closing it with a result.
    navigator.addRoute(QStringLiteral("/detail/changeSource"), [](const QVariantMap&) { return new QWidget; });
    const auto work = show();
    AudioPage page(rule(QStringLiteral("sample-audio")), work);
    page.resize(420, 800);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return handler()->playing() && player->opened.size() == 1; }));

    // The same address on the other site: the handler must not take it for the chapter it has open.
    QTest::mouseClick(withTip<IconButton>(&page, QStringLiteral("换源")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == u"/detail/changeSource"; }));
    auto chosen = show();
    chosen->siteId = second.siteId;
    // The value passed to close() is the result of the picker, on which the audio page changes its
    // source.
    navigator.close(navigator.currentPage(), QVariant::fromValue(chosen));
    ASSERT_TRUE(waitUntil([&] { return player->opened.size() == 2 && handler()->playing(); }));
    EXPECT_EQ(handler()->currentItem()->siteId, second.siteId);
    EXPECT_EQ(page.controller()->rule().siteId, second.siteId);
}

}  // namespace
