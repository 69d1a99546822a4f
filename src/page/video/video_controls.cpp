/*
 * Draws the controls over the picture and links them to the player model in both directions.
 * Clicks and slider moves call the model; its signals, and those of its player, lead back to
 * showState() and showProgress(), which read the state again instead of tracking it. The local bar
 * follows the player, while the casting bar follows the renderer through the cast controller.
 * Child controls take no keyboard focus, so that key presses stay with the player.
 */
#include "page/video/video_controls.h"

#include "media/cast_controller.h"
#include "page/video/video_player_model.h"
#include "utils/formats.h"
#include "widget/icons.h"
#include "widget/seek_bar.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSlider>

MediaButton::MediaButton(const QString& iconName, const QString& toolTip, int iconSize, QWidget* parent)
    : QAbstractButton(parent), _name(iconName), _iconSize(iconSize) {
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // the keys belong to the player
    // Named with its class because a constructor does not dispatch to overrides of a derived
    // class; the call says so openly.
    setFixedSize(MediaButton::sizeHint());
}

// An empty icon name is what marks a text button for sizeHint() and paintEvent(). The delegated
// constructor measures while the text is still empty and gets 16 by 36, so the size is fixed again
// once text and bold font are set.
MediaButton::MediaButton(const QString& text, QWidget* parent) : MediaButton(QString(), text, 0, parent) {
    setText(text);
    QFont bold = Theme::font(TextStyle::Title);
    bold.setBold(true);
    setFont(bold);
    setFixedSize(sizeHint());
}

QSize MediaButton::sizeHint() const {
    if (_name.isEmpty()) return {fontMetrics().horizontalAdvance(text()) + 16, 36};
    return {_iconSize + 16, _iconSize + 16};
}

// No new measuring is needed: the square depends on the icon size alone, so swapping play for
// pause leaves the layout still.
void MediaButton::setIconName(const QString& name) {
    _name = name;
    update();
}

void MediaButton::setAccent(bool accent) {
    _accent = accent;
    update();
}

void MediaButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MediaButton::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MediaButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Being pressed wins over being hovered. The share becomes an alpha value: 0.24 gives 61 and
    // 0.16 gives 40 out of 255.
    const qreal layer = isDown() ? 0.24 : _hovered ? 0.16 : 0;
    if (layer > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, int(layer * 255)));
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    }
    painter.setPen(_accent ? Theme::color(ColorRole::Error) : QColor(Qt::white));
    if (_name.isEmpty()) {
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    // The icon's name is drawn as ordinary text; the icon font turns that word into its glyph.
    painter.setFont(Icons::font(Icons::Shape::Filled, _iconSize));
    painter.drawText(rect(), Qt::AlignCenter, _name);
}

VideoControlBar::VideoControlBar(VideoPlayerModel* model, QWidget* parent)
    : QWidget(parent),
      _model(model),
      _play(new MediaButton(QStringLiteral("play_arrow"), QStringLiteral("播放"), 28, this)),
      _seek(new SeekBar(this)),
      _mute(new MediaButton(QStringLiteral("volume_up"), QStringLiteral("静音"), 22, this)),
      _volume(new QSlider(Qt::Horizontal, this)),
      _fullScreen(new MediaButton(QStringLiteral("fullscreen"), QStringLiteral("全屏"), 26, this)) {
    _seek->setOverMedia(true);
    _seek->setShowTime(true);
    _seek->setFocusPolicy(Qt::NoFocus);
    _volume->setRange(0, 100);
    // Set before valueChanged is connected further down, so building the bar neither writes the
    // volume back to the model nor brings the controls up.
    _volume->setValue(int(model->player()->volume()));
    _volume->setFixedWidth(96);
    _volume->setFocusPolicy(Qt::NoFocus);
    _volume->setToolTip(QStringLiteral("音量"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::unit, Theme::unit * 3, Theme::unit, Theme::unit / 2);
    row->setSpacing(Theme::unit);
    row->addWidget(_play);
    row->addWidget(_seek, 1);
    row->addWidget(_mute);
    row->addWidget(_volume);
    row->addWidget(_fullScreen);

    connect(_play, &QAbstractButton::clicked, model, &VideoPlayerModel::playOrPause);
    connect(_fullScreen, &QAbstractButton::clicked, model, &VideoPlayerModel::screenRotation);
    // During a drag the controls are just kept on screen; the jump itself comes once, with
    // changeEnded.
    connect(_seek, &SeekBar::changed, model, [model] { model->displayController(); });
    connect(_seek, &SeekBar::changeEnded, model, [model](std::int64_t ms) { model->seekTo(ms); });
    // Every change of volume made on this bar passes through here, muting included, since the mute
    // button merely moves the slider. The icon therefore follows both ways of reaching 0.
    connect(_volume, &QSlider::valueChanged, model, [this, model](int value) {
        model->setVolume(value);
        _mute->setIconName(value == 0 ? QStringLiteral("volume_off") : QStringLiteral("volume_up"));
        model->displayController();
    });
    // Muting at 70 remembers 70 and the next click returns to it. A slider dragged to 0 by hand
    // leaves the remembered value alone, so unmuting then goes to the level of the last mute, or
    // to 100 if there was none.
    connect(_mute, &QAbstractButton::clicked, this, [this] {
        if (_volume->value() > 0) {
            _volumeBefore = _volume->value();
            _volume->setValue(0);
        } else {
            _volume->setValue(_volumeBefore > 0 ? _volumeBefore : 100);
        }
    });
    connect(model, &VideoPlayerModel::playStateChanged, this, &VideoControlBar::showState);
    connect(model, &VideoPlayerModel::fullScreenChanged, this, &VideoControlBar::showState);
    connect(model->player(), &KorviKitPlayer::progressChanged, this, &VideoControlBar::showProgress);
    // A change of instance also refreshes the bar, so the times and the buffered part of the
    // previous episode do not linger.
    connect(model->player(), &KorviKitPlayer::instanceChanged, this, &VideoControlBar::showProgress);
    // The signals report changes only, so the first state is read by hand.
    showState();
    showProgress();
}

void VideoControlBar::showState() {
    const bool playing = _model->player()->getIsPlaying();
    _play->setIconName(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    _play->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    _fullScreen->setIconName(_model->fullScreen() ? QStringLiteral("fullscreen_exit") : QStringLiteral("fullscreen"));
    _fullScreen->setToolTip(_model->fullScreen() ? QStringLiteral("退出全屏") : QStringLiteral("全屏"));
}

void VideoControlBar::showProgress() {
    _seek->setDuration(_model->maxLength());
    _seek->setPosition(_model->position());
    if (const PlayerInstance* current = _model->player()->current())
        _seek->setBufferedPosition(current->bufferedMs());
    else
        _seek->setBufferedPosition(0);
}

void VideoControlBar::resizeEvent(QResizeEvent* event) {
    // A narrow bar keeps its width for the seek bar; the mute button stays.
    _volume->setVisible(width() >= 560);
    QWidget::resizeEvent(event);
}

namespace {

// Black at the bottom, clear at the top.
void paintBottomShade(QWidget* widget) {
    QPainter painter(widget);
    QLinearGradient shade(0, 0, 0, widget->height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    // An alpha of 200 out of 255 lets the picture show through even at the lower edge, while white
    // icons stay readable.
    shade.setColorAt(1, QColor(0, 0, 0, 200));
    painter.fillRect(widget->rect(), shade);
}

}  // namespace

void VideoControlBar::paintEvent(QPaintEvent*) { paintBottomShade(this); }

CastControlBar::CastControlBar(VideoPlayerModel* model, QWidget* parent)
    : QWidget(parent),
      _model(model),
      _play(new MediaButton(QStringLiteral("play_arrow"), QStringLiteral("播放"), 25, this)),
      _next(new MediaButton(QStringLiteral("skip_next"), QStringLiteral("下一集"), 25, this)),
      _seek(new SeekBar(this)),
      _time(new QLabel(this)) {
    _seek->setOverMedia(true);
    _seek->setFocusPolicy(Qt::NoFocus);
    QFont small = font();
    small.setPixelSize(10);
    small.setBold(true);
    _time->setFont(small);
    _time->setTextFormat(Qt::PlainText);
    _time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // White regardless of the theme, because the label lies on the dark shade and not on a themed
    // surface.
    QPalette palette = _time->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    _time->setPalette(palette);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::unit, Theme::unit, Theme::unit * 2, Theme::unit / 2);
    row->setSpacing(Theme::unit);
    row->addWidget(_play);
    row->addWidget(_next);
    row->addWidget(_seek, 1);
    row->addWidget(_time);

    connect(_play, &QAbstractButton::clicked, model, &VideoPlayerModel::playOrPause);
    // No check for a last episode is needed here: playVideo() answers an index past the end with a
    // toast and leaves the current playback untouched.
    connect(_next, &QAbstractButton::clicked, model, [model] { launch(model->playVideo(model->currentIndex() + 1)); });
    // While casting, the tip shows the time under the handle against the total; the renderer is
    // not asked to seek until the drag ends.
    connect(_seek, &SeekBar::changed, model, [model](std::int64_t ms) {
        model->displayController();
        if (model->casting())
            model->setTipsText(Utils::formatDuration(std::chrono::milliseconds(ms)) + u'/' +
                               model->cast()->durationText());
    });
    connect(_seek, &SeekBar::changeEnded, model, [model](std::int64_t ms) { model->seekTo(ms); });
    connect(model, &VideoPlayerModel::castStateChanged, this, &CastControlBar::showState);
    connect(model, &VideoPlayerModel::castingChanged, this, &CastControlBar::showState);
    showState();
}

void CastControlBar::showState() {
    // This must come before cast(), which creates a controller when there is none. The constructor
    // calls this method too, often with no casting under way.
    if (!_model->casting()) return;
    const CastController* cast = _model->cast();
    const bool playing = cast->playing();
    _play->setIconName(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    _play->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    // Reports from the renderer keep arriving during a drag and would pull the handle out of the
    // user's hand, so they wait; the time label goes on updating. The renderer counts in seconds
    // and the seek bar in milliseconds, so 95 becomes 95000.
    if (!_seek->dragValue()) {
        _seek->setDuration(cast->durationSeconds() * 1000);
        _seek->setPosition(cast->positionSeconds() * 1000);
    }
    _time->setText(cast->positionText() + QStringLiteral(" / ") + cast->durationText());
}

void CastControlBar::paintEvent(QPaintEvent*) { paintBottomShade(this); }
