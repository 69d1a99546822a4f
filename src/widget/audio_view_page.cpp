/*
 * Draws a floating pill with cover, title and play button over a page while the audio handler has
 * an open work. The handler's signals lead to refresh, which reads the whole state anew; the
 * page's events reach eventFilter, which keeps the pill inside the page and on top. The mouse
 * handlers tell a click from a drag by distance. A drag makes the position the user's own through
 * _placed, a click starts a coroutine that finds the work's rule and opens the audio page.
 */
#include "widget/audio_view_page.h"

#include "database/site_rule_manage.h"
#include "media/audio_handler.h"
#include "utils/toast.h"
#include "widget/buttons.h"
#include "widget/navigator.h"
#include "widget/network_image.h"
#include "widget/route_arguments.h"
#include "widget/theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
constexpr int barHeight = 56;
constexpr int barWidth = 240;
constexpr int margin = 16;
constexpr int bottomMargin = 88;  // above a bottom navigation bar
}  // namespace

AudioViewPage::AudioViewPage(QWidget* page, Qt::AlignmentFlag side)
    : QWidget(page),
      _cover(new UIImageItem(this)),
      _playPause(new IconButton(QStringLiteral("play_arrow"), QStringLiteral("播放"), this, ColorRole::Primary)),
      _side(side) {
    setFixedSize(barWidth, barHeight);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("打开播放页"));
    _cover->setRadius(20);
    _cover->setGeometry(8, 8, 40, 40);
    // A press on the cover falls through to the pill, so it can start a drag or open the page as
    // well.
    _cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    _playPause->setGeometry(barWidth - 48, 8, 40, 40);
    // A child is not told when its parent is resized or gets new children, so the page's events
    // are watched.
    page->installEventFilter(this);
    if (AudioPlayerHandler* handler = MyAudioService::handler()) {
        connect(handler, &AudioPlayerHandler::currentItemChanged, this, &AudioViewPage::refresh);
        connect(handler, &AudioPlayerHandler::closeChanged, this, &AudioViewPage::refresh);
        connect(handler, &AudioPlayerHandler::playingChanged, this, &AudioViewPage::refresh);
        connect(handler, &AudioPlayerHandler::playTitleChanged, this, &AudioViewPage::refresh);
        connect(_playPause, &QAbstractButton::clicked, handler, &AudioPlayerHandler::playOrPause);
    }
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

void AudioViewPage::refresh() {
    AudioPlayerHandler* handler = MyAudioService::handler();
    const auto work = handler ? handler->currentItem() : nullptr;
    // The order matters: without a handler `work` is null, and close() is not reached.
    const bool shown = work && !handler->close() && !nested();
    if (shown) {
        // The chapter's name comes first, then the work's, else the title is empty.
        _title = work->durChapter.value_or(work->name.value_or(QString()));
        _cover->setCover(work->cover);
        const bool playing = handler->playing();
        _playPause->setIconName(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
        _playPause->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
        keepInside();
        raise();
    }
    setVisible(shown);
    update();
}

// The search starts above the page, whose own direct children include this pill and would always
// match. In each ancestor only direct children count, since a deeper search would find this very
// pill again.
bool AudioViewPage::nested() const {
    // A page shown inside another page (a home tab) leaves the mini player to the outer one.
    for (const QWidget* outer = parentWidget() ? parentWidget()->parentWidget() : nullptr; outer;
         outer = outer->parentWidget())
        if (outer->findChild<AudioViewPage*>(QString(), Qt::FindDirectChildrenOnly)) return true;
    return false;
}

void AudioViewPage::keepInside() {
    const QWidget* page = parentWidget();
    if (!page) return;
    const int x = _side == Qt::AlignLeft ? margin : page->width() - barWidth - margin;
    // Until the first drag the place is worked out from the page's size, so the pill follows its
    // corner. On a page of 400 x 800 the right-hand pill goes to x = 400 - 240 - 16 = 144 and y =
    // 800 - 56 - 88 = 656.
    QPoint at = _placed ? pos() : QPoint(x, page->height() - barHeight - bottomMargin);
    // On a page smaller than the pill the upper bound would be negative, and std::clamp needs it
    // to be no less than the lower one; the pill then sits at 0.
    at.setX(std::clamp(at.x(), 0, std::max(0, page->width() - barWidth)));
    at.setY(std::clamp(at.y(), 0, std::max(0, page->height() - barHeight)));
    move(at);
}

bool AudioViewPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) keepInside();
    // A page lays out its content after making the mini player, and shows it later: it stays on top.
    if (watched == parentWidget() && (event->type() == QEvent::ChildAdded || event->type() == QEvent::Show) &&
        !isHidden())
        raise();
    // Moving the page into or out of another page can change the answer of nested().
    if (watched == parentWidget() && event->type() == QEvent::ParentChange) refresh();
    return QWidget::eventFilter(watched, event);
}

void AudioViewPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the outline of one pixel falls on whole pixels and is not cut
    // off at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath pill;
    pill.addRoundedRect(box, barHeight / 2.0, barHeight / 2.0);
    painter.fillPath(pill, Theme::color(ColorRole::SurfaceContainerHigh));
    painter.setPen(QPen(Theme::color(ColorRole::OutlineVariant), 1));
    painter.drawPath(pill);
    painter.setPen(Theme::color(ColorRole::OnSurface));
    painter.setFont(Theme::font(TextStyle::Label));
    const QRect text(56, 0, barWidth - 56 - 52, barHeight);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(_title, Qt::ElideRight, text.width()));
}

void AudioViewPage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Global coordinates, because the pill moves under the pointer and local ones would shift with
    // it.
    _pressedAt = event->globalPosition().toPoint();
    _startPosition = pos();
    _dragging = false;
}

void AudioViewPage::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint moved = event->globalPosition().toPoint() - _pressedAt;
    // Horizontal and vertical movement are added: 3 and 2 make 5 and still count as a click, 3 and
    // 3 start a drag. Once begun, a drag goes on even if the pointer returns to its start.
    if (!_dragging && moved.manhattanLength() < 6) return;
    _dragging = true;
    _placed = true;
    move(_startPosition + moved);
    keepInside();
}

void AudioViewPage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !_dragging) openAudioPage();
    _dragging = false;
}

void AudioViewPage::openAudioPage() {
    AudioPlayerHandler* handler = MyAudioService::handler();
    if (!handler || !handler->currentItem()) return;
    // The work is a parameter and not a capture: a coroutine keeps its parameters in its own
    // frame, while captures would go with the temporary lambda. Nothing of the pill is used after
    // the wait, so it may be destroyed meanwhile.
    launch([](std::shared_ptr<SearchItem> work) -> Task<> {
        const std::optional<SiteRule> rule =
            co_await SiteRuleManage::findSiteRuleWithId(work->siteId.value_or(QString()));
        if (!rule) {
            Utils::toast(QStringLiteral("未找到规则"));
            co_return;
        }
        if (Navigator* navigator = Navigator::main())
            navigator->push(QStringLiteral("/audio"), RouteArguments::ofWork(*rule, work));
    }(handler->currentItem()));
}
