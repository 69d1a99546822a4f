// The searched keywords as rounded chips that wrap over as many lines as they need.
#pragma once
#include <QListView>
#include <QStyledItemDelegate>

class QStringListModel;

class HistoryChipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The keyword as a chip `width` wide shows it, elided by the measure the chip is sized by.
    static QString chipText(const QString& keyword, qreal width);
    // The room for the text in a chip of that size hint.
    static qreal textWidth(const QSize& hint);
};

class HistoryChips : public QListView {
    Q_OBJECT
public:
    explicit HistoryChips(QWidget* parent = nullptr);

    void setKeywords(const QStringList& keywords);
    QStringList keywords() const;
    // The rectangle of a keyword's chip, for tests and menus.
    QRect chipRect(int row) const;

Q_SIGNALS:
    void keywordActivated(const QString& keyword);
    // A right click or the Delete key: what a long press does on a touch screen.
    void keywordRemoveRequested(const QString& keyword);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringListModel* _model;
};
