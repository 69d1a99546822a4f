/*
 * Builds the player region as a stack of child widgets over the video surface and keeps it in step
 * with the model. Buttons, surface signals and keys act on the model; most of the model's change
 * signals then lead to showLayers(), which decides what is visible, has placeLayers() set the
 * geometry and restacks the layers. The painted widgets here, except the tip, store no text or
 * progress but ask the model while painting, so update() is enough to refresh them. The model is
 * held by a bare pointer and must live as long as the view paints and takes events.
 */
#include "page/video/video_player_view.h"

#include "media/cast_controller.h"
#include "page/video/video_controls.h"
#include "page/video/video_player_model.h"
#include "page/video/video_surface.h"
#include "widget/icons.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// Lines of light text over the picture, each cut with an ellipsis.
class OverlayLines : public QWidget {
public:
    // The function is called anew for each measuring and painting. After a change the owner has to
    // call update(), and must also measure again if the number of lines may differ. Whatever the
    // function captures has to live as long as the widget.
    OverlayLines(std::function<QStringList()> lines, QFont font, QColor color, QWidget* parent)
        : QWidget(parent), _lines(std::move(lines)), _color(color) {
        setFont(font);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Three lines in a font 15 px high give 45; an empty list gives 0, and the widget then takes
    // no height.
    int heightFor() const { return int(_lines().size()) * fontMetrics().height(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(_color);
        const QFontMetrics metrics = fontMetrics();
        int y = 0;
        for (const QString& line : _lines()) {
            // Long lines are cut, not wrapped, so painting needs exactly the height that
            // heightFor() reports.
            painter.drawText(QRect(0, y, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(line, Qt::ElideRight, width()));
            y += metrics.height();
        }
    }

private:
    std::function<QStringList()> _lines;
    QColor _color;
};

// The tip in the middle: white text on a rounded dark box.
class TipBubble : public QWidget {
public:
    explicit TipBubble(QWidget* parent) : QWidget(parent) {
        QFont big = font();
        big.setPixelSize(18);
        setFont(big);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Fits the size to the text but leaves the position alone, so the caller has to centre the
    // bubble again afterwards. A text 100 px wide in a font 20 px high gives a box of 100 px plus
    // four units by 30 px plus two units.
    void setText(const QString& text) {
        _text = text;
        const QFontMetrics metrics = fontMetrics();
        resize(metrics.horizontalAdvance(text) + Theme::unit * 4, int(metrics.height() * 1.5) + Theme::unit * 2);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 160));
        painter.drawRoundedRect(rect(), Theme::unit, Theme::unit);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

// The thin line of the played part along the bottom edge.
class ProgressLine : public QWidget {
public:
    ProgressLine(VideoPlayerModel* model, QWidget* parent) : QWidget(parent), _model(model) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // progress() serves as a fraction of the width: 0.25 fills 200 px of an 800 px line.
        painter.fillRect(QRectF(0, 0, width() * _model->progress(), height()), Theme::color(ColorRole::Tertiary));
    }

private:
    VideoPlayerModel* _model;
};

// The speeds at the right edge, the one in use in red.
class SpeedPanel : public QWidget {
public:
    SpeedPanel(VideoPlayerModel* model, QWidget* parent) : QWidget(parent), _model(model) {
        QFont big = Theme::font(TextStyle::Title);
        big.setBold(true);
        setFont(big);
        setCursor(Qt::PointingHandCursor);
    }
    // Painting, the hit test and speedEntryRect() share this division, so they agree on the
    // borders. Steps are whole pixels: 8 entries in 405 px get 50 each, and the last 5 px belong
    // to none. The list of speeds must not be empty, since its size is the divisor.
    QRect entryRect(int index) const {
        const int count = int(VideoPlayerModel::panelSpeeds().size());
        const int step = height() / count;
        return {0, index * step, width(), step};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 180));
        const auto& speeds = VideoPlayerModel::panelSpeeds();
        for (int i = 0; i < int(speeds.size()); ++i) {
            // An exact comparison: a current speed that is not itself in the list leaves all
            // entries white.
            painter.setPen(speeds[size_t(i)] == VideoPlayerModel::videoSpeed() ? Theme::color(ColorRole::Error)
                                                                               : QColor(Qt::white));
            painter.drawText(entryRect(i), Qt::AlignCenter, VideoPlayerModel::speedText(speeds[size_t(i)]));
        }
    }
    // The first entry hit ends the search, and a press outside them all changes nothing. The panel
    // does not hide itself here; its visibility follows showSpeed() in showLayers().
    void mousePressEvent(QMouseEvent* event) override {
        const auto& speeds = VideoPlayerModel::panelSpeeds();
        for (int i = 0; i < int(speeds.size()); ++i)
            if (entryRect(i).contains(event->position().toPoint()))
                return launch(_model->changeSpeed(speeds[size_t(i)]));
    }

private:
    VideoPlayerModel* _model;
};

// Over the paused picture while casting: a cast icon over "正在投屏播放". Mouse events reach the surface
// below, so that a move or a click shows the controls.
class CastPlaceholder : public QWidget {
public:
    explicit CastPlaceholder(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Qt no longer clears the background for this widget, so paintEvent() has to cover the
        // whole rectangle, as its black fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::white);
        const int icon = 48;
        const QFont text = Theme::font(TextStyle::Body);
        const int textHeight = QFontMetrics(text).height();
        // Centres icon, gap and text as one block. With a height of 400, a unit of 8 and text 20
        // px high, the icon starts at (400 - 48 - 8 - 20) / 2 = 162 and the text at 218.
        const int top = (height() - icon - Theme::unit - textHeight) / 2;
        painter.setFont(Icons::font(Icons::Shape::Filled, icon));
        painter.drawText(QRect(0, top, width(), icon), Qt::AlignCenter, QStringLiteral("cast"));
        painter.setFont(text);
        painter.drawText(QRect(0, top + icon + Theme::unit, width(), textHeight), Qt::AlignCenter,
                         QStringLiteral("正在投屏播放"));
    }
};

// The top bar's shade: dark at the top, gone at the bottom.
class TopBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, 222));
        shade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), shade);
    }
};

}  // namespace

VideoPlayerView::VideoPlayerView(VideoPlayerModel* model, QWidget* parent)
    : QWidget(parent),
      _model(model),
      _surface(new VideoSurface(model->player(), this)),
      _spinner(new Spinner(this, 40)),
      _progressLine(new ProgressLine(model, this)),
      _lock(new MediaButton(QStringLiteral("lock_open"), QStringLiteral("锁定"), 26, this)),
      _tip(new TipBubble(this)),
      _topBar(new TopBar(this)),
      _controls(new VideoControlBar(model, this)),
      _speedPanel(new SpeedPanel(model, this)),
      _castPlaceholder(new CastPlaceholder(this)),
      _castBar(new CastControlBar(model, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont small = font();
    small.setPixelSize(12);
    _loadingText = new OverlayLines([model] { return model->loadingInfo(); }, small, QColor(255, 255, 255, 0xB0), this);

    auto* row = new QHBoxLayout(_topBar);
    row->setContentsMargins(Theme::unit, Theme::unit, Theme::unit, Theme::unit);
    row->setSpacing(Theme::unit / 2);
    auto* back = new MediaButton(QStringLiteral("arrow_back"), QStringLiteral("返回"), 22, _topBar);
    QFont titleFont = Theme::font(TextStyle::Title);
    auto* title = new OverlayLines([model] { return QStringList{model->videoTitle()}; }, titleFont, Qt::white, _topBar);
    // OverlayLines has no size hint of its own; this tells the layout that one line must fit.
    title->setMinimumHeight(QFontMetrics(titleFont).height());
    auto* speed = new MediaButton(QStringLiteral("倍速"), _topBar);
    _mirror = new MediaButton(QStringLiteral("flip"), QStringLiteral("镜像"), 20, _topBar);
    _refresh = new MediaButton(QStringLiteral("refresh"), QStringLiteral("刷新视频地址"), 20, _topBar);
    _zoom = new MediaButton(QStringLiteral("zoom_out_map"), QStringLiteral("缩放"), 20, _topBar);
    _exitCast = new MediaButton(QStringLiteral("power_settings_new"), QStringLiteral("退出投屏"), 20, _topBar);
    row->addWidget(back);
    row->addWidget(title, 1);
    row->addWidget(_exitCast);
    row->addWidget(speed);
    row->addWidget(_mirror);
    row->addWidget(_refresh);
    row->addWidget(_zoom);

    connect(back, &QAbstractButton::clicked, this, [this] {
        if (_model->fullScreen())
            _model->screenRotation();
        else
            Q_EMIT backRequested();
    });
    connect(speed, &QAbstractButton::clicked, model, &VideoPlayerModel::openSpeedPanel);
    connect(_mirror, &QAbstractButton::clicked, model, [model] { model->setFlipVideo(!model->flipVideo()); });
    connect(_refresh, &QAbstractButton::clicked, model, [model] { launch(model->refreshContentUrl()); });
    connect(_zoom, &QAbstractButton::clicked, model, &VideoPlayerModel::zoom);
    // casting() is asked again at the moment of the click, so stop() is called only during a cast.
    connect(_exitCast, &QAbstractButton::clicked, model, [model] {
        if (model->casting()) launch(model->cast()->stop());
    });
    connect(_lock, &QAbstractButton::clicked, model, &VideoPlayerModel::toggleLock);

    connect(_surface, &VideoSurface::activity, model, &VideoPlayerModel::displayController);
    // Takes the keyboard focus, so that Space and the arrows reach keyPressEvent(). The speed
    // panel lies above the surface, so this closes it on a click beside it, not on one of its
    // entries.
    connect(_surface, &VideoSurface::clicked, this, [this] {
        setFocus();
        if (_model->showSpeed()) _model->closeSpeedPanel();
    });
    // With the controls locked a double click on the picture must not switch the layout.
    connect(_surface, &VideoSurface::doubleClicked, model, [model] {
        if (!model->controllerLocked()) model->screenRotation();
    });
    connect(_surface, &VideoSurface::longPressed, model, &VideoPlayerModel::onLongPress);
    connect(_surface, &VideoSurface::longPressEnded, model, &VideoPlayerModel::onLongPressEnd);

    connect(model, &VideoPlayerModel::titleChanged, title, qOverload<>(&QWidget::update));
    // Geometry only: new text can change the number of lines and with it the height, while the
    // visibility depends on isLoading() and not on the text.
    connect(model, &VideoPlayerModel::loadingInfoChanged, this, &VideoPlayerView::placeLayers);
    connect(model, &VideoPlayerModel::tipsChanged, this, &VideoPlayerView::showLayers);
    connect(model, &VideoPlayerModel::loadingChanged, this, &VideoPlayerView::showLayers);
    connect(model, &VideoPlayerModel::controllerChanged, this, &VideoPlayerView::showLayers);
    connect(model, &VideoPlayerModel::speedPanelChanged, this, &VideoPlayerView::showLayers);
    connect(model, &VideoPlayerModel::speedChanged, _speedPanel, qOverload<>(&QWidget::update));
    connect(model, &VideoPlayerModel::fullScreenChanged, this, &VideoPlayerView::showLayers);
    connect(model, &VideoPlayerModel::playStateChanged, this, &VideoPlayerView::showLayers);
    connect(model, &VideoPlayerModel::castingChanged, this, &VideoPlayerView::showLayers);
    connect(model->player(), &KorviKitPlayer::progressChanged, _progressLine, qOverload<>(&QWidget::update));
    // Picture and button take the mirror state from the same model value, so the accent matches
    // what is painted.
    connect(model, &VideoPlayerModel::playerUpdated, this, [this] {
        _surface->setMirrored(_model->flipVideo());
        _mirror->setAccent(_model->flipVideo());
    });
    // Both calls use every layer, so they have to stay behind the last one created. They set the
    // first state, before any signal of the model arrives.
    placeLayers();
    showLayers();
}

// The header knows the panel only as a QWidget, as SpeedPanel is local to this source. The cast
// holds as long as the constructor puts nothing else into _speedPanel.
QRect VideoPlayerView::speedEntryRect(int index) const {
    return static_cast<SpeedPanel*>(_speedPanel)->entryRect(index);
}

void VideoPlayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void VideoPlayerView::resizeEvent(QResizeEvent*) { placeLayers(); }

// Positions all layers by hand, hidden ones included, from the view's size and the full screen
// state. It changes no visibility, so it can run on a bare resize.
void VideoPlayerView::placeLayers() {
    const QRect area = rect();
    _surface->setGeometry(area);
    _spinner->move(area.center() - QPoint(_spinner->width() / 2, _spinner->height() / 2));
    _progressLine->setGeometry(0, height() - 2, width(), 2);
    _lock->move(_model->fullScreen() ? 40 : 20, height() / 2 - _lock->height() / 2);
    const int margin = 30;
    const int textHeight = static_cast<OverlayLines*>(_loadingText)->heightFor();
    // Anchored at the bottom: three lines of 15 px in a view 400 px high start at 400 - 30 - 45 =
    // 325. A view narrower than both margins gives width 0 instead of a negative one.
    _loadingText->setGeometry(margin, height() - margin - textHeight, std::max(0, width() - 2 * margin), textHeight);
    // New text with the same number of lines leaves the geometry unchanged, and that alone would
    // cause no repaint.
    _loadingText->update();
    const int side = _model->fullScreen() ? Theme::unit * 3 : 0;
    _topBar->setGeometry(side, 0, width() - 2 * side, _topBar->sizeHint().height() + Theme::unit * 2);
    const int controlsHeight = _controls->sizeHint().height();
    _controls->setGeometry(0, height() - controlsHeight, width(), controlsHeight);
    _castPlaceholder->setGeometry(area);
    const int castHeight = _model->fullScreen() ? 80 : 50;
    const int castSide = _model->fullScreen() ? Theme::unit * 3 : 0;
    _castBar->setGeometry(castSide, height() - castHeight, width() - 2 * castSide, castHeight);
    // A fixed width at the right edge: in a view 800 px wide it starts at 600.
    _speedPanel->setGeometry(width() - 200, 0, 200, height());
    _tip->move(area.center() - QPoint(_tip->width() / 2, _tip->height() / 2));
}

// Derives the visibility of all the switchable layers afresh from the model, so it can be called
// after any change and in any order of signals.
void VideoPlayerView::showLayers() {
    // Three answers are possible, and an empty optional equals neither true nor false. So "!=
    // false" also holds while the state is unknown, "!= true" likewise, and "== false" needs a
    // definite no.
    const std::optional<bool> loading = _model->isLoading();
    const bool shown = _model->showController();
    const bool locked = _model->controllerLocked();
    _spinner->setVisible(_model->showSpinner());
    _loadingText->setVisible(loading != false);
    const bool casting = _model->casting();
    _castPlaceholder->setVisible(casting);
    _exitCast->setVisible(casting);
    _refresh->setVisible(!casting);
    _zoom->setVisible(!casting);
    // Stands in for the controls in page layout: visible when they are hidden or locked away.
    // While the loading state is unknown it may show too, unlike the controls.
    _progressLine->setVisible(!casting && loading != true && !_model->fullScreen() && (!shown || locked));
    // Does not depend on the lock state, since the button must stay within reach to unlock.
    _lock->setVisible(shown);
    _lock->setIconName(locked ? QStringLiteral("lock") : QStringLiteral("lock_open"));
    _lock->setToolTip(locked ? QStringLiteral("解锁") : QStringLiteral("锁定"));
    _controls->setVisible(!casting && shown && !locked && loading == false);
    _castBar->setVisible(casting && shown && !locked && loading == false);
    // In full screen the bar goes with the controls but stays until loading has definitely ended,
    // which keeps the back arrow at hand during a long load. Locking hides it in both layouts.
    _topBar->setVisible(!locked && (!_model->fullScreen() || shown || loading != false));
    _speedPanel->setVisible(_model->showSpeed());
    // Before placeLayers(), because setText() changes the bubble's size and the centring depends
    // on it.
    if (const auto& tip = _model->tipsText()) static_cast<TipBubble*>(_tip)->setText(*tip);
    _tip->setVisible(_model->tipsText().has_value());
    setCursor(_model->fullScreen() && !shown ? Qt::BlankCursor : Qt::ArrowCursor);
    // Full screen changes the insets and bar heights, so each pass also places the layers again.
    placeLayers();
    // Each raise() puts its layer on top of those before, so the list runs from bottom to top: the
    // placeholder covers only the surface, which is never raised, and the speed panel covers
    // everything. A new layer needs its place in this list.
    for (QWidget* layer :
         {_castPlaceholder, static_cast<QWidget*>(_spinner), _progressLine, _loadingText, _tip, _topBar,
          static_cast<QWidget*>(_controls), static_cast<QWidget*>(_castBar), static_cast<QWidget*>(_lock), _speedPanel})
        layer->raise();
}

// A handled key also brings up the controls and is accepted. Any other key goes to the base class,
// which leaves it to the parent, and does not touch the controls.
void VideoPlayerView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space: _model->playOrPause(); break;
        case Qt::Key_Left: _model->seekBy(-10000); break;
        case Qt::Key_Right: _model->seekBy(10000); break;
        // The step starts from the player's present volume, so repeated presses add up: 50, 60,
        // 70.
        case Qt::Key_Up: _model->setVolume(_model->player()->volume() + 10); break;
        case Qt::Key_Down: _model->setVolume(_model->player()->volume() - 10); break;
        default: return QWidget::keyPressEvent(event);
    }
    _model->displayController();
    event->accept();
}

// The surface fills the view and takes the moves over the bare picture; this serves moves that
// reach the view itself.
void VideoPlayerView::mouseMoveEvent(QMouseEvent* event) {
    _model->displayController();
    QWidget::mouseMoveEvent(event);
}
