/*
 * Turns the progress of a search into one centred line: a spinner with a percentage, a notice that
 * no rule is usable, or nothing, plus a button counting the failed rules. showState() sets all of
 * it from its arguments and keeps the failures, which showFailures() later lists in a dialog when
 * the button is clicked.
 */
#include "page/search/search_status_line.h"

#include "widget/buttons.h"
#include "widget/dialog.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

SearchStatusLine::SearchStatusLine(QWidget* parent)
    : QWidget(parent),
      _spinner(new Spinner(this, 16)),
      _text(new QLabel(this)),
      _failuresButton(makeButton(QString(), ButtonVariant::Text, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2 * Theme::unit, Theme::unit / 2, 2 * Theme::unit, 0);
    row->setSpacing(Theme::unit);
    row->addStretch(1);
    row->addWidget(_spinner);
    _text->setTextFormat(Qt::PlainText);
    row->addWidget(_text);
    row->addWidget(_failuresButton);
    row->addStretch(1);
    connect(_failuresButton, &QPushButton::clicked, this, &SearchStatusLine::showFailures);
}

QString SearchStatusLine::text() const { return _text->text(); }

void SearchStatusLine::showState(bool noRules, double progress, std::vector<SearchFailure> failures) {
    // noRules outranks progress; otherwise anything below 1 counts as running. A progress of 0.426
    // shows 43%, and 1 clears the text, so only failures can then keep the line visible.
    const bool running = !noRules && progress < 1;
    _spinner->setVisible(running);
    if (noRules)
        _text->setText(QStringLiteral("可用规则为空"));
    else if (running)
        _text->setText(QStringLiteral("正在搜索 %1%").arg(qRound(progress * 100)));
    else
        _text->clear();
    // By what is to show, not by isVisible(): that stays false while the line itself is hidden.
    const bool hasText = !_text->text().isEmpty();
    _text->setVisible(hasText);
    // Replaces the previous list, so the count below and a dialog opened later show this call's
    // failures.
    _failures = std::move(failures);
    _failuresButton->setText(QStringLiteral("%1个规则失败").arg(_failures.size()));
    _failuresButton->setVisible(!_failures.empty());
    setVisible(hasText || !_failures.empty());
}

void SearchStatusLine::showFailures() {
    auto* dialog = new Dialog(this, QStringLiteral("搜索失败的规则"));
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* text = new QLabel(scroll);
    text->setTextFormat(Qt::PlainText);  // the reasons may quote a site's answer
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QStringList lines;
    for (const SearchFailure& failure : _failures) lines << failure.siteName + QStringLiteral(": ") + failure.message;
    text->setText(lines.join(u'\n'));
    scroll->setWidget(text);
    // A short list takes its own height and a long one stops at 360 as the minimum, with the rest
    // reached by scrolling.
    scroll->setMinimumHeight(std::min(text->sizeHint().height(), 360));
    dialog->body()->addWidget(scroll);
    dialog->addButton(QStringLiteral("确定"), ButtonVariant::Text, 0);
    dialog->open();
}
