/*
 * Shows the current chapter from cached layouts and turns taps, wheel and keys into moves through
 * the book. The place is _chapter with _page in page mode or _scroll in scroll mode; report()
 * converts it to a character offset for the controller, which outlives any layout. Moves into a
 * chapter that is still loading leave a wish in _pendingOffset or _wantLastPage, and
 * chapterArrived() fulfils it once the chapter can be laid out. Painting, page turns and text
 * lookup get their layouts through laid(), which gives null until the chapter is ready.
 */
#include "page/novel/novel_view.h"

#include "api/analyze_url.h"
#include "database/profile.h"
#include "page/novel/novel_background.h"
#include "page/novel/novel_controller.h"
#include "utils/toast.h"
#include "widget/buttons.h"
#include "widget/image_paint.h"
#include "widget/raw_keyboard_event.h"
#include "widget/theme.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>

namespace {
constexpr qreal chapterGap = 48;  // between chapters in scroll mode
}  // namespace

// The controller's saved offset starts as the pending one, so the first layout of the current
// chapter opens where the reader left off.
NovelView::NovelView(NovelController* controller, QWidget* parent)
    : QWidget(parent),
      _controller(controller),
      _style(NovelStyle::fromProfile()),
      _scrolls(Profile::instance().novelPageSwitch() == 0),
      _chapter(controller->currentIndex()),
      _pendingOffset(controller->currentOffset()),
      _retry(makeButton(QStringLiteral("重试"), ButtonVariant::Tonal, this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before painting, so paintEvent() has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _retry->hide();
    connect(_retry, &QPushButton::clicked, this, [this] {
        // With no chapters there is nothing to request, so the retry starts the controller over;
        // otherwise it asks again for the chapter on screen.
        if (_controller->chapterCount() == 0) return launch(_controller->start());
        _controller->request(_chapter, true);
    });
    connect(controller, &NovelController::chapterChanged, this, &NovelView::chapterArrived);
    // A new chapter list (the first one, or another source's): every layout goes, the place is the work's.
    connect(controller, &NovelController::chaptersChanged, this, [this] {
        _laid.clear();
        // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs its
        // low bound not to exceed its high one.
        _chapter = std::clamp(_controller->currentIndex(), 0, std::max(0, _controller->chapterCount() - 1));
        _pendingOffset = _controller->currentOffset();
        _page = 0;
        _scroll = 0;
        chapterArrived(_chapter);
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    loadBackground();
}

void NovelView::setNovelStyle(NovelStyle style) {
    _style = std::move(style);
    loadBackground();
    relayout();
}

void NovelView::setScrolls(bool scrolls) {
    if (_scrolls == scrolls) return;
    _scrolls = scrolls;
    relayout();
}

QRectF NovelView::textArea() const {
    QRectF area = QRectF(rect()).marginsRemoved(_style.margins).adjusted(0, 0, 0, -_style.footerHeight);
    // On a wide window the lines stay a comfortable length: about forty characters, centred.
    const qreal widest = 42 * std::max(12, _style.font.pixelSize());
    // Example: a 20 px font allows 840 px, so an area 1000 px wide loses 80 px on each side.
    if (area.width() > widest) area.adjust((area.width() - widest) / 2, 0, -(area.width() - widest) / 2, 0);
    return area;
}

// Lays a chapter out on first use and keeps it. The pointer stays good while other chapters are
// added, as std::map does not move its entries, but dies when the entry is erased; do not hold one
// across relayout() or chapterArrived() for the same index.
const LaidChapter* NovelView::laid(int index) {
    if (const auto found = _laid.find(index); found != _laid.end()) return &found->second;
    const NovelController::Chapter* chapter = _controller->chapter(index);
    if (!chapter || chapter->state != NovelController::Chapter::State::Ready || width() <= 0) return nullptr;
    const QRectF area = textArea();
    // The size depends on the mode, so layouts of one mode cannot serve the other; setScrolls()
    // therefore discards them.
    const QSizeF size(area.width(), _scrolls ? 0 : area.height());
    return &_laid.emplace(index, LaidChapter::layout(chapter->text, _style, size)).first->second;
}

// A pending offset that is already set wins over the controller's, because it marks a place not
// yet opened.
void NovelView::relayout() {
    // The place is the character offset of the current page's first line, which survives any layout.
    if (_pendingOffset < 0 && _chapter == _controller->currentIndex()) _pendingOffset = _controller->currentOffset();
    _laid.clear();
    chapterArrived(_chapter);
}

// Drops the outdated layout and, for the current chapter, opens the place that was waiting. If the
// chapter cannot be laid out yet, the wishes stay set for the next call. Another chapter's arrival
// leaves the place alone and just repaints.
void NovelView::chapterArrived(int index) {
    _laid.erase(index);
    if (index == _chapter) {
        if (const LaidChapter* chapter = laid(_chapter)) {
            // Tested before the offset: previousPage() reports offset 0 for a chapter still
            // loading, and a resize meanwhile would make that pending.
            if (_wantLastPage) {
                _page = int(chapter->pages().size()) - 1;
                _scroll = std::max<qreal>(0, chapter->height() - textArea().height());
            } else if (_pendingOffset >= 0) {
                _page = chapter->pageOf(_pendingOffset);
                _scroll = chapter->yOf(_pendingOffset);
            }
            // With neither wish set the old page number is kept, and a new layout may have fewer
            // pages. The bounds need a layout of at least one page.
            _page = std::clamp(_page, 0, int(chapter->pages().size()) - 1);
            // Both wishes are used up here, or a later arrival of the same chapter would pull the
            // reader back.
            _wantLastPage = false;
            _pendingOffset = -1;
            if (_scrolls) settleScroll();
        }
    }
    placeRetry();
    update();
}

// Looks only at layouts already made, so the count is 0 until the current chapter has been laid
// out.
int NovelView::pageCount() const {
    const auto found = _laid.find(_chapter);
    return found == _laid.end() ? 0 : int(found->second.pages().size());
}

// Page 3 of 12 in the fifth of 120 chapters gives "3/12" and then "5/120章"; in scroll mode a top
// at 500 of 2000 gives "25.0%". Without a layout only the chapter part remains.
QString NovelView::progressText() const {
    const int count = _controller->chapterCount();
    QString chapters = count ? QStringLiteral("%1/%2章").arg(_chapter + 1).arg(count) : QString();
    const auto found = _laid.find(_chapter);
    if (found == _laid.end()) return chapters;
    if (!_scrolls) return QStringLiteral("%1/%2  ").arg(_page + 1).arg(found->second.pages().size()) + chapters;
    const qreal share = found->second.height() > 0 ? std::clamp(_scroll / found->second.height(), 0.0, 1.0) : 0;
    return QStringLiteral("%1%  ").arg(share * 100, 0, 'f', 1) + chapters;
}

// An index outside the list is ignored. The controller gets the requested offset itself, whereas
// report() would give the start of the page or line that holds it.
void NovelView::jumpTo(int chapter, int offset) {
    if (chapter < 0 || chapter >= _controller->chapterCount()) return;
    _chapter = chapter;
    _page = 0;
    _scroll = 0;
    _wantLastPage = false;
    _pendingOffset = offset;
    _controller->setPosition(chapter, offset);
    chapterArrived(chapter);
}

// In page mode a chapter that is not laid out counts as having no further page, so the reader can
// move past one that is loading or has failed.
void NovelView::nextPage() {
    if (_scrolls) return scrollBy(wholeLinesStep(true));
    const LaidChapter* chapter = laid(_chapter);
    if (chapter && _page + 1 < int(chapter->pages().size())) {
        ++_page;
    } else if (_chapter + 1 < _controller->chapterCount()) {
        ++_chapter;
        _page = 0;
        // A pending offset belongs to the chapter being left; kept, it would open the new one in
        // the wrong place.
        _pendingOffset = -1;
        chapterArrived(_chapter);
    } else {
        Utils::toast(QStringLiteral("已经是最后一章了"));
        return;
    }
    report();
    update();
}

void NovelView::previousPage() {
    if (_scrolls) return scrollBy(wholeLinesStep(false));
    if (laid(_chapter) && _page > 0) {
        --_page;
    } else if (_chapter > 0) {
        --_chapter;
        _page = 0;
        _pendingOffset = -1;
        // Has to be set before chapterArrived(), which uses it at once if the chapter is ready or
        // leaves it set until the chapter loads.
        _wantLastPage = true;
        chapterArrived(_chapter);
    } else {
        Utils::toast(QStringLiteral("已经是第一章了"));
        return;
    }
    report();
    update();
}

// Scroll mode: a page turn moves by whole lines. Forwards, the new screen begins with the line after the last
// whole line shown; backwards, it ends with the whole line before the first one shown. Where no line lies
// (a chapter still loading, a picture taller than the screen) it moves by the screen's height.
qreal NovelView::wholeLinesStep(bool forward) {
    const qreal view = textArea().height();
    const LaidChapter* current = laid(_chapter);
    if (!current) return forward ? view : -view;
    if (forward) {
        qreal base = 0;  // where the chapter starts, in the current chapter's coordinates
        for (int index = _chapter; index < _controller->chapterCount(); ++index) {
            const LaidChapter* chapter = index == _chapter ? current : laid(index);
            if (!chapter) break;
            // The screen's bottom is turned into the chapter's own coordinates. With _scroll 900,
            // view 600 and a current height of 1000, the next chapter has base 1048 and is asked
            // at 452; a line top at 460 gives a step of 1048 + 460 - 900 = 608.
            if (const auto top = chapter->lineTopBelow(_scroll + view - base)) {
                const qreal step = base + *top - _scroll;
                // A picture taller than the screen can be found at the very top shown; its step of
                // 0 would leave the reader stuck, so the full height is used.
                return step > 1 ? step : view;
            }
            base += chapter->height() + chapterGap;
        }
        return view;
    }
    // Inside the gap under the chapter no line follows, so the chapter's end stands in for the
    // first line shown.
    const qreal firstTop = current->lineTopBelow(_scroll).value_or(current->height());
    const qreal from = firstTop - view;
    std::optional<qreal> top;
    if (from >= 0) {
        top = current->lineTopFrom(from);
    } else if (const LaidChapter* previous = _chapter > 0 ? laid(_chapter - 1) : nullptr) {
        // Adding span turns a place in the current chapter into one in the previous chapter. With
        // a previous height of 2000, from = -100 is asked there as 1948, and a line at 1960 comes
        // back as -88.
        const qreal span = previous->height() + chapterGap;
        if (const auto above = previous->lineTopFrom(from + span)) top = *above - span;
    }
    // Reached when the previous chapter is missing or not laid out, or when the wanted top falls
    // behind its last line: the screen then starts at the current chapter's first suitable line.
    if (!top) top = current->lineTopFrom(std::max<qreal>(0, from)).value_or(0);
    const qreal step = *top - _scroll;
    return step < -1 ? step : -view;
}

void NovelView::scrollBy(qreal dy) {
    _scroll += dy;
    // Comes before report(), which needs _chapter and _scroll to agree.
    settleScroll();
    report();
    update();
}

// Scroll mode: the view's top moves into the next or the previous chapter once it is laid out; a chapter
// still loading holds the view at the edge.
void NovelView::settleScroll() {
    // Each pass moves by one chapter, so a long step can cross several short ones. Leaving a
    // chapter of height 1000 at 1100 puts the view at 52 in the next, as 1000 and the gap of 48
    // are taken off; the text on screen does not jump.
    const qreal viewHeight = textArea().height();
    for (const LaidChapter* chapter = laid(_chapter); chapter;) {
        if (_scroll >= chapter->height() + chapterGap && _chapter + 1 < _controller->chapterCount()) {
            const LaidChapter* next = laid(_chapter + 1);
            if (!next) {
                _scroll = chapter->height() + chapterGap;
                break;
            }
            // Uses the height of the chapter being left, so it has to come before the switch.
            _scroll -= chapter->height() + chapterGap;
            ++_chapter;
            chapter = next;
            continue;
        }
        if (_scroll < 0 && _chapter > 0) {
            const LaidChapter* previous = laid(_chapter - 1);
            if (!previous) {
                _scroll = 0;
                break;
            }
            // Here the height is that of the chapter being entered: -30 becomes 2018 when the
            // previous chapter is 2000 tall.
            _scroll += previous->height() + chapterGap;
            --_chapter;
            chapter = previous;
            continue;
        }
        const bool last = _chapter + 1 >= _controller->chapterCount();
        // The last chapter may scroll until its end reaches the middle of the view: at a height of
        // 2000 and a view of 600, up to 1700. One shorter than half the view stays at 0.
        const qreal end =
            last ? std::max<qreal>(0, chapter->height() - viewHeight / 2) : chapter->height() + chapterGap;
        _scroll = std::clamp<qreal>(_scroll, 0, end);
        break;
    }
    // Without a layout there is no height to measure against, so the chapter waits at its top.
    if (!laid(_chapter)) _scroll = 0;
}

// Tells the controller and the listeners where the reader is: the offset at the view's top, or the
// start of the page. A chapter without a layout is reported at offset 0. _page has to be in range
// here, as it is used as an index without a clamp.
void NovelView::report() {
    const LaidChapter* chapter = laid(_chapter);
    int offset = 0;
    if (chapter) offset = _scrolls ? chapter->offsetAt(_scroll) : chapter->pages()[size_t(_page)].start;
    _controller->setPosition(_chapter, offset);
    placeRetry();
    Q_EMIT positionChanged();
}

// Offers the retry button when the current chapter failed, or when there are no chapters and none
// are being loaded. It sits below the middle, under the message of paintChapterState().
void NovelView::placeRetry() {
    const NovelController::Chapter* chapter = _controller->chapter(_chapter);
    const bool failed = (chapter && chapter->state == NovelController::Chapter::State::Failed) ||
                        (_controller->chapterCount() == 0 && !_controller->loadingChapters());
    _retry->setVisible(failed);
    if (failed) {
        _retry->adjustSize();
        _retry->move((width() - _retry->width()) / 2, height() / 2 + 40);
    }
}

// Also covers the first real size: laid() refuses to work at width 0, so a chapter that came
// earlier is laid out here.
void NovelView::resizeEvent(QResizeEvent*) { relayout(); }

void NovelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A fully transparent colour in the style stands for the theme's own; the text colour below
    // follows the same rule.
    const bool themed = _style.background.alpha() == 0;
    painter.fillRect(rect(), themed ? Theme::color(ColorRole::Surface) : _style.background);
    paintBackground(painter);
    const QColor ink = _style.text.alpha() == 0 ? Theme::color(ColorRole::OnSurface) : _style.text;
    const QRectF area = textArea();
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (_controller->chapterCount() == 0) {
        paintChapterState(painter, 0, area);
    } else if (!_scrolls) {
        if (const LaidChapter* chapter = laid(_chapter)) {
            const NovelPageSpan& page =
                chapter->pages()[size_t(std::clamp(_page, 0, int(chapter->pages().size()) - 1))];
            // The pages are slices of one tall layout, so the origin is moved up by the page's
            // top: a page from 1200 to 1800 is drawn from 1200 px above the text area, which
            // brings its first line to the area's top.
            const QPointF origin(area.left(), area.top() - page.top);
            chapter->paint(painter, origin, page.top, page.bottom, ink);
            paintPictures(painter, *chapter, origin, page.top, page.bottom);
        } else {
            paintChapterState(painter, _chapter, area);
        }
    } else {
        painter.save();
        // Text may run up through the top margin while it scrolls, but not down into the footer.
        painter.setClipRect(area.adjusted(0, -_style.margins.top(), 0, 0));
        qreal top = area.top() - _scroll;
        for (int index = _chapter; index < _controller->chapterCount() && top < area.bottom(); ++index) {
            const LaidChapter* chapter = laid(index);
            if (!chapter) {
                paintChapterState(painter, index, QRectF(area.left(), std::max(top, area.top()), area.width(), 200));
                // The height of a chapter without a layout is unknown, so nothing after it can be
                // placed.
                break;
            }
            const QPointF origin(area.left(), top);
            // The visible range in the chapter's coordinates, with 200 px to spare at both ends.
            // For an area from 20 to 620 and a chapter starting at -480 it is 300 to 1300.
            const qreal from = area.top() - top - 200, to = area.bottom() - top + 200;
            chapter->paint(painter, origin, from, to, ink);
            paintPictures(painter, *chapter, origin, from, to);
            top += chapter->height() + chapterGap;
        }
        painter.restore();
    }
    paintFooter(painter);
}

void NovelView::loadBackground() {
    if (_style.backgroundImage.isEmpty()) {
        // Clearing the key makes the same picture load again if it is chosen later.
        _backgroundKey.clear();
        _background = QImage();
        return;
    }
    // A picture picked again under the same name is read again.
    const QString key = _style.backgroundImage + QLatin1Char('\n') + QString::number(_style.backgroundFilter) +
                        QLatin1Char('\n') +
                        QFileInfo(_style.backgroundImage).lastModified().toString(Qt::ISODateWithMs);
    // Style changes that leave the picture alone, such as another font size, stop here and do not
    // read and filter it again.
    if (key == _backgroundKey) return;
    _backgroundKey = key;
    _background = NovelBackground::filtered(QImage(_style.backgroundImage), _style.backgroundFilter);
}

void NovelView::paintBackground(QPainter& painter) {
    if (_background.isNull()) return;  // a missing file: the page colour alone
    painter.save();
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(NovelBackground::place(_background.size(), rect(), _style.backgroundFit), _background);
    painter.restore();
}

void NovelView::paintPictures(QPainter& painter, const LaidChapter& chapter, QPointF origin, qreal top, qreal bottom) {
    CoverLook look;
    look.fit = ImageFit::Contain;
    look.radius = 4;
    for (const LaidChapter::Picture& picture : chapter.pictures()) {
        // top and bottom are in the chapter's coordinates, like the boxes; only the drawing below
        // moves to the view's.
        if (picture.box.bottom() < top || picture.box.top() > bottom) continue;
        const QString address = AnalyzeUrl::urlFix(picture.address, _controller->rule().host.value_or(QString()));
        ImagePaint::paintCover(painter, picture.box.translated(origin), address, look, this);
    }
}

// Stands in for a chapter that cannot be shown, and for an empty list, where index 0 is passed.
// The later tests overwrite the earlier text, so a failed chapter's error wins over the loading
// message.
void NovelView::paintChapterState(QPainter& painter, int index, const QRectF& area) {
    const NovelController::Chapter* chapter = _controller->chapter(index);
    const QColor ink = _style.text.alpha() == 0 ? Theme::color(ColorRole::OnSurface) : _style.text;
    painter.save();
    painter.setPen(ink);
    painter.setFont(_style.titleFont);
    const QRectF titleBox(area.left(), area.top() + _style.titleTop, area.width(), 80);
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _controller->chapterName(index));
    painter.setFont(Theme::font(TextStyle::Body));
    QColor soft = ink;
    soft.setAlphaF(0.7);
    painter.setPen(soft);
    QString text = QStringLiteral("正在加载…");
    if (_controller->chapterCount() == 0 && !_controller->loadingChapters())
        text = _controller->chaptersFailure().isEmpty() ? QStringLiteral("没有章节")
                                                        : QStringLiteral("加载失败: ") + _controller->chaptersFailure();
    if (chapter && chapter->state == NovelController::Chapter::State::Failed)
        text = QStringLiteral("加载失败: ") + chapter->error;
    // The tall case is centred on the whole view to fit the retry button: at a height of 800 the
    // box runs from 339 to 429 and the button starts at 440.
    const QRectF box = area.height() > 160 ? QRectF(area.left(), rect().center().y() - 60, area.width(), 90)
                                           : QRectF(area.left(), area.top() + 80, area.width(), 90);
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

// Draws in the strip that textArea() leaves free above the bottom margin, aligned with the text
// column.
void NovelView::paintFooter(QPainter& painter) {
    const QRectF text = textArea();
    const QRectF footer(text.left(), height() - _style.margins.bottom() - _style.footerHeight, text.width(),
                        _style.footerHeight);
    QColor ink = _style.text.alpha() == 0 ? Theme::color(ColorRole::OnSurface) : _style.text;
    ink.setAlphaF(0.6);
    painter.save();
    if (_style.footerDivider) {
        painter.setPen(QPen(ink, 0.5));
        painter.drawLine(footer.topLeft(), footer.topRight());
    }
    QFont font = Theme::font(TextStyle::LabelSmall);
    painter.setFont(font);
    painter.setPen(ink);
    const QString progress = progressText();
    const qreal progressWidth = QFontMetricsF(font).horizontalAdvance(progress) + 8;
    // The progress keeps its full width and the name is shortened to what remains: of 400 px, a
    // progress of 90 leaves 400 - 98 - 8 = 294.
    const QString name = QFontMetricsF(font).elidedText(_controller->chapterName(_chapter), Qt::ElideRight,
                                                        footer.width() - progressWidth - 8);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, progress);
    painter.restore();
}

QString NovelView::screenText() {
    const qreal view = textArea().height();
    if (!_scrolls) {
        const LaidChapter* chapter = laid(_chapter);
        return chapter ? chapter->textOfPage(std::clamp(_page, 0, int(chapter->pages().size()) - 1)) : QString();
    }
    QString text;
    qreal top = -_scroll;  // the chapter's start, from the screen's top
    for (int index = _chapter; index < _controller->chapterCount() && top < view; ++index) {
        const LaidChapter* chapter = laid(index);
        if (!chapter) break;
        // Converts the screen to the chapter's coordinates. With _scroll 900, view 600 and a
        // height of 1000, the first chapter is asked for 900 to 1500 and the next, starting at
        // 148, for -148 to 452.
        text += chapter->textBetween(-top, view - top);
        top += chapter->height() + chapterGap;
    }
    return text;
}

// Gives an empty string outside the text area and where the chapter is not laid out.
QString NovelView::paragraphAt(QPoint point) {
    const QRectF area = textArea();
    if (!area.contains(point)) return {};
    if (!_scrolls) {
        const LaidChapter* chapter = laid(_chapter);
        if (!chapter) return {};
        // The page's top is added because the layout counts from the chapter's start: 80 px down a
        // page that begins at 1200 is 1280.
        return chapter->paragraphAt(point.y() - area.top() + chapter->pages()[size_t(_page)].top);
    }
    qreal top = area.top() - _scroll;
    for (int index = _chapter; index < _controller->chapterCount(); ++index) {
        const LaidChapter* chapter = laid(index);
        if (!chapter) return {};
        // A point in the gap fails this test for the chapter above and reaches the next one with a
        // y between -48 and 0.
        if (point.y() < top + chapter->height()) return chapter->paragraphAt(point.y() - top);
        top += chapter->height() + chapterGap;
    }
    return {};
}

void NovelView::contextMenuEvent(QContextMenuEvent* event) {
    // Sent even when no paragraph was hit; the receiver then gets an empty string.
    Q_EMIT paragraphMenuRequested(paragraphAt(event->pos()), event->globalPos());
    event->accept();
}

void NovelView::mousePressEvent(QMouseEvent* event) {
    _pressedAt = event->position().toPoint();
    // Takes the keyboard focus back, so that the page keys work after a click on the text.
    setFocus();
}

void NovelView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The distance is the sum of both axes: 5 px across and 4 px down make 9 and count as a drag.
    if ((event->position().toPoint() - _pressedAt).manhattanLength() > 8) return;  // a drag, not a tap
    switch (Profile::instance().novelAreaTap().operationAt(event->position(), QSizeF(size()))) {
        case OperationType::next: nextPage(); break;
        case OperationType::last: previousPage(); break;
        case OperationType::menu: Q_EMIT menuRequested(); break;
        case OperationType::none: break;
    }
}

void NovelView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    const int steps = event->angleDelta().y();
    if (_scrolls) {
        // Pixel deltas, where the device gives them, take precedence. Otherwise one notch is 120
        // units and moves three lines: with a spacing of 24 and a line height of 1.5, 3 * 24 * 1.5
        // = 108 px.
        const qreal dy = !pixels.isNull() ? -pixels.y() : -steps / 120.0 * 3 * QFontMetricsF(_style.font).lineSpacing();
        scrollBy(dy * _style.lineHeight);
    } else if (steps < 0) {
        nextPage();
    } else if (steps > 0) {
        previousPage();
    }
    event->accept();
}

void NovelView::keyPressEvent(QKeyEvent* event) {
    const auto key = getRawKey(*event);
    // Keys not handled here go to QWidget, which ignores them, so they travel on to the parent
    // widget.
    if (!key) return QWidget::keyPressEvent(event);
    switch (*key) {
        case RawKeyboardKey::right:
        case RawKeyboardKey::bottom:
        case RawKeyboardKey::space:
        case RawKeyboardKey::playNext: nextPage(); break;
        case RawKeyboardKey::left:
        case RawKeyboardKey::top:
        case RawKeyboardKey::playBack: previousPage(); break;
        case RawKeyboardKey::enter:
        case RawKeyboardKey::center:
        case RawKeyboardKey::menu: Q_EMIT menuRequested(); break;
        default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}
