// A work's detail page: cover, name, authors, tags, description, the state of its chapters, the favourite
// and open buttons, a menu, and the chapter drawer.
#pragma once
#include "model/search_item.h"
#include "page/detail/detail_chapter_drawer.h"
#include "widget/navigator.h"

#include <memory>

class AppBar;
class IconButton;
class ChipRow;
class DetailController;
class QLabel;
class QPushButton;
class Spinner;
class Switch;
class UIImageItem;

class DetailPage : public Page {
    Q_OBJECT
public:
    explicit DetailPage(std::shared_ptr<SearchItem> work, QWidget* parent = nullptr);
    ~DetailPage() override;

    DetailController* controller() const { return _controller; }
    // Opens the chapter drawer and loads the chapters when due; unless the page is loading.
    void openDrawer();
    DetailChapterDrawer* drawer() const { return _drawer; }

protected:
    // A page that goes out of sight takes its drawer with it.
    void hideEvent(QHideEvent* event) override;

private:
    void showWork();
    void showChapters();
    void showLoading();
    void showFavorite();
    void showMenu();
    void openWebAddress();
    void editWork();
    void searchOnSite(const QString& keyword);
    void showSelectionMenu(QLabel* label, const QPoint& at);

    DetailController* _controller;
    AppBar* _bar;
    IconButton* _more;
    UIImageItem* _cover;
    QLabel* _name;
    QLabel* _site;
    ChipRow* _authors;
    ChipRow* _tags;
    QLabel* _descriptionHeading;
    QLabel* _description;
    QLabel* _chapterHeading;
    Spinner* _chapterSpinner;
    QLabel* _latest;
    QLabel* _reading;
    QLabel* _ruleMissing;
    QPushButton* _allChapters;
    Switch* _stopUpdates;
    QPushButton* _favorite;
    QPushButton* _open;
    QPointer<DetailChapterDrawer> _drawer;
};
