// The state of an open site-rule editor: the working copy of the rule, whether it holds unsaved changes,
// the selected tab, the debugger's shared parameters, the test panel's texts, and saving.
#pragma once
#include "model/debug_params.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <QString>
#include <optional>

// The three texts of the rule test panel; they outlive the panel while the editor is open.
struct AnalyzerData {
    QString document;
    QString rule;
    QString result;
};

class EditSiteTabController : public QObject {
    Q_OBJECT
public:
    static constexpr int tabCount = 7;
    static constexpr int discoverTab = 2;

    // `rule` none: a new rule. The working copy gets every missing section, which counts as no change.
    explicit EditSiteTabController(std::optional<SiteRule> rule, QObject* parent = nullptr);
    ~EditSiteTabController() override;

    // The controller of the open editor, which the discover page editor works on; null when none is open.
    static EditSiteTabController* current();

    SiteRule& siteRule() { return _rule; }
    const SiteRule& siteRule() const { return _rule; }
    // True when the page was opened with a stored rule or the new one has been saved since.
    bool isStored() const { return _stored; }

    // True while the working copy holds no unsaved change; it gates leaving the editor.
    bool canPop() const { return _canPop; }
    void setCanPop(bool canPop);
    // Marks the working copy changed when the two texts differ; it never marks it unchanged.
    void checkChange(const QString& before, const QString& after);
    void markChanged();

    int currentIndex() const { return _currentIndex; }
    void setCurrentIndex(int index);
    // The debugger step of the current tab: its index less one; none on the basic and discover tabs.
    std::optional<int> debugType() const;

    DebugParams params() const { return _params; }
    AnalyzerData& analyzerData() { return _analyzerData; }

    // Field edits. A field editor that returned nothing leaves the field as it was.
    void applyEdited(Text& field, const std::optional<QString>& edited);
    void applyTyped(Text& field, const QString& typed);
    void applyLevel(const QString& typed);
    void applyFlag(Bool& field, bool on);
    void applyChoice(Int& field, std::int64_t value);
    // The level as the level field reads it: decimal or "0x" hexadecimal, signed, blanks around; else 0.
    static std::int64_t parseLevel(const QString& text);

    // The login cookie goes into the request headers under "Cookie"; false (after a toast) when the
    // headers are no JSON object of texts, and nothing changes then.
    bool mergeLoginCookie(const QString& cookie);

    // The discover pages, edited in the working copy; each marks it changed.
    int discoverCount() const;
    void addDiscoverPage(const QString& name);
    void copyDiscoverPage(int position, const QString& name);
    void deleteDiscover(int position);
    void moveDiscover(int from, int to);  // `to`: the position it has afterwards

    // Checks and stores the working copy; true once the write committed. Toasts tell the outcome.
    Task<bool> save();

Q_SIGNALS:
    void canPopChanged(bool canPop);
    void currentIndexChanged(int index);
    void ruleChanged();      // the forms show the working copy anew
    void discoverChanged();  // the discover tab's list

private:
    void changed();

    SiteRule _rule;
    bool _stored;
    bool _canPop = true;
    int _currentIndex = 0;
    quint64 _revision = 0;  // counts changes, so that a save leaves edits made meanwhile unsaved
    DebugParams _params;
    AnalyzerData _analyzerData;
};
