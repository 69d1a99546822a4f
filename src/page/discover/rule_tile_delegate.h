// Draws a rule of the discover tab: a row with avatar, name and host, or a grid cell with the avatar above
// the name. The rule's icon takes the avatar's place once it has loaded.
#pragma once
#include "widget/row_list.h"

class RuleTileDelegate : public RowDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;
    static constexpr int maxCellWidth = 120;
    static constexpr int cellHeight = 104;

    explicit RuleTileDelegate(QWidget* view);
    // A grid's cells take the size the view shares out; rows take the view's width.
    void setGrid(bool grid, QSize cell = {}) {
        _grid = grid;
        _cell = cell;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintAvatar(QPainter* painter, const QRect& box, const QModelIndex& index) const;

    QWidget* _view;
    bool _grid = false;
    QSize _cell;
};
