// The content filters of the novel reader, route "/novelContentFilterView": a list to add, edit, pin, switch
// and delete them; a text handed over pre-fills a new filter.
#pragma once
#include "database/novel_content_filter.h"
#include "widget/navigator.h"

#include <QAbstractListModel>
#include <optional>

// The filters, pinned first, then in the order they were added.
class FilterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setFilters(std::vector<NovelContentFilter> filters);
    const NovelContentFilter& filter(int row) const { return _filters.at(size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<NovelContentFilter> _filters;
};

class NovelContentFilterView : public Page {
    Q_OBJECT
public:
    explicit NovelContentFilterView(std::optional<QString> filter, QWidget* parent = nullptr);

    FilterListModel* model() const { return _model; }

private:
    void reload();
    Task<> edit(std::optional<NovelContentFilter> old, QString prefill = {});
    void openRowMenu(int row, const QPoint& at);

    class ContentFilterController* _controller;
    FilterListModel* _model;
    class QListView* _list;
    class StatusView* _empty;
    class QStackedWidget* _body;
};
