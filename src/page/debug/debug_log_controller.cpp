/*
 * Turns the shared debug log into list rows: the current kind picks the list, and row count and
 * data look that list up afresh at every call. Entries can thus arrive without a signal from the
 * model, so a view learns of them through the resets in setKind and reload. The controller maps
 * segment numbers to kinds.
 */
#include "page/debug/debug_log_controller.h"

#include <QDateTime>

void DebugLogModel::setKind(DebugLogKind kind) {
    beginResetModel();
    _kind = kind;
    endResetModel();
}

void DebugLogModel::reload() {
    beginResetModel();
    endResetModel();
}

const std::vector<LogContent>& DebugLogModel::entries() const {
    const DebugLog& log = debugLog();
    switch (_kind) {
        case DebugLogKind::Log: return log.logs;
        case DebugLogKind::Warn: return log.warns;
        case DebugLogKind::Error: return log.errors;
    }
    return log.logs;
}

int DebugLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries().size()); }

QVariant DebugLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LogContent& entry = entries()[size_t(index.row())];
    switch (role) {
        case TitleRole: return titleOf(entry.text, _kind);
        case TimeRole: return timeText(entry.time);
        case TextRole: return entry.text;
        default: return {};
    }
}

QString DebugLogModel::titleOf(const QString& text, DebugLogKind kind) {
    return text.left(kind == DebugLogKind::Error ? 100 : 20);
}

QString DebugLogModel::timeText(std::int64_t microseconds) {
    // Rounds down also before 1970, so that the rest stays between 0 and 999: -1 gives millis -1
    // and rest 999.
    const std::int64_t millis = microseconds >= 0 ? microseconds / 1000 : (microseconds - 999) / 1000;
    const int rest = int(microseconds - millis * 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padded to three digits: a rest of 7 after .234 reads .234007.
    if (rest != 0) text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}

DebugLogController::DebugLogController(QObject* parent) : QObject(parent), _model(new DebugLogModel(this)) {
    debugLog().sort();
}

void DebugLogController::setSegmentValue(int value) {
    // An equal value ends here, so a segment bar that reports back what it was just told starts no
    // loop.
    if (value < 0 || value > 2 || value == segmentValue()) return;
    _model->setKind(DebugLogKind(value));
    Q_EMIT segmentValueChanged(value);
}

void DebugLogController::clear() {
    debugLog().clear();
    _model->reload();
}
