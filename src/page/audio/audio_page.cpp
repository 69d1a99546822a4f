/*
 * Builds the audio player page and keeps it in step with the player. Clicks go to the shared
 * AudioPlayerHandler or to the page's controller, and their signals come back to the show methods,
 * which redraw from current state; few clicks change a widget directly. The handler may be null,
 * in which case the player buttons are disabled and the menus that rely on it cannot be opened.
 * Dialogs and the chapter sheet are coroutines, so the page may be gone when they resume. The
 * destructor cuts the signals before it deletes the controller.
 */
#include "page/audio/audio_page.h"

#include "page/audio/audio_page_controller.h"
#include "page/detail/detail_controller.h"
#include "page/detail/group_dialogs.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/chapter_list_view.h"
#include "widget/dialog.h"
#include "widget/icons.h"
#include "widget/network_image.h"
#include "widget/seek_bar.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QString repeatIcon(MeidaRepeatMode mode) {
    switch (mode) {
        case MeidaRepeatMode::random: return QStringLiteral("shuffle");
        case MeidaRepeatMode::all: return QStringLiteral("repeat");
        case MeidaRepeatMode::one: return QStringLiteral("repeat_one");
        case MeidaRepeatMode::none: return QStringLiteral("trending_flat");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new mode lacks an icon.
    return {};
}

// Three significant digits without trailing zeros: 1.0 gives "1x", 1.25 gives "1.25x".
QString speedText(double speed) { return QString::number(speed, 'g', 3) + u'x'; }

QPushButton* chipButton(const QString& icon, const QString& text, QWidget* parent) {
    QPushButton* button = makeButton(text, ButtonVariant::Tonal, parent);
    button->setIcon(Icons::icon(icon, ColorRole::OnSecondaryContainer));
    return button;
}

}  // namespace

// The controller is made in the initialiser list because the body reads the work from it straight
// away; rule and work have been moved from by then.
AudioPage::AudioPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent)
    : Page(parent), _controller(new AudioPageController(std::move(rule), std::move(work), this)) {
    _favorites = new DetailController(_controller->work(), false, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(_controller->work()->name.value_or(QString()), this);
    connect(bar, &AppBar::backRequested, this, [] { Navigator::main()->back(); });
    IconButton* list = bar->addAction(QStringLiteral("queue_music"), QStringLiteral("目录"));
    _heart = bar->addAction(QStringLiteral("favorite_border"), QStringLiteral("收藏"));
    IconButton* source = bar->addAction(QStringLiteral("swap_horiz"), QStringLiteral("换源"));
    connect(list, &QAbstractButton::clicked, this, [this] { launch(openChapters()); });
    connect(source, &QAbstractButton::clicked, this, [this] { launch(_controller->changeSource()); });
    connect(_heart, &QAbstractButton::clicked, this,
            [this] { launch(GroupDialogs::toggleFavorite(this, _favorites)); });
    // The heart is redrawn from this signal and not from the click, so it shows the state the
    // controller reports.
    connect(_favorites, &DetailController::favoriteChanged, this, [this] {
        _heart->setIconName(_favorites->isFavorite() ? QStringLiteral("favorite") : QStringLiteral("favorite_border"));
    });
    layout->addWidget(bar);

    // One centred column, as wide as a phone at most, whatever the window.
    auto* body = new QWidget(this);
    auto* centre = new QHBoxLayout(body);
    auto* column = new QWidget(body);
    column->setMaximumWidth(560);
    // The stretches have factor 0 and the column 1, so the column grows first; once it reaches 560
    // the stretches share the rest and keep it centred.
    centre->addStretch();
    centre->addWidget(column, 1);
    centre->addStretch();
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(Theme::unit * 3, Theme::unit * 3, Theme::unit * 3, Theme::unit * 4);
    content->setSpacing(Theme::unit * 2);
    layout->addWidget(body, 1);

    _cover = new UIImageItem(column);
    _cover->setRadius(Theme::unit * 2);
    _cover->setMinimumSize(160, 160);
    _cover->setMaximumSize(320, 320);
    _cover->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Factor 1 gives the cover the spare height, within its 160 to 320 limits.
    content->addWidget(_cover, 1, Qt::AlignHCenter);

    _chapter = new QLabel(column);
    // Names come from web sites; plain text shows any markup in them literally.
    _chapter->setTextFormat(Qt::PlainText);
    _chapter->setAlignment(Qt::AlignCenter);
    _chapter->setFont(Theme::font(TextStyle::TitleLarge));
    // A label without word wrap asks for the width of its whole text. The explicit minimum lets
    // the column get narrower than a long title.
    _chapter->setMinimumWidth(1);
    _workName = new QLabel(column);
    _workName->setTextFormat(Qt::PlainText);
    _workName->setAlignment(Qt::AlignCenter);
    _workName->setFont(Theme::font(TextStyle::Body));
    _workName->setMinimumWidth(1);
    content->addWidget(_chapter);
    content->addWidget(_workName);

    _seek = new SeekBar(column);
    _seek->setShowTime(true);
    content->addWidget(_seek);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(Theme::unit);
    // Read once and captured by value in the lambdas below, which therefore keep using this same
    // handler.
    AudioPlayerHandler* handler = _controller->handler();
    _repeat = new IconButton(QStringLiteral("repeat"), QStringLiteral("播放顺序"), column);
    auto* previous = new IconButton(QStringLiteral("skip_previous"), QStringLiteral("上一集"), column);
    auto* back10 = new IconButton(QStringLiteral("replay_10"), QStringLiteral("后退10秒"), column);
    _playPause = new IconButton(QStringLiteral("play_circle"), QStringLiteral("播放"), column, ColorRole::Primary);
    _playPause->setGlyphSize(56);
    _playPause->setFixedSize(64, 64);
    auto* forward10 = new IconButton(QStringLiteral("forward_10"), QStringLiteral("快进10秒"), column);
    auto* next = new IconButton(QStringLiteral("skip_next"), QStringLiteral("下一集"), column);
    _spinner = new Spinner(column, 24);
    controls->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{_repeat, previous, back10, _playPause, forward10, next})
        controls->addWidget(w);
    controls->addStretch();
    content->addLayout(controls);

    auto* extras = new QHBoxLayout;
    extras->setSpacing(Theme::unit);
    _speed = chipButton(QStringLiteral("speed"), speedText(1), column);
    _sleep = chipButton(QStringLiteral("bedtime"), QStringLiteral("定时关闭"), column);
    _skip = chipButton(QStringLiteral("fast_forward"), QStringLiteral("跳过片头片尾"), column);
    extras->addStretch();
    extras->addWidget(_speed);
    extras->addWidget(_sleep);
    extras->addWidget(_skip);
    extras->addStretch();
    content->addLayout(extras);
    content->addWidget(_spinner, 0, Qt::AlignHCenter);
    _spinner->hide();

    connect(_speed, &QPushButton::clicked, this, &AudioPage::openSpeedMenu);
    connect(_sleep, &QPushButton::clicked, this, &AudioPage::openSleepMenu);
    connect(_skip, &QPushButton::clicked, this, [this] { launch(openSkipDialog()); });
    connect(_controller, &AudioPageController::workChanged, this, &AudioPage::showWork);
    // The signal carries no state here; the slot asks the controller, so the spinner follows its
    // current value.
    connect(_controller, &AudioPageController::loadingChanged, this,
            [this] { _spinner->setVisible(_controller->loading()); });
    if (handler) {
        connect(_repeat, &QAbstractButton::clicked, this, [handler] { handler->switchRepeatMode(); });
        connect(previous, &QAbstractButton::clicked, this, [handler] { launch(handler->playPrev()); });
        connect(next, &QAbstractButton::clicked, this, [handler] { launch(handler->playNext()); });
        connect(back10, &QAbstractButton::clicked, this, [handler] { handler->replay10s(); });
        connect(forward10, &QAbstractButton::clicked, this, [handler] { handler->forward10s(); });
        connect(_playPause, &QAbstractButton::clicked, this, [handler] { handler->playOrPause(); });
        // Seeks when the user finishes a change on the bar, not at each step of it.
        connect(_seek, &SeekBar::changeEnded, this, [handler](std::int64_t ms) { handler->seek(ms); });
        connect(handler, &AudioPlayerHandler::playingChanged, this, &AudioPage::showPlaying);
        // Position and duration go straight to the bar without passing through the page; showWork
        // sets both once more when the work or title changes.
        connect(handler, &AudioPlayerHandler::positionChanged, _seek, &SeekBar::setPosition);
        connect(handler, &AudioPlayerHandler::durationChanged, _seek, &SeekBar::setDuration);
        connect(handler, &AudioPlayerHandler::playTitleChanged, this, &AudioPage::showWork);
        connect(handler, &AudioPlayerHandler::repeatModeChanged, this, &AudioPage::showRepeatMode);
        connect(handler, &AudioPlayerHandler::countdownChanged, this, &AudioPage::showCountdown);
    } else {
        // More than looks: openSpeedMenu and openSleepMenu use the handler without a null check
        // and depend on their buttons being disabled here.
        for (QWidget* w : std::initializer_list<QWidget*>{_repeat, previous, back10, _playPause, forward10, next,
                                                          _speed, _sleep, _skip})
            w->setEnabled(false);
    }
    connect(&Theme::instance(), &Theme::changed, this, &AudioPage::showRepeatMode);
    // Signals report later changes only, so the first state is drawn by hand. start() comes last,
    // when every connection exists and nothing it emits can be missed.
    showWork();
    showPlaying();
    showRepeatMode();
    launch(_controller->start());
}

AudioPage::~AudioPage() {
    // The handler is reached through the controller, so this must come before the delete.
    if (AudioPlayerHandler* handler = _controller->handler()) handler->disconnect(this);
    _controller->disconnect(this);
    // As a child, the controller would otherwise be deleted by the QObject base destructor, after
    // this class's own members are gone. Deleting it here also removes it from the parent's
    // children, so it is not deleted twice.
    delete _controller;
}

void AudioPage::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is ignored so that holding Space toggles once instead of flickering between play
    // and pause. Unhandled keys go on to the base class.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && _controller->handler() && _playPause->isEnabled()) {
        _controller->handler()->playOrPause();
        return event->accept();
    }
    Page::keyPressEvent(event);
}

void AudioPage::showWork() {
    const SearchItem& work = *_controller->work();
    _cover->setCover(work.cover);
    // Without a chapter name the work's name becomes the title and is left out of the line below,
    // so it does not appear twice. With chapter "C", work "W" and author "A" the lines read "C"
    // and "W · A"; without the chapter, "W" and "A".
    const QString chapter = work.durChapter.value_or(QString());
    const QFontMetrics titleMetrics(_chapter->font());
    // The first call comes from the constructor, before the layout has given the label its real
    // width; the floor of 200 keeps the title from being cut to almost nothing.
    _chapter->setText(titleMetrics.elidedText(chapter.isEmpty() ? work.name.value_or(QString()) : chapter,
                                              Qt::ElideRight, std::max(_chapter->width(), 200)));
    QStringList about;
    if (work.name && !chapter.isEmpty()) about << *work.name;
    if (work.author && !work.author->isEmpty()) about << *work.author;
    _workName->setText(
        QFontMetrics(_workName->font())
            .elidedText(about.join(QStringLiteral(" · ")), Qt::ElideRight, std::max(_workName->width(), 200)));
    if (AudioPlayerHandler* handler = _controller->handler()) {
        _seek->setDuration(handler->duration());
        _seek->setPosition(handler->position());
        // The player's speed counts only while it holds this very work, compared by pointer.
        // Otherwise the work's stored speed is shown, or 1 when unset.
        _speed->setText(
            speedText(handler->currentItem() == _controller->work() ? handler->speed() : work.playerSpeed.value_or(1)));
    }
    // Both times are packed in one number, so it is above 0 as soon as either is set. 30 seconds
    // at the start and 15 before the end are 15 * 65536 + 30 = 983070.
    const bool skips = work.skipStartEnd.value_or(0) > 0;
    _skip->setText(
        skips ? QStringLiteral("片头%1秒 片尾%2秒").arg(_controller->introSeconds()).arg(_controller->outroSeconds())
              : QStringLiteral("跳过片头片尾"));
}

void AudioPage::showPlaying() {
    // A missing handler counts as not playing, which lets the constructor call this in either
    // case.
    const bool playing = _controller->handler() && _controller->handler()->playing();
    _playPause->setIconName(playing ? QStringLiteral("pause_circle") : QStringLiteral("play_circle"));
    _playPause->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void AudioPage::showRepeatMode() {
    if (!_controller->handler()) return;
    const MeidaRepeatMode mode = _controller->handler()->meidaRepeatMode();
    _repeat->setIconName(repeatIcon(mode));
    _repeat->setToolTip(label(mode));
}

void AudioPage::showCountdown(std::int64_t remainingMs) {
    if (remainingMs <= 0) {
        _sleep->setText(QStringLiteral("定时关闭"));
        return;
    }
    // Rounds up, so the text does not reach 0:00 while time is left: 61001 ms gives 62 seconds and
    // "1:02", 1 ms gives "0:01". Minutes are not split into hours; 90 minutes read "90:00".
    const std::int64_t seconds = (remainingMs + 999) / 1000;
    _sleep->setText(QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

void AudioPage::openSpeedMenu() {
    AudioPlayerHandler* handler = _controller->handler();
    auto* menu = new QMenu(this);
    // Each click builds a new menu; without this attribute the closed ones would pile up as
    // children of the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const double speed : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0}) {
        QAction* action = menu->addAction(speedText(speed));
        action->setCheckable(true);
        // Speeds are doubles, hence the tolerant comparison. A speed that is not in the list
        // leaves every entry unchecked.
        action->setChecked(qFuzzyCompare(handler->speed(), speed));
        // popup() returns at once and the action fires later, so speed is captured by value. The
        // button text is set here because no speed signal is connected.
        connect(action, &QAction::triggered, this, [this, handler, speed] {
            handler->setSpeed(speed);
            _speed->setText(speedText(speed));
        });
    }
    // Shifts the menu up by its own height from the button's top left corner, so it opens above
    // the button.
    menu->popup(_speed->mapToGlobal(QPoint(0, -menu->sizeHint().height())));
}

void AudioPage::openSleepMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const int minutes : {15, 30, 45, 60, 90}) {
        connect(menu->addAction(QStringLiteral("%1分钟").arg(minutes)), &QAction::triggered, this,
                [this, minutes] { _controller->setSleep(minutes); });
    }
    // The entry to cancel appears only while a stop time is set; it passes nullopt where the
    // others pass minutes.
    if (_controller->handler()->stopPlayTime()) {
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("取消定时")), &QAction::triggered, this,
                [this] { _controller->setSleep(std::nullopt); });
    }
    menu->popup(_sleep->mapToGlobal(QPoint(0, -menu->sizeHint().height())));
}

Task<> AudioPage::openSkipDialog() {
    // The page can be destroyed while the dialog is open. After the co_await, members may be
    // touched only if this pointer is still set.
    const QPointer<AudioPage> self(this);
    auto* dialog = new Dialog(this, QStringLiteral("跳过片头片尾"));
    auto* form = new QFormLayout;
    auto* intro = new QSpinBox(dialog);
    auto* outro = new QSpinBox(dialog);
    for (QSpinBox* box : {intro, outro}) {
        // 600 fits easily in the 16 bits that each time has in skipStartEnd.
        box->setRange(0, 600);
        box->setSuffix(QStringLiteral(" 秒"));
    }
    intro->setValue(_controller->introSeconds());
    outro->setValue(_controller->outroSeconds());
    form->addRow(QStringLiteral("片头"), intro);
    form->addRow(QStringLiteral("片尾"), outro);
    dialog->body()->addLayout(form);
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, 0);
    // The values are stored from the callback, while the dialog and its spin boxes still exist.
    // The cancel button has no callback, so its edits are dropped.
    dialog->addButton(QStringLiteral("确定"), ButtonVariant::Filled, 1, [this, intro, outro] {
        _controller->setSkip(intro->value(), outro->value());
        return true;
    });
    co_await dialog->exec();
    if (self) showWork();
}

Task<> AudioPage::openChapters() {
    const QPointer<AudioPage> self(this);
    const std::optional<QVariant> picked = co_await Utils::showChapterBottomSheet(
        this, _controller->work(), [](ChapterSheet& sheet, int index) { sheet.closeWith(index); });
    // A dismissed sheet is told apart by the empty optional and not by the number, because index 0
    // is a valid choice.
    if (!self || !picked || !picked->canConvert<int>()) co_return;
    co_await whileAlive(_controller, _controller->playChapter(picked->toInt()));
}
