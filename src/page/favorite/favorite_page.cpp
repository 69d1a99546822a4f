/*
 * Shows the shelf that FavoriteController holds and turns clicks and menu choices into calls on
 * it. Control goes down as method calls and comes back as signals: changed works refill the model
 * and switch between the empty notice and the list, and a changed edit mode swaps the refresh
 * controls for the edit bar. The selection lives in the controller, and the view is repainted from
 * it after either change. The dialogs are coroutines that suspend while open, so the page is
 * checked through a QPointer before it is used again. The layout dialog stores its settings
 * through static functions of the controller, which picks them up once the dialog has closed.
 */
#include "page/favorite/favorite_page.h"

#include "page/detail/group_dialogs.h"
#include "page/detail/manage_group_controller.h"
#include "page/favorite/favorite_controller.h"
#include "widget/app_bar.h"
#include "widget/button_menu.h"
#include "widget/buttons.h"
#include "widget/navigator.h"
#include "widget/page_frame.h"
#include "widget/refreshable_list.h"
#include "widget/settings_list.h"
#include "widget/status_view.h"
#include "widget/theme.h"
#include "widget/work_list_model.h"
#include "widget/work_list_view.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// The controller is built first, so its group name is ready for the title bar. Its signals are
// connected only further down, which is why the body ends by applying the display type and the
// works by hand.
FavoritePage::FavoritePage(QWidget* parent)
    : QWidget(parent),
      _controller(new FavoriteController(this)),
      _body(new QStackedWidget(this)),
      _empty(new StatusView(this)),
      _model(new WorkListModel(this)),
      _view(new WorkListView(this)),
      _editBar(new QWidget(this)) {
    const PageFrame frame = makePageFrame(this, _controller->groupName(), false);
    _bar = frame.bar;
    frame.content->setContentsMargins(0, 0, 0, 0);
    // F5 in the list, or this button: the update check, outside edit mode.
    _refresh = _bar->addAction(QStringLiteral("refresh"), QStringLiteral("检查更新"));
    _groups = _bar->addAction(QStringLiteral("folder_open"), QStringLiteral("分组"));
    // The local keeps the button type that the click connection needs, while the member is a plain
    // QWidget that later serves as the menu's anchor. The two buttons from addAction are held as
    // QWidget too and have to be cast back before connecting.
    auto* more = makeButton(QStringLiteral("更多"), ButtonVariant::OnAppBar, _bar);
    _more = more;
    _bar->addWidget(more);
    connect(qobject_cast<QAbstractButton*>(_groups), &QAbstractButton::clicked, this, &FavoritePage::openGroupMenu);
    connect(more, &QAbstractButton::clicked, this, &FavoritePage::openMoreMenu);

    _model->setShelf(true);
    _view->setModel(_model);
    // The list wraps the view, so the view needs its model and the list its refresh function
    // before a refresh can do anything useful.
    _list = new RefreshableList(_view, this);
    // Pulling the shelf checks the shown works for new chapters; the works stay as they are.
    _list->setRefresh([this]() -> Task<RefreshableList::Page> {
        co_await _controller->updateFavorites();
        // End says that there is no further page: the shelf holds all its works at once, and a
        // refresh adds no rows by itself.
        co_return RefreshableList::Page::End;
    });
    connect(qobject_cast<QAbstractButton*>(_refresh), &QAbstractButton::clicked, _list, &RefreshableList::refresh);
    _empty->showEmpty(QStringLiteral("暂时还没有收藏内容哟~~~\n\n可以浏览发现站点添加收藏~~"),
                      QStringLiteral("favorite_border"));
    _body->addWidget(_empty);
    _body->addWidget(_list);
    frame.content->addWidget(_body, 1);

    auto* bar = new QHBoxLayout(_editBar);
    bar->setContentsMargins(Theme::unit, Theme::unit, Theme::unit, Theme::unit);
    // Labels are plain UTF-8 literals, decoded in the loop below. The array dies with the
    // constructor, but connect copies each function, and the captured page is also the
    // connection's context, so no handler runs after the page is gone.
    const struct {
        const char* text;
        std::function<void()> run;
    } actions[] = {
        {"反选", [this] { _controller->reverseSelect(); }},
        {"移动", [this] { launch(moveSelect()); }},
        {"删除", [this] { launch(_controller->deleteSelect()); }},
        {"完成", [this] { _controller->toggleEditMode(); }},
    };
    for (const auto& action : actions) {
        QPushButton* button = makeButton(QString::fromUtf8(action.text), ButtonVariant::Text, _editBar);
        connect(button, &QPushButton::clicked, this, action.run);
        bar->addWidget(button, 1);
    }
    _editBar->hide();
    frame.content->addWidget(_editBar);

    // The same activation has two meanings: in edit mode it flips the work's place in the
    // selection, otherwise it opens the work. The mode is asked at the moment of the click, so
    // nothing has to be reconnected when it changes.
    connect(_view, &WorkListView::workActivated, this, [this](const std::shared_ptr<SearchItem>& work) {
        if (_controller->editMode())
            _controller->toogleSelect(*work);
        else
            launch(_controller->onOpenContent(work));
    });
    connect(_view, &WorkListView::workMenuRequested, this, [this](const std::shared_ptr<SearchItem>& work) {
        if (!_controller->editMode()) launch(_controller->onOpenDetail(work));
    });
    connect(_controller, &FavoriteController::worksChanged, this, &FavoritePage::showWorks);
    connect(_controller, &FavoriteController::groupNameChanged, this,
            [this] { _bar->setTitle(_controller->groupName()); });
    connect(_controller, &FavoriteController::displayTypeChanged, this,
            [this] { _view->setDisplayType(_controller->displayType()); });
    connect(_controller, &FavoriteController::editModeChanged, this, &FavoritePage::showEditMode);
    // Whatever the controller announced while it was being constructed was not heard here, so the
    // first state is fetched instead of awaited.
    _view->setDisplayType(_controller->displayType());
    showWorks();
}

QString FavoritePage::importExtension(const QString& path) {
    // Takes the text after the last dot, so "Book.one.EPUB" gives "epub". For a name without a
    // dot, section returns the whole name, and a file called just "txt" would pass as a text book;
    // the next check rules that out.
    const QString extension = QFileInfo(path).fileName().section(u'.', -1).toLower();
    if (!QFileInfo(path).fileName().contains(u'.')) return {};
    return extension == u"txt" || extension == u"epub" || extension == u"mobi" ? extension : QString();
}

void FavoritePage::showWorks() {
    // The rows must be replaced before the selection is synchronised, because syncSelection looks
    // up each row's work in the model.
    _model->setItems(_controller->works());
    // The two branches have unrelated pointer types, so one is cast to QWidget to give the
    // conditional a common type.
    _body->setCurrentWidget(_controller->works().empty() ? static_cast<QWidget*>(_empty) : _list);
    syncSelection();
}

// Hiding the button is not enough to stop an update check in edit mode: the list's refresh action
// has to be disabled as well. The card options are read, changed in one field and written back,
// which keeps the others as they were.
void FavoritePage::showEditMode() {
    const bool on = _controller->editMode();
    _editBar->setVisible(on);
    _refresh->setVisible(!on);
    _list->refreshAction()->setEnabled(!on);
    WorkCardOptions options = _view->cardOptions();
    options.selectable = on;
    _view->setCardOptions(options);
    syncSelection();
}

// The view shows the controller's selection; it never selects by itself.
void FavoritePage::syncSelection() {
    QItemSelectionModel* selection = _view->selectionModel();
    if (!selection) return;
    // NoSelection stops clicks and keys in the view from selecting, but the selection model still
    // accepts the explicit select call below.
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    QItemSelection selected;
    if (_controller->editMode())
        for (int row = 0; row < _model->rowCount(); ++row)
            if (_controller->isSelected(*_model->item(row))) selected.select(_model->index(row), _model->index(row));
    // ClearAndSelect replaces the old selection entirely. Outside edit mode the new one is empty,
    // so this same call also removes the highlights when the mode ends.
    selection->select(selected, QItemSelectionModel::ClearAndSelect);
    _view->viewport()->update();
}

void FavoritePage::openGroupMenu() {
    const std::optional<QString> current = FavoriteController::currentGroup();
    // The outer lambda may refer to the local `current` because it runs only within this function.
    // The inner one runs when an entry is clicked, perhaps after the function has returned, so it
    // holds its own copy of the value.
    const auto entry = [this, &current](const QString& title, Text value) {
        return ButtonMenuItem{title,
                              [this, value] { _controller->selectGroup(value); },
                              {},
                              current == value ? QStringLiteral("check") : QString()};
    };
    // No value and the empty text are different choices: the first shows every favourite, the
    // second the works without a group. Merging them would tick both entries and make one
    // unreachable.
    QList<ButtonMenuItem> items{entry(QStringLiteral("所有收藏"), std::nullopt),
                                entry(QStringLiteral("未分组"), QString())};
    for (const QString& name : FavoriteController::groups()) items << entry(name, name);
    showButtonMenu(_groups, items);
}

void FavoritePage::openMoreMenu() {
    showButtonMenu(
        _more,
        {
            {QStringLiteral("本地导入"), [this] { importLocalBook(); }, QStringLiteral("add_circle_outline"), {}},
            {QStringLiteral("管理分组"),
             [this] { launch(_controller->showManageGroup()); },
             QStringLiteral("library_books"),
             {}},
            {QStringLiteral("布局管理"), [this] { launch(showLayoutManage()); }, QStringLiteral("grid_view"), {}},
            {QStringLiteral("批量管理"), [this] { _controller->toggleEditMode(); }, QStringLiteral("fact_check"), {}},
            {QStringLiteral("删除所有"), [this] { launch(confirmClear()); }, QStringLiteral("delete_outline"), {}},
        });
}

void FavoritePage::importLocalBook() {
    // A cancelled dialog gives an empty path, which yields no extension and ends the import
    // quietly. The second filter lets the user pick other kinds of file, so the extension is
    // checked here and not left to the dialog.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("本地导入"), QString(),
                                                      QStringLiteral("书籍 (*.txt *.epub *.mobi);;所有文件 (*)"));
    const QString extension = importExtension(path);
    if (extension.isEmpty()) return;
    Navigator::main()->push(QStringLiteral("/localImprotPage"),
                            {{QStringLiteral("filePath"), path}, {QStringLiteral("extensionName"), extension}});
}

Task<> FavoritePage::moveSelect() {
    // The page can be destroyed while the dialog is open; this pointer then turns null, and the
    // code after the await must not touch any member.
    const QPointer<FavoritePage> self(this);
    auto* dialog = new Dialog(this, QStringLiteral("选择分组"));
    dialog->setDismissible(false);
    auto* groups = new ManageGroupController(std::nullopt, dialog);
    auto* choices = new QButtonGroup(dialog);
    auto* rows = new QWidget(dialog);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    // One radio button per group, the first chosen; filled again when a group is added.
    const auto fill = [groups, choices, rows, column] {
        // The choice is read before the old buttons are deleted, since afterwards no button is
        // checked. With none checked the id is -1, which becomes row 0.
        const int chosen = std::max(0, choices->checkedId());
        // buttons() returns a list of its own, so deleting while looping over it is sound; each
        // deleted button also leaves the group and the layout.
        for (QAbstractButton* radio : choices->buttons()) delete radio;
        const QStringList names = groups->groups();
        for (int i = 0; i < names.size(); ++i) {
            auto* radio = new QRadioButton(names[i], rows);
            // The upper bound matters when the list got shorter: a former choice of 4 with 3 names
            // left checks row 2. The ids are row numbers, which is how the result handler finds
            // the name again.
            radio->setChecked(i == std::min(chosen, int(names.size()) - 1));
            choices->addButton(radio, i);
            column->addWidget(radio);
        }
    };
    fill();
    connect(groups, &ManageGroupController::groupsChanged, dialog, fill);
    dialog->body()->addWidget(rows);
    QPushButton* add = makeButton(QStringLiteral("+ 新建分组"), ButtonVariant::Text, dialog);
    connect(add, &QPushButton::clicked, dialog, [dialog, groups] {
        // The pointers are passed as parameters, not captured: parameters are copied into the
        // coroutine's frame, while captures would die with this temporary lambda at the first
        // suspension. Both are QPointers because the dialog may close while the name is being
        // typed.
        launch([](QPointer<Dialog> host, QPointer<ManageGroupController> groups) -> Task<> {
            const std::optional<QString> name = co_await GroupDialogs::newGroup(host);
            if (name && groups) groups->addGroup(*name);
        }(dialog, groups));
    });
    dialog->body()->addWidget(add, 0, Qt::AlignLeft);
    constexpr int move = 1;
    dialog->addButton(QStringLiteral("关闭"), ButtonVariant::Text, Dialog::dismissed);
    dialog->addButton(QStringLiteral("移动"), ButtonVariant::Filled, move);
    // This value survives when there are no groups at all: index 0 is not below size 0, so no name
    // is taken and the controller is told to move nothing.
    QString name = QStringLiteral("none");
    // The name is read while the dialog's buttons and group controller still exist. It goes into a
    // local of this coroutine, whose frame is kept while it waits for the dialog.
    connect(dialog, &Dialog::finished, dialog, [&name, choices, groups](int result) {
        const QStringList names = groups->groups();
        const int index = std::max(0, choices->checkedId());
        if (result == move && index < names.size()) name = names[index];
    });
    const int result = co_await dialog->exec();
    if (!self || result != move) co_return;
    co_await _controller->moveSelect(name);
}

Task<> FavoritePage::confirmClear() {
    const QPointer<FavoritePage> self(this);
    auto* dialog = new Dialog(this, QStringLiteral("删除全部收藏"));
    dialog->setMessage(QStringLiteral("此操作将删除所有书架内的项目,确定要删除全部收藏项目吗?"));
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, Dialog::dismissed);
    dialog->addButton(QStringLiteral("确定"), ButtonVariant::Danger, 1);
    // Any result but the confirm button's 1 counts as a refusal, and the page is tested after the
    // await, when it may already be gone.
    if (co_await dialog->exec() != 1 || !self) co_return;
    co_await _controller->clearFavorite();
}

Task<> FavoritePage::showLayoutManage() {
    const QPointer<FavoritePage> self(this);
    co_await (new DialogLayoutManage(this))->exec();
    // The result of the dialog is ignored because each choice was stored when it was made; even
    // closing it without a button has to be followed by a reload.
    if (self) _controller->reloadLayout();
}

// ---- DialogLayoutManage ----

namespace {

// A setting row whose value is chosen from a menu of labels, and stored at once.
void makeChoice(SettingsRow* row, QStringList labels, std::function<std::int64_t()> stored,
                std::function<void(std::int64_t)> store) {
    // A stored code outside the labels, such as 7 with three labels or a negative one, shows an
    // empty value instead of indexing past the list.
    const auto show = [row, labels, stored] {
        const std::int64_t value = stored();
        row->setValueText(value >= 0 && value < labels.size() ? labels[qsizetype(value)] : QString());
    };
    show();
    // Everything is captured by copy, as the handler outlives this function. The menu is built
    // anew at each click, so the tick follows the value stored at that time.
    QObject::connect(row, &SettingsRow::clicked, row, [row, labels, stored, store, show] {
        QList<ButtonMenuItem> items;
        for (qsizetype i = 0; i < labels.size(); ++i)
            items << ButtonMenuItem{labels[i],
                                    [store, show, i] { store(i), show(); },
                                    {},
                                    i == stored() ? QStringLiteral("check") : QString()};
        showButtonMenu(row, items);
    });
}

}  // namespace

DialogLayoutManage::DialogLayoutManage(QWidget* host) : Dialog(host, QStringLiteral("布局管理")) {
    QStringList types;
    // Labels are added in the order of the enum values, so a label's position is the code that
    // gets stored. Reordering one without the other would change the meaning of saved settings.
    for (size_t i = 0; i < displayTypeNames.size(); ++i) types << displayTypeLabel(DisplayType(i));
    QStringList orders;
    for (size_t i = 0; i < orderTypeNames.size(); ++i) orders << orderTypeLabel(OrderType(i));
    auto* section = new SettingsSection(QString(), this);
    makeChoice(
        section->addRow(QStringLiteral("view_module"), QStringLiteral("显示类型")), types,
        [] { return FavoriteController::layoutSetting(FavoriteController::LayoutSetting::DisplayType); },
        [](std::int64_t v) {
            FavoriteController::setLayoutSetting(FavoriteController::LayoutSetting::DisplayType, v);
        });
    makeChoice(
        section->addRow(QStringLiteral("sort"), QStringLiteral("排序方式")), orders,
        [] { return FavoriteController::layoutSetting(FavoriteController::LayoutSetting::Order); },
        [](std::int64_t v) { FavoriteController::setLayoutSetting(FavoriteController::LayoutSetting::Order, v); });
    body()->addWidget(section);
    body()->addStretch();
    // A third of the window high, and never less than its two rows need.
    setPlacement([](const QRect& window, const QWidget&) {
        const int width = std::min(560, window.width() - 4 * Theme::unit);
        // A window 900 high gives 300; one 600 high gives 200, raised to 260. The outer min has
        // the last word, so in a very low window the dialog shrinks further to keep its margin.
        const int height = std::min(window.height() - 4 * Theme::unit, std::max(window.height() / 3, 260));
        return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
    });
}
