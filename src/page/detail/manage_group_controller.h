// The favourite groups of the shelf as the group page, the favourite dialog and the move dialog show them.
#pragma once
#include "model/search_item.h"
#include "utils/task.h"

#include <QObject>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class ManageGroupController : public QObject {
    Q_OBJECT
public:
    // The labels of the shelf's two sentinels, which no group may be named.
    static inline const QString allLabel = QStringLiteral("所有收藏");
    static inline const QString ungroupedLabel = QStringLiteral("未分组");

    // With a work, its present groups start ticked.
    explicit ManageGroupController(std::optional<SearchItem> work = std::nullopt, QObject* parent = nullptr);

    QStringList groups() const;
    // Unset: all favourites; the empty text: the ungrouped ones; else a group name.
    std::optional<QString> current() const;

    // Why a name cannot be a new group: empty, holding "|", a sentinel's label, or known already.
    static std::optional<QString> nameError(const QString& name);
    // Adds a valid name (the reason is toasted otherwise); false when nothing was added.
    bool addGroup(const QString& name);
    Task<> selectGroup(std::optional<QString> name);
    // Takes the group from every favourite in one write (see FavoriteManage::removeGroup), then from the list.
    Task<> deleteGroup(QString name, bool keepWorks);

    // The favourite dialog's ticks, in the order the names were first entered.
    bool isSelected(const QString& name) const;
    void toggleSelect(const QString& name);
    QString selectedText() const;  // the ticked names joined by "|"

Q_SIGNALS:
    void groupsChanged();
    void selectionChanged();

private:
    std::vector<std::pair<QString, bool>> _selectMap;
};
