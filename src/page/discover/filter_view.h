// The filter block above a list: one row of choices per filter of the list, flowing in lines, or in one
// line that scrolls sideways when the filters ask for no wrapping. A choice reloads the list from page 1.
#pragma once
#include <QWidget>
#include <optional>
#include <vector>

class DiscoverSearchController;
class QAbstractButton;

class FilterView : public QWidget {
    Q_OBJECT
public:
    FilterView(DiscoverSearchController* controller, std::optional<int> tabIndex, QWidget* parent = nullptr);

    // Marks the selected choices as the controller holds them.
    void showSelection();

private:
    struct Choice {
        QAbstractButton* button;
        int filter;
        std::optional<QString> value;
    };
    DiscoverSearchController* _controller;
    std::optional<int> _tabIndex;
    std::vector<Choice> _choices;
};
