// The dialogs of favourite groups: naming a new group, ticking a work's groups, and deleting a group.
#pragma once
#include "utils/task.h"

#include <QString>
#include <optional>

class QWidget;
class DetailController;
class ManageGroupController;

namespace GroupDialogs {

// "新建分组": resumes with the entered text, none when cancelled.
Task<std::optional<QString>> newGroup(QWidget* host);

// The favourite button: "选择分组" with the work's groups ticked; stores, removes or leaves the favourite.
// The controller may go while the dialog is open; nothing happens then.
Task<> toggleFavorite(QWidget* host, DetailController* controller);

// "删除分组": removes the group with or without its works, or nothing.
Task<> deleteGroup(QWidget* host, ManageGroupController* controller, QString name);

}  // namespace GroupDialogs
