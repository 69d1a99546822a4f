// The validity check of site rules: each rule run against its site (search or discover, chapters, content)
// and stored as working or, with the reason at the head of its description, as disabled.
#pragma once
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// The steps a check runs.
struct CheckConfig {
    bool search = true;
    bool discover = true;
    bool chapter = true;
    bool content = true;

    struct Changes {
        std::optional<bool> search, discover, chapter, content;
    };
    CheckConfig copyWith(const Changes& changes) const;

    bool operator==(const CheckConfig&) const = default;
};

enum class CheckOption { Search, Discover, Chapter, Content };

// The options after the user set one of them: chapters need works and content needs chapters, so turning a
// step off (or on without what it needs) turns off the steps that depend on it.
CheckConfig changeCheckOption(const CheckConfig& before, CheckOption option, bool on);

// A rule that did not pass; what() is the reason.
class RuleCheckFailure : public std::runtime_error {
public:
    explicit RuleCheckFailure(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// "失效:" and the reason of a failed check, as it heads the rule's description.
QString checkFailureText(std::exception_ptr error);
inline const QString checkTimeoutReason = QStringLiteral("校验超时");

// The time-out text as seconds: a whole number above 0; anything else counts as 60.
int checkTimeoutSeconds(const QString& text);

// The positions of `count` rules in the order a run tests them: five groups, group g holding g, g + 5, ….
std::vector<size_t> checkOrder(size_t count);

// Checks one rule; throws RuleCheckFailure (or the engine's own error) when it is broken. `stillWanted` is
// asked after each request; when it says no, the check ends at once and gives false. True: it passed.
Task<bool> checkRule(SiteRule rule, CheckConfig config, std::function<bool()> stillWanted);

// One run over a list of rules, one rule after another. A rule that fails or takes longer than the time-out
// is counted once as failed and stored disabled; a disabled one that passes is stored enabled. Once
// cancelled, the run changes nothing more.
class RuleCheckRun : public QObject {
    Q_OBJECT
public:
    // Throws RuleCheckFailure when neither search nor discover is on: such a run could only fail every rule.
    RuleCheckRun(std::vector<SiteRule> rules, CheckConfig config, std::chrono::milliseconds timeout,
                 QObject* parent = nullptr);

    // Completes when every rule has been checked or the run was cancelled.
    Task<> run();
    void cancel();

    bool isCancelled() const { return _cancelled; }
    bool isRunning() const { return _running; }
    int total() const { return static_cast<int>(_rules.size()); }
    int passed() const { return _passed; }
    int failed() const { return _failed; }

Q_SIGNALS:
    void progressChanged();
    // A rule's stored form after its check; `failure` is the text put at the head of its description.
    void ruleStored(const SiteRule& rule, const std::optional<QString>& failure);

private:
    Task<> checkOne(SiteRule rule);
    Task<> store(SiteRule rule, std::optional<QString> failure);

    std::vector<SiteRule> _rules;
    CheckConfig _config;
    std::chrono::milliseconds _timeout;
    bool _cancelled = false;
    bool _running = false;
    int _passed = 0;
    int _failed = 0;
};
