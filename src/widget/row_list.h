// The look every list of painted rows shares, set up in one place.
#pragma once

class QAbstractItemDelegate;
class QAbstractItemModel;
class QListView;

// Shows `model` in `list` through `delegate`: no frame, hover followed, scrolled by the pixel, and nothing filled
// behind the rows, so that the page's surface shows.
void makeRowList(QListView* list, QAbstractItemModel* model, QAbstractItemDelegate* delegate);
