// The rule list "管理站点": the stored rules, searched, filtered, switched, shared and deleted.
#pragma once
#include "model/site_rule.h"
#include "utils/task.h"
#include "widget/navigator.h"

#include <QPersistentModelIndex>
#include <QTimer>
#include <functional>
#include <optional>

class ManageSiteController;
class SiteRuleDelegate;
class StatusView;
class QLineEdit;
class QMenu;
class QListView;
class QStackedWidget;
class IconButton;
class QPushButton;

class ManageSite : public Page {
    Q_OBJECT
public:
    explicit ManageSite(QWidget* parent = nullptr);

    ManageSiteController* controller() const { return _controller; }
    QListView* list() const { return _list; }

    // The menus of the app bar and of a row, as they open.
    QMenu* buildFilterMenu();
    QMenu* buildMoreMenu();
    QMenu* buildRowMenu(const SiteRule& rule);

    // Asks for a locked rule's password: true or false for the typed text, none when closed.
    static Task<std::optional<bool>> showPassWord(QWidget* host, SiteRule rule);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void openRule(const SiteRule& rule);
    void importFromClipboard();
    void importFromFile();
    void deleteEverything();
    std::optional<SiteRule> ruleAt(const QModelIndex& index) const;
    // Runs `then` for an open rule, or for a locked one once its password was given.
    void afterPassword(const SiteRule& rule, std::function<void(const SiteRule&)> then);

    ManageSiteController* _controller;
    SiteRuleDelegate* _delegate;
    QLineEdit* _search;
    QStackedWidget* _body;
    StatusView* _status;
    QListView* _list;
    QWidget* _selectBar;
    QTimer _hold;
    QPersistentModelIndex _heldIndex;
    bool _held = false;
};
