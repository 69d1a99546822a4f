/*
 * Builds a panel of three text fields and evaluates the rule text on the document text through a
 * session of the panel's own script engine. A mode button launches evaluate(), which shows a
 * placeholder, awaits run() and puts the outcome into the result field. Edits in the fields are
 * written straight to the AnalyzerData given by the caller, which therefore has to outlive the
 * panel. run() touches no member, while evaluate() handles the widgets and the running flag.
 */
#include "page/rule_editor/analyzer_rule_view.h"

#include "api/analyzer_manager.h"
#include "api/rule_value.h"
#include "api/script/js_engine.h"
#include "http/exception_message.h"
#include "page/rule_editor/edit_site_controller.h"
#include "page/rule_editor/field_rows.h"
#include "page/rule_editor/growing_field.h"
#include "utils/toast.h"
#include "widget/buttons.h"
#include "widget/dialog.h"
#include "widget/flow_layout.h"
#include "widget/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

AnalyzerRuleView::AnalyzerRuleView(SiteRule rule, AnalyzerData* data, QWidget* parent)
    : QWidget(parent),
      _site(std::move(rule)),
      _data(data),
      _engine(std::make_shared<KorviJsEngine>(_site)),
      _session(std::make_shared<JsSession>(_engine)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::unit);
    _document = new GrowingField(QStringLiteral("请求结果与解析目标"), 1, 15, content);
    _rule = new GrowingField(QStringLiteral("规则"), 1, 15, content);
    _result = new GrowingField(QStringLiteral("解析结果"), 1, 15, content);
    // The fields are filled before the textChanged connections at the end exist, so loading writes
    // nothing back to `data`.
    _document->setPlainText(data->document);
    _rule->setPlainText(data->rule);
    _result->setPlainText(data->result);
    column->addWidget(new EditBuildItemCustom(_document, QStringLiteral("请求结果与解析目标")));
    column->addWidget(new EditBuildItemCustom(_rule, QStringLiteral("规则")));
    auto* buttons = new FlowLayout(nullptr, Theme::unit);
    const struct {
        const char* text;
        Mode mode;
    } modes[] = {{"解析列表", Mode::List}, {"解析字符串", Mode::String}, {"解析字符串数组", Mode::StringList}};
    for (const auto& entry : modes) {
        QPushButton* button = makeButton(QString::fromUtf8(entry.text), ButtonVariant::Text, content);
        // The mode is captured by value: `entry` refers into a local array that is gone by the
        // time a button is clicked.
        connect(button, &QPushButton::clicked, this, [this, mode = entry.mode] { launch(evaluate(mode)); });
        buttons->addWidget(button);
    }
    // Copies the rule expression: the one thing it can sensibly do.
    QPushButton* copy = makeButton(QStringLiteral("复制规则"), ButtonVariant::Text, content);
    buttons->addWidget(copy);
    connect(copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(_rule->toPlainText());
        Utils::toast(QStringLiteral("已复制到剪辑板"));
    });
    column->addLayout(buttons);
    column->addWidget(new EditBuildItemCustom(_result, QStringLiteral("解析结果")));
    column->addStretch();
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // the surface under it shows through
    outer->addWidget(scroll);
    // From here on an edit goes through the raw `_data` pointer at once; there is no separate step
    // that saves the texts.
    connect(_document, &QPlainTextEdit::textChanged, this, [this] { _data->document = _document->toPlainText(); });
    connect(_rule, &QPlainTextEdit::textChanged, this, [this] { _data->rule = _rule->toPlainText(); });
    connect(_result, &QPlainTextEdit::textChanged, this, [this] { _data->result = _result->toPlainText(); });
}

// run() keeps a share of the session in its own frame, so letting go of the members alone need not
// end the engine; the explicit close does.
AnalyzerRuleView::~AnalyzerRuleView() { _engine->close(); }

// The parameters are taken by value because a coroutine's frame outlives the call: the manager
// gets pointers to `session` and `site`, which stay valid as long as the frame does.
Task<AnalyzerRuleView::Outcome> AnalyzerRuleView::run(std::shared_ptr<JsSession> session, SiteRule site, Mode mode,
                                                      QString document, QString rule) {
    AnalyzerManager manager(Json(document.toStdString()), session.get(), &site);
    Outcome outcome;
    // Later errors are dropped: after "a" and then "b", the outcome still says "a". An error
    // reported here does not stop the evaluation, so a result and an error can come back together.
    manager.setErrorHandler([&outcome](const QString& error) {
        if (!outcome.error) outcome.error = error;
    });
    switch (mode) {
        case Mode::List: outcome.result = RuleValue::textOf(co_await manager.getElements(rule)); break;
        case Mode::String: outcome.result = co_await manager.getString(rule, QStringLiteral("getString")); break;
        case Mode::StringList: {
            const QStringList texts = co_await manager.getStringList(rule, QStringLiteral("getStringList"));
            // The texts "a" and "b" become "[a, b]" and an empty list becomes "[]". The items are
            // joined unescaped, for reading rather than for parsing back.
            outcome.result = u'[' + texts.join(QStringLiteral(", ")) + u']';
            break;
        }
    }
    co_return outcome;
}

Task<> AnalyzerRuleView::evaluate(Mode mode) {
    if (_running) co_return;  // one evaluation at a time
    // While it runs, the result field says so instead of showing the last result; the editor keeps that one.
    const QString before = _result->toPlainText();
    const auto show = [this](const QString& text) {
        // With signals on, the textChanged connection would store the placeholder as the result in
        // `_data`.
        const QSignalBlocker quiet(_result);
        _result->setPlainText(text);
    };
    _running = true;
    show(QStringLiteral("解析中…"));
    Outcome outcome;
    try {
        // The field texts are read once, here, so edits made during the run count only for the
        // next one. The lines after the await use members and must not be reached once the panel
        // is gone, which is why `this` goes to whileAlive.
        outcome = co_await whileAlive(this, run(_session, _site, mode, _document->toPlainText(), _rule->toPlainText()));
    } catch (const std::exception& error) {
        _running = false;
        show(before);  // the result field keeps what it had
        Utils::toast(QStringLiteral("解析失败:") + Utils::failureText(error));
        co_return;
    }
    _running = false;
    // Signals are not blocked this time, so the new result also reaches `_data->result`.
    _result->setPlainText(outcome.result);
    if (outcome.error) Utils::toast(QStringLiteral("解析失败:") + *outcome.error);
}

// The view is a child of the dialog, so the returned pointer is valid only as long as the dialog
// is.
AnalyzerRuleView* AnalyzerRuleView::openDialog(QWidget* host, const SiteRule& rule, AnalyzerData* data) {
    auto* dialog = new Dialog(host, QStringLiteral("测试解析"));
    auto* view = new AnalyzerRuleView(rule, data, dialog);
    dialog->body()->addWidget(view, 1);
    dialog->setPlacement([](const QRect& window, const QWidget&) {
        // A window 1000 wide gives a panel 720 wide, one 600 wide gives 560. The height leaves 56
        // free above and below: a window 800 high gives 688.
        const int width = std::min(window.width() - 40, 720);
        return QRect(window.center().x() - width / 2, 56, width, window.height() - 112);
    });
    // The panel works on its page's data: it goes with the page.
    QObject::connect(host, &QObject::destroyed, dialog, [dialog] { dialog->done(Dialog::dismissed); });
    dialog->open();
    return view;
}
