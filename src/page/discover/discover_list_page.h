// The discover tab of the home screen: the enabled rules, narrowed by a search text and a site type,
// as a list or a grid; a rule opens its discover page.
#pragma once
#include <QWidget>

class DiscoverListModel;
class IconButton;
class QLineEdit;
class QListView;
class QStackedWidget;
class RuleTileDelegate;
class StatusView;

class DiscoverListPage : public QWidget {
    Q_OBJECT
public:
    explicit DiscoverListPage(QWidget* parent = nullptr);

    DiscoverListModel* model() const { return _model; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLayout();
    void showState();
    void openTypeMenu();

    DiscoverListModel* _model;
    RuleTileDelegate* _delegate;
    IconButton* _layoutButton;
    IconButton* _typeButton;
    QLineEdit* _search;
    QStackedWidget* _body;
    QListView* _list;
    StatusView* _loading;
    QWidget* _empty;
};
