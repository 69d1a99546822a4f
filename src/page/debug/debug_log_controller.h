// The debug log page's state: which of the debug log's three lists shows, and the rows of that list.
// The rows read the log itself; nothing is copied. Knows no widget.
#pragma once
#include "utils/debug_log.h"

#include <QAbstractListModel>

enum class DebugLogKind { Log = 0, Warn, Error };

class DebugLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::DisplayRole, TimeRole = Qt::UserRole + 1, TextRole };

    explicit DebugLogModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    DebugLogKind kind() const { return _kind; }
    void setKind(DebugLogKind kind);
    // Reads the log's list anew: after clearing, and to show entries that arrived meanwhile.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A row's title: the first 20 characters of the text, 100 in the error list.
    static QString titleOf(const QString& text, DebugLogKind kind);
    // Local time as year-month-dayThh:mm:ss.mmm, and three digits of microseconds when they are not zero.
    static QString timeText(std::int64_t microseconds);

private:
    const std::vector<LogContent>& entries() const;

    DebugLogKind _kind = DebugLogKind::Log;
};

class DebugLogController : public QObject {
    Q_OBJECT
public:
    // Sorts the log newest first.
    explicit DebugLogController(QObject* parent = nullptr);

    DebugLogModel* model() const { return _model; }
    int segmentValue() const { return int(_model->kind()); }
    void setSegmentValue(int value);
    // Empties all three lists of the log.
    void clear();

Q_SIGNALS:
    void segmentValueChanged(int value);

private:
    DebugLogModel* _model;
};
