/*
 * Puts the video page together and keeps it in step with the model, which holds all play state;
 * the widgets here only show it and pass choices back. Clicks start coroutines with launch() or
 * call the model, whose signals then run the show methods and placeParts(). No layout manages the
 * player, the information column and the side column: placeParts() sets their geometry by hand
 * from page size, picture ratio, scroll offset and full screen. The constructor builds the
 * information column before the first show calls, which write into its widgets, and starts loading
 * last.
 */
#include "page/video/video_player_page.h"

#include "http/exception_message.h"
#include "page/detail/detail_controller.h"
#include "page/detail/group_dialogs.h"
#include "page/video/episode_list.h"
#include "page/video/video_desc_page.h"
#include "page/video/video_player_model.h"
#include "page/video/video_player_view.h"
#include "utils/toast.h"
#include "widget/button_menu.h"
#include "widget/buttons.h"
#include "widget/cast_device_dialog.h"
#include "widget/dialog.h"
#include "widget/icons.h"
#include "widget/route_arguments.h"
#include "widget/status_view.h"
#include "widget/theme.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

namespace {

// One action of the row: an icon above its label, with hover and press layers.
class ActionButton : public QAbstractButton {
public:
    ActionButton(const QString& icon, const QString& text, QWidget* parent) : QAbstractButton(parent), _icon(icon) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint on enter and leave; without it the hover film in paintEvent() would not
        // follow the pointer.
        setAttribute(Qt::WA_Hover);
        // Six share a phone's width: each may narrow to its label.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Colours are looked up at paint time, so a repaint is enough to follow a theme change.
        // The empty qOverload picks the update() without arguments.
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    // The icon is a name drawn as text in the icon font, so a state change only swaps the string
    // and its colour role.
    void setIcon(const QString& icon, ColorRole role) {
        _icon = icon;
        _role = role;
        update();
    }
    // Six buttons ask for 432 pixels at the hint and can shrink to 336 at the minimum; the height
    // stays 64 because the vertical policy is Fixed.
    QSize sizeHint() const override { return {72, 64}; }
    QSize minimumSizeHint() const override { return {56, 64}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pressed wins over hovered, since a pressed button is normally under the pointer too; at
        // 0 no film is drawn.
        const qreal layer = isDown() ? 0.12 : underMouse() ? 0.08 : 0;
        if (layer > 0) {
            QColor film = Theme::color(ColorRole::OnSurface);
            film.setAlphaF(float(layer));
            painter.setPen(Qt::NoPen);
            painter.setBrush(film);
            painter.drawRoundedRect(rect().adjusted(2, 2, -2, -2), Theme::unit * 2, Theme::unit * 2);
        }
        painter.setFont(Icons::font(Icons::Shape::Filled, 24));
        painter.setPen(Theme::color(_role));
        // The icon takes rows 6 to 36 and the label rows 38 to 58 of the fixed 64, so the two
        // never overlap.
        painter.drawText(QRect(0, 6, width(), 30), Qt::AlignCenter, _icon);
        painter.setFont(Theme::font(TextStyle::Label));
        painter.setPen(Theme::color(ColorRole::OnSurface));
        painter.drawText(QRect(0, 38, width(), 20), Qt::AlignCenter, text());
    }

private:
    QString _icon;
    ColorRole _role = ColorRole::OnSurfaceVariant;
};

QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Names and tags come from site data; QLabel's automatic detection would render text that
    // looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style));
    return label;
}

// A road called "A" with 24 episodes gives "A  更至24集>". Without roads the default label stands
// beside the size of the whole chapter list.
QString episodesText(VideoPlayerModel* model) {
    return model->roadLabel() + QStringLiteral("  更至") + QString::number(model->episodes().chapters.size()) +
           QStringLiteral("集>");
}

}  // namespace

// The rule is moved into the model, while the work's shared pointer is copied, so the model and
// the favourites controller start on the same SearchItem.
VideoPlayerPage::VideoPlayerPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent)
    : Page(parent),
      _model(new VideoPlayerModel(std::move(rule), work, this)),
      _favorites(new DetailController(work, false, this, false)),
      _player(new VideoPlayerView(_model, this)),
      _info(new QScrollArea(this)),
      _side(new QWidget(this)),
      _sideEpisodes(new EpisodeListView(_model, EpisodeListView::Shape::Grid, _side)),
      _recommendModel(new WorkListModel(this)) {
    _info->setFrameShape(QFrame::NoFrame);
    _info->setWidgetResizable(true);
    _info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // buildInformation() reads _model and _recommendModel, so both must exist by now. The scroll
    // area takes ownership of the returned widget.
    _info->setWidget(buildInformation());

    auto* side = new QVBoxLayout(_side);
    side->setContentsMargins(Theme::unit * 2, Theme::unit * 2, Theme::unit * 2, Theme::unit);
    side->setSpacing(Theme::unit);
    auto* sideHeader = new QHBoxLayout;
    QLabel* sideTitle = plainLabel(QStringLiteral("剧集"), TextStyle::Title, _side);
    sideHeader->addWidget(sideTitle);
    sideHeader->addStretch();
    _sideRoadButton = makeButton(QString(), ButtonVariant::Text, _side);
    sideHeader->addWidget(_sideRoadButton);
    side->addLayout(sideHeader);
    side->addWidget(_sideEpisodes, 1);
    connect(_sideRoadButton, &QAbstractButton::clicked, this, &VideoPlayerPage::openRoadMenu);
    connect(_sideEpisodes, &EpisodeListView::episodeChosen, _model,
            [this](std::int64_t index) { launch(_model->playVideo(index)); });

    // The page does not close itself: the request goes to the navigator, and nothing happens when
    // there is none.
    connect(_player, &VideoPlayerView::backRequested, this, [] {
        if (Navigator* navigator = Navigator::main()) navigator->back();
    });
    connect(_model, &VideoPlayerModel::fullScreenChanged, this, &VideoPlayerPage::showFullScreen);
    connect(_model, &VideoPlayerModel::videoHeightChanged, this, &VideoPlayerPage::placeParts);
    connect(_model, &VideoPlayerModel::searchItemChanged, this, &VideoPlayerPage::showWork);
    connect(_model, &VideoPlayerModel::roadsChanged, this, &VideoPlayerPage::showWork);
    connect(_model, &VideoPlayerModel::recommendItemsChanged, this, &VideoPlayerPage::showRecommendations);
    connect(_favorites, &DetailController::favoriteChanged, this, &VideoPlayerPage::showFavorite);
    // One scroll offset drives two things: the model decides whether the next recommendations are
    // due, and placeParts() shrinks or regrows the player.
    connect(_info->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        _model->onRecommendScrolled(value, _info->verticalScrollBar()->maximum());
        placeParts();
    });
    // The signals report changes only, so the first content is put in by hand.
    showWork();
    showFavorite();
    showRecommendations();
    _player->setFocus();
    // Runs after every connection and the first fill, so that what the load reports finds its
    // slots in place.
    launch(_model->start());
}

VideoPlayerPage::~VideoPlayerPage() {
    // An episode sheet's grid points at _model, a child of this page, so the sheets go before the
    // base destructor deletes the children. A sheet that has already deleted itself leaves a null
    // QPointer, and deleting null does nothing.
    for (const QPointer<SidePanel>& sheet : _sheets) delete sheet.data();
    // The window outlives the page; closing while in full screen must hand back the state saved on
    // entry, or the window would stay full screen.
    if (_model->fullScreen() && window()) window()->setWindowState(_windowStates);
}

// Builds the scrolling column from top to bottom and fills the member pointers that showWork(),
// showFavorite(), showRecommendations() and placeParts() use. Names, counts and visibility are
// left to those methods.
QWidget* VideoPlayerPage::buildInformation() {
    auto* body = new QWidget(_info);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(Theme::unit * 2, Theme::unit, Theme::unit * 2, Theme::unit * 2);
    column->setSpacing(Theme::unit);

    // A double click on the heading scrolls the information back to its top.
    _infoHeading = plainLabel(QStringLiteral("视频信息"), TextStyle::Title, body);
    QFont headingFont = _infoHeading->font();
    headingFont.setWeight(QFont::DemiBold);
    _infoHeading->setFont(headingFont);
    _infoHeading->setFixedHeight(35);
    // A QLabel has no double click signal, so its events pass through eventFilter().
    _infoHeading->installEventFilter(this);
    column->addWidget(_infoHeading);

    auto* titleRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    _name = plainLabel(QString(), TextStyle::TitleLarge, body);
    _name->setWordWrap(true);
    // Room for two lines: with a line spacing of 28 the limit is 60 pixels, and a longer name is
    // cut off.
    _name->setMaximumHeight(_name->fontMetrics().lineSpacing() * 2 + 4);
    _tags = plainLabel(QString(), TextStyle::BodySmall, body);
    titles->addWidget(_name);
    titles->addWidget(_tags);
    titleRow->addLayout(titles, 1);
    QPushButton* desc = makeButton(QStringLiteral("简介 >"), ButtonVariant::Text, body);
    titleRow->addWidget(desc, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    // The work is read at the click and not captured, so after a change of source the description
    // is that of the new work. The sheet is recorded so that hideEvent() and the destructor can
    // reach it.
    connect(desc, &QAbstractButton::clicked, this,
            [this] { _sheets.push_back(VideoDescPage::open(this, *_model->searchItem())); });

    auto* actions = new QHBoxLayout;
    auto* favorite = new ActionButton(QStringLiteral("favorite_border"), QStringLiteral("收藏"), body);
    // Kept because showFavorite() changes its icon later; that method casts the pointer back to
    // ActionButton, so nothing else may be stored here.
    _favoriteButton = favorite;
    auto* road = new ActionButton(QStringLiteral("alt_route"), QStringLiteral("切换线路"), body);
    auto* speed = new ActionButton(QStringLiteral("speed"), QStringLiteral("倍速"), body);
    auto* cast = new ActionButton(QStringLiteral("cast"), QStringLiteral("投屏"), body);
    auto* share = new ActionButton(QStringLiteral("share"), QStringLiteral("分享"), body);
    auto* source = new ActionButton(QStringLiteral("swap_horiz"), QStringLiteral("换源"), body);
    source->setVisible(!_model->isMagnet());  // a magnet link has no site to change
    // This list sets the order on screen, not the order of creation above. A stretch before each
    // button and one after the last share the spare width evenly.
    for (QWidget* action : {favorite, road, source, speed, cast, share}) {
        actions->addStretch();
        actions->addWidget(action);
    }
    connect(source, &QAbstractButton::clicked, this, [this] { launch(_model->changeSource()); });
    actions->addStretch();
    column->addLayout(actions);
    connect(favorite, &QAbstractButton::clicked, this,
            [this] { launch(GroupDialogs::toggleFavorite(this, _favorites)); });
    connect(road, &QAbstractButton::clicked, this, &VideoPlayerPage::openRoadMenu);
    connect(speed, &QAbstractButton::clicked, this, &VideoPlayerPage::openSpeedMenu);
    connect(cast, &QAbstractButton::clicked, this, [this] { launch(openCast()); });
    connect(share, &QAbstractButton::clicked, this, &VideoPlayerPage::share);

    // The heading and its button sit in a widget of their own so that placeParts() can hide them
    // together.
    _episodesHeader = new QWidget(body);
    auto* episodesRow = new QHBoxLayout(_episodesHeader);
    episodesRow->setContentsMargins(0, 0, 0, 0);
    QLabel* episodes = plainLabel(QStringLiteral("剧集"), TextStyle::Title, _episodesHeader);
    QFont bold = episodes->font();
    bold.setBold(true);
    episodes->setFont(bold);
    episodesRow->addWidget(episodes);
    episodesRow->addStretch();
    _episodesButton = makeButton(QString(), ButtonVariant::Text, _episodesHeader);
    episodesRow->addWidget(_episodesButton);
    column->addWidget(_episodesHeader);
    connect(_episodesButton, &QAbstractButton::clicked, this, &VideoPlayerPage::openEpisodesSheet);

    // The narrow page's form of the episode list; the side column and the sheet show the same
    // model as grids.
    _strip = new EpisodeListView(_model, EpisodeListView::Shape::Strip, body);
    column->addWidget(_strip);
    connect(_strip, &EpisodeListView::episodeChosen, _model,
            [this](std::int64_t index) { launch(_model->playVideo(index)); });

    _recommendHeading = plainLabel(QStringLiteral("推荐内容"), TextStyle::Title, body);
    _recommendHeading->setFont(bold);
    column->addSpacing(Theme::unit);
    column->addWidget(_recommendHeading);
    _recommendations = new WorkListView(body);
    _recommendations->setModel(_recommendModel);
    _recommendations->setDisplayType(DisplayType::list2);
    // The cards get the rule's network switch, off when the rule does not set it, and the id under
    // which the cover decryptor is registered. Both are read once, while the page is built.
    WorkCardOptions options;
    options.switchNetworkAdapter = _model->siteRule().switchNetworkAdapter.value_or(false);
    options.decryptId = _model->decryptId();
    _recommendations->setCardOptions(options);
    // The list does not scroll by itself: showRecommendations() makes it as tall as its rows and
    // the outer area scrolls. Otherwise the outer offset, which triggers the next page, would not
    // reflect the position in the list.
    _recommendations->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _recommendations->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(_recommendations);
    connect(_recommendations, &WorkListView::workActivated, this, &VideoPlayerPage::openRecommendation);
    _recommendSpinner = new Spinner(body, 32);
    column->addWidget(_recommendSpinner, 0, Qt::AlignHCenter);
    column->addSpacing(Theme::unit * 2);
    column->addStretch();
    return body;
}

// The player's height before any scrolling. The width excludes the side column when the page is
// wide.
int VideoPlayerPage::fullPlayerHeight() const {
    const int w = isWide() ? width() - sideWidth : width();
    const int h = height();
    const std::optional<double> ratio = _model->videoRatio();
    // Until the size is known a 16:9 picture is assumed, capped at 65% of the height: a 400 by 800
    // page gives 225.
    if (!ratio) return std::min(int(0.5625 * w), int(h * 0.65));
    // Upright pictures may take more of the height than lying ones.
    const double byWidth = _model->portrait() ? *ratio * w : w / *ratio;
    // The 200 pixel floor comes before the cap, so the cap wins on a low page: a lying picture on
    // a narrow page 500 high gets at most 175. On a 400 by 800 page an upright 16:9 video would
    // want 711 and gets 520.
    return int(std::min(std::max(byWidth, 200.0), h * (_model->portrait() ? 0.65 : isWide() ? 0.7 : 0.35)));
}

// The height that scrolling cannot go below: 16:9 of the width, or the full height when that is
// less. The upright video on a 400 by 800 page shrinks from 520 to 225 and stops there.
int VideoPlayerPage::pinnedPlayerHeight() const {
    const int w = isWide() ? width() - sideWidth : width();
    return std::min(fullPlayerHeight(), w * 9 / 16);
}

// The one place that sets the geometry of the three parts. Resizing, scrolling, a new picture size
// and full screen all end here, so it must work from the current state alone.
void VideoPlayerPage::placeParts() {
    if (_model->fullScreen()) {
        _player->setGeometry(rect());
        _info->hide();
        _side->hide();
        return;
    }
    const bool wide = isWide();
    const int left = wide ? width() - sideWidth : width();
    // Each scrolled pixel takes one from the player until the pinned height. With 520 full and 225
    // pinned, an offset of 100 shows 420 and an offset of 400 shows 225.
    const int shown = std::max(pinnedPlayerHeight(), fullPlayerHeight() - _info->verticalScrollBar()->value());
    _player->setGeometry(0, 0, left, shown);
    _info->setGeometry(0, shown, left, height() - shown);
    // Undoes the hide() of the full screen branch; the side column comes back through setVisible()
    // if the page is wide.
    _info->show();
    _side->setVisible(wide);
    _side->setGeometry(left, 0, sideWidth, height());
    _strip->setVisible(!wide);
    _episodesHeader->setVisible(!wide);  // the column beside the picture has them
}

void VideoPlayerPage::resizeEvent(QResizeEvent*) { placeParts(); }

bool VideoPlayerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _infoHeading && event->type() == QEvent::MouseButtonDblClick) {
        // No start value is set, so the animation begins at the current offset. Each step changes
        // the scroll bar's value, which also grows the player back through placeParts().
        // DeleteWhenStopped frees the object at the end instead of keeping one for each double
        // click until the page goes.
        auto* scroll = new QPropertyAnimation(_info->verticalScrollBar(), "value", this);
        scroll->setDuration(300);
        scroll->setEasingCurve(QEasingCurve::InOutQuad);
        scroll->setEndValue(0);
        scroll->start(QAbstractAnimation::DeleteWhenStopped);
        return true;
    }
    return Page::eventFilter(watched, event);
}

void VideoPlayerPage::hideEvent(QHideEvent* event) {
    // Another page on top, or this one closing: its sheets do not stay over the window.
    std::erase_if(_sheets, [](const QPointer<SidePanel>& sheet) { return sheet.isNull(); });
    // Null entries were removed just above, so each pointer can be used. Closing an episode sheet
    // only schedules its deletion, so its entry is dropped at a later hide.
    for (const QPointer<SidePanel>& sheet : _sheets)
        if (sheet->isOpen()) sheet->closePanel();
    Page::hideEvent(event);
}

// Serves both a changed work and changed roads, because the button texts depend on the roads. The
// work is fetched anew each time, since a change of source replaces the object.
void VideoPlayerPage::showWork() {
    const SearchItem& work = *_model->searchItem();
    _name->setText(work.name.value_or(QString()));
    _tags->setText(work.tags.value_or(QStringList()).join(QStringLiteral(" · ")));
    _episodesButton->setText(episodesText(_model));
    _sideRoadButton->setText(episodesText(_model));
    // A scroll area draws its content on the viewport; update() on the view itself would not
    // repaint the episodes.
    _strip->viewport()->update();
    _sideEpisodes->viewport()->update();
}

void VideoPlayerPage::showFavorite() {
    static_cast<ActionButton*>(_favoriteButton)
        ->setIcon(_favorites->isFavorite() ? QStringLiteral("favorite") : QStringLiteral("favorite_border"),
                  _favorites->isFavorite() ? ColorRole::Error : ColorRole::OnSurfaceVariant);
}

void VideoPlayerPage::showRecommendations() {
    const auto& items = _model->recommendItems();
    if (int(items.size()) != _recommendModel->rowCount()) {
        // A grown list appends only the new tail, so the rows on show stay: from 20 to 40 items,
        // 20 to 39 are added. A first fill or a shorter list replaces everything.
        if (items.size() > size_t(_recommendModel->rowCount()) && _recommendModel->rowCount() > 0)
            _recommendModel->append({items.begin() + _recommendModel->rowCount(), items.end()});
        else
            _recommendModel->setItems(items);
    }
    // The heading also shows during the first load, when there are no rows yet, so that the
    // spinner does not stand alone.
    _recommendHeading->setVisible(!items.empty() || _model->recommendLoading());
    _recommendSpinner->setVisible(_model->recommendLoading());
    const int rows = _recommendModel->rowCount();
    _recommendations->setVisible(rows > 0);
    // sizeHintForRow() gives -1 when there is no row, hence the guard. The first row's height
    // counts for all: 20 rows of 100 make 2004 pixels.
    const int rowHeight = rows > 0 ? _recommendations->sizeHintForRow(0) : 0;
    _recommendations->setFixedHeight(rows * rowHeight + 4);
}

void VideoPlayerPage::openRecommendation(const std::shared_ptr<SearchItem>& work) {
    Navigator* navigator = Navigator::main();
    if (!navigator) return;
    const SiteRule& rule = _model->siteRule();
    // An unset switch counts as off and opens the detail page on top of this one; with the switch
    // on, the work goes straight to a video page.
    if (!rule.switchLongPressWithList.value_or(false)) {
        navigator->push(QStringLiteral("/detail"), RouteArguments::ofWork(rule, work), true);
        return;
    }
    // The new work plays in place of this one.
    const QVariantMap arguments = DetailController::contentArguments(rule, work);
    // The arguments are built before this call because rule refers into this page's model, which
    // goes with the page. After it, only locals are used.
    navigator->close(this);
    navigator->push(QStringLiteral("/video"), arguments, true);
}

void VideoPlayerPage::openRoadMenu() {
    // The first entry has no handler and serves as the menu's heading; the last has an empty one,
    // so choosing it changes nothing.
    QList<ButtonMenuItem> items = {{QStringLiteral("请选择播放线路"), nullptr, {}, {}}};
    // Without roads this is -1 and the loop adds nothing, leaving the heading and the way back.
    const int current = _model->currentRoad();
    for (int i = 0; i < int(_model->roads().size()); ++i) {
        const ChapterRoad& road = _model->roads()[size_t(i)];
        items.append({road.name + QStringLiteral(" (") + QString::number(road.chapters.size()) + u')',
                      [this, i] { _model->switchRoad(i); },
                      i == current ? QStringLiteral("check") : QString(),
                      {}});
    }
    items.append({QStringLiteral("返回"), [] {}, {}, {}});
    // Two buttons lead here, and sender() tells which was clicked so that the menu is given that
    // one. It is null outside a signal's delivery, in which case the page stands in.
    showButtonMenu(sender() ? qobject_cast<QWidget*>(sender()) : this, items);
}

void VideoPlayerPage::openSpeedMenu() {
    QList<ButtonMenuItem> items = {{QStringLiteral("请选择播放速度"), nullptr, {}, {}}};
    // The check mark needs an exact match, so a current speed that is not in this list leaves all
    // entries unmarked.
    for (const double speed : VideoPlayerModel::sheetSpeeds())
        items.append({VideoPlayerModel::speedText(speed) + u'X',
                      [this, speed] { launch(_model->changeSpeed(speed)); },
                      speed == VideoPlayerModel::videoSpeed() ? QStringLiteral("check") : QString(),
                      {}});
    items.append({QStringLiteral("返回"), [] {}, {}, {}});
    showButtonMenu(sender() ? qobject_cast<QWidget*>(sender()) : this, items);
}

void VideoPlayerPage::openEpisodesSheet() {
    // Three quarters of the page's height but at least 320: a height of 800 gives 600, and 400
    // gives 320 instead of 300.
    auto* panel = new SidePanel(this, SidePanel::Edge::Bottom, std::max(320, height() * 3 / 4));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(Theme::unit * 2, Theme::unit, Theme::unit, 0);
    header->addWidget(plainLabel(QStringLiteral("全部剧集"), TextStyle::Title, panel), 1);
    auto* close = new IconButton(QStringLiteral("close"), QStringLiteral("关闭"), panel);
    header->addWidget(close);
    panel->content()->addLayout(header);
    auto* grid = new EpisodeListView(_model, EpisodeListView::Shape::Grid, panel);
    panel->content()->addWidget(grid, 1);
    connect(close, &QAbstractButton::clicked, panel, &SidePanel::closePanel);
    // The panel is the context object, so the connection ends with it. The choice starts playing
    // first and then closes the sheet.
    connect(grid, &EpisodeListView::episodeChosen, panel, [this, panel](std::int64_t index) {
        launch(_model->playVideo(index));
        panel->closePanel();
    });
    // The sheet deletes itself once closed; _sheets holds a QPointer that turns null then, so no
    // dangling pointer remains.
    connect(panel, &SidePanel::closed, panel, &QObject::deleteLater);
    _sheets.push_back(panel);
    panel->openPanel();
    grid->showCurrent();
}

// Picks a renderer in the dialog, then hands it to the model. Without an address there is nothing
// to cast, and leaving the dialog without a choice ends quietly.
Task<> VideoPlayerPage::openCast() {
    if (!_model->playUrl()) co_return;
    std::optional<DlnaRenderer> renderer;
    std::optional<QString> failure;
    try {
        renderer = co_await whileAlive(this, CastDeviceDialog::exec(this, _model->cast()));
    } catch (const Cancelled&) {
        // Cancelled has to be caught before the general handler: it ends the coroutine and must
        // not be shown as a failed cast.
        throw;
    } catch (const std::exception& error) {
        failure = Utils::getExceptionMessage(error);
    }
    if (failure) Utils::toast(QStringLiteral("投屏失败.") + *failure);
    // Stands outside the try block because castTo() shows its own failure toast; catching here as
    // well would report it twice.
    if (renderer) co_await whileAlive(this, _model->castTo(*renderer));
}

// Sharing means copying the address being played, so before one is known the button does nothing.
void VideoPlayerPage::share() {
    const std::optional<QString>& url = _model->playUrl();
    if (!url || url->isEmpty()) return;
    QApplication::clipboard()->setText(*url);
    Utils::toast(QStringLiteral("已复制到剪辑版"));
}

// In full screen a back request is used up by leaving that mode: screenRotation() flips the flag,
// its signal runs showFullScreen(), and false keeps the page. The next request may close it.
bool VideoPlayerPage::canGoBack() {
    if (!_model->fullScreen()) return true;
    _model->screenRotation();
    return false;
}

void VideoPlayerPage::showFullScreen() {
    QWidget* top = window();
    if (_model->fullScreen()) {
        // Saved before the flag is added, so a maximized window is maximized again on leaving; the
        // destructor uses the same value.
        _windowStates = top->windowState();
        top->setWindowState(_windowStates | Qt::WindowFullScreen);
    } else {
        top->setWindowState(_windowStates & ~Qt::WindowFullScreen);
    }
    // Called directly, since the window may keep its size, as when it was full screen already, and
    // then no resize event would lay out the parts.
    placeParts();
    _player->setFocus();
}
