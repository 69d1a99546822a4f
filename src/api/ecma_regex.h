// ECMAScript regular expressions over UTF-16 text, as rules write them, bounded by a step budget.
#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// An expression that does not compile, a missing "$N" group, or a match that ran out of steps.
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EcmaRegex {
public:
    enum Flag { Unicode = 1, IgnoreCase = 2, Multiline = 4, DotAll = 8 };

    struct Match {
        // Index 0 is the whole match; a group that took no part holds (-1, -1).
        std::vector<std::pair<qsizetype, qsizetype>> groups;
        qsizetype start() const { return groups[0].first; }
        qsizetype end() const { return groups[0].second; }
        bool took(int group) const { return group < int(groups.size()) && groups[size_t(group)].first >= 0; }
        QStringView group(QStringView text, int group) const;
    };

    // Throws RegexError when the pattern does not compile.
    explicit EcmaRegex(const QString& pattern, int flags = 0);

    int groupCount() const { return _groupCount; }  // without the whole match

    // The first match that starts at or after `from`. Throws RegexError when the step budget runs out.
    std::optional<Match> find(QStringView text, qsizetype from = 0) const;
    // Every match left to right; an empty match moves on by one unit, as String.prototype.matchAll does.
    // The step budget, with room for the text's length, holds for all of them together.
    std::vector<Match> findAll(QStringView text) const;

    // Replaces every match, or only the first; "$N" in the replacement takes group N, which must have
    // taken part (RegexError otherwise); a "$" without digits stays.
    QString replace(QStringView text, const QString& replacement, bool all) const;

    // Steps a single search may take, in units of 10,000 backtracking steps.
    static void setStepBudget(int polls);
    static int stepBudget();

private:
    std::optional<Match> findOn(QStringView text, qsizetype from) const;  // within the budget prepared

    std::vector<std::uint8_t> _bytecode;
    int _groupCount = 0;
    int _allocCount = 0;
};
