// A small dialog that asks to confirm what its content shows; its check may keep it open.
#pragma once
#include "utils/task.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace Utils {

// Opens the dialog "添加书签" over `context` with `content` (and `text` above it, when given).
// "确定" runs `check`: when it holds, the dialog closes with true and `onConfirm` runs after it; else
// the dialog stays. "取消", Esc and a click beside it give false. The dialog takes `content`.
Task<bool> showHintDialog(QWidget* context, QWidget* content, std::optional<QString> text,
                          std::function<void()> onConfirm, std::function<bool()> check);

}  // namespace Utils
