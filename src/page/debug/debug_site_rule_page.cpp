/*
 * Builds the debugger's page as four stacked panes behind one segment bar and ties them to the
 * DebugSiteRuleModel it creates as its child. A chosen segment goes to the model first, and the
 * model's signal then moves both the bar and the stack, so the two stay on the same index. Typing
 * in the parameter pane flows into the model as text, and the results of a run come back through
 * panesChanged into showPanes.
 */
#include "page/debug/debug_site_rule_page.h"

#include "page/debug/debug_site_rule_model.h"
#include "page/debug/segment_bar.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/code_editor.h"
#include "widget/page_frame.h"
#include "widget/theme.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

DebugSiteRulePage::DebugSiteRulePage(SiteRule siteRule, int type, DebugParams params, QWidget* parent)
    : Page(parent), _controller(new DebugSiteRuleModel(std::move(siteRule), type, std::move(params), this)) {
    new AudioViewPage(this);  // the mini player lies over the page
    const PageFrame frame = makePageFrame(this, QString());
    _segments = new SegmentBar(
        {QStringLiteral("参数"), QStringLiteral("响应"), QStringLiteral("解析"), QStringLiteral("协议")}, frame.bar);
    frame.bar->setTitleWidget(_segments);
    QPushButton* log = makeButton(QStringLiteral("log"), ButtonVariant::OnAppBar, frame.bar);
    _request = makeButton(QStringLiteral("请求"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(log);
    frame.bar->addWidget(_request);

    _panes = new QStackedWidget(frame.contentWidget);
    _param = new CodeEditor(CodeLanguage::Json, _panes);
    _response = new CodeEditor(CodeLanguage::JavaScript, _panes);
    _response->setReadOnly(true);
    _result = new CodeEditor(CodeLanguage::Json, _panes);
    _result->setReadOnly(true);
    _protocol = new QPlainTextEdit(_panes);
    _protocol->setReadOnly(true);
    // The plain view takes the font and tab width of a code editor, so the protocol lines up like
    // the other panes.
    _protocol->setFont(_response->font());
    _protocol->setTabStopDistance(_response->tabStopDistance());
    _protocol->document()->setDocumentMargin(Theme::unit);
    // The order must match the labels given to the segment bar: one index selects in both, so 2 is
    // 解析 and _result.
    for (QWidget* pane : std::initializer_list<QWidget*>{_param, _response, _result, _protocol})
        _panes->addWidget(pane);
    frame.content->addWidget(_panes, 1);

    connect(_segments, &SegmentBar::chosen, this, [this](int index) {
        _param->clearFocus();
        _controller->setSegmentValue(index);
    });
    connect(_controller, &DebugSiteRuleModel::segmentValueChanged, this, [this](int index) {
        // SegmentBar::setCurrent emits nothing, so this does not come back as another choice.
        _segments->setCurrent(index);
        _panes->setCurrentIndex(index);
    });
    connect(_controller, &DebugSiteRuleModel::paramTextChanged, this,
            [this] { _param->setText(_controller->paramText()); });
    connect(_param, &QPlainTextEdit::textChanged, this, [this] {
        // Text that arrives while the editor is loading is not taken for the user's edit and sent
        // back to the model.
        if (!_param->isLoading()) _controller->setParamText(_param->text());
    });
    connect(_controller, &DebugSiteRuleModel::panesChanged, this, &DebugSiteRulePage::showPanes);
    connect(log, &QPushButton::clicked, this, [] {
        if (Navigator* navigator = Navigator::main()) navigator->push(QStringLiteral("/manageSite/editSite/debug/log"));
    });
    connect(_request, &QPushButton::clicked, this, [this] {
        // Hands over the text as it stands now, whatever the textChanged handler left out.
        _controller->setParamText(_param->text());
        launch(_controller->request());
    });
    // Comes last: the signals are connected by now, so what init() writes reaches the panes.
    _controller->init();
}

void DebugSiteRulePage::showPanes() {
    const QString& response = _controller->responseText();
    // Setting a text again would reset the cursor, so a pane whose text is unchanged is left
    // alone.
    if (_response->text() != response) {
        // The language is set before the text: JSON when the model says so, HTML when the first
        // character that is not blank is '<', script otherwise.
        _response->setLanguage(_controller->responseIsJson()                     ? CodeLanguage::Json
                               : response.trimmed().startsWith(QLatin1Char('<')) ? CodeLanguage::Html
                                                                                 : CodeLanguage::JavaScript);
        _response->setText(response);
    }
    if (_result->text() != _controller->resultText()) _result->setText(_controller->resultText());
    if (_protocol->toPlainText() != _controller->protocolText()) _protocol->setPlainText(_controller->protocolText());
}
