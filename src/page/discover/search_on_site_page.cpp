/*
 * Switches a stacked body between the search history and one ResultView, led by the controller's
 * showSearchList flag. Typing turns the flag off; Enter or a click on a history chip turns it on
 * and starts a search. The page keeps no copy of that state: showBody and showHistory read it from
 * the controller when its signals arrive, and once at the end of the constructor. An event filter
 * on the app bar and on the chips places the search field and handles the right click.
 */
#include "page/discover/search_on_site_page.h"

#include "page/discover/discover_search_controller.h"
#include "page/discover/result_view.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/controls.h"
#include "widget/flow_layout.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/theme.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Set on the history chips only, so its presence tells the event filter that the watched object is
// a chip.
constexpr const char* keyWordProperty = "keyWord";
}  // namespace

SearchOnSitePage::SearchOnSitePage(SiteRule siteRule, std::optional<QString> searchKeyWord, QWidget* parent)
    : Page(parent),
      _controller(new DiscoverSearchController(std::move(siteRule), searchKeyWord, this)),
      _field(new QLineEdit),
      _body(new QStackedWidget(this)),
      _history(new QWidget(this)) {
    new AudioViewPage(this);  // the mini player lies over the page
    const PageFrame frame = makePageFrame(this, QString(), false);
    frame.content->setContentsMargins(0, 0, 0, 0);
    AppBar* bar = frame.bar;
    // The field is a child of the bar but in no layout; the event filter installed below gives it
    // its geometry whenever the bar is resized.
    _field->setParent(bar);
    _field->setPlaceholderText(QStringLiteral("搜索"));
    _field->addAction(Icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _field->setClearButtonEnabled(true);
    _field->setText(_controller->searchText());
    QPushButton* cancel = makeButton(QStringLiteral("取消"), ButtonVariant::OnAppBar, bar);
    bar->addWidget(cancel);
    bar->installEventFilter(this);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // clear() does not emit textEdited, so the handler for typing does not run and the list
        // has to be switched off here.
        _field->clear();
        _controller->setShowSearchList(false);
        if (Navigator* navigator = Navigator::main()) navigator->close(this);
    });
    // An edit by the user brings the history back; a submit searches.
    connect(_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        _controller->setSearchText(text);
        _controller->setShowSearchList(false);
    });
    // Enter shows the results before it starts the search, the same order as a click on a chip.
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        _controller->setShowSearchList(true);
        _controller->search(_field->text());
    });
    connect(_controller, &DiscoverSearchController::searchTextChanged, this, [this](const QString& text) {
        // setText would move the cursor to the end even for equal text, hence the comparison. It
        // does not emit textEdited either, so text set by the controller does not bring the
        // history back.
        if (_field->text() != text) _field->setText(text);
        _field->clearFocus();
    });

    // The history: "最近搜索", "清空" and a chip per keyword.
    auto* historyColumn = new QVBoxLayout(_history);
    historyColumn->setContentsMargins(2 * Theme::unit, Theme::unit, 2 * Theme::unit, Theme::unit);
    historyColumn->setSpacing(Theme::unit);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("最近搜索"), _history);
    QFont bold = Theme::font(TextStyle::Title);
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch();
    QPushButton* clear = makeButton(QStringLiteral("清空"), ButtonVariant::Text, _history);
    connect(clear, &QPushButton::clicked, this, [this] { launch(_controller->clearHistory()); });
    header->addWidget(clear);
    historyColumn->addLayout(header);
    auto* chipsHolder = new QWidget(_history);
    _chips = new FlowLayout(chipsHolder, Theme::unit);
    auto* scroll = new QScrollArea(_history);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(chipsHolder);
    scroll->viewport()->setAutoFillBackground(false);
    // Both fills are turned off after setWidget, which turns the widget's own back on.
    chipsHolder->setAutoFillBackground(false);
    historyColumn->addWidget(scroll, 1);

    // No tab index makes this the search list, which does not load on being shown; its first page
    // comes from the controller's search.
    _results = new ResultView(_controller, std::nullopt, _body);
    _body->addWidget(_history);
    _body->addWidget(_results);
    frame.content->addWidget(_body, 1);

    connect(_controller, &DiscoverSearchController::historyChanged, this, &SearchOnSitePage::showHistory);
    connect(_controller, &DiscoverSearchController::showSearchListChanged, this, &SearchOnSitePage::showBody);
    // These first calls pick up what the controller already held before its signals were
    // connected. They need _chips and _results, so both must exist by now.
    showHistory();
    showBody();
    if (_controller->failed()) {
        // Closing waits for the event loop, because the caller has not received the page while its
        // constructor still runs. With `this` as context the call is dropped if the page is
        // destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (Navigator* navigator = Navigator::main()) navigator->close(this);
        });
        return;
    }
    // Only a page opened without a keyword puts the cursor in the field; with one it opens on its
    // results.
    if (!searchKeyWord) QTimer::singleShot(0, _field, qOverload<>(&QWidget::setFocus));
}

void SearchOnSitePage::showBody() { _body->setCurrentWidget(_controller->showSearchList() ? _results : _history); }

void SearchOnSitePage::showHistory() {
    // Chips are replaced later: one may be the sender of the click that changed the history.
    while (QLayoutItem* item = _chips->takeAt(0)) {
        // takeAt hands over the layout item but not its widget, so the two are disposed of
        // separately. hide() takes the chip off the screen at once, since deleteLater waits for
        // the event loop.
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    for (const QString& keyWord : _controller->historyKeyWords()) {
        auto* chip = new Chip(keyWord, _chips->parentWidget(), false);
        // The filter reads the keyword from this property and not from the chip's text.
        chip->setProperty(keyWordProperty, keyWord);
        chip->setToolTip(keyWord);
        chip->installEventFilter(this);
        // The keyword is captured by value, as the loop's reference does not outlive the loop.
        connect(chip, &QAbstractButton::clicked, this, [this, keyWord] {
            _controller->setShowSearchList(true);
            _controller->search(keyWord);
        });
        _chips->addWidget(chip);
    }
}

bool SearchOnSitePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == _field->parent()) {
        // The field takes the title's place, clear of the actions at the right.
        auto* bar = static_cast<QWidget*>(watched);
        // Only the first QPushButton found under the bar is measured, so a further one would need
        // its width taken off as well.
        const auto* cancel = bar->findChild<QPushButton*>();
        const int right = bar->width() - Theme::unit / 2 - (cancel ? cancel->sizeHint().width() : 0);
        const int margin = 2 * Theme::unit;
        const int height = 40;
        // With a unit of 8, a bar of 400 by 56 and a button of 60, `right` is 336 and the field
        // gets x 16, y 8 and a width of 312. A bar too narrow gives width 0, not a negative one.
        // The event is not consumed, so the bar still handles its resize.
        _field->setGeometry(margin, (bar->height() - height) / 2, std::max(0, right - margin - Theme::unit), height);
    }
    if (event->type() == QEvent::ContextMenu) {
        // A right click on a chip, the desktop's long press, forgets that keyword.
        const QVariant keyWord = watched->property(keyWordProperty);
        // An object without the property yields an invalid QVariant, so a right click on the bar
        // passes on. For a chip, true ends the event here.
        if (keyWord.isValid()) {
            launch(_controller->removeHistory(keyWord.toString()));
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}
