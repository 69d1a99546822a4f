// The validity check's part of the rule list's controller.
#include "page/rules/manage_site_controller.h"

#include "utils/toast.h"

#include <QRandomGenerator>
#include <cmath>

// Collects the marked rules in the order of the selection. They are looked up among all rules the
// search found, so one that the type filter hides is still checked, while an id no longer found
// drops out.
void ManageSiteController::initCheckRule() {
    _checkList.clear();
    for (const auto& entry : _selection) {
        if (!entry.second) continue;
        const QString& id = entry.first;
        const auto found =
            std::find_if(_found.begin(), _found.end(), [&id](const SiteRule& rule) { return keyOf(rule) == id; });
        if (found != _found.end()) _checkList.push_back(*found);
    }
    _checkTotal = int(_checkList.size());
    _checkSuccess = _checkFailed = 0;
    // A run in progress keeps its token.
    if (!_checkRun) _checkToken = 0;
    Q_EMIT checkProgressChanged();
}

void ManageSiteController::setCheckOption(CheckOption option, bool on) {
    _checkConfig = changeCheckOption(_checkConfig, option, on);
    Q_EMIT checkConfigChanged();
}

// With 3 passed and none failed of 8, 37.5 is rounded to 38%. The second line gives the total
// first, then the number done. The early return also keeps the division from a zero total.
QString ManageSiteController::checkProgressText() const {
    if (_checkTotal == 0) return QStringLiteral("等待检测");
    const int done = _checkSuccess + _checkFailed;
    const int percent = int(std::floor(double(done) / _checkTotal * 100 + 0.5));
    return QStringLiteral("当前进度:%1%\n进度:%2 / %3\n失败:%4")
        .arg(percent)
        .arg(_checkTotal)
        .arg(done)
        .arg(_checkFailed);
}

Task<> ManageSiteController::startCheckRule() {
    if (_startDisabled) co_return;
    RuleCheckRun* run = nullptr;
    try {
        // The constructor may refuse the list or the options by throwing. No state has changed by
        // then, so the toast is all that is needed.
        run = new RuleCheckRun(_checkList, _checkConfig, std::chrono::seconds(checkTimeoutSeconds(_checkTimeoutText)),
                               this);
    } catch (const RuleCheckFailure& refused) {
        Utils::toast(QString::fromUtf8(refused.what()));
        co_return;
    }
    _cancelDisabled = false;
    _startDisabled = true;
    _checkTotal = run->total();
    _checkSuccess = _checkFailed = 0;
    // The upper bound is exclusive and the lower one is 1, so a run's token is never 0, the value
    // that endCheck() sets for no run.
    _checkToken = int(QRandomGenerator::global()->bounded(1, 0xFFFFFF));
    _checkRun = run;
    _checkWakeLock = std::make_unique<WakeLock>();
    connect(run, &RuleCheckRun::progressChanged, this, [this, run] {
        // A stopped run may still report; its numbers must not overwrite the cleared counters or
        // those of a newer run.
        if (_checkRun != run) return;
        _checkSuccess = run->passed();
        _checkFailed = run->failed();
        Q_EMIT checkProgressChanged();
    });
    Q_EMIT checkStateChanged();
    Q_EMIT checkProgressChanged();
    const QPointer<RuleCheckRun> guard(run);
    co_await whileAlive(this, run->run());
    // After stopCheck() the pointer is null or names a newer run, and that one must not be ended
    // by the old coroutine.
    if (_checkRun == run) endCheck();
    if (guard) guard->deleteLater();
}

void ManageSiteController::stopCheck() {
    if (_cancelDisabled) return;
    // The run is only cancelled here; the startCheckRule() that waits for it deletes it.
    if (_checkRun) _checkRun->cancel();
    _checkSuccess = _checkFailed = 0;
    endCheck();
    Q_EMIT checkProgressChanged();
}

// Shared by a finished and a stopped run. The signal comes last, so its receivers see the final
// flags.
void ManageSiteController::endCheck() {
    _checkWakeLock.reset();
    _checkRun = nullptr;
    _checkToken = 0;
    _cancelDisabled = true;
    _startDisabled = false;
    Q_EMIT checkStateChanged();
}
