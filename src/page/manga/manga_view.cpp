#include "page/manga/manga_view.h"

#include "database/profile.h"
#include "page/manga/manga_page_model.h"
#include "utils/toast.h"
#include "widget/buttons.h"
#include "widget/icons.h"
#include "widget/image_loader.h"
#include "widget/image_paint.h"
#include "widget/raw_keyboard_event.h"
#include "widget/theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace {

constexpr int animationMs = 500;
constexpr int scrollSettleMs = 200;
constexpr qreal minZoom = 0.5;
constexpr qreal maxScrollZoom = 3;

// The image cache keeps a few sizes of a picture while zooming; steps of an eighth are enough.
qreal zoomBucket(qreal zoom) { return std::max<qreal>(1, std::ceil(zoom * 8) / 8); }

// Scroll mode decodes at the width shown; the height follows the picture.
QSize scrollRequestSize(qreal width, qreal ratio) { return {int(std::ceil(width * ratio)), 0}; }

void paintRing(QPainter& painter, QPointF centre, qreal diameter, std::optional<qreal> fraction, QWidget* target) {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    const QRectF ring(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    if (fraction && *fraction > 0) {
        painter.drawArc(ring, 90 * 16, -int(std::round(*fraction * 360 * 16)));
    } else {
        const qreal t = double(clock.elapsed() % 1400) / 1400.0;
        painter.drawArc(ring, int(-t * 720 * 16), int((40 + 230 * (0.5 - 0.5 * std::cos(t * 2 * M_PI))) * 16));
        ImagePaint::requestFrame(target);
    }
}

}  // namespace

struct MangaView::Shown {
    ImageState state;
    bool known = false;  // a picture, or a final placeholder
};

MangaView::MangaView(MangaPageModel* model, QWidget* parent)
    : QWidget(parent),
      _model(model),
      _mode(int(std::clamp<std::int64_t>(Profile::instance().mangaDirection(), 0, 2))),
      _animation(new QVariantAnimation(this)),
      _refresh(makeButton(QStringLiteral("刷新内容"), ButtonVariant::Text, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    _refresh->hide();
    connect(_refresh, &QPushButton::clicked, this, [this] {
        launch([](QPointer<MangaPageModel> model) -> Task<> {
            if (model) co_await model->openChapter(int(model->work()->durChapterIndex.value_or(0)));
        }(_model));
    });
    _scrollEnd.setSingleShot(true);
    _scrollEnd.setInterval(scrollSettleMs);
    connect(&_scrollEnd, &QTimer::timeout, this, [this] { _isScrolling = false; });
    _noteTimer.setSingleShot(true);
    _noteTimer.setInterval(1500);
    connect(&_noteTimer, &QTimer::timeout, this, [this] {
        _note.clear();
        update();
    });
    _animation->setDuration(animationMs);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (_mode == 0) {
            scrollBy(value.toReal() - _animated);
            _animated = value.toReal();
        } else {
            _pagePos = value.toReal();
            update();
        }
        setIsScrolling(true);
    });
    connect(_animation, &QVariantAnimation::finished, this, [this] {
        if (_mode == 0 && _animationTarget >= 0 && _animationTarget < count()) {
            _anchor = _animationTarget;
            _fraction = 0;
            clampScroll();
            scrolledTo();
        }
        _animationTarget = -1;
        update();
    });
    connect(model, &MangaPageModel::imagesChanged, this, &MangaView::imagesChanged);
    connect(model, &MangaPageModel::currentIndexChanged, this, &MangaView::followModel);
    connect(model, &MangaPageModel::loadingChanged, this, [this] {
        _refresh->setVisible(!_model->isLoading() && count() == 0);
        placeRefresh();
        update();
    });
    connect(&ImageLoader::instance(), &ImageLoader::changed, this, qOverload<>(&QWidget::update));
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    imagesChanged(true);
}

MangaView::~MangaView() = default;

int MangaView::count() const { return int(_model->images().size()); }

void MangaView::imagesChanged(bool replaced) {
    if (replaced) {
        _aspects.assign(size_t(count()), 0);
        _photos.assign(size_t(count()), std::nullopt);
        _animation->stop();
        _anchor = std::clamp(_model->currentIndex(), 0, std::max(0, count() - 1));
        _fraction = 0;
        _pagePos = _pageTarget = _anchor;
        _pan = {};
        _panX = 0;
        _zoom = _mode == 0 ? _zoom : 1;
        _stepWhenAppended = -1;
    } else {
        _aspects.resize(size_t(count()), 0);
        _photos.resize(size_t(count()));
        if (_stepWhenAppended >= 0 && _stepWhenAppended < count())
            showImage(std::exchange(_stepWhenAppended, -1), true);
    }
    _refresh->setVisible(!_model->isLoading() && count() == 0);
    placeRefresh();
    update();
}

// The model moved to a picture that the view did not ask for (restored place, chapter sheet, slider).
void MangaView::followModel(int index) {
    if (_following) return;
    if (_mode == 0) {
        if (index == _anchor) return;
        _animation->stop();
        _anchor = std::clamp(index, 0, std::max(0, count() - 1));
        _fraction = 0;
        clampScroll();
    } else if (index != _pageTarget) {
        _animation->stop();
        _pagePos = _pageTarget = index;
        _pan = {};
        _zoom = 1;
    }
    update();
}

void MangaView::setMode(int mode) {
    mode = std::clamp(mode, 0, 2);
    if (mode == _mode) return;
    const int current = _mode == 0 ? _anchor : _pageTarget;
    _animation->stop();
    _mode = mode;
    _zoom = 1;
    _pan = {};
    _panX = 0;
    _anchor = _pageTarget = std::clamp(current, 0, std::max(0, count() - 1));
    _pagePos = _pageTarget;
    _fraction = 0;
    clampScroll();
    update();
}

void MangaView::setZoom(qreal zoom) {
    const qreal low = _mode == 0 ? minZoom : 1;
    qreal high = maxScrollZoom;
    if (_mode != 0) {
        // The largest scale covers the view; the smallest fits the picture inside it.
        const qreal aspect = _pageTarget < count() ? aspectOf(_pageTarget) : _typicalAspect;
        const qreal contain = std::min(width() / 1.0, height() / aspect);
        const qreal cover = std::max(width() / 1.0, height() / aspect);
        high = std::max<qreal>(1, cover / std::max<qreal>(1, contain));
    }
    zoom = std::clamp(zoom, low, high);
    if (qFuzzyCompare(zoom, _zoom)) return;
    _zoom = zoom;
    if (_zoom <= 1) _pan = {};
    panBy({});
    clampScroll();
    update();
}

void MangaView::setIsScrolling(bool on) {
    if (on) {
        _isScrolling = true;
        _scrollEnd.start();
    } else {
        _isScrolling = false;
    }
}

qreal MangaView::pictureWidth() const { return std::min<qreal>(width(), widestPicture) * _zoom; }

qreal MangaView::aspectOf(int index) const {
    const qreal known = index >= 0 && index < int(_aspects.size()) ? _aspects[size_t(index)] : 0;
    return known > 0 ? known : _typicalAspect;
}

const PhotoItem* MangaView::photoOf(int index) {
    if (index < 0 || index >= count()) return nullptr;
    auto& slot = _photos[size_t(index)];
    if (!slot) {
        try {
            slot = PhotoItem::parse(_model->images()[size_t(index)].image);
        } catch (const PhotoItem::FormatError&) {
            slot = PhotoItem{.url = _model->images()[size_t(index)].image};
        }
    }
    return &*slot;
}

MangaView::Shown MangaView::picture(int index, QSize deviceSize) {
    const PhotoItem* photo = photoOf(index);
    if (!photo) return {};
    ImageOptions options;
    options.size = deviceSize;
    options.fit = ImageFit::Contain;
    options.switchNetworkAdapter = _model->rule().switchNetworkAdapter.value_or(false);
    options.decryptId = _model->decryptId();
    Shown shown{ImageLoader::instance().photo(*photo, options)};
    shown.known = shown.state.status != ImageState::Status::Loading;
    if (shown.state.status == ImageState::Status::Ready && !shown.state.image.isNull()) {
        const qreal aspect = qreal(shown.state.image.height()) / qreal(shown.state.image.width());
        qreal& stored = _aspects[size_t(index)];
        if (std::abs(stored - aspect) > 0.002) stored = aspect;
        _typicalAspect = aspect;
    }
    return shown;
}

QSize MangaView::requestSize(int index) const {
    const qreal ratio = devicePixelRatioF();
    if (_mode == 0) return scrollRequestSize(std::min<qreal>(width(), widestPicture) * zoomBucket(_zoom), ratio);
    return (QSizeF(size()) * ratio * (index == _pageTarget ? zoomBucket(_zoom) : 1)).toSize();
}

bool MangaView::pictureReady(int index) {
    if (index < 0 || index >= count()) return false;
    return picture(index, requestSize(index)).state.status == ImageState::Status::Ready;
}

// Asks for the pictures in view and a little beyond, so that their heights are known before they are
// scrolled to; a height that changes keeps the picture at the top where it was.
void MangaView::pollPictures() {
    if (count() == 0 || width() <= 0) return;
    if (_mode == 0) {
        const QSize size = requestSize(_anchor);
        if (_anchor > 0) picture(_anchor - 1, size);
        qreal y = -offset();
        for (int i = _anchor; i < count() && y < 2 * height(); ++i) {
            picture(i, size);
            y += heightOf(i);
        }
        clampScroll();
    } else {
        for (const int i : {_pageTarget, _pageTarget + 1, _pageTarget - 1})
            if (i >= 0 && i < count()) picture(i, requestSize(i));
    }
}

QRectF MangaView::itemRect(int index) const {
    if (index < 0 || index >= count()) return {};
    const qreal w = pictureWidth();
    const qreal x = w > width() ? -_panX : (width() - w) / 2;
    qreal y = -offset();
    if (index >= _anchor) {
        for (int i = _anchor; i < index; ++i) y += heightOf(i);
    } else {
        for (int i = _anchor - 1; i >= index; --i) y -= heightOf(i);
    }
    return {x, y, w, heightOf(index)};
}

void MangaView::scrollBy(qreal dy) {
    if (count() == 0) return;
    qreal at = offset() + dy;
    while (at >= heightOf(_anchor) && _anchor + 1 < count()) {
        at -= heightOf(_anchor);
        ++_anchor;
    }
    while (at < 0 && _anchor > 0) {
        --_anchor;
        at += heightOf(_anchor);
    }
    _fraction = std::max<qreal>(0, at) / std::max<qreal>(1, heightOf(_anchor));
    clampScroll();
    scrolledTo();
    update();
}

// The list's end stays at the view's bottom: nothing is scrolled past the last picture.
void MangaView::clampScroll() {
    if (_mode != 0 || count() == 0) return;
    _anchor = std::clamp(_anchor, 0, count() - 1);
    qreal below = -offset();
    for (int i = _anchor; i < count() && below < height(); ++i) below += heightOf(i);
    qreal missing = height() - below;
    if (missing <= 0) return;
    qreal at = offset() - missing;
    while (at < 0 && _anchor > 0) {
        --_anchor;
        at += heightOf(_anchor);
    }
    _fraction = std::max<qreal>(0, at) / std::max<qreal>(1, heightOf(_anchor));
}

void MangaView::scrolledTo() {
    if (_anchor != _model->currentIndex() && _animationTarget < 0) {
        _following = true;
        _model->setCurrentIndex(_anchor);
        _following = false;
    }
    loadNearEnd();
}

// The next chapter is appended before the reader reaches the end, as pulling up would.
void MangaView::loadNearEnd() {
    if (count() == 0 || _model->isLoadingChapter() || _model->isLoading()) return;
    if (_model->images().back().chapterIndex + 1 >= _model->chapterCount()) return;
    bool near = false;
    if (_mode == 0) {
        qreal below = -offset();
        for (int i = _anchor; i < count() && below < 2 * height(); ++i) below += heightOf(i);
        near = below < 2 * height();
    } else {
        near = _pageTarget >= count() - 2;
    }
    if (near) launch(runLoadNext(false));
}

void MangaView::note(const QString& text) {
    _note = text;
    if (text.isEmpty())
        _noteTimer.stop();
    else
        _noteTimer.start();
    update();
}

Task<> MangaView::runLoadNext(bool thenStep) {
    const QPointer<MangaView> self(this);
    const int before = count();
    note(QStringLiteral("正在加载..."));
    _noteTimer.stop();
    const PullResult result = co_await _model->loadNext(false);
    if (!self) co_return;
    note(result == PullResult::success  ? QString()
         : result == PullResult::noMore ? QStringLiteral("没有更多数据")
                                        : QStringLiteral("加载失败"));
    if (thenStep && result == PullResult::success) {
        if (count() > before)
            showImage(before, true);
        else if (_model->isLoadingChapter())
            _stepWhenAppended = before;  // appended by the load already under way
    }
}

Task<> MangaView::runLoadPrev() {
    const QPointer<MangaView> self(this);
    note(QStringLiteral("刷新中..."));
    _noteTimer.stop();
    const PullResult result = co_await _model->loadPrev();
    if (!self) co_return;
    note(result == PullResult::success  ? QStringLiteral("刷新完成")
         : result == PullResult::noMore ? QStringLiteral("没有更多数据")
                                        : QStringLiteral("刷新失败"));
}

void MangaView::scrollToImage(int index) {
    if (_mode != 0 || count() == 0) return;
    index = std::clamp(index, 0, count() - 1);
    const qreal distance = itemRect(index).top();
    _animation->stop();
    _animated = 0;
    _animationTarget = index;
    _animation->setStartValue(0.0);
    _animation->setEndValue(distance);
    _animation->setEasingCurve(QEasingCurve::Linear);
    _following = true;
    _model->setCurrentIndex(index);
    _following = false;
    _animation->start();
}

void MangaView::goToPage(int index, bool animated) {
    if (count() == 0) return;
    index = std::clamp(index, 0, count() - 1);
    _pageTarget = index;
    _zoom = 1;  // every page opens at the smallest scale
    _pan = {};
    _animation->stop();
    if (animated && std::abs(_pagePos - index) > 0.001) {
        _animationTarget = index;
        _animation->setStartValue(_pagePos);
        _animation->setEndValue(qreal(index));
        _animation->setEasingCurve(QEasingCurve::InQuad);
        _animation->start();
    } else {
        _pagePos = index;
    }
    _following = true;
    _model->setCurrentIndex(index);
    _following = false;
    loadNearEnd();
    update();
}

void MangaView::showImage(int index, bool animated) {
    if (_mode == 0) {
        if (animated) return scrollToImage(index);
        _animation->stop();
        _anchor = std::clamp(index, 0, std::max(0, count() - 1));
        _fraction = 0;
        clampScroll();
        scrolledTo();
        update();
    } else {
        goToPage(index, animated);
    }
}

// A step along the list in the page modes: past the last picture the next chapter is appended and shown,
// before the first the previous chapter replaces the list.
void MangaView::turnPage(int step) {
    if (count() == 0) return;
    const int target = _pageTarget + step;
    if (target >= count()) {
        if (_model->images().back().chapterIndex + 1 >= _model->chapterCount())
            return note(QStringLiteral("没有更多数据"));
        return launch(runLoadNext(true));
    }
    if (target < 0) return launch(runLoadPrev());
    goToPage(target, true);
}

void MangaView::tapNextPage() {
    const int mode = _mode;
    if (mode == 1 || mode == 2) return turnPage(mode == 1 ? 1 : -1);
    const int current = _anchor;
    if (current + 2 == count()) launch(runLoadNext(false));
    if (current + 1 < count()) scrollToImage(current + 1);
}

void MangaView::tapLastPage() {
    if (_mode == 1 || _mode == 2) return turnPage(_mode == 1 ? -1 : 1);
    if (_anchor - 1 >= 0) scrollToImage(_anchor - 1);
}

void MangaView::panBy(QPointF delta) {
    if (_mode == 0) {
        const qreal room = std::max<qreal>(0, pictureWidth() - width());
        _panX = std::clamp<qreal>(_panX - delta.x(), 0, room);
        return;
    }
    if (_pageTarget >= count()) return;
    const qreal aspect = aspectOf(_pageTarget);
    const qreal scale = std::min(width() / 1.0, height() / aspect) * _zoom;
    const QSizeF shown(scale, scale * aspect);
    const qreal roomX = std::max<qreal>(0, (shown.width() - width()) / 2);
    const qreal roomY = std::max<qreal>(0, (shown.height() - height()) / 2);
    _pan = QPointF(std::clamp(_pan.x() + delta.x(), -roomX, roomX), std::clamp(_pan.y() + delta.y(), -roomY, roomY));
}

void MangaView::resizeEvent(QResizeEvent*) {
    clampScroll();
    panBy({});
    placeRefresh();
}

void MangaView::placeRefresh() {
    _refresh->adjustSize();
    _refresh->move((width() - _refresh->width()) / 2, height() / 2 + 8);
}

void MangaView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (_model->isLoading()) {
        paintBoxes(painter);
        return;
    }
    if (count() == 0) {
        painter.setPen(Qt::white);
        painter.setFont(Theme::font(TextStyle::Body));
        painter.drawText(QRectF(0, height() / 2.0 - 40, width(), 40), Qt::AlignCenter,
                         QStringLiteral("内容为空,请尝试刷新或换源"));
        paintBoxes(painter);
        return;
    }
    pollPictures();
    if (_mode == 0)
        paintScroll(painter);
    else
        paintPages(painter);
    paintBoxes(painter);
}

void MangaView::paintScroll(QPainter& painter) {
    const QSize size = requestSize(_anchor);
    for (int i = _anchor; i < count(); ++i) {
        const QRectF box = itemRect(i);
        if (box.top() >= height()) break;
        paintPicture(painter, box, i, size);
    }
}

void MangaView::paintPages(QPainter& painter) {
    const int first = int(std::floor(_pagePos)), last = int(std::ceil(_pagePos));
    for (int i = first; i <= last; ++i) {
        if (i < 0 || i >= count()) continue;
        const qreal shift = (_mode == 1 ? i - _pagePos : _pagePos - i) * width();
        const bool current = i == _pageTarget;
        const qreal zoom = current ? _zoom : 1;
        const qreal aspect = aspectOf(i);
        const qreal least = _mode == 2 ? 0.99 : 1.0;  // the smallest scale of the right-to-left pages
        const qreal scale = std::min(width() / 1.0, height() / aspect) * zoom * least;
        const QSizeF shown(scale, scale * aspect);
        QRectF box(QPointF(shift + (width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        if (current) box.translate(_pan);
        painter.save();
        painter.setClipRect(QRectF(shift, 0, width(), height()));
        paintPicture(painter, box, i, requestSize(i));
        painter.restore();
    }
}

void MangaView::paintPicture(QPainter& painter, const QRectF& box, int index, QSize deviceSize) {
    const Shown shown = picture(index, deviceSize);
    const ImageState& state = shown.state;
    if (state.status == ImageState::Status::Ready && !state.image.isNull()) {
        painter.save();
        // Low filter quality in the list, as drawn while scrolling; pages zoomed in are drawn smooth.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, _mode != 0);
        painter.drawImage(box, state.image);
        painter.restore();
        return;
    }
    const QRectF visible = box.intersected(rect());
    const QPointF centre = visible.isEmpty() ? box.center() : visible.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state.status == ImageState::Status::Loading) {
        const qreal diameter = 28;
        paintRing(painter, centre - QPointF(0, 12), diameter, state.fraction, this);
        painter.setFont(Theme::font(TextStyle::BodySmall));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(centre.x() - 60, centre.y() + diameter / 2, 120, 20), Qt::AlignCenter,
                         QString::number(int(state.fraction.value_or(0) * 100)) + u'%');
    } else {
        painter.setFont(Icons::font(Icons::Shape::Filled, 40));
        painter.setPen(QColor(255, 255, 255, 160));
        painter.drawText(QRectF(centre.x() - 40, centre.y() - 40, 80, 80), Qt::AlignCenter, u"broken_image"_qs);
    }
    painter.restore();
}

void MangaView::paintBoxes(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (_model->isLoading()) {
        const QRectF box(width() / 2.0 - 36, height() / 2.0 - 36, 72, 72);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40, 230));
        painter.drawRoundedRect(box, 12, 12);
        paintRing(painter, box.center(), 32, std::nullopt, this);
    }
    const QFont font = Theme::font(TextStyle::Label);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    if (!_note.isEmpty()) {
        const qreal w = metrics.horizontalAdvance(_note) + 32;
        const bool top = _note.startsWith(QStringLiteral("刷新"));
        const QRectF pill(width() / 2.0 - w / 2, top ? 16 : height() - 56, w, 32);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 180));
        painter.drawRoundedRect(pill, 16, 16);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, _note);
    }
    if (!_model->isLoading() && Profile::instance().showMangaInfo()) {
        const QString info = _model->pageInfo();
        if (!info.isEmpty()) {
            const qreal widest = std::max<qreal>(40, width() - 60);
            const QString text = metrics.elidedText(info, Qt::ElideRight, widest - 24);
            const qreal w = metrics.horizontalAdvance(text) + 24;
            const QRectF box(width() - 20 - w, height() - 10 - 30, w, 30);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 153));
            painter.drawRoundedRect(box, 8, 8);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, text);
        }
    }
    painter.restore();
}

void MangaView::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton) return;
    _pressedAt = event->position().toPoint();
    _lastMouse = event->position();
    _dragging = false;
}

void MangaView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPointF delta = event->position() - _lastMouse;
    _lastMouse = event->position();
    if (!_dragging && (event->position().toPoint() - _pressedAt).manhattanLength() <= 8) return;
    _dragging = true;
    _animation->stop();
    setIsScrolling(true);
    if (_mode == 0) {
        panBy(delta);
        scrollBy(-delta.y());
    } else if (_zoom > 1.001) {
        panBy(delta);
        update();
    } else {
        // The page follows the pointer; letting go settles it on a page.
        _pagePos += (_mode == 1 ? -delta.x() : delta.x()) / std::max(1, width());
        _pagePos = std::clamp<qreal>(_pagePos, _pageTarget - 1.0, _pageTarget + 1.0);
        update();
    }
}

void MangaView::settlePage() {
    const qreal moved = _pagePos - _pageTarget;
    if (moved > 0.15)
        turnPage(1);
    else if (moved < -0.15)
        turnPage(-1);
    if (std::abs(_pagePos - _pageTarget) > 0.001 && _animation->state() != QAbstractAnimation::Running)
        goToPage(_pageTarget, true);
}

void MangaView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (_dragging) {
        _dragging = false;
        if (_mode != 0 && _zoom <= 1.001) settlePage();
        return;
    }
    if (_isScrolling) return;  // a tap while the list still moves only stops it
    const qreal y = event->position().y(), h = height();
    if (y > h * 3 / 4) {
        Q_EMIT edgeTapped();
        if (_mode == 0) scrollToImage(std::min(_anchor + 1, count() - 1));
    } else if (y >= h / 4) {
        Q_EMIT middleTapped();
    } else {
        Q_EMIT edgeTapped();
        if (_mode == 0 && _anchor > 0) scrollToImage(_anchor - 1);
    }
}

void MangaView::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int steps = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        if (steps != 0) setZoom(_zoom * std::pow(1.1, steps / 120.0));
        return;
    }
    if (_mode != 0) {
        if (_zoom > 1.001) {
            panBy(QPointF(event->angleDelta()) / 2);
            return update();
        }
        // The wheel goes along the list in both page modes: down to the following picture.
        if (steps < 0)
            turnPage(1);
        else if (steps > 0)
            turnPage(-1);
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const qreal notch = std::max<qreal>(80, height() / 5.0);
    const qreal dy = !pixels.isNull() ? -pixels.y() : -steps / 120.0 * notch;
    if (event->modifiers() & Qt::ShiftModifier || event->angleDelta().x() != 0) {
        panBy(QPointF(event->angleDelta().x() ? event->angleDelta().x() : steps, 0) / 2);
        return update();
    }
    _animation->stop();
    setIsScrolling(true);
    // Turning the wheel on past the top, as pulling down would, brings the previous chapter.
    if (dy < 0 && _anchor == 0 && _fraction <= 0) {
        _overscroll += -dy;
        if (_overscroll >= 2 * notch && !_model->isLoadingChapter()) {
            _overscroll = 0;
            launch(runLoadPrev());
        }
        return;
    }
    _overscroll = 0;
    scrollBy(dy);
}

void MangaView::keyPressEvent(QKeyEvent* event) {
    const auto key = getRawKey(*event);
    if (event->modifiers() & Qt::ControlModifier) {
        if (key == RawKeyboardKey::inc) return setZoom(_zoom * 1.25);
        if (key == RawKeyboardKey::dec) return setZoom(_zoom / 1.25);
        if (event->key() == Qt::Key_0) return setZoom(1);
    }
    if (!key) return QWidget::keyPressEvent(event);
    const bool covered = _model->showMenu() || _model->showProgress();
    switch (*key) {
        case RawKeyboardKey::left:
        case RawKeyboardKey::top:
            if (!covered) tapLastPage();
            break;
        case RawKeyboardKey::right:
        case RawKeyboardKey::bottom:
            if (!covered) tapNextPage();
            break;
        case RawKeyboardKey::dec: launch(runLoadPrev()); break;
        case RawKeyboardKey::inc:
            launch([](QPointer<MangaView> self) -> Task<> {
                if (!self) co_return;
                const PullResult result = co_await self->_model->loadNext(true);
                if (self && result == PullResult::noMore) self->note(QStringLiteral("没有更多数据"));
            }(this));
            break;
        default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}
