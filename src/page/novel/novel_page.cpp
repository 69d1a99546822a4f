/*
 * Puts the reading screen together: the text view fills the page, and a bar above and one below
 * lie over it and are shown and hidden as a pair. Their buttons act on the controller (reload,
 * caching, bookmarks, source), move the view to a chapter, or open the drawer, the settings panel
 * and the dialogs. A setting takes one path: the control stores it in the profile, then
 * applySettings reads the profile back into the view, so the store must come first. What alters
 * the text itself, such as filters and conversion, goes through the controller's prepareAgain as
 * well or instead.
 */
#include "page/novel/novel_page.h"

#include "database/profile.h"
#include "model/chapter_cached_event.h"
#include "page/novel/colour_picker.h"
#include "page/novel/novel_background.h"
#include "page/novel/novel_controller.h"
#include "page/novel/novel_view.h"
#include "page/novel/reader_fonts.h"
#include "utils/event_bus.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/chapter_list_view.h"
#include "widget/controls.h"
#include "widget/dialog.h"
#include "widget/hint_dialog.h"
#include "widget/icons.h"
#include "widget/theme.h"
#include "widget/wait_dialog.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

QPushButton* barButton(const QString& icon, const QString& text, QWidget* parent) {
    QPushButton* button = makeButton(text, ButtonVariant::Text, parent);
    button->setIcon(Icons::icon(icon, ColorRole::Primary));
    return button;
}

}  // namespace

// The view and the title of the top bar both use _controller, so it has to be initialised before
// them. The order in which the class declares its members decides that, not the order of this
// list.
NovelPage::NovelPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent)
    : Page(parent),
      _controller(new NovelController(std::move(rule), std::move(work), this)),
      _view(new NovelView(_controller, this)),
      _top(new AppBar(_controller->work()->name.value_or(QString()), this)),
      _bottom(new QWidget(this)),
      _cacheState(new QLabel(_bottom)) {
    // An object in _keepOn stands for the setting being on: it is made here or by the switch in
    // openSettings, and goes with that switch or with the page.
    if (Profile::instance().novelKeepOn()) _keepOn.emplace();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the view is in the layout. The bars are placed by hand in placeMenu, so showing them
    // covers part of the text but does not resize the view, which would mean laying the chapter
    // out again.
    layout->addWidget(_view);

    connect(_top, &AppBar::backRequested, this, [this] { Navigator::main()->close(this); });
    IconButton* mark = _top->addAction(QStringLiteral("bookmark_add"), QStringLiteral("添加书签"));
    IconButton* reload = _top->addAction(QStringLiteral("refresh"), QStringLiteral("重新加载本章"));
    IconButton* cache = _top->addAction(QStringLiteral("download"), QStringLiteral("缓存全本"));
    IconButton* filters = _top->addAction(QStringLiteral("filter_alt"), QStringLiteral("内容过滤"));
    IconButton* source = _top->addAction(QStringLiteral("swap_horiz"), QStringLiteral("换源"));
    connect(source, &QAbstractButton::clicked, this, [this] {
        setMenuShown(false);
        launch(_controller->changeSource());
    });
    connect(filters, &QAbstractButton::clicked, this, [this] { launch(openFilters(std::nullopt)); });
    connect(mark, &QAbstractButton::clicked, this, [this] { launch(nameBookmark()); });
    connect(reload, &QAbstractButton::clicked, this, [this] { launch(_controller->reload()); });
    connect(cache, &QAbstractButton::clicked, this, [this] {
        if (_controller->isCaching()) return Utils::toast(QStringLiteral("正在缓存中"));
        launch(_controller->cacheAll());
    });

    // The bar lies on top of the text, and a plain QWidget paints no background of its own as a
    // child, so without this the text would show through between the buttons.
    _bottom->setAutoFillBackground(true);
    auto* bottom = new QVBoxLayout(_bottom);
    bottom->setContentsMargins(Theme::unit, Theme::unit / 2, Theme::unit, Theme::unit);
    bottom->setSpacing(0);
    _cacheState->setAlignment(Qt::AlignCenter);
    _cacheState->setFont(Theme::font(TextStyle::LabelSmall));
    _cacheState->hide();
    bottom->addWidget(_cacheState);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    // The table lives only until the constructor ends; connect copies each function, so the
    // buttons keep working without it.
    const struct {
        const char* icon;
        const char* text;
        std::function<void()> run;
    } actions[] = {
        {"skip_previous", "上一章", [this] { _view->jumpTo(_controller->currentIndex() - 1); }},
        {"toc", "目录", [this] { openDrawer(); }},
        {"text_fields", "设置", [this] { openSettings(); }},
        {"skip_next", "下一章", [this] { _view->jumpTo(_controller->currentIndex() + 1); }},
    };
    for (const auto& action : actions) {
        QPushButton* button = barButton(QString::fromUtf8(action.icon), QString::fromUtf8(action.text), _bottom);
        connect(button, &QPushButton::clicked, this, action.run);
        buttons->addWidget(button, 1);
    }
    bottom->addLayout(buttons);

    // A palette holds fixed colours, so it has to be filled again at each theme change; the call
    // below gives the first ones. _cacheState takes its text colour from here, being a child of
    // the bar.
    const auto recolour = [this] {
        QPalette palette = _bottom->palette();
        palette.setColor(QPalette::Window, Theme::color(ColorRole::SurfaceContainer));
        palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnSurfaceVariant));
        _bottom->setPalette(palette);
    };
    recolour();
    connect(&Theme::instance(), &Theme::changed, this, recolour);

    connect(_view, &NovelView::menuRequested, this, [this] { setMenuShown(!menuShown()); });
    // A right click on the text: what a long press that selects text does on a touch screen.
    connect(_view, &NovelView::paragraphMenuRequested, this, [this](const QString& paragraph, const QPoint& at) {
        // popup returns at once and the menu outlives this handler, so the actions capture the
        // paragraph by value; the reference from the signal would be gone by the time one is
        // chosen.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* copy = menu->addAction(QStringLiteral("复制本段"));
        QAction* filter = menu->addAction(QStringLiteral("过滤本段文字"));
        // There may be no paragraph under the click. Copying and filtering are then greyed out,
        // while a bookmark can still be set, as it needs no text.
        copy->setEnabled(!paragraph.isEmpty());
        filter->setEnabled(!paragraph.isEmpty());
        connect(copy, &QAction::triggered, this, [paragraph] { QGuiApplication::clipboard()->setText(paragraph); });
        connect(filter, &QAction::triggered, this, [this, paragraph] { launch(openFilters(paragraph)); });
        connect(menu->addAction(QStringLiteral("添加书签")), &QAction::triggered, this,
                [this] { launch(nameBookmark()); });
        // Gives the keys back to the text however the menu closes. The empty qOverload picks the
        // setFocus without arguments, which has an overload taking a reason.
        connect(menu, &QMenu::aboutToHide, _view, qOverload<>(&QWidget::setFocus));
        menu->popup(at);
    });
    // The line shows only while work remains: 3 of 10 with one failure reads "缓存中 3/10，失败 1", and
    // 10 of 10 hides it. The failures are left out when there are none.
    connect(_controller, &NovelController::cacheProgress, this, [this](int done, int total, int failed) {
        _cacheState->setVisible(done < total);
        _cacheState->setText(QStringLiteral("缓存中 %1/%2").arg(done).arg(total) +
                             (failed ? QStringLiteral("，失败 %1").arg(failed) : QString()));
    });
    // The event bus is shared, so an event may concern another work; only the one open here is
    // announced.
    eventBus().listen<ChapterCachedEvent>(this, [this](const ChapterCachedEvent& event) {
        if (event.searchItem == _controller->work()) Utils::toast(QStringLiteral("缓存完成"));
    });
    setMenuShown(false);
    setFocusProxy(_view);  // the keys reach the text from the start, however the page is opened
    // Started last, when the signals above are connected, so that nothing sent out during the
    // start is missed.
    launch(_controller->start());
}

// The controller is a child object of the page and is deleted by the QObject destructor, which
// runs after this body, so it can still be used here.
NovelPage::~NovelPage() { _controller->savePosition(); }

// The top bar answers for both, since setMenuShown changes them together. isVisible also needs the
// page itself to be on screen, so this is false while the page is hidden, whatever was set before.
bool NovelPage::menuShown() const { return _top->isVisible(); }

// The bars are placed before they are raised, as no layout keeps their geometry, and raised
// because the view is their sibling and could cover them. Hiding them hands the keyboard back to
// the text.
void NovelPage::setMenuShown(bool shown) {
    _top->setVisible(shown);
    _bottom->setVisible(shown);
    if (shown) {
        placeMenu();
        _top->raise();
        _bottom->raise();
    } else {
        _view->setFocus();
    }
}

// Each bar takes the full width and the height of its size hint. With a page 800 high and a hint
// of 60 the lower bar starts at 740. It must run again after each resize, since the bars are in no
// layout.
void NovelPage::placeMenu() {
    _top->setGeometry(0, 0, width(), _top->sizeHint().height());
    const int height = _bottom->sizeHint().height();
    _bottom->setGeometry(0, this->height() - height, width(), height);
}

void NovelPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    placeMenu();
}

// Going back with the menu open only hides it and answers false, so the page stays; asked again
// with the menu hidden, it answers true.
bool NovelPage::canGoBack() {
    if (!menuShown()) return true;
    setMenuShown(false);
    return false;
}

// The drawer is built anew at each opening and deleted when closed, taking its lists and buttons
// along as its children. It leaves at least 40 of the page's width free: a page 380 wide gets a
// drawer of 340, a page 1000 wide one of 360.
void NovelPage::openDrawer() {
    setMenuShown(false);
    auto* panel = new SidePanel(this, SidePanel::Edge::Left, std::min(360, width() - 40));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &SidePanel::closed, panel, &QObject::deleteLater);
    auto* tabs = new QTabBar(panel);
    tabs->addTab(QStringLiteral("目录"));
    tabs->addTab(QStringLiteral("书签"));
    tabs->setExpanding(true);
    auto* pages = new QStackedWidget(panel);
    auto* chapters = new ChapterListView(_controller->work(), pages);
    connect(chapters, &ChapterListView::chapterTapped, this, [this, panel](int index) {
        panel->closePanel();
        _view->jumpTo(index);
    });
    connect(chapters, &ChapterListView::closeRequested, panel, &SidePanel::closePanel);
    // A tab of the drawer: its list, with the one action under it.
    const auto addListPage = [pages](QWidget* list, QWidget* action) {
        auto* page = new QWidget(pages);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list, 1);
        layout->addWidget(action);
        pages->addWidget(page);
    };
    auto* refresh = makeButton(QStringLiteral("刷新目录"), ButtonVariant::Text, pages);
    // The list is certainly there when the button is clicked, as both live in the same drawer, but
    // the drawer may close while the chapters load. Hence the QPointer for the coroutine.
    connect(refresh, &QPushButton::clicked, this,
            [this, chapters] { launch(refreshChapters(QPointer<ChapterListView>(chapters))); });
    addListPage(chapters, refresh);

    // Bookmarks: a click opens one, Delete removes it.
    auto* marks = new QListView(pages);
    auto* model = new QStringListModel(marks);
    marks->setModel(model);
    marks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    marks->setFrameShape(QFrame::NoFrame);
    // Each row has two lines, the description above the bookmark's text; a missing one leaves its
    // line empty. Rows keep the order of the controller's bookmarks, which is what lets the
    // handlers below find an item by its row.
    const auto fill = [this, model] {
        QStringList rows;
        for (const BookMarkItem& item : _controller->bookmarks())
            rows << item.desc.value_or(QString()) + QStringLiteral("\n") + item.text.value_or(QString());
        model->setStringList(rows);
    };
    fill();
    // The model is the context object, so the connection ends with the drawer and fill never runs
    // on a deleted model, though the controller lives on.
    connect(_controller, &NovelController::bookmarksChanged, model, fill);
    // The bookmarks are taken again at the click and the row is checked against them, as they may
    // have changed since the list was filled. The local copy also keeps item valid while the panel
    // closes. A missing chapter or page counts as 0.
    connect(marks, &QListView::clicked, this, [this, panel](const QModelIndex& index) {
        const auto items = _controller->bookmarks();
        if (index.row() >= int(items.size())) return;
        const BookMarkItem& item = items[size_t(index.row())];
        panel->closePanel();
        _view->jumpTo(int(item.chapterIndex.value_or(0)), int(item.page.value_or(0)));
    });
    auto* remove = makeButton(QStringLiteral("删除所选书签"), ButtonVariant::Text, pages);
    // With nothing selected the current index is invalid and its row is -1, so the click does
    // nothing.
    connect(remove, &QPushButton::clicked, this, [this, marks] {
        const auto items = _controller->bookmarks();
        const int row = marks->currentIndex().row();
        if (row < 0 || row >= int(items.size())) return;
        launch(_controller->removeBookmark(items[size_t(row)].text.value_or(QString())));
    });
    addListPage(marks, remove);
    // Tabs and pages are tied by their index alone: chapters first and bookmarks second on both
    // sides. Another tab has to be added at the same place in both.
    connect(tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    panel->content()->addWidget(tabs);
    panel->content()->addWidget(pages, 1);
    panel->setFocusProxy(chapters);
    panel->openPanel();
}

// The text is taken by value because a coroutine keeps its own copy across the wait, where a
// reference could dangle. Without a text the "filter" key is still passed, with an invalid
// QVariant. The page may be gone when the filter view returns, so self is checked before the
// chapter is prepared again, which happens whatever the result was.
Task<> NovelPage::openFilters(std::optional<QString> text) {
    const QPointer<NovelPage> self(this);
    QVariantMap arguments{{QStringLiteral("filter"), text ? QVariant(*text) : QVariant()}};
    co_await Navigator::main()->pushForResult(QStringLiteral("/novelContentFilterView"), arguments);
    if (self) _controller->prepareAgain();
}

// Proposes the controller's name for the place, fully selected so that typing replaces it. The
// action that stores the bookmark holds the controller by QPointer, since the page may close while
// the dialog is open.
Task<> NovelPage::nameBookmark() {
    setMenuShown(false);
    auto* name = new QLineEdit(_controller->bookmarkName());
    name->setAccessibleName(QStringLiteral("书签名称"));
    name->selectAll();
    // The check keeps the name it accepted; the dialog and its field are gone when the bookmark is stored.
    auto accepted = std::make_shared<QString>();
    co_await Utils::showHintDialog(
        this, name, std::nullopt,
        [controller = QPointer<NovelController>(_controller), accepted] {
            if (controller) launch(controller->addBookmark(*accepted));
        },
        [name, accepted] {
            *accepted = name->text().trimmed();
            // The name was trimmed first, so one made of blanks is refused just like an empty one,
            // and " a " is kept as "a".
            if (!accepted->isEmpty()) return true;
            Utils::toast(QStringLiteral("请输入书签名称"));
            return false;
        });
}

Task<> NovelPage::refreshChapters(QPointer<ChapterListView> chapters) {
    // Launched and not awaited, since awaiting the dialog would hold up the very refresh it is
    // shown for.
    launch(Utils::showWaitDialog(this));
    // The dialog goes on every way out, also when the page closes meanwhile.
    const struct Dismiss {
        ~Dismiss() { Utils::dismissWaitDialog(); }
    } dismiss;
    co_await whileAlive(this, _controller->refreshChapters());
    // The drawer may have been closed during the wait, and the list deleted with it.
    if (chapters) chapters->model()->setRange(0, -1, false);
}

// Page switch 0 means scrolling and every other value means pages. The style is read whole from
// the profile, so one call covers any number of settings stored before it.
void NovelPage::applySettings() {
    _view->setScrolls(Profile::instance().novelPageSwitch() == 0);
    _view->setNovelStyle(NovelStyle::fromProfile());
}

// The panel leaves at least 80 of the page's height free, so that the effect of a change can be
// seen in the text: a page 480 high gets a panel of 400.
void NovelPage::openSettings() {
    setMenuShown(false);
    auto* panel = new SidePanel(this, SidePanel::Edge::Bottom, std::min(440, height() - 80));
    connect(panel, &SidePanel::closed, panel, &QObject::deleteLater);
    // This refers to the single Profile instance and not to a local object, so the handlers below
    // may hold it by reference after this method has returned.
    Profile& profile = Profile::instance();
    auto* form = new QFormLayout;
    form->setContentsMargins(2 * Theme::unit, Theme::unit, 2 * Theme::unit, Theme::unit);
    form->setHorizontalSpacing(2 * Theme::unit);

    // A slider over a setting's range, applied as it moves.
    const auto slider = [this, form, panel](const QString& label, double low, double high, double step, double value,
                                            std::function<void(double)> store) {
        auto* bar = new QSlider(Qt::Horizontal, panel);
        // QSlider knows whole numbers only, so it counts steps. Line spacing from 1 to 3 by 0.1
        // becomes 0 to 20, with 1.5 at position 5. Rounding is needed because 0.1 has no exact
        // double, and plain truncation could lose a step.
        bar->setRange(0, int(std::lround((high - low) / step)));
        // Set before valueChanged is connected, so opening the panel stores nothing and lays
        // nothing out. QSlider pulls a value outside the range to the nearest end; the stored
        // setting keeps its old value until the slider is moved.
        bar->setValue(int(std::lround((value - low) / step)));
        auto* shown = new QLabel(panel);
        shown->setMinimumWidth(36);
        // Three significant digits hide the rounding tail of the sum: position 5 of the line
        // spacing shows as 1.5.
        const auto text = [=](int position) { return QString::number(low + position * step, 'g', 3); };
        shown->setText(text(bar->value()));
        connect(bar, &QSlider::valueChanged, this, [=, this](int position) {
            shown->setText(text(position));
            store(low + position * step);
            applySettings();
        });
        auto* row = new QHBoxLayout;
        row->addWidget(bar, 1);
        row->addWidget(shown);
        form->addRow(label, row);
    };
    slider(QStringLiteral("字号"), 15, 40, 1, profile.novelFontSize(),
           [&profile](double v) { profile.setNovelFontSize(v); });
    slider(QStringLiteral("行距"), 1, 3, 0.1, profile.novelHeight(),
           [&profile](double v) { profile.setNovelHeight(v); });
    slider(QStringLiteral("段距"), 0, 50, 1, profile.novelParagraphPadding(),
           [&profile](double v) { profile.setNovelParagraphPadding(v); });
    slider(QStringLiteral("字距"), 0, 20, 0.5, profile.novelFontSpacing(),
           [&profile](double v) { profile.setNovelFontSpacing(v); });
    slider(QStringLiteral("左右边距"), 5, 80, 1, profile.novelLeftPadding(),
           [&profile](double v) { profile.setNovelLeftPadding(v); });
    // The sliders work in doubles, but this setting is a whole number; with steps of 1 from 0 the
    // conversion drops nothing.
    slider(QStringLiteral("缩进"), 0, 4, 1, double(profile.novelIndentation()),
           [&profile](double v) { profile.setNovelIndentation(std::int64_t(v)); });

    // Choices shown as chips, one of which is on.
    const auto chips = [this, form, panel](const QString& label, const QStringList& names, int current,
                                           std::function<void(int)> store) {
        auto* row = new QHBoxLayout;
        row->setSpacing(Theme::unit);
        // The group is exclusive by default, so checking one chip clears the others, and each
        // chip's id is its place in names. A current value outside the names leaves every chip
        // off.
        auto* group = new QButtonGroup(panel);
        for (int i = 0; i < names.size(); ++i) {
            auto* chip = new Chip(names[i], panel);
            chip->setChecked(i == current);
            group->addButton(chip, i);
            row->addWidget(chip);
        }
        row->addStretch();
        // idClicked comes from clicks only, not from setChecked, so the chip set at opening stores
        // nothing. The handler copies store, which would otherwise be gone when this method ends.
        connect(group, &QButtonGroup::idClicked, this, [this, store](int id) {
            store(id);
            applySettings();
        });
        form->addRow(label, row);
    };
    // Two chips stand for more stored values than two: 0 is scrolling, and anything else shows as
    // the second chip, whose click stores 4. A stored 2 thus shows as pages and turns into 4 when
    // that chip is clicked.
    chips(QStringLiteral("翻页"), {QStringLiteral("滚动"), QStringLiteral("翻页")},
          profile.novelPageSwitch() == 0 ? 0 : 1, [&profile](int id) { profile.setNovelPageSwitch(id == 0 ? 0 : 4); });
    // The stored value is the chip's own index, so the order of the names must not change.
    // Conversion alters the characters and not just their look, so the chapter is prepared again
    // besides the usual applySettings.
    chips(QStringLiteral("简繁"), {QStringLiteral("原文"), QStringLiteral("简体"), QStringLiteral("繁体")},
          int(profile.novelConvTextType()), [this, &profile](int id) {
              profile.setNovelConvTextType(id);
              _controller->prepareAgain();
          });
    QStringList themeNames{QStringLiteral("跟随应用")};
    const auto& themes = profile.novelThemes();
    for (const NovelTheme& theme : themes) themeNames << theme.name.value_or(QStringLiteral("主题"));
    themeNames << QStringLiteral("自定义");
    // Chip ids: 0 follows the application, 1 to n are the profile's themes, and n + 1 is the
    // custom one. With five themes the custom chip is 6, and theme 3 is found at index 2.
    const int custom = int(themes.size()) + 1;
    // Custom is what remains when nothing else fits: first no colours and no picture are looked
    // for, then each theme.
    int currentTheme = custom;
    if (profile.novelBackgroundColor() == 0 && profile.novelFontColor() == 0 && profile.novelBackgroundImg().isEmpty())
        currentTheme = 0;
    // Colours and picture must all be equal; the fit is not compared. A theme lacking a colour
    // matches nothing, since an empty optional equals no value, and of two alike the later one is
    // shown.
    for (size_t i = 0; i < themes.size(); ++i)
        if (themes[i].bgColor == profile.novelBackgroundColor() && themes[i].textColor == profile.novelFontColor() &&
            themes[i].img.value_or(QString()) == profile.novelBackgroundImg())
            currentTheme = int(i) + 1;
    chips(QStringLiteral("配色"), themeNames, currentTheme, [this, panel, custom, &profile](int id) {
        const auto& all = profile.novelThemes();
        if (id == custom) {
            // The colours and picture last chosen here; the current ones until then.
            profile.setNovelColor(std::uint32_t(*profile.getValue<std::int64_t>(QStringLiteral("novel_bgColor"),
                                                                                profile.novelBackgroundColor())),
                                  std::uint32_t(*profile.getValue<std::int64_t>(QStringLiteral("novel_fontColor"),
                                                                                profile.novelFontColor())),
                                  *profile.getValue<QString>(QStringLiteral("novel_bgImage"), QString()),
                                  profile.getNovelBackgroundFit());
            panel->closePanel();
            openCustomTheme();
        } else if (id == 0 || id > int(all.size())) {
            // Zero colours and no picture are the mark of following the application, the same
            // state that selects the first chip when the panel opens.
            profile.setNovelColor(0, 0, QString(), 0);
        } else {
            const NovelTheme& theme = all[size_t(id - 1)];
            profile.setNovelColor(std::uint32_t(theme.bgColor.value_or(0)), std::uint32_t(theme.textColor.value_or(0)),
                                  theme.img.value_or(QString()), theme.fit.value_or(0));
        }
    });
    // The default font and each font of the font folder; a choice shows at once and stays for the next start.
    auto* fonts = new QComboBox(panel);
    fonts->setAccessibleName(QStringLiteral("字体"));
    fonts->addItem(QStringLiteral("默认字体"), QString());
    // The list shows the name without its extension and keeps the full file name as the item's
    // data, which is what gets stored and searched for: "Song.ttf" reads "Song".
    for (const QString& name : ReaderFonts::available()) fonts->addItem(QFileInfo(name).completeBaseName(), name);
    // findData gives -1 for a stored font that is no longer in the folder; max turns that into 0,
    // the default font.
    fonts->setCurrentIndex(std::max(0, fonts->findData(profile.novelFontFamily())));
    // activated is sent for the user's choice only, so putting the old entry back after a failure
    // does not run this handler again.
    connect(fonts, &QComboBox::activated, this, [this, fonts](int index) {
        if (!ReaderFonts::choose(fonts->itemData(index).toString())) {
            Utils::toast(QStringLiteral("字体读取失败"));
            fonts->setCurrentIndex(std::max(0, fonts->findData(Profile::instance().novelFontFamily())));
            return;
        }
        applySettings();
    });
    form->addRow(QStringLiteral("字体"), fonts);
    auto* bold = new Switch(panel);
    bold->setChecked(profile.novelFontBold());
    connect(bold, &Switch::toggled, this, [this, &profile](bool on) {
        profile.setNovelFontBold(on);
        applySettings();
    });
    form->addRow(QStringLiteral("粗体"), bold);
    auto* keepOn = new Switch(panel);
    keepOn->setChecked(profile.novelKeepOn());
    connect(keepOn, &Switch::toggled, this, [this, &profile](bool on) {
        // There is no applySettings here, since nothing about the text changes; only the object in
        // _keepOn is made or dropped.
        profile.setNovelKeepOn(on);
        if (on)
            _keepOn.emplace();
        else
            _keepOn.reset();
    });
    form->addRow(QStringLiteral("屏幕常亮"), keepOn);
    panel->content()->addLayout(form);
    panel->content()->addStretch();
    panel->openPanel();
}

void NovelPage::openCustomTheme() {
    Profile& profile = Profile::instance();
    auto* dialog = new Dialog(this, QStringLiteral("自定义"));
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(2 * Theme::unit);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The flag runs through showColour and pickCustomColour as well: true is the page's colour,
    // false the text's.
    for (const bool page : {true, false}) {
        const QString label = page ? QStringLiteral("页面颜色") : QStringLiteral("文字颜色");
        QPushButton* button = makeButton(QString(), ButtonVariant::Outlined, dialog);
        button->setToolTip(label);
        showColour(button, page);
        connect(button, &QPushButton::clicked, this,
                [this, button, page] { launch(pickCustomColour(page, QPointer<QPushButton>(button))); });
        form->addRow(label, button);
    }

    auto* image = new QLabel(dialog);
    image->setTextFormat(Qt::PlainText);
    image->setMinimumWidth(Theme::unit * 8);
    // Ignored keeps a long file name from widening the dialog; the minimum width keeps the label
    // from vanishing, and the tooltip has the whole name.
    image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPushButton* remove = makeButton(QStringLiteral("移除"), ButtonVariant::Text, dialog);
    const auto showImage = [image, remove] {
        const QString name = Profile::instance().novelBackgroundImg();
        image->setText(name.isEmpty() ? QStringLiteral("无") : name);
        image->setToolTip(name);
        remove->setEnabled(!name.isEmpty());
    };
    showImage();
    QPushButton* pick = makeButton(QStringLiteral("选择图片"), ButtonVariant::Tonal, dialog);
    connect(pick, &QPushButton::clicked, this, [this, showImage] {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                         QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
        if (path.isEmpty()) return;
        // The profile keeps the name that the import returns, not the chosen path. If the import
        // fails, the picture in use stays as it was.
        const std::optional<QString> name = NovelBackground::importFile(path);
        if (!name) return Utils::toast(QStringLiteral("图片读取失败"));
        setCustomImage(*name);
        showImage();
    });
    connect(remove, &QPushButton::clicked, this, [this, showImage] {
        setCustomImage(QString());
        showImage();
    });
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(image, 1);
    imageRow->addWidget(pick);
    imageRow->addWidget(remove);
    form->addRow(QStringLiteral("背景图片"), imageRow);

    // The picture's fit and filter take effect as they are chosen.
    const auto choice = [this, form, dialog, &profile](const QString& label, const QStringList& names,
                                                       const QString& key) {
        auto* box = new QComboBox(dialog);
        box->setAccessibleName(label);
        box->addItems(names);
        // A stored number outside the list is drawn to the nearest entry: with three names, 7
        // becomes 2 and -1 becomes 0. As the handler is connected afterwards, this corrects the
        // display but not the stored value.
        box->setCurrentIndex(
            int(std::clamp<std::int64_t>(*profile.getValue<std::int64_t>(key, 0), 0, names.size() - 1)));
        connect(box, &QComboBox::currentIndexChanged, this, [this, key, &profile](int index) {
            profile.setValue<std::int64_t>(key, index);
            applySettings();
        });
        form->addRow(label, box);
    };
    choice(QStringLiteral("图片适配"), NovelBackground::fitNames(), QStringLiteral("novel_bgImg_fit"));
    choice(QStringLiteral("图片滤镜"), NovelBackground::filterNames(), QStringLiteral("novel_bgImg_filter"));
    dialog->body()->addLayout(form);
    // Every control above has already taken effect, so this button only closes the dialog and its
    // result is not read.
    dialog->addButton(QStringLiteral("完成"), ButtonVariant::Filled, 1);
    dialog->open();
}

// The name is stored twice: under "novel_bgImage" as the custom choice, which the custom chip
// reads back later, and as the picture in use. An empty name removes the picture from both. The
// second store moves the name away, so it has to come last.
void NovelPage::setCustomImage(QString name) {
    Profile& profile = Profile::instance();
    profile.setValue(QStringLiteral("novel_bgImage"), name, false);
    profile.setNovelBackgroundImg(std::move(name));
    applySettings();
}

void NovelPage::showColour(QPushButton* button, bool page) {
    const Profile& profile = Profile::instance();
    const std::int64_t stored = page ? profile.novelBackgroundColor() : profile.novelFontColor();
    // Colours are stored as 32-bit ARGB in a wider integer. Alpha 0, which includes a plain 0,
    // means that none is set, and the theme's colour is shown in its place. 0xFF336699 is opaque
    // and is labelled #336699.
    QColor colour = QColor::fromRgba(QRgb(stored));
    if (colour.alpha() == 0) colour = Theme::color(page ? ColorRole::Surface : ColorRole::OnSurface);
    const int side = Theme::unit * 2;
    // The swatch is drawn in device pixels to stay sharp on scaled screens: a side of 16 at a
    // ratio of 1.5 gives 24 pixels, while the drawing below still counts in 16.
    const int pixels = qRound(side * button->devicePixelRatio());
    QPixmap swatch(pixels, pixels);
    swatch.setDevicePixelRatio(button->devicePixelRatio());
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Theme::color(ColorRole::Outline));
    painter.setBrush(colour);
    // Half a unit of margin, because the outline is centred on the ellipse's edge and would
    // otherwise be cut off at the sides.
    painter.drawEllipse(QRectF(0.5, 0.5, side - 1, side - 1));
    // The painter has to let go of the pixmap before the icon takes its copy.
    painter.end();
    button->setIcon(QIcon(swatch));
    button->setText(colour.name(QColor::HexRgb).toUpper());
}

// Starts from the same colour that showColour displays, theme colour included. Nothing is stored
// until the dialog is confirmed, unlike the rest of the custom theme, which takes effect at once.
Task<> NovelPage::pickCustomColour(bool page, QPointer<QPushButton> button) {
    const QPointer<NovelPage> self(this);
    Profile& profile = Profile::instance();
    QColor initial = QColor::fromRgba(QRgb(page ? profile.novelBackgroundColor() : profile.novelFontColor()));
    if (initial.alpha() == 0) initial = Theme::color(page ? ColorRole::Surface : ColorRole::OnSurface);
    auto* dialog = new Dialog(this, page ? QStringLiteral("页面颜色") : QStringLiteral("文字颜色"));
    auto* picker = new ColourPicker(initial, dialog);
    // Shared by the picker's handler and this coroutine, so the choice can be read after the wait
    // without touching the picker. It starts as the initial colour: confirming without a change
    // stores that colour, and the page then no longer follows the theme for it.
    const auto chosen = std::make_shared<QColor>(initial);
    connect(picker, &ColourPicker::colourChanged, dialog, [chosen](QColor colour) { *chosen = colour; });
    dialog->body()->addWidget(picker);
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
    dialog->addButton(QStringLiteral("确定"), ButtonVariant::Filled, 1);
    const int result = co_await dialog->exec();
    // Only the confirming button gives 1; any other result leaves the profile alone. self comes
    // first because the page may have been destroyed during the wait.
    if (!self || result != 1) co_return;
    // rgba is unsigned, so widening it keeps the number positive: 0xFF336699 becomes 4281558681.
    const std::int64_t argb = std::int64_t(chosen->rgba());
    if (page) {
        // Kept under its own key besides the colour in use, so that the custom chip can bring it
        // back after another theme was chosen.
        profile.setValue(QStringLiteral("novel_bgColor"), argb, false);
        profile.setNovelBackgroundColor(argb);
    } else {
        profile.setValue(QStringLiteral("novel_fontColor"), argb, false);
        profile.setNovelFontColor(argb);
    }
    applySettings();
    // The dialog with the button may have closed in the meantime; the colour is stored either way.
    if (button) showColour(button, page);
}
