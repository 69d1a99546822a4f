// One step of a rule, evaluated by one technique: parse the step's input once, read it, release it.
#pragma once
#include "utils/json.h"
#include "utils/task.h"

#include <QString>

class Analyzer {
public:
    virtual ~Analyzer() = default;
    Analyzer() = default;
    Analyzer(const Analyzer&) = delete;
    Analyzer& operator=(const Analyzer&) = delete;

    virtual void parse(const Json& input) = 0;
    // Each takes one operand of the step and gives a dynamic value (text, list, map, number or nothing).
    virtual Task<Json> getString(QString rule) = 0;
    virtual Task<Json> getStringList(QString rule) = 0;
    virtual Task<Json> getElements(QString rule) = 0;
    virtual void dispose() { _released = true; }

    virtual bool isScript() const { return false; }

protected:
    bool _released = false;
};

namespace AnalyzerInput {
// Lists as their elements' texts joined by line feeds, maps as JSON, texts unchanged, others in text form.
QString text(const Json& input);
// Lists and maps as JSON, everything else in text form.
QString jsonOrText(const Json& input);
}  // namespace AnalyzerInput
