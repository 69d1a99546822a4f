// The state of the favourites shelf: the favourites of the shown group in the chosen order, the update check,
// opening a work, and the batch operations of the edit mode.
#pragma once
#include "database/favorite_item.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

class FavoriteController : public QObject {
    Q_OBJECT
public:
    // Reads the groups and the layout, and follows the favourites store from now on.
    explicit FavoriteController(QObject* parent = nullptr);

    // The shown group's works, sorted; each work is shared with the pages opened from the shelf.
    const std::vector<std::shared_ptr<SearchItem>>& works() const { return _works; }
    const QString& groupName() const { return _groupName; }
    DisplayType displayType() const { return _displayType; }
    bool editMode() const { return _editMode; }

    // The title of a group: "所有收藏" (every favourite), "未分组" (the empty text) or "分组::" + the name.
    static QString titleOf(const std::optional<QString>& current);
    // Whether a work filed under `group` ("|"-separated names) is shown in the group `current`.
    static bool shows(const std::optional<QString>& current, const Text& group);
    // Sorts by the order index (0 last read, 1 updated, 2 added; larger first, absent as 0); stable.
    static void sortWorks(std::vector<std::shared_ptr<SearchItem>>& works, std::int64_t order);

    // The shelf's groups, and the one shown: null for all, the empty text for the works of no group.
    static QStringList groups();
    static std::optional<QString> currentGroup();
    // Shows another group.
    void selectGroup(Text group);
    // Re-reads the group and the order, and sorts the favourites into the shown list.
    void sortItems();
    // The layout and order were changed in the settings.
    void reloadLayout();
    // The two settings of the layout dialog, by their codes: the display type and the order.
    enum class LayoutSetting { DisplayType, Order };
    static std::int64_t layoutSetting(LayoutSetting setting);
    static void setLayoutSetting(LayoutSetting setting, std::int64_t code);

    // The update check of the shown works, one after another; a work that takes longer than the time-out
    // is reported and left running while the next one starts.
    Task<> updateFavorites();
    // Loads one work's chapters and stores them when there are more than before. Throws on failure.
    Task<> updateFavoriteItem(std::shared_ptr<SearchItem> work);
    void setUpdateTimeoutMs(int ms) { _updateTimeoutMs = ms; }
    // Updates found during a walk are stored in batches, and what is left this long after the last one (or at
    // once when the walk ends).
    void setFlushDelayMs(int ms) { _flushDelayMs = ms; }

    // A tap opens the reader, a right click the detail page; a work whose rule is gone goes to the change
    // of source instead.
    Task<> onOpenContent(std::shared_ptr<SearchItem> work);
    Task<> onOpenDetail(std::shared_ptr<SearchItem> work);

    // Edit mode. The selection is kept by record identifier, across sorts and groups.
    bool isSelected(const SearchItem& work) const;
    int selectedCount() const { return int(_selected.size()); }
    void toogleSelect(const SearchItem& work);
    void reverseSelect();
    void toggleEditMode();
    Task<> deleteSelect();
    // Moves the selected works into exactly the group `name`; "none" moves nothing.
    Task<> moveSelect(QString name);
    // Deletes every favourite and the stored text of local books.
    Task<> clearFavorite();
    // Leaves edit mode before the group page opens; sorts again when it closed.
    Task<> showManageGroup();

Q_SIGNALS:
    void worksChanged();
    void groupNameChanged();
    void displayTypeChanged();
    void editModeChanged();

private:
    void reload();
    Task<> updateOne(std::shared_ptr<SearchItem> work);
    // Updated chapter lists are stored in batches, each one write; the shown works, already updated in place,
    // are sorted once a batch, instead of the whole shelf being read again for every work.
    void queueUpdate(SearchItem work);
    Task<> flushUpdates();
    Task<std::optional<SiteRule>> ruleOf(SearchItem work) const;
    Task<> changeSourceOf(std::shared_ptr<SearchItem> work);

    std::vector<std::shared_ptr<SearchItem>> _all;
    std::vector<std::shared_ptr<SearchItem>> _works;
    QString _groupName;
    DisplayType _displayType = DisplayType::list;
    bool _editMode = false;
    bool _isMoving = false;
    QSet<std::int64_t> _selected;  // record identifiers
    int _updateTimeoutMs = 30000;
    int _flushDelayMs = 300;
    std::vector<SearchItem> _pendingUpdates;
    bool _flushQueued = false;
    int _ownWrites = 0;    // batches of this controller being written
    int _changesSeen = 0;  // changes announced meanwhile
};
