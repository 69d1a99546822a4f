// The detail page's chapter drawer: the chapters of a work, by road when it has several, as one list model.
#pragma once
#include "widget/dialog.h"

class ChapterListView;
class DetailController;
class QComboBox;
class QLabel;
class QWidget;
class StatusView;

class DetailChapterDrawer : public SidePanel {
    Q_OBJECT
public:
    DetailChapterDrawer(QWidget* host, DetailController* controller);

    ChapterListView* chapters() const { return _chapters; }
    QComboBox* roads() const { return _roads; }

Q_SIGNALS:
    void chapterTapped(int index);  // in the flat list

private:
    void showState();
    void showRoads();

    DetailController* _controller;
    StatusView* _status;
    QWidget* _roadRow;
    QComboBox* _roads;
    ChapterListView* _chapters;
};
