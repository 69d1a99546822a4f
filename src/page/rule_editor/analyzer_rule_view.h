// The rule test panel "测试解析": one rule expression evaluated on a pasted document, with a script engine of
// the rule's own outside the pool; its three texts live in the editor, so they come back when it reopens.
#pragma once
#include "model/site_rule.h"
#include "utils/task.h"

#include <QWidget>
#include <memory>
#include <optional>

struct AnalyzerData;
class JsSession;
class KorviJsEngine;
class QPlainTextEdit;

class AnalyzerRuleView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { List, String, StringList };

    AnalyzerRuleView(SiteRule rule, AnalyzerData* data, QWidget* parent = nullptr);
    ~AnalyzerRuleView() override;  // closes the engine, failing an evaluation still under way

    struct Outcome {
        QString result;
        std::optional<QString> error;  // the first failure, shown beside what was computed
    };
    // Evaluates `rule` on `document` as the button of `mode` does.
    static Task<Outcome> run(std::shared_ptr<JsSession> session, SiteRule site, Mode mode, QString document,
                             QString rule);
    // Runs the fields' texts; the result goes into the result field, a failure into a toast.
    Task<> evaluate(Mode mode);

    QPlainTextEdit* ruleField() const { return _rule; }
    QPlainTextEdit* resultField() const { return _result; }

    static AnalyzerRuleView* openDialog(QWidget* host, const SiteRule& rule, AnalyzerData* data);

private:
    SiteRule _site;
    AnalyzerData* _data;
    std::shared_ptr<KorviJsEngine> _engine;
    std::shared_ptr<JsSession> _session;
    QPlainTextEdit* _document;
    QPlainTextEdit* _rule;
    QPlainTextEdit* _result;
    bool _running = false;
};
