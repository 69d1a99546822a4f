// One place for a page's reload icon and its loading indicator, which take turns in it.
#pragma once
#include <QStackedWidget>

class IconButton;
class Spinner;

class ReloadSlot : public QStackedWidget {
    Q_OBJECT
public:
    ReloadSlot(IconButton* reload, Spinner* indicator, QWidget* parent = nullptr);
public Q_SLOTS:
    void setLoading(bool loading) { setCurrentIndex(loading ? 1 : 0); }
};
