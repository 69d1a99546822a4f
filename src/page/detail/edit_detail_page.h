// "编辑信息": a work's name, addresses, description, tags and authors, edited in place on the work.
#pragma once
#include "model/search_item.h"
#include "widget/navigator.h"

#include <memory>

class SettingsRow;

class EditDetailPage : public Page {
    Q_OBJECT
public:
    explicit EditDetailPage(std::shared_ptr<SearchItem> work, QWidget* parent = nullptr);

    // The fields by key ("name", "detailUrl", "cover", "desc", "tags", "author"): the text shown, and
    // the change of a returned text. Tags and authors are "|"-joined; a blank text leaves them.
    static QString fieldText(const SearchItem& work, const QString& key);
    static void applyField(SearchItem& work, const QString& key, const QString& text);

private:
    void showValues();
    void edit(const QString& key);  // through the shared field editor

    std::shared_ptr<SearchItem> _work;
    std::vector<std::pair<QString, SettingsRow*>> _rows;
    class AppBar* _bar;
};
