// The quick category generator's logic: category links turned into filter lines, regular expressions tried on
// them, and the filters' moreKeys and request rule written; small scripts run in a script engine of its own.
#pragma once
#include "model/field.h"
#include "model/more_keys.h"
#include "utils/task.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class KorviJsEngine;

// What the generator remembers between openings from the rule editors.
struct GeneratGroupData {
    Text inputHtml;
    Text inputRegExp;
    Text regExpReplace;
    Text inputMoreKeys;
    Text requestCode;
    std::optional<ListFilters> listFilters;
};

// The one record the editors open the generator with; it lives until the process ends.
GeneratGroupData& globalGeneratGroupData();

class QuickGenerateController : public QObject {
    Q_OBJECT
public:
    // `data` none: nothing is remembered. Otherwise the inputs come back from it.
    explicit QuickGenerateController(GeneratGroupData* data, QObject* parent = nullptr);
    ~QuickGenerateController() override;  // closes the script engine

    // The texts of the page's fields.
    QString data() const { return _data; }
    QString source() const { return _source; }
    QString regExp() const { return _regExp; }
    QString matchResult() const { return _matchResult; }
    QString subMatchResult() const { return _subMatchResult; }
    QString replacement() const { return _replacement; }
    QString moreKeys() const { return _moreKeys; }
    QString requestCode() const { return _requestCode; }
    bool json() const { return _json; }
    const std::optional<ListFilters>& filters() const { return _filters; }
    // The keys of the parsed filters that have one, in filter order: the quick-input buttons.
    QStringList filterKeys() const;

    // Typing.
    void setData(const QString& text);
    void setRegExp(const QString& text);  // shows its matches when it compiles
    void setReplacement(const QString& text);
    void setMoreKeys(const QString& text);
    void setRequestCode(const QString& text);
    void setJson(bool json);

    // The buttons.
    void convert();
    void restoreSource();
    Task<> uriDecode();
    void clearData();
    void group();
    Task<> replace();
    void generateMoreKeys();
    void clearMoreKeys();
    void generateRequestCode();
    void clearRequestCode();

    // Filter lines "title::value" from the links and options in `html`; throws with "匹配为空" when there are none.
    static QString convertLinks(const QString& html);
    // The replacement as a single-quoted script text would mean it: "\n", "\t", "\\" and the like become
    // their characters; "$1" stays for the replace.
    static QString unescapeReplacement(const QString& text);
    // The script of "替换": every text enters it as a JSON literal.
    static QString replaceScript(const QString& regExp, const QString& data, const QString& replacement);
    static QString moreKeysText(const std::vector<RequestFilters>& filters, const QString& filterText, bool json);
    static QString requestRule(const QStringList& keys);

Q_SIGNALS:
    void changed();  // an operation changed texts: the page shows them again

private:
    void remember();
    // The filters of the data text; none, after a toast, when it holds none.
    std::optional<ListFilters> parseFilters() const;
    Task<std::optional<QString>> evaluate(QString script);

    GeneratGroupData* _record;
    std::shared_ptr<KorviJsEngine> _engine;
    QString _data, _source, _regExp, _matchResult, _subMatchResult, _replacement, _moreKeys, _requestCode;
    bool _json = false;
    std::optional<ListFilters> _filters;
};
