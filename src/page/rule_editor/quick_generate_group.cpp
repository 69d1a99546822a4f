/*
 * Builds the generator's form and ties it to a controller in two directions. An edit goes from a
 * field's textChanged to a controller setter; a button calls a controller operation, whose
 * changed() signal brings refresh() to write the controller's texts back into the fields. Signals
 * are blocked during that write, so the two directions do not feed each other. The same view
 * serves the page, which has no record, and the dialog, which works on the process-wide one.
 */
#include "page/rule_editor/quick_generate_group.h"

#include "page/rule_editor/growing_field.h"
#include "page/rule_editor/quick_generate_controller.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/controls.h"
#include "widget/dialog.h"
#include "widget/flow_layout.h"
#include "widget/page_frame.h"
#include "widget/theme.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The parent is also the context of the connection, so the callback is dropped when the parent is
// destroyed.
QPushButton* button(const QString& text, QWidget* parent, std::function<void()> clicked) {
    QPushButton* made = makeButton(text, ButtonVariant::Tonal, parent);
    QObject::connect(made, &QPushButton::clicked, parent, std::move(clicked));
    return made;
}

}  // namespace

// The controller is a child of the view, so the plain pointer that the button callbacks capture
// needs no deletion of its own.
QuickGenerateView::QuickGenerateView(GeneratGroupData* data, QWidget* parent)
    : QScrollArea(parent), _controller(new QuickGenerateController(data, this)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit, 2 * Theme::unit);
    column->setSpacing(Theme::unit);
    QuickGenerateController* controller = _controller;

    _data = new QPlainTextEdit(content);
    _data->setPlaceholderText(QStringLiteral("请输入分类标签HTML"));
    _data->setAccessibleName(_data->placeholderText());
    _data->setTabChangesFocus(true);
    _data->setFixedHeight(300);
    column->addWidget(_data);
    // Made without a parent; addLayout() below hands it to the column. Its buttons are given their
    // parent widget directly.
    auto* convertRow = new FlowLayout(nullptr, Theme::unit);
    convertRow->addWidget(button(QStringLiteral("转换"), content, [controller] { controller->convert(); }));
    convertRow->addWidget(button(QStringLiteral("源数据"), content, [controller] { controller->restoreSource(); }));
    convertRow->addWidget(button(QStringLiteral("复制"), content, [controller] {
        QGuiApplication::clipboard()->setText(controller->data());
        Utils::toast(QStringLiteral("已复制到剪辑板"));
    }));
    // The decoding finishes later, and its text arrives through changed() like that of the other
    // buttons.
    convertRow->addWidget(
        button(QStringLiteral("URI解码"), content, [controller] { launch(controller->uriDecode()); }));
    convertRow->addWidget(button(QStringLiteral("清空"), content, [controller] { controller->clearData(); }));
    auto* jsonBox = new QWidget(content);
    auto* jsonRow = new QHBoxLayout(jsonBox);
    jsonRow->setContentsMargins(0, 0, 0, 0);
    jsonRow->addWidget(new QLabel(QStringLiteral("JSON数据"), jsonBox));
    _json = new Switch(jsonBox);
    _json->setCheckable(true);
    _json->setAccessibleName(QStringLiteral("JSON数据"));
    jsonRow->addWidget(_json);
    convertRow->addWidget(jsonBox);
    column->addLayout(convertRow);
    connect(_json, &QAbstractButton::toggled, controller, &QuickGenerateController::setJson);

    auto* heading = new QLabel(QStringLiteral("正则操作"), content);
    QFont bold = Theme::font(TextStyle::Title);
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    _regExp = new GrowingField(QStringLiteral("正则表达式"), 1, 50, content);
    column->addWidget(_regExp);
    auto* results = new QHBoxLayout;
    _matches = new GrowingField(QStringLiteral("匹配结果"), 3, 100, content);
    _subMatches = new GrowingField(QStringLiteral("子匹配结果"), 3, 100, content);
    // The results are written only by refresh(), so unlike the other fields these two have no
    // textChanged connection to the controller.
    _matches->setReadOnly(true);
    _subMatches->setReadOnly(true);
    results->addWidget(_matches);
    results->addWidget(_subMatches);
    column->addLayout(results);
    auto* replaceRow = new QHBoxLayout;
    _replacement = new GrowingField(QStringLiteral("替换数据"), 1, 50, content);
    replaceRow->addWidget(_replacement, 1);
    replaceRow->addWidget(button(QStringLiteral("分组"), content, [controller] { controller->group(); }));
    replaceRow->addWidget(button(QStringLiteral("替换"), content, [controller] { launch(controller->replace()); }));
    column->addLayout(replaceRow);

    _moreKeys = new GrowingField(QStringLiteral("MoreKeys"), 5, 50, content);
    column->addWidget(_moreKeys);
    auto* moreKeysRow = new FlowLayout(nullptr, Theme::unit);
    moreKeysRow->addWidget(
        button(QStringLiteral("生成MoreKeys"), content, [controller] { controller->generateMoreKeys(); }));
    moreKeysRow->addWidget(button(QStringLiteral("复制"), content,
                                  [controller] { QGuiApplication::clipboard()->setText(controller->moreKeys()); }));
    moreKeysRow->addWidget(button(QStringLiteral("清空"), content, [controller] { controller->clearMoreKeys(); }));
    column->addLayout(moreKeysRow);

    _requestCode = new GrowingField(QStringLiteral("请求规则"), 5, 50, content);
    // Lets eventFilter() notice when the rule field gets the focus, which replaceSmart() waits
    // for.
    _requestCode->installEventFilter(this);
    column->addWidget(_requestCode);
    auto* quick = new QWidget(content);
    // The order in this row matters to refresh(): the label, two fixed buttons, the filters' key
    // buttons, and a stretch at the end.
    _keys = new QHBoxLayout(quick);
    _keys->setContentsMargins(0, 0, 0, 0);
    _keys->addWidget(new QLabel(QStringLiteral("快捷输入:"), quick));
    _keys->addWidget(
        button(QStringLiteral("页码"), quick, [this] { replaceSmart(QStringLiteral("params.pageIndex")); }));
    _keys->addWidget(
        button(QStringLiteral("搜索键"), quick, [this] { replaceSmart(QStringLiteral("params.keyWord")); }));
    _keys->addStretch();
    // The row of keys can grow wider than the page, so it scrolls sideways on its own; the outer
    // area has its horizontal bar switched off.
    auto* quickScroll = new QScrollArea(content);
    quickScroll->setWidget(quick);
    quickScroll->setWidgetResizable(true);
    quickScroll->setFrameShape(QFrame::NoFrame);
    quickScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured once, while the row holds only its fixed items; key buttons added later widen the
    // row and do not change this height.
    quickScroll->setFixedHeight(quick->sizeHint().height() + 10);
    quickScroll->viewport()->setAutoFillBackground(false);
    column->addWidget(quickScroll);
    auto* requestRow = new FlowLayout(nullptr, Theme::unit);
    requestRow->addWidget(
        button(QStringLiteral("生成请求规则"), content, [controller] { controller->generateRequestCode(); }));
    requestRow->addWidget(button(QStringLiteral("复制"), content,
                                 [controller] { QGuiApplication::clipboard()->setText(controller->requestCode()); }));
    requestRow->addWidget(button(QStringLiteral("清空"), content, [controller] { controller->clearRequestCode(); }));
    column->addLayout(requestRow);
    column->addStretch();
    setWidget(content);
    content->setAutoFillBackground(false);  // the surface under it shows through

    // Fills the fields from the controller, with whatever the record brought back, before their
    // edits are connected to it.
    refresh();
    connect(_data, &QPlainTextEdit::textChanged, this, [this] { _controller->setData(_data->toPlainText()); });
    connect(_regExp, &QPlainTextEdit::textChanged, this, [this] { _controller->setRegExp(_regExp->toPlainText()); });
    connect(_replacement, &QPlainTextEdit::textChanged, this,
            [this] { _controller->setReplacement(_replacement->toPlainText()); });
    connect(_moreKeys, &QPlainTextEdit::textChanged, this,
            [this] { _controller->setMoreKeys(_moreKeys->toPlainText()); });
    connect(_requestCode, &QPlainTextEdit::textChanged, this,
            [this] { _controller->setRequestCode(_requestCode->toPlainText()); });
    connect(_controller, &QuickGenerateController::changed, this, &QuickGenerateView::refresh);
}

// A field that already shows the text is left alone, because setPlainText() resets the cursor and
// the undo history. This matters while an expression is typed: setRegExp() emits changed() at each
// valid step, and refresh() then comes past the field being edited.
void QuickGenerateView::showText(QPlainTextEdit* field, const QString& text) {
    if (field->toPlainText() == text) return;
    // Without this, writing the text would call the controller's setter, and for the expression
    // that setter emits changed() again.
    const QSignalBlocker quiet(field);
    field->setPlainText(text);
}

void QuickGenerateView::refresh() {
    showText(_data, _controller->data());
    showText(_regExp, _controller->regExp());
    showText(_matches, _controller->matchResult());
    showText(_subMatches, _controller->subMatchResult());
    showText(_replacement, _controller->replacement());
    showText(_moreKeys, _controller->moreKeys());
    showText(_requestCode, _controller->requestCode());
    {
        // Setting the switch would otherwise reach setJson(), which emits changed() and so calls
        // refresh() from within itself.
        const QSignalBlocker quiet(_json);
        _json->setChecked(_controller->json());
    }
    const QStringList keys = _controller->filterKeys();
    // The buttons are rebuilt only when the keys differ. Both the remembered list and the row
    // start without keys, so the first comparison holds.
    if (keys == _shownKeys) return;
    _shownKeys = keys;
    // The buttons after "快捷输入:", "页码" and "搜索键" are the filters' keys.
    while (_keys->count() > 4) {
        // Index 3 is the first key button, and 4 items are the fixed ones with the stretch. With
        // two keys the row holds 6 items, so two are taken out. A click on a key button leads only
        // to setRequestCode(), which emits no changed(), so a button is not deleted during its own
        // click.
        QLayoutItem* item = _keys->takeAt(3);
        delete item->widget();
        delete item;
    }
    // Inserting before the last item keeps the stretch at the end and the buttons in filter order.
    for (const QString& key : keys)
        _keys->insertWidget(_keys->count() - 1, button(key, _keys->parentWidget(), [this, key] { replaceSmart(key); }));
}

// With the cursor behind the slash in `/`, the page number button makes it `/${params.pageIndex}`.
// The insertion raises textChanged as typing does, so the controller learns of it by the usual
// way.
void QuickGenerateView::replaceSmart(const QString& name) {
    if (!_requestFocused) return;
    QTextCursor cursor = _requestCode->textCursor();
    cursor.insertText(QStringLiteral("${") + name + u'}');
    // textCursor() returns a copy, so the moved cursor has to be set back on the field.
    _requestCode->setTextCursor(cursor);
    // The button took the focus with its click; typing goes on in the rule.
    _requestCode->setFocus(Qt::OtherFocusReason);
}

bool QuickGenerateView::eventFilter(QObject* watched, QEvent* event) {
    // The flag is never cleared: a click on a button takes the focus away, and the insertion must
    // still work then. The event itself is only observed and goes on to the base class.
    if (watched == _requestCode && event->type() == QEvent::FocusIn) _requestFocused = true;
    return QScrollArea::eventFilter(watched, event);
}

QuickGenerateGroup::QuickGenerateGroup(QWidget* parent) : Page(parent) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("快速分类"));
    // The view's column brings its own margins, so the frame adds none.
    frame.content->setContentsMargins(0, 0, 0, 0);
    // Without a record this page starts with empty fields and remembers nothing, whatever the
    // dialog has stored.
    _view = new QuickGenerateView(nullptr, this);
    frame.content->addWidget(_view, 1);
}

// The view returned belongs to the dialog, so a caller must not keep the pointer beyond the
// dialog's life.
QuickGenerateView* QuickGenerateGroup::openDialog(QWidget* host) {
    auto* dialog = new Dialog(host, QStringLiteral("快速分类"));
    auto* view = new QuickGenerateView(&globalGeneratGroupData(), dialog);
    dialog->body()->addWidget(view, 1);
    // The placement is worked out from the window's rectangle: a window of 800 by 600 gives a
    // dialog of 760 by 488.
    dialog->setPlacement([](const QRect& window, const QWidget&) { return window.adjusted(20, 56, -20, -56); });
    // The panel works on its page's data: it goes with the page.
    QObject::connect(host, &QObject::destroyed, dialog, [dialog] { dialog->done(Dialog::dismissed); });
    dialog->open();
    return view;
}
