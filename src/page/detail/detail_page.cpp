/*
 * Lays out a work's detail page and keeps it in step with its DetailController, which holds the
 * work, its rule and the loading flags. The constructor builds the widgets once, connects the
 * controller's signals to the show functions, calls these for a first fill and then launches
 * start(). After that a user's action goes to the controller as a launched task, and its signals
 * make the matching show function read the controller's state again. The chapter drawer is built
 * for each opening and shares the same controller. Tasks can outlast the page, so the coroutines
 * here hold it through a QPointer and test that after each co_await before touching the page.
 */
#include "page/detail/detail_page.h"

#include "page/detail/chip_row.h"
#include "page/detail/detail_chapter_drawer.h"
#include "page/detail/detail_controller.h"
#include "page/detail/edit_detail_page.h"
#include "page/detail/group_dialogs.h"
#include "platform/launcher.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/button_menu.h"
#include "widget/buttons.h"
#include "widget/controls.h"
#include "widget/navigator.h"
#include "widget/network_image.h"
#include "widget/page_frame.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The text is forced to plain because names, tags and descriptions come from sites: with Qt's
// automatic format a description holding something like <b> would be rendered as rich text instead
// of shown as it is.
QLabel* textLabel(QWidget* parent, TextStyle style, ColorRole role = ColorRole::OnSurface) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::color(role));
    label->setPalette(palette);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

// Names the open button by what the rule's site type leads to. Without a rule, or with a type
// other than the three listed, the neutral label is used, so the button has a text even before the
// rule is read.
QString openLabel(const std::optional<SiteRule>& rule) {
    if (!rule) return QStringLiteral("打开");
    switch (rule->siteType.value_or(-1)) {
        case SiteType::comic: return QStringLiteral("观看");
        case SiteType::audio: return QStringLiteral("听");
        case SiteType::video: return QStringLiteral("播放");
        default: return QStringLiteral("打开");
    }
}

// The hero tag that the list cards give the same cover.
QString heroTag(const SearchItem& work) {
    // The parts and separators must match the cards' tag character for character, the closing
    // brace included. With url "u", createTime 5, name "N" and searchId 7 the tag is "u,5,N,7}"; a
    // missing number counts as 0 and a missing text as empty.
    return work.url.value_or(QString()) + u',' + QString::number(work.createTime.value_or(0)) + u',' +
           work.name.value_or(QString()) + u',' + QString::number(work.searchId.value_or(0)) + u'}';
}

}  // namespace

// The controller is a child of the page and dies with it, through the QObject tree. It is made
// with needInit true, as the full detail page loads its work and may drop the cached chapters on
// closing.
DetailPage::DetailPage(std::shared_ptr<SearchItem> work, QWidget* parent)
    : Page(parent), _controller(new DetailController(std::move(work), true, this)) {
    new AudioViewPage(this);  // the mini player lies over the page
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new AppBar(QString(), this);
    connect(_bar, &AppBar::backRequested, this, [] {
        if (Navigator* navigator = Navigator::main()) navigator->back();
    });
    _more = _bar->addAction(QStringLiteral("more_vert"), QStringLiteral("更多"));
    connect(_more, &QAbstractButton::clicked, this, &DetailPage::showMenu);
    layout->addWidget(_bar);

    auto* scroll = new QScrollArea(this);
    // The body takes the width of the viewport, so with the horizontal bar off long names and
    // descriptions wrap to the window instead of running out sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    const int unit = Theme::unit;
    column->setContentsMargins(2 * unit, 2 * unit, 2 * unit, 2 * unit);
    column->setSpacing(unit);

    // Cover beside name and site.
    auto* head = new QHBoxLayout;
    head->setSpacing(2 * unit);
    _cover = new UIImageItem(body);
    _cover->setFixedSize(112, 160);
    _cover->setRadius(unit);
    head->addWidget(_cover, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(unit);
    _name = textLabel(body, TextStyle::TitleLarge);
    _name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Replaces the label's built-in copy menu. Without this policy customContextMenuRequested is
    // never emitted and showSelectionMenu would not run.
    _name->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_name, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showSelectionMenu(_name, at); });
    _site = textLabel(body, TextStyle::BodySmall, ColorRole::OnSurfaceVariant);
    titles->addWidget(_name);
    titles->addWidget(_site);
    titles->addStretch(1);
    head->addLayout(titles, 1);
    column->addLayout(head);

    _authors = new ChipRow(QStringLiteral("ACT"), body);
    _tags = new ChipRow(QStringLiteral("TAG"), body);
    for (ChipRow* row : {_authors, _tags}) {
        connect(row, &ChipRow::entryClicked, this, &DetailPage::searchOnSite);
        connect(row, &ChipRow::entryCopyRequested, this, [](const QString& entry) {
            QGuiApplication::clipboard()->setText(entry);
            Utils::toast(QStringLiteral("复制成功"));
        });
        column->addWidget(row);
    }
    column->addWidget(divider(body));

    _descriptionHeading = textLabel(body, TextStyle::TitleSmall);
    _descriptionHeading->setText(QStringLiteral("简介"));
    _description = textLabel(body, TextStyle::Body, ColorRole::OnSurfaceVariant);
    _description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _description->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_description, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showSelectionMenu(_description, at); });
    column->addWidget(_descriptionHeading);
    column->addWidget(_description);
    column->addWidget(divider(body));

    // The chapter section.
    auto* headingRow = new QHBoxLayout;
    _chapterHeading = textLabel(body, TextStyle::TitleSmall);
    _chapterHeading->setWordWrap(false);
    _chapterSpinner = new Spinner(body, 16);
    headingRow->addWidget(_chapterHeading);
    headingRow->addWidget(_chapterSpinner);
    headingRow->addStretch(1);
    column->addLayout(headingRow);
    _latest = textLabel(body, TextStyle::Body);
    _reading = textLabel(body, TextStyle::Body);
    _ruleMissing = textLabel(body, TextStyle::Body, ColorRole::Error);
    _ruleMissing->setText(QStringLiteral("规则不存在:此作品的站点规则已删除,无法加载详情和目录"));
    _ruleMissing->hide();
    column->addWidget(_latest);
    column->addWidget(_reading);
    column->addWidget(_ruleMissing);
    _allChapters = makeButton(QStringLiteral("查看所有章节"), ButtonVariant::Text, body);
    connect(_allChapters, &QAbstractButton::clicked, this, &DetailPage::openDrawer);
    column->addWidget(_allChapters, 0, Qt::AlignLeft);
    column->addWidget(divider(body));
    auto* updatesRow = new QHBoxLayout;
    auto* updatesLabel = textLabel(body, TextStyle::Body);
    updatesLabel->setText(QStringLiteral("停止更新本专辑(仅收藏)"));
    _stopUpdates = new Switch(body);
    _stopUpdates->setCheckable(true);
    updatesRow->addWidget(updatesLabel, 1);
    updatesRow->addWidget(_stopUpdates);
    column->addLayout(updatesRow);
    // Uses clicked, not toggled, so that only a click gets here and not the setChecked calls of
    // this page. The switch has already flipped by then, so for a local book it is set back from
    // the controller: checked means stopped, the inverse of updatesEnabled().
    connect(_stopUpdates, &QAbstractButton::clicked, this, [this](bool stopped) {
        if (_controller->searchItem()->siteId == QStringLiteral("localBook")) {
            Utils::toast(QStringLiteral("嘿兄弟!本地收藏不能更新"));
            _stopUpdates->setChecked(!_controller->updatesEnabled());
            return;
        }
        launch(_controller->setUpdatesStopped(stopped));
    });
    column->addStretch(1);
    scroll->setWidget(centredColumn(body));
    layout->addWidget(scroll, 1);

    // The bottom bar: favourite on the left half, open on the right.
    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(2 * unit, unit, 2 * unit, unit);
    bottomRow->setSpacing(2 * unit);
    _favorite = makeButton(QString(), ButtonVariant::Tonal, bottom);
    _open = makeButton(QString(), ButtonVariant::Filled, bottom);
    for (QPushButton* button : {_favorite, _open}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(44);
        bottomRow->addWidget(button, 1);
    }
    layout->addWidget(centredColumn(bottom));
    connect(_favorite, &QAbstractButton::clicked, this,
            [this] { launch(GroupDialogs::toggleFavorite(this, _controller)); });
    // A click while the chapters are loading is dropped, not queued; the button itself stays
    // enabled.
    connect(_open, &QAbstractButton::clicked, this, [this] {
        if (!_controller->chaptersLoading()) launch(_controller->openCurrent());
    });

    // Connected before start() is launched, so that no signal of the first load is missed. A rule
    // change needs the whole of showWork, since site name, cover settings and open label depend on
    // the rule; updatesChanged goes to showChapters because that is where the switch is set.
    connect(_controller, &DetailController::workChanged, this, &DetailPage::showWork);
    connect(_controller, &DetailController::ruleChanged, this, &DetailPage::showWork);
    connect(_controller, &DetailController::chaptersChanged, this, &DetailPage::showChapters);
    connect(_controller, &DetailController::loadingChanged, this, &DetailPage::showLoading);
    connect(_controller, &DetailController::favoriteChanged, this, &DetailPage::showFavorite);
    connect(_controller, &DetailController::updatesChanged, this, &DetailPage::showChapters);
    connect(&Theme::instance(), &Theme::changed, this, &DetailPage::showWork);
    // Shows what the work already carries before anything is loaded. The chapter section needs no
    // call of its own, as showWork ends with showChapters.
    showWork();
    showLoading();
    showFavorite();
    launch(_controller->start());
}

// The drawer was given the controller, so it is deleted here, before the base destructor deletes
// the page's children and the controller with them.
DetailPage::~DetailPage() {
    if (_drawer) delete _drawer.data();
}

// A page that gets covered or left does not keep its drawer. Deletion is put off to the event
// loop, because the hide can follow from a tap inside the drawer, whose signal may still be on the
// stack.
void DetailPage::hideEvent(QHideEvent* event) {
    Page::hideEvent(event);
    if (_drawer) _drawer->deleteLater();
}

void DetailPage::showWork() {
    const SearchItem& work = *_controller->searchItem();
    const auto& rule = _controller->siteRule();
    // The rule's name wins over the one stored in the work, which counts only while there is no
    // rule. A rule with an empty name therefore gives "*", not the work's siteName.
    QString site = rule ? rule->siteName.value_or(QString()) : work.siteName.value_or(QString());
    if (site.isEmpty()) site = QStringLiteral("*");
    _bar->setTitle(site + QStringLiteral(" - ") + work.name.value_or(QString()));
    _name->setText(work.name.value_or(QString()));
    _site->setText(site);
    // Set ahead of setCover, so that a load begun there would already find this rule's network
    // setting.
    _cover->setSwitchNetworkAdapter(rule && rule->switchNetworkAdapter.value_or(false));
    _cover->setHeroTag(heroTag(work));
    _cover->setCover(_controller->cover());
    _authors->setEntries(_controller->authors());
    _tags->setEntries(_controller->tags());
    const QString description = _controller->description();
    _description->setText(description);
    _description->setVisible(!description.isEmpty());
    _descriptionHeading->setVisible(!description.isEmpty());
    _open->setText(openLabel(rule));
    _ruleMissing->setVisible(_controller->ruleMissing());
    showChapters();
}

void DetailPage::showChapters() {
    const SearchItem& work = *_controller->searchItem();
    const std::int64_t count = _controller->chapterCount();
    // A count of 0 leaves the number out: 12 chapters give "目录(12)", none gives just "目录".
    _chapterHeading->setText(count ? QStringLiteral("目录(%1)").arg(count) : QStringLiteral("目录"));
    const QString latest = _controller->latestChapter();
    _latest->setText(QStringLiteral("更至：") + (latest.isEmpty() ? QStringLiteral("无") : latest));
    const QString reading = work.durChapter.value_or(QString());
    _reading->setText(QStringLiteral("阅至：") + (reading.isEmpty() ? QStringLiteral("无阅读信息") : reading));
    // setChecked does not emit clicked, so refreshing the switch never writes the setting back
    // through the controller.
    _stopUpdates->setChecked(!_controller->updatesEnabled());
}

// Two separate flags: the spinner follows the chapter list alone, while the button that opens the
// drawer is tied to loading(), the same flag openDrawer tests.
void DetailPage::showLoading() {
    _chapterSpinner->setVisible(_controller->chaptersLoading());
    _allChapters->setEnabled(!_controller->loading());
}

// The label names what a click will do, not the present state: a favourite reads "移出收藏".
void DetailPage::showFavorite() {
    _favorite->setText(_controller->isFavorite() ? QStringLiteral("移出收藏") : QStringLiteral("加入收藏"));
}

// A drawer left from an earlier opening is deleted at once, so there is at most one. The new one
// opens with the chapters at hand, and getList() is launched only afterwards, without force, so
// the user does not wait for it.
void DetailPage::openDrawer() {
    if (_controller->loading()) return;
    if (_drawer) delete _drawer.data();
    _drawer = new DetailChapterDrawer(this, _controller);
    // The panel is told to close before the chapter opens. The index is passed on unchanged and
    // counts in the flat chapter list that openChapter expects, not within a road.
    connect(_drawer, &DetailChapterDrawer::chapterTapped, this, [this](int index) {
        if (_drawer) _drawer->closePanel();
        launch(_controller->openChapter(index));
    });
    // The drawer lives until it reports closed; deleteLater lets it finish emitting that signal
    // first.
    connect(_drawer, &SidePanel::closed, _drawer, &QObject::deleteLater);
    _drawer->openPanel();
    launch(_controller->getList());
}

// The entries are built anew at each click. Refreshing passes true to force the reload, and
// deleteCache() runs with its default argument, which lets it show a toast.
void DetailPage::showMenu() {
    QList<ButtonMenuItem> items;
    items.append({QStringLiteral("刷新"), [this] { launch(_controller->loadData(true)); }, QStringLiteral("refresh"),
                  QString()});
    items.append({QStringLiteral("编辑信息"), [this] { editWork(); }, QStringLiteral("edit"), QString()});
    items.append({QStringLiteral("反转目录"), [this] { launch(_controller->reversed()); }, QStringLiteral("swap_vert"),
                  QString()});
    items.append(
        {QStringLiteral("换源"), [this] { launch(_controller->changeSource()); }, QStringLiteral("send"), QString()});
    items.append({QStringLiteral("原始网址"), [this] { openWebAddress(); }, QStringLiteral("share"), QString()});
    items.append({QStringLiteral("清理章节缓存"), [this] { launch(_controller->deleteCache()); },
                  QStringLiteral("delete"), QString()});
    showButtonMenu(_more, items);
}

void DetailPage::openWebAddress() {
    // There is no address either when the work's url is something other than http or https, and
    // the same toast is shown then.
    const auto address = _controller->webAddress();
    if (!address) {
        Utils::toast(QStringLiteral("错误 地址为空"));
        return;
    }
    Launcher::openWebAddress(*address);
}

void DetailPage::editWork() {
    // The lambda captures nothing and takes its state as parameters. The closure is a temporary
    // that is gone after this statement, while parameters are copied into the coroutine's frame
    // and survive each co_await. The shared pointer keeps the work alive even if the page closes
    // meanwhile.
    launch([](QPointer<DetailPage> page, std::shared_ptr<SearchItem> work) -> Task<> {
        Navigator* navigator = Navigator::main();
        if (!navigator) co_return;
        // The editor changes the shared work in place; the favourite is found by what it was.
        SearchItem before = *work;
        // Resumes when the editor page is done. Its result is not read: saveEdited runs however
        // the editor was left.
        co_await navigator->pushForResult(QStringLiteral("/detail/edit"),
                                          {{QStringLiteral("searchItem"), QVariant::fromValue(work)}});
        if (!page) co_return;
        co_await page->_controller->saveEdited(std::move(before));
        // Called directly so that the edited fields show at once; the page is tested again because
        // saving was another suspension.
        if (page) page->showWork();
    }(this, _controller->searchItem()));
}

// Uses the rule the controller already holds. While there is none, the search page is opened with
// the keyword alone.
void DetailPage::searchOnSite(const QString& keyword) {
    if (Navigator* navigator = Navigator::main()) {
        QVariantMap arguments{{QStringLiteral("searchKeyWord"), keyword}};
        if (const auto& rule = _controller->siteRule())
            arguments.insert(QStringLiteral("siteRule"), QVariant::fromValue(*rule));
        navigator->push(QStringLiteral("/discover/searchOnSite"), arguments);
    }
}

void DetailPage::showSelectionMenu(QLabel* label, const QPoint& at) {
    // popup() returns at once, so the menu lives on the heap and deletes itself on closing, and
    // its actions hold their own copies of the text.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // With nothing selected the actions work on the label's whole text.
    const QString selection = label->hasSelectedText() ? label->selectedText() : label->text();
    if (!selection.isEmpty()) {
        // Only the caption is shortened: "abcdefg" shows as "abcde...", exactly five characters
        // stay whole, and the search still gets the full text.
        const QString shown = selection.size() > 5 ? selection.left(5) + QStringLiteral("...") : selection;
        menu->addAction(QStringLiteral("搜索「") + shown + QStringLiteral("」"), this, [this, selection] {
            launch([](QPointer<DetailPage> page, QPointer<DetailController> controller, QString keyword) -> Task<> {
                if (!controller) co_return;
                // Unlike a chip's search, this reads the rule from the store at the moment of the
                // click, so a rule deleted while the page was open ends in the toast instead of a
                // search.
                const auto rule = co_await controller->storedRule();
                if (!rule) {
                    Utils::toast(QStringLiteral("规则不存在"));
                    co_return;
                }
                if (!page) co_return;
                if (Navigator* navigator = Navigator::main())
                    navigator->push(QStringLiteral("/discover/searchOnSite"),
                                    {{QStringLiteral("siteRule"), QVariant::fromValue(*rule)},
                                     {QStringLiteral("searchKeyWord"), keyword}});
            }(this, QPointer<DetailController>(_controller), selection));
        });
        menu->addAction(QStringLiteral("复制"), this,
                        [selection] { QGuiApplication::clipboard()->setText(selection); });
    }
    // The position arrives in the label's own coordinates, while popup() wants them on the screen.
    menu->popup(label->mapToGlobal(at));
}
