// The rule list's state: the stored rules as searched, ordered and filtered, the selection and the
// operations on rules. Knows no widget.
#pragma once
#include "exchange/rule_check.h"
#include "model/site_rule.h"
#include "platform/wake_lock.h"
#include "utils/json.h"
#include "utils/task.h"
#include "widget/rule_leading.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

// The type filter of the list, in the order of its menu.
enum class SiteManageType { all, manga, audio, video, rss, novel, enable, disable };
inline constexpr int siteManageTypeCount = 8;
QString siteManageTypeLabel(SiteManageType type);
QString toString(SiteManageType type);  // "SiteManageType.enable"
// Whether the filter lets the rule through; an unset `enable` counts as enabled.
bool siteManageTypeShows(SiteManageType type, const SiteRule& rule);

class ManageSiteController;

// The shown rules, one row each.
class SiteRuleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::DisplayRole,
        HostRole = Qt::UserRole + 1,
        EnabledRole,
        LockedRole,
        PinnedRole,
        SelectedRole,
        LetterRole,
        BackgroundRole,
        ForegroundRole,
    };

    explicit SiteRuleListModel(ManageSiteController* controller);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    friend class ManageSiteController;
    ManageSiteController* _controller;
};

class ManageSiteController : public QObject {
    Q_OBJECT
public:
    explicit ManageSiteController(QObject* parent = nullptr);
    ~ManageSiteController() override;

    // The controller of the open rule list, for dialogs that work on its rules; null when none is open.
    static ManageSiteController* instance();

    // Subscribes to the rule store; the first notice loads the list. Fails with the reason
    // (shown as the list's error) when no database is open.
    void init();

    SiteRuleListModel* model() const { return _model; }
    bool isLoading() const { return _loading; }
    const std::optional<QString>& loadError() const { return _loadError; }
    SiteManageType filter() const { return _filter; }
    bool selectMode() const { return _selectMode; }
    const std::vector<SiteRule>& shownRules() const { return _shown; }
    const std::optional<QString>& lastSearch() const { return _lastSearch; }
    bool isSelected(const SiteRule& rule) const;
    RuleLeading leadingOf(const SiteRule& rule) const;

    // Searches name, host and description (case-sensitive); a blank text lists every rule.
    void getRulesByName(std::optional<QString> text);
    // Orders the found rules, empties the selection (unless a deletion runs) and filters them.
    void sortItem();
    void select(SiteManageType type);

    // Leaving select mode empties the selection.
    void setSelectMode(bool on);
    void toogleSelect(const SiteRule& rule);
    void initSelect();
    void selectAll();
    void selectInvert();
    // Deletes the selected rules one after another; a failure ends it and is reported.
    Task<> deleteSelect();

    // Failures of these are reported as toasts.
    Task<> deleteRule(SiteRule rule);
    Task<> copyRule(SiteRule rule);  // a duplicate named "-副本" and the milliseconds, with a new siteId
    void toggleTop(const SiteRule& rule);
    void setEnabled(const SiteRule& rule, bool enabled);
    Task<> deleteAll();

    // The clipboard text of one rule: {siteName: its JSON}, "空" for a rule without a name.
    static QString copyText(const SiteRule& rule);
    // What the share entries of the menu share: none (meaning the shown rules) without
    // selection entries, else the selected rules in the selection's order.
    std::optional<std::vector<SiteRule>> markedRules() const;
    // Writes a rule file of the rules (the shown ones when none are given) and opens its folder.
    // Returns the file, or none after the toast of the failure.
    Task<std::optional<QString>> share(std::optional<std::vector<SiteRule>> rules, bool encrypt = true);

    // The value to open the import dialog with, or none after the toast that says why not.
    static std::optional<Json> importFromClipboard(const QString& text);
    static Task<std::optional<Json>> importRuleWithLocal(QString path);

    // Whether `typed` opens a locked rule: the exact password, no trimming.
    static bool checkPassword(const SiteRule& rule, const QString& typed) { return rule.passWord == typed; }

    // The validity check of the selected rules (the dialog "校验规则" works on these).
    // Makes the selected rules the check list, in selection order, and resets the counters.
    void initCheckRule();
    // Runs the check over the list; refused (with a toast) when neither search nor discover is on.
    Task<> startCheckRule();
    void stopCheck();
    const CheckConfig& checkConfig() const { return _checkConfig; }
    void setCheckOption(CheckOption option, bool on);
    const QString& checkTimeoutText() const { return _checkTimeoutText; }
    void setCheckTimeoutText(const QString& text) { _checkTimeoutText = text; }
    const std::vector<SiteRule>& checkList() const { return _checkList; }
    int checkSuccess() const { return _checkSuccess; }
    int checkFailed() const { return _checkFailed; }
    int checkToken() const { return _checkToken; }  // 0 while no run is under way
    bool startDisabled() const { return _startDisabled; }
    bool cancelDisabled() const { return _cancelDisabled; }
    // The progress box: "等待检测", or the percentage, the counts and the failures.
    QString checkProgressText() const;

Q_SIGNALS:
    void checkConfigChanged();
    void checkProgressChanged();
    void checkStateChanged();
    void loadingChanged(bool loading);
    void filterChanged(SiteManageType type);
    void selectModeChanged(bool on);
    void selectionChanged();
    void rulesChanged();

private:
    const SiteRule* shownById(const QString& siteId) const;
    void setSelection(std::vector<std::pair<QString, bool>> selection);
    static QString keyOf(const SiteRule& rule) { return rule.siteId.value_or(QString()); }

    SiteRuleListModel* _model;
    bool _loading = true;
    std::optional<QString> _loadError;
    SiteManageType _filter = SiteManageType::enable;
    bool _selectMode = false;
    bool _deleting = false;
    std::optional<QString> _lastSearch;
    std::vector<SiteRule> _found;
    std::vector<SiteRule> _shown;
    std::vector<std::pair<QString, bool>> _selection;  // by siteId, in the order entries were made
    QHash<QString, RuleLeading> _leadings;
    QMetaObject::Connection _subscription;

    void endCheck();
    CheckConfig _checkConfig;
    QString _checkTimeoutText = QStringLiteral("60");
    std::vector<SiteRule> _checkList;
    int _checkTotal = 0;
    int _checkSuccess = 0;
    int _checkFailed = 0;
    int _checkToken = 0;
    bool _startDisabled = false;
    bool _cancelDisabled = false;
    QPointer<RuleCheckRun> _checkRun;          // the run that the counters follow; a cancelled one is let go
    std::unique_ptr<WakeLock> _checkWakeLock;  // the screen stays on while a run goes
};
