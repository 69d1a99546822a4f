// The search settings of global search: scope, rule type, match mode and layout, each stored at once.
#pragma once
#include "database/app_data_unique.h"
#include "utils/task.h"
#include "widget/dialog.h"

#include <QString>
#include <vector>

class SettingsRow;

class SearchOptionPage : public Dialog {
    Q_OBJECT
public:
    // One row: its label, the labels of its values in index order, and the stored index it shows and sets.
    struct Option {
        QString label;
        QString icon;
        QStringList values;
        std::optional<std::int64_t> AppDataUnique::* setting;
    };
    static const std::vector<Option>& options();

    explicit SearchOptionPage(QWidget* host);

    // Stores the value's index in the settings record (made when there is none) without waiting for the write.
    static void choose(const Option& option, int index);
    static int current(const Option& option);

    // Opens the dialog over the host's window and resumes once it closed.
    static Task<> show(QWidget* host);

private:
    void openMenu(size_t row);
    void refresh();

    std::vector<SettingsRow*> _rows;
};
