// Draws one row of the rule list: avatar or check box, name and host, lock and switch.
#pragma once
#include "widget/row_list.h"

class SiteRuleDelegate : public RowDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 72;

    explicit SiteRuleDelegate(QObject* parent = nullptr) : RowDelegate(rowHeight, parent) {}

    // In select mode rows show a check box in the avatar's place and no trailing parts.
    void setSelectMode(bool on) { _selectMode = on; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a row's switch lies; a click there flips the rule's switch instead of opening it.
    static QRect switchRect(const QRect& row);

private:
    bool _selectMode = false;
};
