// The reading history, newest first, kept in step with the store.
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

class HistoryController : public QObject {
    Q_OBJECT
public:
    explicit HistoryController(QObject* parent = nullptr);

    // The works, by lastReadTime (else createTime) newest first; equal times keep the store's order.
    const std::vector<std::shared_ptr<SearchItem>>& items() const { return _items; }

    // Removes the entry at once from the list, then from the store.
    Task<> remove(std::shared_ptr<SearchItem> work);
    Task<> clear();
    // The rule that opens a history entry: the local-book rule, or the stored one; none when it is gone.
    static Task<std::optional<SiteRule>> ruleOf(SearchItem work);

Q_SIGNALS:
    void itemsChanged();

private:
    void reload();

    std::vector<std::shared_ptr<SearchItem>> _items;
    bool _isDeleting = false;
};
