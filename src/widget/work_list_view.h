// The list of works that search, discover, the shelf and history show: rows or a grid by display type.
#pragma once
#include "model/site_rule.h"
#include "widget/work_cards.h"

#include <QListView>
#include <memory>

// The width to height of the two wide grids, which each page gives its own.
struct WideGridAspects {
    qreal twoColumns = 1.3;  // "网格双列-宽图"
    qreal automatic = 1.3;   // "网格自适应-宽图"
};

class WorkListView : public QListView {
    Q_OBJECT
public:
    // A grid's cells: at least `columns` of them, and more on a wide window, so that a cell is never wider
    // than at the narrow layout's widest (600 pixels); or, without a count, as many as fit with cells at
    // most `maxCellWidth` wide.
    struct GridLayout {
        int columns = 0;
        int maxCellWidth = 0;
        qreal aspect = 0.65;  // cell width to height
        ImageFit fit = ImageFit::Cover;
    };
    using WideAspects = WideGridAspects;
    static constexpr int narrowWidth = 600;
    // The layout of each grid type; the wide grids stretch their covers.
    static GridLayout gridLayoutOf(DisplayType type, WideAspects wide = {});
    // The columns of a grid on a viewport `width` wide.
    static int columnsOf(const GridLayout& grid, int width);

    explicit WorkListView(QWidget* parent = nullptr);

    void setDisplayType(DisplayType type);
    void setWideAspects(WideAspects wide);
    DisplayType displayType() const { return _type; }
    void setCardOptions(WorkCardOptions options);
    const WorkCardOptions& cardOptions() const { return _options; }

    std::shared_ptr<SearchItem> workAt(const QModelIndex& index) const;

Q_SIGNALS:
    void workActivated(std::shared_ptr<SearchItem> work);  // a click, or Enter
    // A right click, or the menu key: what a long press does on a touch screen.
    void workMenuRequested(std::shared_ptr<SearchItem> work, const QPoint& globalPosition);
    void workDeleteRequested(std::shared_ptr<SearchItem> work);  // the Delete key: a swipe on a touch screen

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Coming in by the keyboard marks no row yet: the first arrow goes to the first row.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // The keyboard's place: a ring around its row, or around the list before the first arrow.
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLayout();

    DisplayType _type = DisplayType::list;
    GridLayout _grid;
    WideAspects _wide;
    WorkCardOptions _options;
    SearchItemList* _row;
    SearchItemList2* _compact;
    WorkGridCard* _cell;
};
