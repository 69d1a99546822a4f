// The rule debugger's state: one step of a rule (search, discover, recommend, detail, chapters or content) run
// against its site with parameters the user edits, and the response, the parse result and the HTTP protocol
// it produced. The results feed the editor's shared parameters, from which the next step starts. Knows no widget.
#pragma once
#include "api/api_from_rule.h"
#include "model/debug_params.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <optional>

enum class DebugStep { Search = 0, Discover, Recommend, Detail, Chapter, Content };

class DebugSiteRuleModel : public QObject {
    Q_OBJECT
public:
    // `params` is the editor's own map, not copied: each step stores its results in it. None: a map of its own.
    DebugSiteRuleModel(SiteRule siteRule, int type, DebugParams params, QObject* parent = nullptr);
    // Stops the debug log recording.
    ~DebugSiteRuleModel() override;

    // Starts the debug log and writes the parameters of the step; a failure is shown as "错误!" and the error.
    void init();

    DebugStep step() const { return _step; }
    const SiteRule& siteRule() const { return _siteRule; }
    const DebugParams& params() const { return _params; }
    std::optional<int> discoverIndex() const { return _discoverIndex; }

    int segmentValue() const { return _segmentValue; }
    void setSegmentValue(int value);

    // The four panes' texts. The parameter text is the user's; the others are the step's.
    const QString& paramText() const { return _paramText; }
    void setParamText(const QString& text) { _paramText = text; }
    const QString& responseText() const { return _responseText; }
    const QString& resultText() const { return _resultText; }
    const QString& protocolText() const { return _protocolText; }
    // Which highlighting the response asks for: JSON, HTML or script.
    bool responseIsJson() const { return _responseIsJson; }

    // "请求": runs the step of the page. Never fails: errors end in the panes.
    Task<> request();

    // The body of a response description, decoded as JSON when its content type says JSON.
    static QString serializationJson(const QString& response, bool* isJson = nullptr);
    // JSON as the debugger shows it: two tabs per level.
    static QString indented(const Json& value);

Q_SIGNALS:
    void segmentValueChanged(int value);
    void paramTextChanged();
    void panesChanged();

private:
    Task<> runStep();
    void setProtocol();
    void showError(std::exception_ptr error);
    void setPanes(std::optional<QString> response, std::optional<QString> result);
    void store(const char* key, Json value);
    Json param(const char* key) const;

    SiteRule _siteRule;
    DebugStep _step;
    DebugParams _params;
    std::optional<APIFromRule> _api;
    std::optional<int> _discoverIndex;
    SearchRule _discoverRule;
    int _segmentValue = 0;
    QString _paramText, _responseText, _resultText, _protocolText;
    bool _responseIsJson = false;
    bool _recording = false;
};
