// The state of the content-filter page: the stored filters, pinned first, and every change to them. Knows no
// widget.
#pragma once
#include "database/novel_content_filter.h"
#include "utils/task.h"

#include <QObject>
#include <optional>
#include <vector>

class ContentFilterController : public QObject {
    Q_OBJECT
public:
    // Follows the filter store from now on, while a database is open.
    explicit ContentFilterController(QObject* parent = nullptr);

    // The filters as stored, pinned first, then in the order they were added; none while no database is open.
    static std::vector<NovelContentFilter> sortedFilters();
    const std::vector<NovelContentFilter>& filters() const { return _filters; }

    // Why `source` cannot be a filter's expression: empty, or no valid regular expression.
    static std::optional<QString> problemOf(const QString& source);
    // A new filter, switched on; an edited one in place of the old (a new expression or replacement is a new
    // record, and the old one goes).
    static Task<> add(QString source, QString target);
    static Task<> replace(NovelContentFilter old, NovelContentFilter changed);
    static Task<> edit(NovelContentFilter old, QString source, QString target);
    static Task<> togglePinned(NovelContentFilter filter);
    static Task<> toggleEnabled(NovelContentFilter filter);
    static Task<> remove(NovelContentFilter filter);

Q_SIGNALS:
    void filtersChanged();

private:
    void reload();

    std::vector<NovelContentFilter> _filters;
};
