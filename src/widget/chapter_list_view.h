// The chapters of a work in a list, the current one highlighted and in the middle when first shown; and the
// bottom sheet that players and the feed page open it in.
#pragma once
#include "model/search_item.h"
#include "utils/task.h"
#include "widget/dialog.h"

#include <QAbstractListModel>
#include <QListView>
#include <QVariant>
#include <memory>

class ChapterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TimeRole = Qt::UserRole + 1, CurrentRole };

    explicit ChapterListModel(std::shared_ptr<const SearchItem> item, QObject* parent = nullptr);
    // Shows only `count` chapters from flat index `start` (a road), numbered from 1 when `numbered`;
    // a negative count shows them all. Also re-reads a chapter list that changed.
    void setRange(std::int64_t start, std::int64_t count, bool numbered);
    std::int64_t start() const { return _start; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The row of `durChapterIndex`, when it names a chapter.
    std::optional<int> currentRow() const;

private:
    std::shared_ptr<const SearchItem> _item;
    std::int64_t _start = 0;
    std::int64_t _count = -1;
    bool _numbered = false;
};

class ChapterListView : public QWidget {
    Q_OBJECT
public:
    explicit ChapterListView(std::shared_ptr<const SearchItem> item, QWidget* parent = nullptr);

    QListView* list() const { return _list; }
    ChapterListModel* model() const { return _model; }
    void setTitle(const QString& title);
    // Brings the current chapter to the middle, without animation; done once by itself when first shown.
    void centreCurrent();

Q_SIGNALS:
    void chapterTapped(int index);  // in the flat list
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ChapterListModel* _model;
    QListView* _list;
    class QLabel* _title;
    bool _centred = false;
};

// The sheet that slides up with a work's chapters.
class ChapterSheet : public SidePanel {
    Q_OBJECT
public:
    ChapterSheet(QWidget* host, std::shared_ptr<const SearchItem> item);
    ChapterListView* chapters() const { return _view; }
    // Closes the sheet; its opener resumes with `result`.
    void closeWith(QVariant result);
    const std::optional<QVariant>& result() const { return _result; }

private:
    ChapterListView* _view;
    std::optional<QVariant> _result;
};

namespace Utils {

// Opens the sheet over `host`'s window. A tapped chapter calls `onTap` with its index; the sheet stays open
// unless `onTap` closes it. Resumes when it closes: with the value of closeWith, none when dismissed.
Task<std::optional<QVariant>> showChapterBottomSheet(QWidget* host, std::shared_ptr<const SearchItem> item,
                                                     std::function<void(ChapterSheet& sheet, int index)> onTap);

}  // namespace Utils
