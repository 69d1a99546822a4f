// The novel reader's page: the laid-out text in the reading settings, scrolled across chapters (mode 0) or in
// whole pages (every other mode), with the footer; taps by the stored grid, keys and the wheel turn pages.
#pragma once
#include "page/novel/novel_layout.h"

#include <QImage>
#include <QWidget>
#include <map>

class NovelController;
class QPushButton;

class NovelView : public QWidget {
    Q_OBJECT
public:
    explicit NovelView(NovelController* controller, QWidget* parent = nullptr);

    // New reading settings: laid out again at the same place.
    void setNovelStyle(NovelStyle style);
    const NovelStyle& novelStyle() const { return _style; }
    bool scrolls() const { return _scrolls; }
    void setScrolls(bool scrolls);

    void nextPage();
    void previousPage();
    // Opens a chapter at a character offset (0: its start).
    void jumpTo(int chapter, int offset = 0);

    // What the page shows now: the page number and count in page mode, or the share read in scroll mode.
    int pageIndex() const { return _page; }
    int pageCount() const;
    QString progressText() const;
    // The text of the whole lines the screen shows, chapter after chapter, without indentation.
    QString screenText();
    // The paragraph shown at a point of the view, for copying or filtering it.
    QString paragraphAt(QPoint point);

Q_SIGNALS:
    void menuRequested();
    void paragraphMenuRequested(QString paragraph, QPoint globalPosition);
    void positionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRectF textArea() const;
    const LaidChapter* laid(int index);
    void relayout();
    void chapterArrived(int index);
    qreal wholeLinesStep(bool forward);
    void scrollBy(qreal dy);
    void settleScroll();
    void report();
    void paintChapterState(QPainter& painter, int index, const QRectF& area);
    void paintPictures(QPainter& painter, const LaidChapter& chapter, QPointF origin, qreal top, qreal bottom);
    void paintFooter(QPainter& painter);
    void loadBackground();
    void paintBackground(QPainter& painter);
    void placeRetry();

    NovelController* _controller;
    NovelStyle _style;
    bool _scrolls = false;
    std::map<int, LaidChapter> _laid;
    int _chapter = 0;
    int _page = 0;
    qreal _scroll = 0;           // scroll mode: where the view's top lies in the current chapter
    bool _wantLastPage = false;  // going back a page into a chapter that was still loading
    int _pendingOffset = -1;     // the place to open once the current chapter arrives
    QPoint _pressedAt;
    QPushButton* _retry;
    QImage _background;  // the style's picture with its filter, read once per picture and filter
    QString _backgroundKey;
};
