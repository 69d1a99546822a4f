// The work cards as delegates: the row card, the compact card and the grid cell, painting a work's texts and cover.
#pragma once
#include "widget/image_paint.h"
#include "widget/work_card_text.h"

#include <QStyledItemDelegate>

// What a list page tells its cards about the works it shows.
struct WorkCardOptions {
    bool siteLabels = false;                   // the row card shows the work's site name at its top right
    std::optional<bool> switchNetworkAdapter;  // the rule's switch for every cover; none: each work's own
    std::optional<QString> decryptId;          // the screen's image decryptor
    ImageFit gridFit = ImageFit::Cover;        // how grid covers fill their cells
    // Edit mode: each card shows whether it is selected (the view's selection), by a round selector or,
    // on a grid card, a veil and a check mark over the cover.
    bool selectable = false;
};

class WorkCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setOptions(WorkCardOptions options) { _options = std::move(options); }
    const WorkCardOptions& options() const { return _options; }

protected:
    // The hover, press and selection layers of the style, under the card.
    static void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    void paintCover(QPainter* painter, const QRectF& box, const WorkCardText& text, qreal radius, ImageFit fit,
                    const QStyleOptionViewItem& option) const;

    WorkCardOptions _options;
};

// The row card: a small cover at the left and a column of short texts at the right.
class SearchItemList : public WorkCardDelegate {
    Q_OBJECT
public:
    using WorkCardDelegate::WorkCardDelegate;
    static constexpr int height = 120;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The compact card: the title above a full-width cover, a longer text below, closed by a thin divider.
class SearchItemList2 : public WorkCardDelegate {
    Q_OBJECT
public:
    using WorkCardDelegate::WorkCardDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A grid cell: the cover filling the cell above the title, and in shelf mode the reading progress.
class WorkGridCard : public WorkCardDelegate {
    Q_OBJECT
public:
    using WorkCardDelegate::WorkCardDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
