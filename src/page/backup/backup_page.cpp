#include "page/backup/backup_page.h"

#include "exchange/backup.h"
#include "page/backup/backup_controller.h"
#include "utils/formats.h"
#include "utils/stable_sort.h"
#include "utils/toast.h"
#include "widget/controls.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/settings_list.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

BackupPage::BackupPage(QWidget* parent) : Page(parent), _controller(new BackupController(this)), _auto(new Switch) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("备份与恢复"), true, true);
    auto* section = new SettingsSection(QStringLiteral("备份与恢复本地数据"), frame.contentWidget);
    SettingsRow* autoRow = section->addRow(QStringLiteral("schedule"), QStringLiteral("自动备份"));
    autoRow->setToolTip(QStringLiteral("是否每天自动备份数据"));
    _auto->setChecked(_controller->autoBackup());
    autoRow->setTrailingWidget(_auto);
    connect(_auto, &Switch::clicked, this, [this](bool on) { _controller->toggleAutoBackup(on); });
    connect(autoRow, &SettingsRow::clicked, _auto, &Switch::click);
    connect(_controller, &BackupController::autoBackupChanged, _auto, &Switch::setChecked);

    _backupRow = section->addRow(QStringLiteral("backup"), QStringLiteral("备份"));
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
    frame.content->addStretch();
}

void BackupPage::pickAndRestore() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("恢复"), Backup::folder(),
                                                      QStringLiteral("备份文件 (*.zip *.ZIP)"));
    if (path.isEmpty()) return Utils::toast(QStringLiteral("未选择文件"));
    launch(_controller->restore(path));
}

// ---- local backups ----

void BackupFileModel::reload() {
    beginResetModel();
    _files.clear();
    for (const QFileInfo& info : QDir(Backup::folder()).entryInfoList(QDir::Files)) _files.push_back(info);
    const auto dateOf = [](const QFileInfo& info) {
        return QDate::fromString(info.completeBaseName(), QStringLiteral("yyyy-MM-dd"));
    };
    stableSort(_files, [&](const QFileInfo& a, const QFileInfo& b) {
        const QDate x = dateOf(a), y = dateOf(b);
        if (x.isValid() != y.isValid()) return x.isValid();  // names that are no date go last
        return x > y;
    });
    endResetModel();
}

int BackupFileModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_files.size()); }

QVariant BackupFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QFileInfo& info = _files[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: {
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
    _list->setModel(_model);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setIconSize(QSize(32, 32));
    _list->setSpacing(6);
    _list->viewport()->setAutoFillBackground(false);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_list, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = _list->indexAt(at);
        if (index.isValid()) openMenu(index.row(), _list->viewport()->mapToGlobal(at));
    });
    connect(_list, &QListView::activated, this, [this](const QModelIndex& index) {
        openMenu(index.row(), _list->viewport()->mapToGlobal(_list->visualRect(index).bottomLeft()));
    });
    _empty->showEmpty(QStringLiteral("空空如也!!~~"), QStringLiteral("folder_zip"));
    auto* body = new QStackedWidget(this);
    body->addWidget(_empty);
    body->addWidget(_list);
    frame.content->addWidget(body, 1);
    connect(_model, &QAbstractItemModel::modelReset, this,
            [this, body] { body->setCurrentWidget(_model->rowCount() ? static_cast<QWidget*>(_list) : _empty); });
    _model->reload();
}

void BackupMangageView::openMenu(int row, const QPoint& at) {
    const QFileInfo file = _model->file(row);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("分享")), &QAction::triggered, this,
            [file] { BackupController::share(file, QStringLiteral("分享-")); });
    connect(menu->addAction(QStringLiteral("恢复数据")), &QAction::triggered, this,
            [this, file] { launch(_controller->restore(file.absoluteFilePath(), false)); });
    connect(menu->addAction(QStringLiteral("仅恢复规则")), &QAction::triggered, this,
            [this, file] { launch(_controller->restore(file.absoluteFilePath(), true)); });
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this, [this, file] {
        if (!QFile::remove(file.absoluteFilePath())) Utils::toast(QStringLiteral("错误!无法删除 ") + file.fileName());
        _model->reload();
    });
    menu->popup(at);
}
