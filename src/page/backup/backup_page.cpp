/*
 * Builds the backup settings page and the two file managers, one for the local folder and one for
 * the WebDAV server. The settings page reads its values from a `BackupController`, sends edits
 * back to it and redraws when it signals. Each manager pairs a list model with a stack that shows
 * either the list or a status view, and its row menu acts on a copy of the chosen file. Server
 * work runs in coroutines that may outlive their page, so they check a `QPointer` after waiting
 * before they touch the page again.
 */
#include "page/backup/backup_page.h"

#include "database/app_data_unique_mange.h"
#include "exchange/backup.h"
#include "page/backup/backup_controller.h"
#include "utils/formats.h"
#include "utils/stable_sort.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/audio_view_page.h"
#include "widget/buttons.h"
#include "widget/controls.h"
#include "widget/dialog.h"
#include "widget/file_list.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/settings_list.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

BackupPage::BackupPage(QWidget* parent) : Page(parent), _controller(new BackupController(this)), _auto(new Switch) {
    new AudioViewPage(this);  // the mini player lies over the page
    const PageFrame frame = makePageFrame(this, QStringLiteral("备份与恢复"), true, true);
    auto* section = new SettingsSection(QStringLiteral("备份与恢复本地数据"), frame.contentWidget);
    SettingsRow* autoRow = section->addRow(QStringLiteral("schedule"), QStringLiteral("自动备份"));
    autoRow->setSubtitle(QStringLiteral("是否每天自动备份数据"));
    _auto->setChecked(_controller->autoBackup());
    autoRow->setTrailingWidget(_auto);
    connect(_auto, &Switch::clicked, this, [this](bool on) { _controller->toggleAutoBackup(on); });
    // A click on the row becomes a click on the switch, so both ways end in the one handler above.
    connect(autoRow, &SettingsRow::clicked, _auto, &Switch::click);
    connect(_controller, &BackupController::autoBackupChanged, _auto, &Switch::setChecked);

    _backupRow = section->addRow(QStringLiteral("backup"), QStringLiteral("备份"));
    // The controller has already listed the files in its constructor, before anything here could
    // hear `filesChanged`, so the first name is read directly.
    _backupRow->setValueText(_controller->newestName());
    connect(_backupRow, &SettingsRow::clicked, this, [this] { launch(_controller->backup()); });
    connect(_controller, &BackupController::filesChanged, this,
            [this] { _backupRow->setValueText(_controller->newestName()); });

    SettingsRow* restore = section->addRow(QStringLiteral("settings_backup_restore"), QStringLiteral("恢复"));
    restore->setValueText(QStringLiteral("选择文件进行恢复"));
    connect(restore, &SettingsRow::clicked, this, &BackupPage::pickAndRestore);
    SettingsRow* share = section->addRow(QStringLiteral("share"), QStringLiteral("分享"));
    share->setValueText(QStringLiteral("分享最近备份到其他app"));
    connect(share, &SettingsRow::clicked, _controller, &BackupController::shareNewest);
    SettingsRow* manage = section->addRow(QStringLiteral("folder_zip"), QStringLiteral("管理备份"));
    manage->setValueText(QStringLiteral("管理本地备份"));
    connect(manage, &SettingsRow::clicked, this, [] { Navigator::main()->push(QStringLiteral("/BackupMangageView")); });
    frame.content->addWidget(section);

    auto* webdav = new SettingsSection(QStringLiteral("webdav"), frame.contentWidget);
    SettingsRow* enable = webdav->addRow(QStringLiteral("cloud_sync"), QStringLiteral("启用webdav自动同步"));
    enable->setSubtitle(QStringLiteral("备份或自动备份后自动上传至webdav"));
    _webdavOn = new Switch;
    enable->setTrailingWidget(_webdavOn);
    connect(enable, &SettingsRow::clicked, _webdavOn, &Switch::click);
    connect(_webdavOn, &Switch::clicked, this, [this](bool on) {
        // Changes one field of a copy and stores the whole, which keeps server, account and
        // password as they are.
        auto config = _controller->webDavConfig();
        config.enable = on;
        _controller->updateWebDav(config);
    });
    // Each text row opens its dialog and stores the confirmed text in its field of the settings.
    using Config = BackupController::WebDavConfig;
    // The pointer to member picks the field that a row reads and writes: with `&Config::account`
    // the dialog opens with the stored account, and the confirmed text goes back there alone. The
    // click handler keeps `title` as a bare pointer, so callers must pass text that lives as long
    // as the row, as the literals below do.
    const auto textRow = [this, webdav](const char* icon, const char* title, bool secret, QString Config::* field) {
        SettingsRow* row = webdav->addRow(QString::fromLatin1(icon), QString::fromUtf8(title));
        connect(row, &SettingsRow::clicked, this, [this, title, secret, field] {
            launch(editText(QString::fromUtf8(title), _controller->webDavConfig().*field, secret,
                            [this, field](QString text) {
                                // Read again on confirmation rather than when the dialog opened,
                                // so a setting that changed in between is not overwritten with its
                                // old value.
                                Config config = _controller->webDavConfig();
                                config.*field = std::move(text);
                                _controller->updateWebDav(config);
                            }));
        });
        return row;
    };
    _server = textRow("dns", "服务器地址", false, &Config::server);
    _account = textRow("person", "账号", false, &Config::account);
    _password = textRow("key", "密码", true, &Config::password);
    SettingsRow* files = webdav->addRow(QStringLiteral("cloud_download"), QStringLiteral("文件"));
    files->setValueText(QStringLiteral("管理webdav备份的文件"));
    connect(files, &SettingsRow::clicked, this, [] { Navigator::main()->push(QStringLiteral("/WebdavManageView")); });
    frame.content->addWidget(webdav);
    // A restore from a picked file shows the loading state in place of the rows until it ends.
    _busy = new StatusView(frame.contentWidget);
    _busy->hide();
    frame.content->addWidget(_busy);
    // Both sections are hidden while busy, so no second restore or settings edit can be started
    // from their rows until the signal comes with false.
    connect(_controller, &BackupController::busyChanged, this, [this, section, webdav](bool busy) {
        section->setVisible(!busy);
        webdav->setVisible(!busy);
        if (busy) _busy->showLoading();
        _busy->setVisible(busy);
    });
    frame.content->addStretch();
    connect(_controller, &BackupController::webDavConfigChanged, this, &BackupPage::showWebDav);
    // Fills the rows once by hand, since a signal sent during the controller's construction came
    // before the connection above.
    showWebDav();
}

void BackupPage::showWebDav() {
    const auto& config = _controller->webDavConfig();
    _webdavOn->setChecked(config.enable);
    // An empty value shows a prompt in its place; the prompt is display text only and never enters
    // the settings.
    _server->setValueText(config.server.isEmpty() ? QStringLiteral("输入您的服务器地址") : config.server);
    _account->setValueText(config.account.isEmpty() ? QStringLiteral("输入您的账号") : config.account);
    // The password appears as one asterisk per character, so a six-character one shows as
    // "******".
    _password->setValueText(config.password.isEmpty() ? QStringLiteral("输入您的授权密码")
                                                      : QString(config.password.size(), u'*'));
}

// Shows a one-line text dialog and calls `apply` only after the confirm button. The parameters are
// taken by value because the coroutine goes on after its caller's arguments are gone.
Task<> BackupPage::editText(QString title, QString value, bool secret, std::function<void(QString)> apply) {
    const QPointer<BackupPage> self(this);
    auto* dialog = new Dialog(this, title);
    auto* field = new QLineEdit(dialog);
    field->setText(value);
    if (secret) field->setEchoMode(QLineEdit::Password);
    dialog->body()->addWidget(field);
    dialog->addButton(QStringLiteral("取消"), ButtonVariant::Text, Dialog::dismissed);
    dialog->addButton(QStringLiteral("确定"), ButtonVariant::Filled, 1);
    QString text;
    // Takes the text while the dialog is finishing, so nothing has to read `field` after the wait.
    // `text` lives in the coroutine's frame, which is kept while it is suspended.
    connect(dialog, &Dialog::finished, dialog, [&text, field](int) { text = field->text(); });
    field->setFocus();
    // Only the confirm button yields 1; any other result drops the text. `apply` works on the
    // page, so a page that is gone ends it here too.
    if (co_await dialog->exec() != 1 || !self) co_return;
    apply(text);
}

void BackupPage::pickAndRestore() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("恢复"), Backup::folder(),
                                                      QStringLiteral("备份文件 (*.zip *.ZIP)"));
    // A cancelled file dialog gives an empty path.
    if (path.isEmpty()) return Utils::toast(QStringLiteral("未选择文件"));
    // Leaves `onlyRules` at its default of false, so every entry is restored. The page follows the
    // progress through `busyChanged`.
    launch(_controller->restore(path));
}

// ---- local backups ----

void BackupFileModel::reload() {
    // The reset brackets the whole refill, so views drop their old indexes and `modelReset` is
    // sent once the new rows are in place.
    beginResetModel();
    _files.clear();
    // Takes the files directly in the folder; subfolders are not entered, unlike in the
    // controller's own listing.
    for (const QFileInfo& info : QDir(Backup::folder()).entryInfoList(QDir::Files)) _files.push_back(info);
    // The first ten characters of the base name decide: "2024-03-05.zip" gives 5 March 2024, while
    // "notes.zip" gives an invalid date.
    const auto dateOf = [](const QFileInfo& info) {
        // "2024-03-05 (1)", an earlier archive of that day kept beside it, sorts with its day.
        return QDate::fromString(info.completeBaseName().left(10), QStringLiteral("yyyy-MM-dd"));
    };
    // Newest day first. Files of the same day compare as equal, and so do two names without a
    // date, which keeps the ordering consistent.
    stableSort(_files, [&](const QFileInfo& a, const QFileInfo& b) {
        const QDate x = dateOf(a), y = dateOf(b);
        if (x.isValid() != y.isValid()) return x.isValid();  // names that are no date go last
        return x > y;
    });
    endResetModel();
}

// The list is flat: a valid parent is itself a row, and rows have no children.
int BackupFileModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_files.size()); }

QVariant BackupFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QFileInfo& info = _files[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: {
            // Some file systems record no creation time; the last change stands in for it there.
            const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
            return info.completeBaseName() + QStringLiteral("\n备份日期:") +
                   created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("\n文件大小:") +
                   Utils::getFileSizeText(info.size());
        }
        case Qt::DecorationRole: return Icons::icon(QStringLiteral("folder_zip"), ColorRole::Primary);
        default: return {};
    }
}

BackupMangageView::BackupMangageView(QWidget* parent)
    : Page(parent),
      _controller(new BackupController(this)),
      _model(new BackupFileModel(this)),
      _list(new QListView(this)),
      _empty(new StatusView(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("文件管理"));
    setUpFileList(_list, _model, [this](int row, const QPoint& at) { openMenu(row, at); });
    _empty->showEmpty(QStringLiteral("空空如也!!~~"), QStringLiteral("folder_zip"));
    auto* body = new QStackedWidget(this);
    body->addWidget(_empty);
    body->addWidget(_list);
    frame.content->addWidget(body, 1);
    // Connected before the `reload` below, so the first load already picks the right view. Each
    // later reload, such as the one after a deletion, chooses again, and an emptied folder brings
    // back the empty view.
    connect(_model, &QAbstractItemModel::modelReset, this,
            [this, body] { body->setCurrentWidget(_model->rowCount() ? static_cast<QWidget*>(_list) : _empty); });
    _model->reload();
}

void BackupMangageView::openMenu(int row, const QPoint& at) {
    // A copy, because the model may be reloaded while the menu is open or an action runs, and the
    // row could then mean another file.
    const QFileInfo file = _model->file(row);
    auto* menu = new QMenu(this);
    // `popup` returns at once, so the menu has to free itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The prefix goes before the file's name in the share folder: "2024-03-05.zip" is copied as
    // "分享-2024-03-05.zip". The backup itself keeps its name.
    connect(menu->addAction(QStringLiteral("分享")), &QAction::triggered, this,
            [file] { BackupController::share(file, QStringLiteral("分享-")); });
    connect(menu->addAction(QStringLiteral("恢复数据")), &QAction::triggered, this,
            [this, file] { launch(_controller->restore(file.absoluteFilePath(), false)); });
    // The true passed here limits the restore to the rules.
    connect(menu->addAction(QStringLiteral("仅恢复规则")), &QAction::triggered, this,
            [this, file] { launch(_controller->restore(file.absoluteFilePath(), true)); });
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this, [this, file] {
        if (!QFile::remove(file.absoluteFilePath())) Utils::toast(QStringLiteral("错误!无法删除 ") + file.fileName());
        // Reloads after a failed deletion as well, so the list shows what is really on disk.
        _model->reload();
    });
    menu->popup(at);
}

// ---- remote backups ----

void WebDavFileModel::setEntries(std::vector<WebDavEntry> entries) {
    // Replaces all rows in one reset. Folders are dropped, so every row is a file that can be
    // downloaded.
    beginResetModel();
    _entries.clear();
    for (auto& entry : entries)
        if (!entry.folder) _entries.push_back(std::move(entry));
    // Latest change first. The first test settles pairs where just one entry has a date; after it
    // both have one or neither does, and the check of `a.modified` makes two undated entries equal
    // without reading an empty optional.
    stableSort(_entries, [](const WebDavEntry& a, const WebDavEntry& b) {
        if (a.modified.has_value() != b.modified.has_value()) return a.modified.has_value();  // no date: last
        return a.modified && *a.modified > *b.modified;
    });
    endResetModel();
}

// Looks the entry up by path because rows may have moved while the server was deleting the file.
// It removes the first match and stops; an unknown path changes nothing.
void WebDavFileModel::removePath(const QString& path) {
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].path != path) continue;
        // Views must hear of the removal before the vector changes, and with the row number it
        // still has.
        beginRemoveRows({}, int(i), int(i));
        _entries.erase(_entries.begin() + std::ptrdiff_t(i));
        endRemoveRows();
        return;
    }
}

// `at` throws for a row outside the list instead of reading past it.
const WebDavEntry& WebDavFileModel::entry(int row) const { return _entries.at(size_t(row)); }

int WebDavFileModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_entries.size()); }

QVariant WebDavFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const WebDavEntry& entry = _entries[size_t(index.row())];
    if (role == Qt::DecorationRole) return Icons::icon(QStringLiteral("folder_zip"), ColorRole::Primary);
    if (role != Qt::DisplayRole) return {};
    // A shared rule file shows the name after its ".rule." mark; a backup keeps its whole name.
    const qsizetype mark = entry.name.lastIndexOf(u".rule."_qs);
    // The mark is six characters long, hence the 6: in "a.rule.Books.zip" it starts at 1, and the
    // title is the text from 7 on, "Books.zip". With several marks the last one counts.
    const QString title = mark < 0 ? entry.name : entry.name.mid(mark + 6);
    return title + QStringLiteral("\n分享日期:") +
           (entry.modified ? entry.modified->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                           : QStringLiteral("-")) +
           QStringLiteral("\n文件大小:") + Utils::getFileSizeText(entry.size);
}

WebdavManageView::WebdavManageView(QWidget* parent)
    : Page(parent),
      _model(new WebDavFileModel(this)),
      _list(new QListView(this)),
      _status(new StatusView(this)),
      _body(new QStackedWidget(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("文件管理"));
    IconButton* refresh = frame.bar->addAction(QStringLiteral("refresh"), QStringLiteral("刷新"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { launch(readFiles()); });
    setUpFileList(_list, _model, [this](int row, const QPoint& at) { openMenu(row, at); });
    _body->addWidget(_status);
    _body->addWidget(_list);
    frame.content->addWidget(_body, 1);
    const auto& record = AppDataUniqueMange::appDataUnique();
    // Server and login are taken from the stored settings once, when the view is built; refreshing
    // uses the same client. It has to exist before `readFiles` starts below.
    _client = std::make_unique<WebDavClient>(record ? record->webdavServer.value_or(QString()) : QString(),
                                             record ? record->webdavAccount.value_or(QString()) : QString(),
                                             record ? record->webdavPassword.value_or(QString()) : QString());
    launch(readFiles());
}

// Lists the remote folder into the model, showing the loading state meanwhile. It runs when the
// view opens and on each press of the refresh button.
Task<> WebdavManageView::readFiles() {
    const QPointer<WebdavManageView> self(this);
    _status->showLoading(QStringLiteral("正在加载..."));
    _body->setCurrentWidget(_status);
    try {
        std::vector<WebDavEntry> entries = co_await _client->list(WebDavBackup::folder());
        // The view may have been closed during the request, and `_model` would have gone with it.
        if (!self) co_return;
        _model->setEntries(std::move(entries));
    } catch (const WebDavError& error) {
        // Server errors are caught ahead of the general case so that the message can add a hint to
        // check the account and password.
        Utils::toast(QStringLiteral("Webdav错误[") + QString::fromUtf8(error.what()) +
                     QStringLiteral("]!请检查账号或应用密码是否正确!"));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("Webdav错误:") + QString::fromUtf8(error.what()));
    }
    // Failures arrive here too. They leave the model alone, so a failed refresh goes back to the
    // rows listed before, and a failed first load shows the empty state.
    if (!self) co_return;
    // Replaces the loading state in any case, so the status view is ready if there are no rows to
    // show.
    _status->showEmpty(QStringLiteral("空空如也!!~~"), QStringLiteral("cloud_off"));
    _body->setCurrentWidget(_model->rowCount() ? static_cast<QWidget*>(_list) : _status);
}

void WebdavManageView::openMenu(int row, const QPoint& at) {
    // Copied for the actions, which may run after a refresh has replaced the model's entries.
    const WebDavEntry entry = _model->entry(row);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("恢复数据")), &QAction::triggered, this,
            [this, entry] { launch(restore(entry, false)); });
    connect(menu->addAction(QStringLiteral("仅恢复规则")), &QAction::triggered, this,
            [this, entry] { launch(restore(entry, true)); });
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [this, entry] { launch(remove(entry)); });
    menu->popup(at);
}

// Downloads a backup into memory and restores it from there, with no local file in between. The
// entry comes by value, as the coroutine outlasts the menu action that started it.
Task<> WebdavManageView::restore(WebDavEntry entry, bool onlyRules) {
    const QPointer<WebdavManageView> self(this);
    _loading = true;
    // The download and the restore show the loading state in place of the list, which stays until they end.
    _status->showLoading(QStringLiteral("正在恢复..."));
    _body->setCurrentWidget(_status);
    try {
        // A failed download throws before `Backup::restore` is called, so local data is not
        // touched by it.
        const QByteArray bytes = co_await _client->download(entry.path);
        co_await Backup::restore(bytes, onlyRules);
        Utils::toast(QStringLiteral("恢复成功"));
    } catch (const std::exception& error) {
        // One handler serves both the download and the restore; it needs nothing from the page, so
        // the message appears even if the page has been closed.
        Utils::toast(QString::fromUtf8(error.what()));
    }
    if (!self) co_return;
    _loading = false;
    _status->showEmpty(QStringLiteral("空空如也!!~~"), QStringLiteral("cloud_off"));
    // The restore does not change the remote listing, so the rows already in the model are shown
    // again without another request.
    _body->setCurrentWidget(_model->rowCount() ? static_cast<QWidget*>(_list) : _status);
}

Task<> WebdavManageView::remove(WebDavEntry entry) {
    const QPointer<WebdavManageView> self(this);
    try {
        co_await _client->remove(entry.path);
        // The row goes only after the server call has returned without an error; if it throws, the
        // entry stays listed and the error is shown.
        if (self) _model->removePath(entry.path);
    } catch (const std::exception& error) {
        Utils::toast(QString::fromUtf8(error.what()));
    }
}
