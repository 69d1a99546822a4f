/*
 * Puts one article at a time into a web view, between a title bar and a row of buttons that move
 * between pages and articles. Clicks, touches and pulls become calls on the model, and its signals
 * come back here to redraw: loading swaps the stacked views, new content goes to the web view, a
 * menu change slides both bars. An address is loaded as it stands, while HTML first gets the
 * theme's colours and is wrapped in a data address. The constructor makes its connections before
 * it starts the model, so no early signal is lost.
 */
#include "page/feed/rss_page.h"

#include "page/detail/detail_controller.h"
#include "page/detail/group_dialogs.h"
#include "page/feed/rss_model.h"
#include "page/login/web_page_view.h"
#include "utils/clock.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/chapter_list_view.h"
#include "widget/dialog.h"
#include "widget/icons.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton* barButton(QWidget* parent, const QString& icon, const QString& text) {
    QPushButton* button = makeButton(text, ButtonVariant::Text, parent);
    button->setIcon(Icons::icon(icon, ColorRole::Primary));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// HTML goes to the web view as a data address, which keeps no size limit of its own.
QString dataAddress(const QString& html) {
    // Base64 keeps characters such as # and % in the article from being read as parts of the
    // address: "<p>" becomes "PHA+".
    return QStringLiteral("data:text/html;charset=utf-8;base64,") + QString::fromLatin1(html.toUtf8().toBase64());
}

// An article's HTML in the theme's colours: the page, its text and its links, unless the article sets its own.
QString themed(const QString& html) {
    const bool dark = Theme::instance().isDark();
    // The style goes in front, so an article's own later rule of equal weight wins. The HTML is
    // joined on after arg() has run, so a text like "%1" inside it stays as written.
    return QStringLiteral(
               "<meta name=\"color-scheme\" content=\"%1\"><style>html,body{background:%2;color:%3}"
               "a{color:%4}</style>")
               .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), Theme::color(ColorRole::Surface).name(),
                    Theme::color(ColorRole::OnSurface).name(), Theme::color(ColorRole::Primary).name()) +
           html;
}

}  // namespace

RSSPage::RSSPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent)
    : Page(parent),
      _model(new RSSModel(std::move(rule), work, this)),
      _favorites(new DetailController(work, false, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new AppBar(work->name.value_or(QString()), this);
    connect(_bar, &AppBar::backRequested, this, [] {
        if (Navigator* navigator = Navigator::main()) navigator->back();
    });
    IconButton* refresh = _bar->addAction(QStringLiteral("refresh"), QStringLiteral("刷新"));
    _heart = _bar->addAction(QStringLiteral("favorite_border"), QStringLiteral("收藏"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { launch(_model->refresh()); });
    connect(_heart, &QAbstractButton::clicked, this,
            [this] { launch(GroupDialogs::toggleFavorite(this, _favorites)); });
    layout->addWidget(_bar);

    _stack = new QStackedWidget(this);
    _status = new StatusView(_stack);
    _web = new WebPageView(_stack);
    _stack->addWidget(_status);
    _stack->addWidget(_web);
    layout->addWidget(_stack, 1);

    auto* bottom = new QWidget(this);
    _bottom = bottom;
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(Theme::unit, Theme::unit, Theme::unit, Theme::unit);
    QPushButton* previous = barButton(bottom, QStringLiteral("skip_previous"), QStringLiteral("上一章"));
    _previousPage = barButton(bottom, QStringLiteral("navigate_before"), QStringLiteral("上一页"));
    QPushButton* chapters = barButton(bottom, QStringLiteral("list"), QStringLiteral("目录"));
    _nextPage = barButton(bottom, QStringLiteral("navigate_next"), QStringLiteral("下一页"));
    QPushButton* next = barButton(bottom, QStringLiteral("skip_next"), QStringLiteral("下一章"));
    for (QPushButton* button : {previous, _previousPage, chapters, _nextPage, next}) row->addWidget(button);
    layout->addWidget(bottom);
    // The index is read at the click, not when the button is made. With none stored 0 stands in,
    // so this button asks for -1 and the next one for 1; the range is not checked here.
    connect(previous, &QAbstractButton::clicked, this,
            [this] { launch(_model->loadChapter(_model->searchItem()->durChapterIndex.value_or(0) - 1)); });
    connect(next, &QAbstractButton::clicked, this,
            [this] { launch(_model->loadChapter(_model->searchItem()->durChapterIndex.value_or(0) + 1)); });
    connect(_previousPage, &QAbstractButton::clicked, this, [this] { launch(_model->loadPage(false, false)); });
    connect(_nextPage, &QAbstractButton::clicked, this, [this] { launch(_model->loadPage(true, false)); });
    connect(chapters, &QAbstractButton::clicked, this, &RSSPage::openChapters);

    connect(_model, &RSSModel::loadingChanged, this, &RSSPage::showLoading);
    connect(_model, &RSSModel::chapterNameChanged, this, [this] {
        const QString name = _model->chapterName();
        if (!name.isEmpty()) _bar->setTitle(name);
    });
    connect(_model, &RSSModel::contentChanged, this, &RSSPage::showContent);
    connect(_favorites, &DetailController::favoriteChanged, this, &RSSPage::showFavorite);
    connect(_model, &RSSModel::showMenuChanged, this, &RSSPage::showBars);
    // Only a pull with dy above 0 that the content's vertical end has stopped asks for the next
    // article; sideways and upward ones pass.
    connect(_web, &WebPageView::overScrolled, this, [this](double, double dy, bool, bool clampedY) {
        if (dy > 0 && clampedY && _promptAllowed) launch(promptNextChapter());
    });
    connect(_web, &WebPageView::pointer, this, [this](bool down, QPointF position) {
        if (down) {
            _pressedAt = Clock::nowMs();
            _pressedPosition = position;
        } else {
            // Only press and release are compared, so a pointer that wandered and came back counts
            // as unmoved. Pressed at 5000 and let go at 5300 in place gives touched(300, false),
            // which toggles the bars; let go at 6000 it gives 1000, which hides them.
            _model->touched(Clock::nowMs() - _pressedAt, position != _pressedPosition);
        }
    });
    // Signals tell of changes only, so the first state is drawn by hand.
    showFavorite();
    showLoading();
    // An article of the program's own HTML follows a change of theme.
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        if (_webOpened && !_model->isLoading() && !_model->shown().isAddress) showContent();
    });
    launch(_model->start());
}

void RSSPage::showLoading() {
    if (_model->isLoading()) {
        _status->showLoading();
        _stack->setCurrentWidget(_status);
    } else {
        _stack->setCurrentWidget(_web);
    }
    // The count is 0 without content, so both buttons hide then, and also for an article of one
    // page; with 3 pages both show, even on the first.
    const bool pages = _model->pageCount() > 1;
    _previousPage->setVisible(pages);
    _nextPage->setVisible(pages);
}

void RSSPage::showContent() {
    const RSSModel::Shown shown = _model->shown();
    _loaded = shown.isAddress ? shown.text : dataAddress(themed(shown.text));
    if (!_webOpened) {
        _webOpened = true;
        if (!_web->open(_model->userAgent(), _loaded)) return;
    } else {
        _web->load(_loaded);
    }
    // A new article may have another number of pages, so the page buttons are set again here.
    showLoading();
}

void RSSPage::showBars() {
    const bool shown = _model->showMenu();
    for (QWidget* bar : {static_cast<QWidget*>(_bar), _bottom}) {
        if (bar->isVisible() == shown) continue;
        const int height = bar->sizeHint().height();
        // The cap is set before the bar is made visible, so an appearing bar grows from 0 and does
        // not flash at full height.
        bar->setMaximumHeight(shown ? 0 : height);
        bar->setVisible(true);
        auto* animation = new QPropertyAnimation(bar, "maximumHeight", bar);
        animation->setDuration(200);
        animation->setStartValue(shown ? 0 : height);
        animation->setEndValue(shown ? height : 0);
        connect(animation, &QPropertyAnimation::finished, bar, [bar, shown] {
            // Lifts the cap again, or the layout could not give the bar more than the animation's
            // last height, which is 0 after hiding.
            bar->setMaximumHeight(QWIDGETSIZE_MAX);
            bar->setVisible(shown);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

Task<> RSSPage::promptNextChapter() {
    // Shut before the dialog opens: one pull can report many overscrolls, and each would otherwise
    // ask again.
    _promptAllowed = false;
    const QPointer<RSSPage> self(this);
    const bool read = co_await confirm(this, QStringLiteral("提示"), QStringLiteral("是否阅读下一章?"),
                                       QStringLiteral("阅读"), QStringLiteral("取消"));
    // The page may have gone while the dialog waited, and the lines below use its members.
    if (!self) co_return;
    // A second pull right after the answer is still the same gesture.
    QTimer::singleShot(1000, this, [this] { _promptAllowed = true; });
    if (read) co_await whileAlive(this, _model->loadPage(true, true));
}

void RSSPage::showFavorite() {
    _heart->setIconName(_favorites->isFavorite() ? QStringLiteral("favorite") : QStringLiteral("favorite_border"));
}

void RSSPage::openChapters() {
    // The page comes in as a parameter, which the coroutine's frame keeps; a capture would live in
    // the lambda object and be gone once this statement ends, while the sheet may still be open.
    launch([](QPointer<RSSPage> page) -> Task<> {
        co_await Utils::showChapterBottomSheet(page, page->_model->searchItem(),
                                               [page](ChapterSheet& sheet, int index) {
                                                   sheet.closeWith(index);
                                                   if (page) launch(page->_model->loadChapter(index));
                                               });
    }(this));
}
