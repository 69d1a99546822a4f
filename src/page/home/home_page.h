// The home screen: the four tabs in a side rail on wide windows, a bottom bar on narrow ones.
#pragma once
#include <QObject>
#include <QWidget>
#include <functional>
#include <vector>

class QStackedWidget;
class NavigationBase;

// The selected tab; 0 when the screen opens.
class HomeTabModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int currentIndex() const { return _current; }
    void selectIndex(int index);

Q_SIGNALS:
    void currentIndexChanged(int index);

private:
    int _current = 0;
};

struct HomeTab {
    QString label;
    QString icon;
    QString selectedIcon;
    std::function<QWidget*()> build;  // the tab's page, made when first shown and kept alive while hidden
    QString narrowRoute;              // when set, the narrow layout opens this route instead of showing the page
};

class HomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideLayoutAbove = 600;

    HomePage(std::vector<HomeTab> tabs, QWidget* parent = nullptr);
    HomeTabModel* model() const { return _model; }
    bool isWide() const { return _wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLayout(bool wide);
    void showTab(int index);

    std::vector<HomeTab> _tabs;
    std::vector<bool> _built;  // which places of _pages hold their tab's page, not a stand-in
    HomeTabModel* _model;
    QStackedWidget* _pages;
    NavigationBase* _navigation = nullptr;
    bool _wide = false;
    bool _laidOut = false;
};
